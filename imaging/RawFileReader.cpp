/*
 * Serves a RAW file's pixel plane in bands of rows and its mask plane as one block. The
 * constructors settle the plane lengths once, and the later reads derive their offsets from them.
 * Pixel rows pass from readRows() through decodeWordRow(), mask rows from readMask() through
 * decodeMaskRow(), and the whole-picture methods hand either path to paintPicture().
 */
#include "RawFileReader.h"

#include "Errors.h"
#include "RawFormat.h"

#include <algorithm>
#include <new>

namespace pelmaro::raw {


namespace {

// The size is checked before the file is opened.
std::size_t checkedPixelBytes(int width, int height) { return pixelPlaneLength(width, height); }

} // namespace

// Members are initialised in the order the class declares them, so pixelBytes_ must stay declared
// ahead of file_: that is what makes a bad size throw before the file is opened.
RawFileReader::RawFileReader(const std::string& path, int width, int height,
                             std::size_t maskStride)
    : width_(width), height_(height), pixelBytes_(checkedPixelBytes(width, height)),
      maskStride_(maskStride), file_(std::make_unique<InputFile>(path)) {
    if (file_->length() < static_cast<std::int64_t>(pixelBytes_))
        throw Error(ErrorCode::ReadBeyondEnd, path, ErrorStep::Read);
    maskLength_ = file_->length() - static_cast<std::int64_t>(pixelBytes_);
}

// Takes ownership of the source, which must not be null because its length is asked for at once.
// With no path to name, the error carries an empty one.
RawFileReader::RawFileReader(std::unique_ptr<ByteSource> source, int width, int height,
                             std::size_t maskStride)
    : width_(width), height_(height), pixelBytes_(checkedPixelBytes(width, height)),
      maskStride_(maskStride), file_(std::move(source)) {
    if (file_->length() < static_cast<std::int64_t>(pixelBytes_))
        throw Error(ErrorCode::ReadBeyondEnd, {}, ErrorStep::Read);
    maskLength_ = file_->length() - static_cast<std::int64_t>(pixelBytes_);
}

std::span<const std::uint8_t> RawFileReader::readRows(int firstRow, int rowCount,
                                                      std::span<std::uint8_t> rows) {
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width_);
    const std::span<std::uint8_t> band = rows.first(rowBytes * static_cast<std::size_t>(rowCount));
    // Width 10, firstRow 3 and rowCount 2 read 40 bytes at offset 60. The caller keeps the rows
    // within the height, since mask bytes may follow the last one.
    file_->readAt(static_cast<std::int64_t>(rowBytes) * firstRow, band);
    return band;
}

void RawFileReader::readPixelRows(int firstRow, int rowCount, Rgb* rows, ByteOrder order,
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
    // Rows that start on a byte may end in padding bits: 10 x 3 with a stride of 2 takes 6 bytes,
    // the continuous plane 4.
    const std::size_t planeLength = maskStride_ > 0
                                        ? maskStride_ * static_cast<std::size_t>(height_)
                                        : maskPlaneLength(width_, height_);
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(maskLength_, static_cast<std::int64_t>(planeLength)));
    std::vector<std::uint8_t> mask(wanted);
    file_->readAt(static_cast<std::int64_t>(pixelBytes_), mask);
    return mask;
}

RowSource RawFileReader::maskRows() {
    // Bit 0 of a row: its first bit in the plane.
    const std::uint64_t rowBits =
        maskStride_ > 0 ? std::uint64_t{maskStride_} * 8 : static_cast<std::uint64_t>(width_);
    // The function owns the mask and captures no reader, so it can outlive this object. With width
    // 10, row 3 starts at bit 30 in the continuous plane and at bit 48 with a stride of 2.
    return [mask = readMask(), width = width_, rowBits](int first, int count, Rgb* rows) {
        for (int k = 0; k < count; ++k)
            decodeMaskRow(mask, static_cast<std::uint64_t>(first + k) * rowBits,
                          rows + static_cast<std::size_t>(k) * width, width);
    };
}

Picture RawFileReader::readPicture(ByteOrder order, PixelLayout layout) {
    // The constructor has already found 2 bytes in the file for each pixel, so this allocation is
    // at most twice the file's length.
    Picture picture(width_, height_);
    paintPicture(picture, [&](int first, int count, Rgb* rows) {
        readPixelRows(first, count, rows, order, layout);
    });
    return picture;
}

Picture RawFileReader::readMaskPicture() {
    Picture picture(width_, height_);
    paintPicture(picture, maskRows());
    return picture;
}

} // namespace pelmaro::raw
