// Shared by the fuzz targets: a scratch folder for the files the code under
// test insists on opening by name, and a check that stops the run on a broken
// promise (libFuzzer keeps the input that broke it).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

// A folder of this process, removed at exit.
QString scratchFolder();

// Writes the bytes as <scratch folder>/<name> and returns its path.
QString writeScratchFile(const QString& name, const std::uint8_t* data, std::size_t size);

inline std::int32_t littleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

} // namespace fuzz_support

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
