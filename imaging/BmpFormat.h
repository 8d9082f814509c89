// The headers of BMP files, read in one place for the size probe, the picture
// loader and the row reader.
//
// A BMP file opens with a 14-byte file header ("BM", the file length, two
// reserved words, the offset of the pixel rows) and an information header whose
// first 32-bit field is its own length: 12 bytes for OS/2 1.x bitmaps (16-bit
// width and height at offsets 18 and 20), 40 for the common header, 64 for
// OS/2 2.x, 108 and 124 for the later Windows headers (signed 32-bit width at
// 18 and height at 22; a negative height means the rows go from the top down).
// Then come the bits per pixel, the compression (0 plain rows, 1 and 2
// run-length coding, 3 plain rows whose pixels are cut by three colour masks),
// the colour count, the colour masks (after a 40-byte header when the
// compression is 3, inside the longer ones), the palette (four bytes blue,
// green, red, 0 an entry) and the rows, each padded to a multiple of four
// bytes. All numbers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pelmaro::bmp {

// The little-endian numbers of a file.
inline std::uint32_t word16(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8;
}
inline std::uint32_t word32(const std::uint8_t* at) { return word16(at) | word16(at + 2) << 16; }

inline constexpr std::size_t fileHeaderLength = 14;
// The bytes up to and including the height of the common header.
inline constexpr std::size_t sidesPrefixLength = 26;
// The file header, the longest information header and three colour masks.
inline constexpr std::size_t longestHeaders = fileHeaderLength + 124 + 12;

inline constexpr std::uint32_t coreHeaderLength = 12;
inline constexpr std::uint32_t commonHeaderLength = 40;
inline constexpr std::uint32_t os2HeaderLength = 64;

struct BmpSides {
    std::int64_t width;
    std::int64_t height;
};

// The width and height of the first 26 bytes of a BMP file, as they stand:
// the 16-bit fields of a 12-byte header, the signed 32-bit ones otherwise.
BmpSides sidesOf(std::span<const std::uint8_t, sidesPrefixLength> prefix);

struct BmpHeader {
    bool signature = false; // the file starts with "BM"
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerLength = 0;
    std::int64_t width = 0;  // as sidesOf gives it
    std::int64_t height = 0; // negative: rows from the top down
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0; // 0 for a 12-byte header
    std::uint32_t colorsUsed = 0;
    // The colour masks, when the file holds them: inside a 108 or 124-byte
    // header, after a 40-byte one with compression 3; zero otherwise.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    // Whether `bytes` held every field above that this header has; otherwise
    // only the fields up to the compression are read.
    bool complete = false;

    // Whether the rows are stored as they are, without coding: compression 0,
    // or the colour masks' 3, which the 64-byte OS/2 header uses for Huffman
    // coding instead.
    bool plainRows() const;
    // The bytes of one stored row, padded to a multiple of four.
    std::uint64_t rowLength() const;
};

// The headers at the start of a file (`bytes`: its first bytes, up to
// longestHeaders of them): nullopt when they are too short to reach the
// compression field (the sides of a 12-byte header), or the header length is
// neither 12 nor 40 or more.
std::optional<BmpHeader> parseHeader(std::span<const std::uint8_t> bytes);

// Whether a file of `fileLength` bytes is shorter than the pixel data its header
// claims: plain rows counted from its pixel offset, or run-length data that
// would start at or beyond the end. A reader would hand back a picture of the
// full size, allocated for nothing and never drawn.
bool pixelDataBeyondEnd(const BmpHeader& header, std::uint64_t fileLength);

} // namespace pelmaro::bmp
