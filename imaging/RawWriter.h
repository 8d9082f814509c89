// RAW files (RawFormat.h) written from rows of pixels (RowCodec.h): the window
// writes its views through it, the command line the rows of its readers.
#pragma once

#include "Files.h"
#include "RowCodec.h"

#include <QString>

namespace pelmaro::raw {

struct RawEncoding {
    ByteOrder order = ByteOrder::BigEndian;
    PixelLayout layout = PixelLayout::Rgb565;
    // Error diffusion (Dither.h) between the pixel rows and the word encoder;
    // the mask plane is never dithered.
    bool dither = false;
    // Without it the bytes end with the pixel plane (no mask rows are read).
    bool maskPlane = true;
};

// The bytes of a width x height RAW file, to `sink`: the mask plane first made
// from the rows of `mask` (ceil(N / 8) bytes; every byte 0xFF without a mask
// picture), then the pixel plane streamed a band of rows at a time from
// `pixels`, the mask plane after it. Only the mask plane is ever held whole.
void writeRaw(int width, int height, const RowSource& pixels, const RowSource* mask,
              const RawEncoding& encoding, const ByteSink& sink);

// The same bytes written to `path`, whole or not at all, with the I/O errors.
void writeRawFile(const QString& path, int width, int height, const RowSource& pixels,
                  const RowSource* mask, const RawEncoding& encoding = {},
                  OutputGroup* group = nullptr);

} // namespace pelmaro::raw
