/*
 * Carries 32-bit pixels between the engine's pictures and row sources and Qt's QImage. Whole
 * pictures are copied row by row; RAW files are decoded straight into a QImage's memory, in bands,
 * without a Picture in between. QImage reports failed memory by being null, which is turned into
 * std::bad_alloc here.
 */
#include "QtPictures.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pelmaro {

namespace {

QImage asRgb32(QImage picture) {
    return picture.format() == QImage::Format_RGB32 ? picture
                                                    : picture.convertToFormat(QImage::Format_RGB32);
}

// A picture that already fits keeps its memory, so the caller can reuse one from an earlier
// preview.
void preparePicture(QImage& picture, int width, int height) {
    if (picture.isNull() || picture.width() != width || picture.height() != height ||
        picture.format() != QImage::Format_RGB32)
        picture = QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
}

} // namespace

QImage toImage(const Picture& picture) {
    QImage image(picture.width, picture.height,
                 picture.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // An empty picture also gives a null image, which is no failure.
    if (image.isNull() && !picture.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.row(y), sizeof(Rgb) * std::size_t(picture.width));
    return image;
}

Picture toPicture(const QImage& image) {
    const QImage rgb = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                               : asRgb32(image);
    Picture picture(rgb.width(), rgb.height(), image.hasAlphaChannel());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.row(y), rgb.constScanLine(y), sizeof(Rgb) * std::size_t(picture.width));
    return picture;
}

void paintPicture(QImage& picture, const RowSource& rows) {
    const int width = picture.width();
    const int height = picture.height();
    // Several rows can be written in one go just when no gap lies between them: 100 pixels must
    // take exactly 400 bytes. Otherwise the band is one row. The last band is cut to fit: 10 rows
    // in bands of 4 go as 4, 4 and 2.
    const bool together = picture.bytesPerLine() == qsizetype(sizeof(Rgb)) * width;
    const int band = together ? bandRowsOf(width, height) : 1;
    for (int first = 0; first < height; first += band)
        rows(first, std::min(band, height - first),
             reinterpret_cast<Rgb*>(picture.scanLine(first)));
}

RowSource pictureRows(const QImage& picture, int width) {
    // ARGB32 pixels qualify as they are: turning them into RGB32 only drops
    // the alpha channel. The picture is shared, not copied.
    QImage source = picture.format() == QImage::Format_ARGB32 || picture.isNull()
                        ? picture
                        : asRgb32(picture);
    if (!picture.isNull() && source.isNull())
        throw std::bad_alloc();
    // The distance between rows is passed in pixels, not bytes: 400 bytes per line are 100.
    RowSource rows = pixelRows(reinterpret_cast<const Rgb*>(source.constBits()), source.width(),
                               source.height(), std::size_t(source.bytesPerLine()) / sizeof(Rgb),
                               width);
    // `rows` points into the pixels of `source`, so the function keeps both. Moving a QImage
    // leaves its pixels where they are, and the pointer stays valid.
    return [source = std::move(source), rows = std::move(rows)](int first, int count, Rgb* out) {
        rows(first, count, out);
    };
}

void readRawPicture(raw::RawFileReader& file, QImage& picture, raw::ByteOrder order,
                    raw::PixelLayout layout) {
    // Must come before painting: the reader fills rows of the file's width.
    preparePicture(picture, file.width(), file.height());
    paintPicture(picture, [&](int first, int count, Rgb* rows) {
        file.readPixelRows(first, count, rows, order, layout);
    });
}

void readRawMaskPicture(raw::RawFileReader& file, QImage& picture) {
    preparePicture(picture, file.width(), file.height());
    paintPicture(picture, file.maskRows());
}

} // namespace pelmaro
