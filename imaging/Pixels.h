// Pixels and pictures of the engine. A pixel is 32 bits, 0xAARRGGBB; a
// picture's pixels lie row after row, from the top row down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmaro {

using Rgb = std::uint32_t;

constexpr int red(Rgb pixel) { return int((pixel >> 16) & 0xFFu); }
constexpr int green(Rgb pixel) { return int((pixel >> 8) & 0xFFu); }
constexpr int blue(Rgb pixel) { return int(pixel & 0xFFu); }
constexpr int alpha(Rgb pixel) { return int(pixel >> 24); }
// The grey of a colour: (11 red + 16 green + 5 blue) / 32.
constexpr int gray(int r, int g, int b) { return (r * 11 + g * 16 + b * 5) / 32; }
constexpr int gray(Rgb pixel) { return gray(red(pixel), green(pixel), blue(pixel)); }
constexpr Rgb rgb(int r, int g, int b) {
    return 0xFF000000u | (Rgb(r) & 0xFFu) << 16 | (Rgb(g) & 0xFFu) << 8 | (Rgb(b) & 0xFFu);
}
constexpr Rgb rgba(int r, int g, int b, int a) {
    return (Rgb(a) & 0xFFu) << 24 | (Rgb(r) & 0xFFu) << 16 | (Rgb(g) & 0xFFu) << 8 |
           (Rgb(b) & 0xFFu);
}

// A whole picture in memory. Without `alpha` the top byte of its pixels means
// nothing (they are opaque).
struct Picture {
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<Rgb> pixels;

    Picture() = default;
    Picture(int width_, int height_, bool alpha_ = false)
        : width(width_), height(height_), alpha(alpha_),
          pixels(std::size_t(width_ > 0 ? width_ : 0) * std::size_t(height_ > 0 ? height_ : 0)) {}

    bool isNull() const { return pixels.empty(); }
    Rgb* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const Rgb* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
};

// The bytes a picture read from a file may take as 32-bit pixels, the same as
// Qt's image readers' default allocation limit: every reader refuses a header
// claiming more before anything of its size is allocated.
inline constexpr std::int64_t pictureMemoryLimit = std::int64_t{128} * 1024 * 1024;

// Whether a width x height picture would need more than pictureMemoryLimit as
// 32-bit pixels; false for sizes that are not positive. Exact for any int size
// on every target (64-bit arithmetic).
constexpr bool beyondMemoryLimit(std::int64_t width, std::int64_t height) {
    // width * height * 4 > limit, without a product that could overflow.
    return width > 0 && height > 0 && height > pictureMemoryLimit / 4 / width;
}

// Why a picture beyond the memory limit is refused: "Picture is too large:
// <w> x <h> pixels need more than the <n> MiB a picture may take".
inline std::string tooLargeMessage(std::int64_t width, std::int64_t height) {
    return "Picture is too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels need more than the " + std::to_string(pictureMemoryLimit / (1024 * 1024)) +
           " MiB a picture may take";
}

} // namespace pelmaro
