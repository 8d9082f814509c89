#include "RawFileReader.h"

#include "Errors.h"
#include "RawFormat.h"

#include <algorithm>
#include <new>

namespace pelmaro::raw {

namespace {

// A width x height RGB32 picture to paint into; `picture` is kept when it is one.
void preparePicture(QImage& picture, int width, int height) {
    if (picture.isNull() || picture.width() != width || picture.height() != height ||
        picture.format() != QImage::Format_RGB32)
        picture = QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
}

} // namespace

RawFileReader::RawFileReader(const QString& path, int width, int height, std::size_t maskStride)
    : width_(width), height_(height), pixelBytes_(pixelPlaneLength(width, height)),
      maskStride_(maskStride), file_(path) {
    if (file_.length() < static_cast<std::int64_t>(pixelBytes_))
        throw InOutError(InOutCode::ReadBeyondEnd);
    maskLength_ = file_.length() - static_cast<std::int64_t>(pixelBytes_);
}

std::span<const std::uint8_t> RawFileReader::readRows(int firstRow, int rowCount,
                                                      std::span<std::uint8_t> rows) {
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width_);
    const std::span<std::uint8_t> band = rows.first(rowBytes * static_cast<std::size_t>(rowCount));
    file_.readAt(static_cast<std::int64_t>(rowBytes) * firstRow, band);
    return band;
}

void RawFileReader::readPixelRows(int firstRow, int rowCount, QRgb* rows, ByteOrder order,
                                  PixelLayout layout) {
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width_);
    // Kept from one file to the next on each thread, as the writers' bands are.
    thread_local std::vector<std::uint8_t> band;
    band.resize(rowBytes * static_cast<std::size_t>(rowCount));
    readRows(firstRow, rowCount, band);
    for (int k = 0; k < rowCount; ++k)
        decodeWordRow(band.data() + k * rowBytes, rows + static_cast<std::size_t>(k) * width_,
                      width_, order, layout);
}

std::vector<std::uint8_t> RawFileReader::readMask() {
    if (!hasMask())
        return {};
    const std::size_t planeLength = maskStride_ > 0
                                        ? maskStride_ * static_cast<std::size_t>(height_)
                                        : maskPlaneLength(width_, height_);
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(maskLength_, static_cast<std::int64_t>(planeLength)));
    std::vector<std::uint8_t> mask(wanted);
    file_.readAt(static_cast<std::int64_t>(pixelBytes_), mask);
    return mask;
}

RowSource RawFileReader::maskRows() {
    // Bit 0 of a row: its first bit in the plane.
    const std::uint64_t rowBits =
        maskStride_ > 0 ? std::uint64_t{maskStride_} * 8 : static_cast<std::uint64_t>(width_);
    return [mask = readMask(), width = width_, rowBits](int first, int count, QRgb* rows) {
        for (int k = 0; k < count; ++k)
            decodeMaskRow(mask, static_cast<std::uint64_t>(first + k) * rowBits,
                          rows + static_cast<std::size_t>(k) * width, width);
    };
}

void RawFileReader::readPicture(QImage& picture, ByteOrder order, PixelLayout layout) {
    preparePicture(picture, width_, height_);
    paintPicture(picture, [&](int first, int count, QRgb* rows) {
        readPixelRows(first, count, rows, order, layout);
    });
}

void RawFileReader::readMaskPicture(QImage& picture) {
    preparePicture(picture, width_, height_);
    paintPicture(picture, maskRows());
}

} // namespace pelmaro::raw
