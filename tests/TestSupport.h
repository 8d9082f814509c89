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

// The folder of the public-domain BMP suite, or empty when it is absent (tests
// that need it then skip with a message naming the folder).
QString bmpSuiteFolder();

// The message of the pelmaro::Error thrown by `action`, or "<no error>".
QString errorMessageOf(const std::function<void()>& action);

} // namespace testing_support

// Skips the current test when the BMP suite is not there.
#define PELMARO_REQUIRE_BMPSUITE()                                                                 \
    do {                                                                                           \
        if (testing_support::bmpSuiteFolder().isEmpty())                                           \
            GTEST_SKIP() << "BMP suite not found at " PELMARO_BMPSUITE_DIR                         \
                            " (configure with -DPELMARO_SHARED_DIR=<folder holding bmpsuite/>)";    \
    } while (false)
