// A RAW file read a band of rows at a time, for conversions that stream its
// pixel plane instead of holding it: the same checks, the same errors and the
// same bytes as readRawFile (RawFile.h). Memory stays at the size of a band,
// and no buffer as large as the plane is ever touched for the first time,
// which costs more than the reading itself on large pictures.
#pragma once

#include "RowCodec.h"

#include "Files.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace pelmaro::raw {

class RawFileReader {
public:
    // Raises "Invalid image size ..." before the file is opened, the run-time
    // I/O errors of opening, and "Read beyond end of file" when the file is
    // shorter than its pixel plane.
    RawFileReader(const QString& path, int width, int height);

    RawFileReader(const RawFileReader&) = delete;
    RawFileReader& operator=(const RawFileReader&) = delete;

    // M = L - 2N; <= 0 means no mask plane.
    std::int64_t maskLength() const { return maskLength_; }
    bool hasMask() const { return maskLength_ > 0; }

    // The pixel-plane bytes of rows [firstRow, firstRow + rowCount), into
    // `rows` (at least rowCount * 2 * width bytes); returns them.
    std::span<const std::uint8_t> readRows(int firstRow, int rowCount,
                                           std::span<std::uint8_t> rows);

    // Rows [firstRow, firstRow + rowCount) of the picture, decoded into
    // `rows` (a RowSource).
    void readPixelRows(int firstRow, int rowCount, QRgb* rows, ByteOrder order,
                       PixelLayout layout = PixelLayout::Rgb565);

    // The mask bytes: at most ceil(N / 8), fewer when the file ends first;
    // none without a mask plane.
    std::vector<std::uint8_t> readMask();

private:
    int width_;
    int height_;
    std::size_t pixelBytes_; // checked before the file is opened
    InputFile file_;
    std::int64_t maskLength_ = 0;
};

} // namespace pelmaro::raw
