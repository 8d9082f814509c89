// Helpers shared by the tests: temporary folders, file bytes, the BMP suite.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

#include <ostream>

// Test messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace testing_support {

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

} // namespace testing_support
