// 24-bit BMP files written straight from the planes of a RAW file, without a
// picture in between: the bytes are those that bmpFileBytes (PictureFile.h)
// gives for the picture that decodePixelPlane or decodeMaskPlane (RawFormat.h)
// makes of the same plane, when that picture carries 96 dots per inch.
//
// File layout (all numbers little-endian): a 14-byte file header ("BM", file
// length, two zero words, offset 54 of the pixels), a 40-byte information
// header (40, width, height as a positive number, so rows go bottom-up, 1
// plane, 24 bits, no compression, length of the pixel rows, pixels per metre
// across and down, no palette), then the rows from the bottom one up, each
// pixel as blue, green, red, each row padded with zero bytes to a multiple of
// four.
#pragma once

#include "RawFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace pelmaro::bmp {

// 96 dots per inch, the resolution of the pictures the window draws on a
// standard screen.
inline constexpr int dotsPerMeter = 3780;

// Receives the file in pieces of at most about a mebibyte, in order.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// The length of the 24-bit BMP file of a width x height picture. Raises
// "Invalid image size ..." for a size the RAW format refuses and "Picture too
// large for a BMP file: <w> x <h>" when the length does not fit the format's
// 32-bit fields.
std::uint64_t fileLength(int width, int height);

// The picture of a pixel plane of at least 2N bytes ("Read beyond end of file"
// when it is shorter).
void writePixelPlane(std::span<const std::uint8_t> plane, int width, int height,
                     raw::ByteOrder order, const ByteSink& sink);

// Gives the pixel-plane bytes of rows [first, first + count); what it returns
// must stay valid until it is called again.
using RowReader = std::function<std::span<const std::uint8_t>(int first, int count)>;

// The same picture with the plane read a band of rows at a time, from the
// bottom band up (e.g. from a RawFileReader): the plane is never held whole.
void writePixelRows(const RowReader& rows, int width, int height, raw::ByteOrder order,
                    const ByteSink& sink);

// The black-and-white picture of a mask plane of any length: set bits black,
// clear bits and pixels that the plane does not reach white.
void writeMaskPlane(std::span<const std::uint8_t> mask, int width, int height,
                    const ByteSink& sink);

} // namespace pelmaro::bmp
