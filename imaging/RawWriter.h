// RAW files (RawFormat.h) written from rows of pixels (RowCodec.h): the window
// writes its views through it, the command line the rows of its readers.
#pragma once

#include "Files.h"
#include "RowCodec.h"

#include <string>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmaro::raw {

struct RawEncoding {
    ByteOrder order = ByteOrder::BigEndian;
    PixelLayout layout = PixelLayout::Rgb565;
    // Error diffusion (Dither.h) between the pixel rows and the word encoder;
    // the mask plane is never dithered.
    bool dither = false;
    // Without it the bytes end with the pixel plane (no mask rows are read).
    bool maskPlane = true;
    // Mask rows that each start on a byte: maskStride() bytes a row, the first
    // pixel of a row in the most significant bit, the unused low bits of a
    // row's last byte 0. Without it the plane is the continuous one of the
    // RAW format (RawFormat.h).
    bool maskRows = false;
};

// The bytes of one mask row: (width + 7) / 8 with mask rows, 0 for the
// continuous plane.
std::size_t maskStride(int width, const RawEncoding& encoding);

// The length of the mask plane written: 0 without one, height * maskStride()
// with mask rows, else ceil(N / 8) (RawFormat.h). Checks the size first.
std::size_t maskPlaneLength(int width, int height, const RawEncoding& encoding);

// The mask plane of a width x height picture from the rows of `mask` (a set bit
// for each black pixel, RowCodec.h), laid out as `encoding` says; every bit of
// pixel set without a mask picture.
std::vector<std::uint8_t> maskPlaneOf(int width, int height, const RowSource* mask,
                                      const RawEncoding& encoding);

// The bytes of a width x height RAW file, to `sink`: the mask plane first made
// from the rows of `mask` (maskPlaneOf()), then the pixel plane streamed a band
// of rows at a time from `pixels`, the mask plane after it. Only the mask plane
// is ever held whole.
void writeRaw(int width, int height, const RowSource& pixels, const RowSource* mask,
              const RawEncoding& encoding, const ByteSink& sink);

// The same bytes written to `path`, whole or not at all, with the I/O errors.
void writeRawFile(const std::string& path, int width, int height, const RowSource& pixels,
                  const RowSource* mask, const RawEncoding& encoding = {},
                  OutputGroup* group = nullptr);

} // namespace pelmaro::raw
