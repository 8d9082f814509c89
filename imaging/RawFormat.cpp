#include "RawFormat.h"

#include "Errors.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <limits>

namespace pelmaro::raw {

namespace {

// The window's pictures refuse those whose row of 32-bit pixels, in bits and rounded up to
// whole 32-bit units, would not fit an int.
constexpr int widestPicture = (INT_MAX - 31) / 32;

// The largest N whose 32-bit picture (4N bytes) can be addressed; the file
// (2N + ceil(N / 8) bytes) is then addressable too.
constexpr std::uint64_t mostPixels =
    static_cast<std::uint64_t>(std::min<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max(),
                                                      std::numeric_limits<std::int64_t>::max())) /
    4;

std::uint64_t pixelCount(int width, int height) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

} // namespace

void checkImageSize(int width, int height) {
    const bool valid = width > 0 && height > 0 && width <= widestPicture &&
                       pixelCount(width, height) <= mostPixels;
    if (!valid)
        throw Error("Invalid image size " + std::to_string(width) + " x " + std::to_string(height));
}

std::size_t pixelPlaneLength(int width, int height) {
    checkImageSize(width, height);
    return static_cast<std::size_t>(pixelCount(width, height) * 2);
}

std::size_t maskPlaneLength(int width, int height) {
    checkImageSize(width, height);
    return static_cast<std::size_t>((pixelCount(width, height) + 7) / 8);
}

} // namespace pelmaro::raw
