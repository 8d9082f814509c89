// Pictures of the engine (Pixels.h) as Qt pictures and back, for the window,
// which shows and keeps QImages: the engine itself knows nothing of Qt.
#pragma once

#include "Pixels.h"
#include "RawFileReader.h"
#include "RowCodec.h"

#include <QImage>

namespace pelmaro {

// A Format_RGB32 picture, or Format_ARGB32 for a picture with alpha, of the
// same pixels.
QImage toImage(const Picture& picture);
// The pixels of any QImage as 32-bit words; `alpha` set when it has an alpha
// channel (its colours then not premultiplied).
Picture toPicture(const QImage& image);

// Paints every row of a 32-bit picture from `rows`, a band at a time.
void paintPicture(QImage& picture, const RowSource& rows);
// The rows of `picture` as rows `width` pixels long (RowCodec.h); the rows
// source shares the picture.
RowSource pictureRows(const QImage& picture, int width);

// The whole picture, or mask plane, of a RAW file painted into `picture`: it
// becomes a width x height Format_RGB32 picture first unless it is one already.
void readRawPicture(raw::RawFileReader& file, QImage& picture,
                    raw::ByteOrder order = raw::ByteOrder::BigEndian,
                    raw::PixelLayout layout = raw::PixelLayout::Rgb565);
void readRawMaskPicture(raw::RawFileReader& file, QImage& picture);
inline void readRawPicture(raw::RawFileReader&& file, QImage& picture,
                           raw::ByteOrder order = raw::ByteOrder::BigEndian,
                           raw::PixelLayout layout = raw::PixelLayout::Rgb565) {
    readRawPicture(file, picture, order, layout);
}
inline void readRawMaskPicture(raw::RawFileReader&& file, QImage& picture) {
    readRawMaskPicture(file, picture);
}

} // namespace pelmaro
