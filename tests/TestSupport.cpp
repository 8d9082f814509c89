#include "TestSupport.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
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

QImage randomPicture(int width, int height, unsigned seed, bool blackAndWhite) {
    std::mt19937 random(seed);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto value = static_cast<QRgb>(random());
            picture.setPixel(x, y,
                             blackAndWhite ? (value & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                                           : qRgb(qRed(value), qGreen(value), qBlue(value)));
        }
    return picture;
}

QByteArray topDownBmpOf(const QImage& picture) {
    const int rowBytes = (picture.width() * 3 + 3) & ~3;
    QByteArray bytes(54 + rowBytes * picture.height(), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<qint32>(static_cast<qint32>(bytes.size()), bytes.data() + 2);
    qToLittleEndian<qint32>(54, bytes.data() + 10);
    qToLittleEndian<qint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(picture.width(), bytes.data() + 18);
    qToLittleEndian<qint32>(-picture.height(), bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            char* at = bytes.data() + 54 + y * rowBytes + x * 3;
            at[0] = static_cast<char>(qBlue(rgb));
            at[1] = static_cast<char>(qGreen(rgb));
            at[2] = static_cast<char>(qRed(rgb));
        }
    return bytes;
}

std::uint32_t viewColourOf(QRgb rgb) {
    return static_cast<std::uint32_t>(qBlue(rgb)) << 16 |
           static_cast<std::uint32_t>(qGreen(rgb)) << 8 | static_cast<std::uint32_t>(qRed(rgb));
}

std::vector<std::uint32_t> coloursOf(const QImage& picture) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.push_back(viewColourOf(picture.pixel(x, y)));
    return colours;
}

QString bmpSuiteFolder() {
    const QString folder = QStringLiteral(PELMARO_BMPSUITE_DIR);
    return QDir(folder + QStringLiteral("/g")).exists() ? folder : QString();
}

QString errorMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const pelmaro::Error& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace testing_support
