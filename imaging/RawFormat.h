// The RAW picture format of small LCD screens, and its codec on memory.
//
// A RAW file has no header: its width W and height H are given by the user.
// With N = W * H pixels, a file holds a pixel plane followed by an optional
// mask plane.
//
// Pixel plane: 2N bytes, one 16-bit word per pixel, most significant byte
// first (least significant first when little-endian order is chosen). Rows go
// from the top row down, each from left to right: pixel (x, y) is word
// y * W + x. A word holds red in bits 15-11 (5 bits), green in bits 10-5
// (6 bits) and blue in bits 4-0 (5 bits).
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
// Colours are exchanged with the rest of the program as "view colours": 32-bit
// values with red in bits 0-7, green in bits 8-15, blue in bits 16-23 and
// bits 24-31 zero (0x0000F8 is red 248). Channels widen by a plain shift,
// without repeating their high bits: the brightest red is 248, the brightest
// green 252.
//
// The planes are coded a row at a time by the row codec (RowCodec.h); the
// functions below are its loops over whole pictures in memory.
//
// Pictures are QImages in Format_RGB32. A position outside the picture given to
// an encoder reads as the colour 0xFFFFFFFF: pixel word 0xFFFF and mask bit 0
// (only an exactly black pixel gives mask bit 1).
#pragma once

#include "RowCodec.h"

#include <QImage>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The view colour of a pixel word.
std::uint32_t Rgb565ToColor(std::uint16_t word);
// The pixel word of a view colour; bits 24-31 are ignored.
std::uint16_t ColorToRgb565(std::uint32_t color);
// The eight bits of a byte: value k is bit k (value 7 is the 0x80 bit).
std::array<std::uint8_t, 8> ByteToBits(std::uint8_t byte);
// The byte whose bit k is set when value k is not zero.
std::uint8_t BitsToByte(const std::array<std::uint8_t, 8>& bits);

namespace pelmaro::raw {

// Raises "Invalid image size <w> x <h>" unless both sides are positive and the
// file, its planes and a 32-bit picture of that size can all be addressed.
void checkImageSize(int width, int height);

// 2N bytes. Both lengths check the size first.
std::size_t pixelPlaneLength(int width, int height);
// ceil(N / 8) bytes.
std::size_t maskPlaneLength(int width, int height);

// Sets every pixel of `image` from a pixel plane of at least 2N bytes; the
// image becomes a width x height Format_RGB32 picture first if it is not one.
// A shorter plane raises "Read beyond end of file".
void decodePixelPlane(std::span<const std::uint8_t> plane, int width, int height, QImage& image,
                      ByteOrder order = ByteOrder::BigEndian,
                      PixelLayout layout = PixelLayout::Rgb565);

// Sets every pixel of `image` black or white from a mask plane of any length:
// bits it does not reach are white, bytes beyond ceil(N / 8) are ignored.
void decodeMaskPlane(std::span<const std::uint8_t> mask, int width, int height, QImage& image);

// The pixel plane of the top-left width x height positions of `picture` (any
// format); positions the picture does not cover give 0xFFFF.
std::vector<std::uint8_t> encodePixelPlane(const QImage& picture, int width, int height,
                                           ByteOrder order = ByteOrder::BigEndian);
// The same into `plane`, resized to 2N bytes: a buffer kept from one picture to
// the next is not allocated again.
void encodePixelPlane(const QImage& picture, int width, int height,
                      std::vector<std::uint8_t>& plane, ByteOrder order = ByteOrder::BigEndian);

// The mask plane of the top-left width x height positions of `picture` (any
// format): exactly black pixels give set bits, everything else clear bits.
std::vector<std::uint8_t> encodeMaskPlane(const QImage& picture, int width, int height);
// The same into `mask`, resized to ceil(N / 8) bytes.
void encodeMaskPlane(const QImage& picture, int width, int height, std::vector<std::uint8_t>& mask);

// The mask plane written when there is no mask picture: every byte 0xFF.
std::vector<std::uint8_t> unmaskedMaskPlane(int width, int height);

} // namespace pelmaro::raw
