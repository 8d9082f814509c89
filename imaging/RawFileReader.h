// RAW files (RawFormat.h) read by rows, by their mask plane, or whole. The
// window's preview and the command line read through this one reader.
//
// The size is checked before the file is opened, and the file's length against
// the pixel plane before anything of the picture's size is allocated, so a
// wrong size typed for a small file costs no memory. The pixel plane is read at
// offsets, a band of rows at a time, and is never held whole.
#pragma once

#include "RowCodec.h"

#include "Files.h"

#include <cstddef>
#include <memory>
#include <string>
#include <cstdint>
#include <span>
#include <vector>

namespace pelmaro::raw {

class RawFileReader {
public:
    // Raises "Invalid image size ..." before the file is opened, the I/O
    // errors of opening, and "Read beyond end of file" when the file is
    // shorter than its pixel plane. `maskStride`: the bytes of a mask row when
    // each row starts on a byte (RawWriter.h), 0 for the continuous plane of
    // the format.
    RawFileReader(const std::string& path, int width, int height, std::size_t maskStride = 0);
    // The same of bytes from `source` (a buffer in memory, ...).
    RawFileReader(std::unique_ptr<ByteSource> source, int width, int height,
                  std::size_t maskStride = 0);

    // Whether the file is longer than its pixel plane: M = L - 2N > 0.
    bool hasMask() const { return maskLength_ > 0; }

    // The pixel-plane bytes of rows [firstRow, firstRow + rowCount), into
    // `rows` (at least rowCount * 2 * width bytes); returns them.
    std::span<const std::uint8_t> readRows(int firstRow, int rowCount,
                                           std::span<std::uint8_t> rows);

    // Rows [firstRow, firstRow + rowCount) of the picture, decoded into
    // `rows` (a RowSource).
    void readPixelRows(int firstRow, int rowCount, Rgb* rows, ByteOrder order,
                       PixelLayout layout = PixelLayout::Rgb565);

    // The mask bytes: at most ceil(N / 8) (height * maskStride in rows), fewer
    // when the file ends first; none without a mask plane.
    std::vector<std::uint8_t> readMask();

    // The mask plane's rows as black and white pixels; the plane is read here,
    // once. Pixels a short plane does not reach are white.
    RowSource maskRows();

    // The whole picture, or the whole mask plane as a picture.
    Picture readPicture(ByteOrder order = ByteOrder::BigEndian,
                        PixelLayout layout = PixelLayout::Rgb565);
    Picture readMaskPicture();

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    std::size_t pixelBytes_; // checked before the file is opened
    std::size_t maskStride_;
    std::unique_ptr<ByteSource> file_;
    std::int64_t maskLength_ = 0;
};

} // namespace pelmaro::raw
