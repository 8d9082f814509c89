// 24-bit BMP files written from rows of pixels (RowCodec.h), a band at a time:
// the window writes its views through it, the command line the rows of its
// readers. The bytes are those Qt's BMP writer gives an RGB32 picture that
// carries 96 dots per inch.
//
// File layout (all numbers little-endian): a 14-byte file header ("BM", file
// length, two zero words, offset 54 of the pixels), a 40-byte information
// header (40, width, height as a positive number, so rows go bottom-up, 1
// plane, 24 bits, no compression, length of the pixel rows, pixels per metre
// across and down, no palette), then the rows from the bottom one up, each
// pixel as blue, green, red, each row padded with zero bytes to a multiple of
// four.
#pragma once

#include "Files.h"
#include "RowCodec.h"

#include <string>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace pelmaro::bmp {

// 96 dots per inch, the resolution of the pictures the window draws on a
// standard screen.
inline constexpr int dotsPerMeter = 3780;

// The length of the 24-bit BMP file of a width x height picture. Raises
// "Invalid image size ..." for a size the RAW format refuses and "Picture too
// large for a BMP file: <w> x <h>" when the length does not fit the format's
// 32-bit fields.
std::uint64_t fileLength(int width, int height);

// The file of a width x height picture whose rows come from `rows`, asked for
// in bands from the bottom band up: the picture is never held whole.
void writeBmp(int width, int height, const RowSource& rows, const ByteSink& sink);

// The same file written to `path`, whole or not at all, with the errors of the
// window's picture streams ("Cannot create file "<path>". <reason>", "Stream
// write error").
void writeBmpFile(const std::string& path, int width, int height, const RowSource& rows,
                  OutputGroup* group = nullptr);

} // namespace pelmaro::bmp
