// The headers of BMP files, read in one place for the size probe, the row
// reader and the bitmap decoder, and the colour channels of their pixels.
//
// A BMP file opens with a 14-byte file header ("BM", the file length, two
// reserved words, the offset of the pixel rows) and an information header whose
// first 32-bit field is its own length: 12 bytes for OS/2 1.x bitmaps (16-bit
// width and height at offsets 18 and 20), 40 for the common header, 64 for
// OS/2 2.x, 108 and 124 for the later Windows headers (signed 32-bit width at
// 18 and height at 22; a negative height means the rows go from the top down).
// Then come the bits per pixel, the compression (0 plain rows, 1 and 2
// run-length coding, 3 plain rows whose pixels are cut by three colour masks),
// the colour count, the colour masks (after a 40 or 64-byte header when the
// compression is 3, inside the longer ones), the palette (four bytes blue,
// green, red, 0 an entry) and the rows, each padded to a multiple of four
// bytes. All numbers are little-endian.
#pragma once

#include "Files.h"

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
inline constexpr std::uint32_t version4HeaderLength = 108;
inline constexpr std::uint32_t version5HeaderLength = 124;

// The values of the compression field.
inline constexpr std::uint32_t noCompression = 0;
inline constexpr std::uint32_t runLength8 = 1;
inline constexpr std::uint32_t runLength4 = 2;
inline constexpr std::uint32_t colourMasks = 3;

// Qt's BMP reader, the reader of record, refuses pictures of more pixels than
// this.
inline constexpr std::uint64_t mostReaderPixels = std::uint64_t{16384} * 16384;

struct BmpSides {
    std::int64_t width;
    std::int64_t height;
};

// The width and height of the first 26 bytes of a BMP file, as they stand:
// the 16-bit fields of a 12-byte header, the signed 32-bit ones otherwise.
BmpSides sidesOf(std::span<const std::uint8_t, sidesPrefixLength> prefix);

// How the fields of the headers are read.
enum class HeaderReading {
    // As they stand: the unsigned 16-bit sides of a 12-byte header, the fields
    // of the common header for every length from 40 on, and no header of any
    // other length. The size probe and the row reader read so.
    Stored,
    // As Qt's BMP reader, the reader of record, reads them: the fields of the
    // common header for lengths 40, 64, 108 and 124 only, each such header
    // whole in the file, and for any other length the OS/2 1.x fields (signed
    // 16-bit sides; no compression, colour count or masks). The bitmap decoder
    // reads so.
    ReaderOfRecord,
};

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
    // header, after a 40 or 64-byte one with compression 3; zero otherwise.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    // Whether the fields were read where the common header has them; false:
    // where the 12-byte OS/2 1.x header has them.
    bool commonLayout = false;
    // Whether `bytes` held every field above that this header has; otherwise
    // the colour count and masks may be missing.
    bool complete = false;

    // Whether the rows are stored as they are, without coding: compression 0,
    // or the colour masks' 3, which the 64-byte OS/2 header uses for Huffman
    // coding instead.
    bool plainRows() const;
    // The bytes of one stored row, padded to a multiple of four.
    std::uint64_t rowLength() const;
};

// The headers at the start of a file (`bytes`: its first bytes, up to
// longestHeaders of them), read as `reading` says: nullopt when they are too
// short to reach the compression field (the sides of a 12-byte header), the
// header length is neither 12 nor 40 or more (Stored), or a common header is
// cut short (ReaderOfRecord).
std::optional<BmpHeader> parseHeader(std::span<const std::uint8_t> bytes,
                                     HeaderReading reading = HeaderReading::Stored);

// The headers at the start of `source`, as parseHeader reads them.
std::optional<BmpHeader> readHeader(ByteSource& source,
                                    HeaderReading reading = HeaderReading::Stored);

// Whether a file of `fileLength` bytes is shorter than the pixel data its header
// claims: plain rows counted from its pixel offset, or run-length data that
// would start at or beyond the end. A reader would hand back a picture of the
// full size, allocated for nothing and never drawn.
bool pixelDataBeyondEnd(const BmpHeader& header, std::uint64_t fileLength);

// A colour channel as Qt's reader takes it out of a pixel: the bits of its
// mask moved down to the mask's lowest set bit, then multiplied by 256 / (their
// largest value + 1), the low byte kept, so that five bits widen by a plain
// shift (31 gives 248) and more than eight bits give only their low byte.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t scale = 0;

    std::uint32_t of(std::uint32_t pixel) const {
        return ((pixel & mask) >> shift) * scale & 0xFFu;
    }
};

// The channel of `mask`; nullopt for a mask of all 32 bits, which Qt's reader
// refuses (256 / 2^32 would divide by zero).
std::optional<Channel> channelOf(std::uint32_t mask);

// The red, green and blue masks of pixels of `bitsPerPixel` bits stored without
// masks of their own: 5-5-5 in 16 bits, 8-8-8 in 24 and 32.
std::array<std::uint32_t, 3> plainMasksOf(std::uint32_t bitsPerPixel);

} // namespace pelmaro::bmp
