// Helpers shared by the tests: temporary folders, file bytes, the BMP suite.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <ostream>

// Test messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace testing_support {

// Paths for the engine, UTF-8.
inline std::string u8(const QString& text) { return text.toStdString(); }
inline std::string u8(const std::string& text) { return text; }
inline std::string u8(const char* text) { return text; }

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes);
// `count` bytes drawn from a generator seeded with `seed`.
QByteArray randomBytes(qsizetype count, unsigned seed);

// The folder of the public-domain BMP suite (tests/data/bmpsuite: g/ good, q/
// questionable, b/ bad bitmaps).
QString bmpSuiteFolder();

// The message of the pelmaro::Error thrown by `action`, or "<no error>".
QString errorMessageOf(const std::function<void()>& action);
// The same, as UTF-8.
std::string errorTextOf(const std::function<void()>& action);

// A temporary folder, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string filePath(const std::string& name) const { return path_ + '/' + name; }

private:
    std::string path_;
};

// The bytes of a file, and a file of these bytes (UTF-8 paths).
std::string fileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

// The names in a folder ("." and ".." left out), sorted; files alone when asked.
std::vector<std::string> namesIn(const std::string& folder, bool filesOnly = false);

} // namespace testing_support
