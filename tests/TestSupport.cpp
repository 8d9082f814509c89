#include "TestSupport.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <random>
#include <stdexcept>

namespace testing_support {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

QByteArray randomBytes(qsizetype count, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

QString bmpSuiteFolder() { return QStringLiteral(PELMARO_TEST_DATA_DIR "/bmpsuite"); }

QString errorMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const pelmaro::Error& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace testing_support
