// The RAW picture format of small LCD screens.
//
// A RAW file has no header: its width W and height H are given by the user.
// With N = W * H pixels, a file holds a pixel plane followed by an optional
// mask plane.
//
// Pixel plane: 2N bytes, one 16-bit word per pixel, most significant byte
// first (least significant first when little-endian order is chosen). Rows go
// from the top row down, each from left to right: pixel (x, y) is word
// y * W + x. A word holds red in bits 15-11 (5 bits), green in bits 10-5
// (6 bits) and blue in bits 4-0 (5 bits). Channels widen by a plain shift,
// without repeating their high bits: the brightest red is 248, the brightest
// green 252.
//
// Mask plane: present when the file length L is at least 2N + 1; its length is
// M = L - 2N. Pixel i is bit 7 - (i mod 8) of mask byte i div 8, so the first
// pixel of each byte is its 0x80 bit. A set bit is a black (0x000000) mask
// pixel, a clear bit a white one. Pixels that a short mask plane does not reach
// read as clear bits; bytes beyond the first ceil(N / 8) are ignored.
//
// A written file always holds exactly ceil(N / 8) mask bytes, so its length is
// 2N + ceil(N / 8) (100 x 80 gives 17000 bytes); the unused low bits of a last,
// partial mask byte are 0.
//
// The planes are coded a row at a time by the row codec (RowCodec.h), read by
// RawFileReader.h and written by RawWriter.h.
#pragma once

#include "RowCodec.h"

#include <cstddef>

namespace pelmaro::raw {

// Raises "Invalid image size <w> x <h>" unless both sides are positive and the
// file, its planes and a 32-bit picture of that size can all be addressed.
void checkImageSize(int width, int height);

// 2N bytes. Both lengths check the size first.
std::size_t pixelPlaneLength(int width, int height);
// ceil(N / 8) bytes.
std::size_t maskPlaneLength(int width, int height);

} // namespace pelmaro::raw
