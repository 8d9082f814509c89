/*
 * Reads and writes whole files for the tests, with Qt types or standard strings, and turns a
 * failed open or write into std::runtime_error, so that a test stops there instead of comparing
 * empty data. Seeded bytes and sorted listings keep results equal from run to run. A
 * TemporaryFolder owns its folder on disk from construction to destruction.
 */
#include "TestSupport.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    // A short write and the -1 of a failed one both differ from the size.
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

// Catches pelmaro::Error alone; another exception passes on to the test and fails it.
QString errorMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const pelmaro::Error& error) {
        return QString::fromStdString(error.message());
    }
    return QStringLiteral("<no error>");
}

std::string errorTextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const pelmaro::Error& error) {
        return error.message();
    }
    return "<no error>";
}

TemporaryFolder::TemporaryFolder() {
    const std::string base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/pelmaro-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and path_ takes the
    // pattern afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " + base);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Flushing here brings out errors of buffered bytes, such as a full disk, that the stream's
    // destructor would swallow.
    if (!file || !file.write(bytes.data(), std::streamsize(bytes.size())) || !file.flush())
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> namesIn(const std::string& folder, bool filesOnly) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!filesOnly || entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_support
