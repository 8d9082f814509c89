#include "RowCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace pelmaro::raw {

namespace {

constexpr Rgb black = 0xFF000000u;
constexpr Rgb white = 0xFFFFFFFFu;

template <PixelLayout layout> inline Rgb pixelOfWord(unsigned word) {
    if constexpr (layout == PixelLayout::Rgb565)
        return black | (word & 0xF800u) << 8 | (word & 0x07E0u) << 5 | (word & 0x001Fu) << 3;
    else
        return black | (word & 0x001Fu) << 19 | (word & 0x07E0u) << 5 | (word & 0xF800u) >> 8;
}

template <PixelLayout layout> inline unsigned wordOfPixel(Rgb pixel) {
    if constexpr (layout == PixelLayout::Rgb565)
        return (pixel >> 8 & 0xF800u) | (pixel >> 5 & 0x07E0u) | (pixel >> 3 & 0x001Fu);
    else
        return (pixel >> 19 & 0x001Fu) | (pixel >> 5 & 0x07E0u) | (pixel << 8 & 0xF800u);
}

inline bool isBlack(Rgb pixel) {
    return (pixel & 0x00FFFFFFu) == 0;
}

bool maskBit(std::span<const std::uint8_t> mask, std::uint64_t index) {
    const std::uint64_t byte = index / 8;
    return byte < mask.size() && (mask[byte] >> (7 - index % 8) & 1u) != 0;
}

} // namespace

// On x86-64 Linux each entry point below is built twice, for the baseline
// instruction set and for AVX2, and the loader picks the build the processor
// runs; both builds give the same results.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) // gcc and clang
#define PELMARO_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define PELMARO_ROW_KERNEL
#endif

// One loop a direction; the byte order and the pixel layout are template
// arguments so that each pair compiles to a loop of its own with fixed byte
// positions and shifts, which the compiler turns into vector code.
template <ByteOrder order, PixelLayout layout>
[[gnu::always_inline]] inline void decodeWords(const std::uint8_t* __restrict words,
                                               Rgb* __restrict row, int width) {
    constexpr int high = order == ByteOrder::BigEndian ? 0 : 1;
    for (int x = 0; x < width; ++x) {
        const unsigned word = unsigned(words[2 * x + high]) << 8 | words[2 * x + 1 - high];
        row[x] = pixelOfWord<layout>(word);
    }
}

template <ByteOrder order, PixelLayout layout>
[[gnu::always_inline]] inline void encodeWords(const Rgb* __restrict row,
                                               std::uint8_t* __restrict words, int width) {
    constexpr int high = order == ByteOrder::BigEndian ? 0 : 1;
    for (int x = 0; x < width; ++x) {
        const unsigned word = wordOfPixel<layout>(row[x]);
        words[2 * x + high] = static_cast<std::uint8_t>(word >> 8);
        words[2 * x + 1 - high] = static_cast<std::uint8_t>(word);
    }
}

PELMARO_ROW_KERNEL void decodeWordRow(const std::uint8_t* words, Rgb* row, int width,
                                      ByteOrder order, PixelLayout layout) {
    using enum ByteOrder;
    using enum PixelLayout;
    if (layout == Rgb565) {
        if (order == BigEndian)
            decodeWords<BigEndian, Rgb565>(words, row, width);
        else
            decodeWords<LittleEndian, Rgb565>(words, row, width);
    } else {
        if (order == BigEndian)
            decodeWords<BigEndian, Bgr565>(words, row, width);
        else
            decodeWords<LittleEndian, Bgr565>(words, row, width);
    }
}

PELMARO_ROW_KERNEL void encodeWordRow(const Rgb* row, std::uint8_t* words, int width,
                                      ByteOrder order, PixelLayout layout) {
    using enum ByteOrder;
    using enum PixelLayout;
    if (layout == Rgb565) {
        if (order == BigEndian)
            encodeWords<BigEndian, Rgb565>(row, words, width);
        else
            encodeWords<LittleEndian, Rgb565>(row, words, width);
    } else {
        if (order == BigEndian)
            encodeWords<BigEndian, Bgr565>(row, words, width);
        else
            encodeWords<LittleEndian, Bgr565>(row, words, width);
    }
}

PELMARO_ROW_KERNEL void decodeMaskRow(std::span<const std::uint8_t> mask, std::uint64_t firstBit,
                                      Rgb* row, int width) {
    // The bytes the row covers in full take one test per pixel on a byte
    // loaded once; the bits at either end and beyond the plane go one by one.
    int x = 0;
    for (; x < width && (firstBit + x) % 8 != 0; ++x)
        row[x] = maskBit(mask, firstBit + x) ? black : white;
    const std::uint64_t byte = (firstBit + x) / 8;
    const std::uint64_t present = byte < mask.size() ? mask.size() - byte : 0;
    const std::uint64_t wholeBytes = std::min<std::uint64_t>((width - x) / 8, present);
    for (std::uint64_t i = 0; i < wholeBytes; ++i, x += 8) {
        const unsigned bits = mask[byte + i];
        for (int k = 0; k < 8; ++k)
            row[x + k] = white ^ ((0u - (bits >> (7 - k) & 1u)) & 0x00FFFFFFu);
    }
    for (; x < width; ++x)
        row[x] = maskBit(mask, firstBit + x) ? black : white;
}

PELMARO_ROW_KERNEL void encodeMaskRow(const Rgb* row, std::uint64_t firstBit, std::uint8_t* mask,
                                      int width) {
    int x = 0;
    for (; x < width && (firstBit + x) % 8 != 0; ++x)
        if (isBlack(row[x]))
            mask[(firstBit + x) / 8] |= static_cast<std::uint8_t>(0x80u >> ((firstBit + x) % 8));
    // Whole bytes: a flag byte a pixel (a loop the compiler vectorises), then
    // eight flags at a time packed into one byte by a multiplication that
    // moves the flag of byte k to bit 7 - k.
    std::uint8_t* bytes = mask + (firstBit + x) / 8;
    constexpr int chunk = 256;
    std::uint8_t flags[chunk];
    while (width - x >= 8) {
        const int count = std::min(chunk, (width - x) / 8 * 8);
        for (int k = 0; k < count; ++k)
            flags[k] = static_cast<std::uint8_t>(isBlack(row[x + k]));
        for (int k = 0; k < count; k += 8) {
            unsigned bits = 0;
            if constexpr (std::endian::native == std::endian::little) {
                std::uint64_t eight;
                std::memcpy(&eight, flags + k, 8);
                bits = static_cast<unsigned>(eight * 0x8040201008040201u >> 56);
            } else {
                for (int j = 0; j < 8; ++j)
                    bits |= unsigned(flags[k + j]) << (7 - j);
            }
            *bytes++ |= static_cast<std::uint8_t>(bits);
        }
        x += count;
    }
    for (; x < width; ++x)
        if (isBlack(row[x]))
            mask[(firstBit + x) / 8] |= static_cast<std::uint8_t>(0x80u >> ((firstBit + x) % 8));
}

} // namespace pelmaro::raw

namespace pelmaro {

namespace {

constexpr Rgb outside = 0xFFFFFFFFu;

} // namespace

int bandRowsOf(int width, int height) {
    constexpr std::size_t bandPixels = std::size_t{1} << 16;
    return static_cast<int>(std::clamp<std::size_t>(bandPixels / static_cast<std::size_t>(width), 1,
                                                    static_cast<std::size_t>(height)));
}

void paintPicture(Picture& picture, const RowSource& rows) {
    const int band = bandRowsOf(picture.width, picture.height);
    for (int first = 0; first < picture.height; first += band)
        rows(first, std::min(band, picture.height - first), picture.row(first));
}

RowSource pixelRows(const Rgb* pixels, int pictureWidth, int pictureHeight, std::size_t stride,
                    int width) {
    return [=](int first, int count, Rgb* rows) {
        const int covered = std::clamp(pictureWidth, 0, width);
        for (int k = 0; k < count; ++k) {
            Rgb* row = rows + static_cast<std::size_t>(k) * width;
            const int y = first + k;
            int x = 0;
            if (y < pictureHeight) {
                std::memcpy(row, pixels + std::size_t(y) * stride, sizeof(Rgb) * covered);
                x = covered;
            }
            std::fill(row + x, row + width, outside);
        }
    };
}

RowSource pictureRows(Picture picture, int width) {
    const auto held = std::make_shared<const Picture>(std::move(picture));
    RowSource rows = pixelRows(held->pixels.data(), held->width, held->height,
                               std::size_t(held->width), width);
    return [held, rows = std::move(rows)](int first, int count, Rgb* out) {
        rows(first, count, out);
    };
}

} // namespace pelmaro

namespace pelmaro::bmp {

void encodeBgrRow(const Rgb* __restrict row, std::uint8_t* __restrict bgr, int width) {
    int x = 0;
    // On a little-endian machine a pixel's four bytes in memory are blue,
    // green, red, alpha: each is stored whole, its alpha byte overwritten by
    // the next pixel. The last pixel goes byte by byte, as nothing may follow.
    if constexpr (std::endian::native == std::endian::little)
        for (; x + 1 < width; ++x)
            std::memcpy(bgr + 3 * x, row + x, sizeof(Rgb));
    for (; x < width; ++x) {
        const Rgb pixel = row[x];
        bgr[3 * x] = static_cast<std::uint8_t>(pixel);
        bgr[3 * x + 1] = static_cast<std::uint8_t>(pixel >> 8);
        bgr[3 * x + 2] = static_cast<std::uint8_t>(pixel >> 16);
    }
}

} // namespace pelmaro::bmp
