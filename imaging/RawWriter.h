// RAW files (RawFormat.h) written from rows of pixels (RowCodec.h): the window
// writes its views through it, the command line the rows of its readers.
#pragma once

#include "RowCodec.h"

#include <QString>

namespace pelmaro::raw {

// Writes a width x height RAW file to `path`, whole or not at all, with the
// run-time I/O errors: the mask plane first made from the rows of `mask`
// (ceil(N / 8) bytes; every byte 0xFF without a mask picture), then the pixel
// plane streamed a band of rows at a time from `pixels`, the mask plane after
// it. Only the mask plane is ever held whole.
void writeRawFile(const QString& path, int width, int height, const RowSource& pixels,
                  const RowSource* mask, ByteOrder order = ByteOrder::BigEndian);

} // namespace pelmaro::raw
