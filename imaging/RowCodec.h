// The one row codec of the program: rows of 32-bit pixels (Pixels.h,
// 0xAARRGGBB) to and from the rows of a RAW file's two planes and of a 24-bit
// BMP file. Every conversion, in the window and on the command line, goes
// through these loops.
//
// Pixel words: 16 bits, red in bits 15-11, green in 10-5, blue in 4-0 (Rgb565;
// Bgr565 swaps red and blue, for panels wired blue first: 0xF800 is blue 248),
// stored most significant byte first (BigEndian) or least significant first
// (LittleEndian). A channel widens by a plain shift: 0xF800 gives red 248.
// A pixel narrows by dropping the low bits of each channel; its alpha bits are
// ignored. Decoded pixels are opaque.
//
// Mask bits: pixel i of a picture (i = y * width + x) is bit 7 - (i mod 8) of
// byte i div 8, so the first pixel of each byte is its 0x80 bit. A set bit is a
// black pixel (0xFF000000), a clear one a white pixel (0xFFFFFFFF); only an
// exactly black pixel (low 24 bits zero) gives a set bit.
//
// BMP rows: three bytes a pixel, blue, green, red.
#pragma once

#include "Pixels.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace pelmaro::raw {

enum class ByteOrder { BigEndian, LittleEndian };
enum class PixelLayout { Rgb565, Bgr565 };

// `width` pixels from 2 * width bytes of pixel words.
void decodeWordRow(const std::uint8_t* words, Rgb* row, int width, ByteOrder order,
                   PixelLayout layout = PixelLayout::Rgb565);
// 2 * width bytes of pixel words from `width` pixels.
void encodeWordRow(const Rgb* row, std::uint8_t* words, int width, ByteOrder order,
                   PixelLayout layout = PixelLayout::Rgb565);

// `width` black or white pixels from the mask bits firstBit, firstBit + 1, ...;
// bits beyond the end of `mask` read as clear.
void decodeMaskRow(std::span<const std::uint8_t> mask, std::uint64_t firstBit, Rgb* row,
                   int width);
// Sets mask bits firstBit, firstBit + 1, ... for the row's black pixels; the
// bits of the other pixels are left as they are (a plane starts out clear).
void encodeMaskRow(const Rgb* row, std::uint64_t firstBit, std::uint8_t* mask, int width);

} // namespace pelmaro::raw

namespace pelmaro {

// How many rows of a width x height picture every reader and writer handles at
// a time: about 64Ki pixels (a quarter of a mebibyte as 32-bit pixels), at
// least one row and at most all of them.
int bandRowsOf(int width, int height);

// Receives a file in pieces, in order.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// Fills `rows` with rows [first, first + count) of a picture, from the top
// down, each `width` pixels long and right after the one before; `width` is
// the width of the picture being written.
using RowSource = std::function<void(int first, int count, Rgb* rows)>;

// Paints every row of `picture` from `rows`, a band at a time.
void paintPicture(Picture& picture, const RowSource& rows);

// The rows of `picture` as rows `width` pixels long: positions the picture
// does not cover read as 0xFFFFFFFF. The rows source keeps the picture.
RowSource pictureRows(Picture picture, int width);
// The same of the pixels at `pixels`, `stride` pixels from one row to the
// next, which must outlive the rows source.
RowSource pixelRows(const Rgb* pixels, int pictureWidth, int pictureHeight, std::size_t stride,
                    int width);

} // namespace pelmaro

namespace pelmaro::bmp {

// 3 * width bytes of blue, green, red from `width` pixels.
void encodeBgrRow(const Rgb* row, std::uint8_t* bgr, int width);

} // namespace pelmaro::bmp
