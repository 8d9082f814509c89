// RAW bytes of pictures and pictures of RAW bytes, made by the program's own
// writer and row codec, for tests that need them as fixtures or expectations.
// For test programs that link imaging.
#pragma once

#include "RawFormat.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "RawWriter.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <span>

namespace testing_support {

// The bytes of the RAW file the writer makes of `picture`, with the mask
// plane of `mask` (every bit set without one) unless the encoding leaves it out.
inline QByteArray rawFileBytes(const QImage& picture, const QImage* mask = nullptr,
                               const pelmaro::raw::RawEncoding& encoding = {}) {
    const int width = picture.width();
    QByteArray bytes;
    const pelmaro::RowSource maskRows =
        mask ? pelmaro::pictureRows(*mask, width) : pelmaro::RowSource();
    pelmaro::raw::writeRaw(width, picture.height(), pelmaro::pictureRows(picture, width),
                           mask ? &maskRows : nullptr, encoding,
                           [&bytes](std::span<const std::uint8_t> piece) {
                               bytes.append(reinterpret_cast<const char*>(piece.data()),
                                            static_cast<qsizetype>(piece.size()));
                           });
    return bytes;
}

// The picture of a pixel plane of at least 2 * width * height bytes.
inline QImage pixelPictureOf(std::span<const std::uint8_t> plane, int width, int height,
                             pelmaro::raw::ByteOrder order = pelmaro::raw::ByteOrder::BigEndian) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        pelmaro::raw::decodeWordRow(plane.data() + 2 * std::size_t(width) * y,
                                    reinterpret_cast<QRgb*>(picture.scanLine(y)), width, order);
    return picture;
}

// The black and white picture of a mask plane of any length.
inline QImage maskPictureOf(std::span<const std::uint8_t> mask, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        pelmaro::raw::decodeMaskRow(mask, std::uint64_t(y) * width,
                                    reinterpret_cast<QRgb*>(picture.scanLine(y)), width);
    return picture;
}

} // namespace testing_support
