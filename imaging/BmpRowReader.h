// Uncompressed BMP files read a band of rows at a time, straight into rows of
// 32-bit pixels (RowCodec.h), with the colours Qt's BMP reader, the reader of
// record, gives them: 1, 4 and 8 bits a pixel through the palette (an index
// beyond it is black), 16 bits as 5-5-5 or through colour masks, 24 and 32
// bits as blue, green, red, rows bottom-up or top-down. The file is read at
// offsets, so rows come in any order, and no buffer larger than a band is
// touched.
//
// What this reader leaves alone goes to the bitmap decoder (BmpDecoder.h),
// which reads the whole file as the reader of record does: run-length and
// other coded rows, OS/2 headers, headers of unusual lengths, pictures with an
// alpha channel, palettes of an unusual size, pixel offsets that point into
// the headers, and pictures beyond the memory limit (Pixels.h), which it
// refuses.
#pragma once

#include "BmpFormat.h"
#include "Files.h"
#include "Pixels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmaro::bmp {

class BmpRowReader {
public:
    // Raises "Cannot open file "<path>". <reason>" when the file cannot be
    // opened, and "Bitmap image is not valid" when an uncompressed bitmap is
    // shorter than its rows, before anything of the picture's size is
    // allocated.
    explicit BmpRowReader(const std::string& path);
    // The same of bytes from `source` (a buffer in memory, ...): only the rows
    // beyond its end are refused.
    explicit BmpRowReader(std::unique_ptr<ByteSource> source);
    BmpRowReader(const BmpRowReader&) = delete;
    BmpRowReader& operator=(const BmpRowReader&) = delete;

    // Whether this reader decodes the file; the rest is for the picture loader.
    bool decodes() const { return decodes_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Rows [first, first + count) of the picture, from the top down, each
    // width() pixels, one after another at `rows` (a RowSource).
    void readRows(int first, int count, Rgb* rows);

    // The whole picture, opaque.
    Picture picture();

private:
    void decide(const BmpHeader& header, std::uint64_t fileLength);
    void readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t length);
    void decodeRow(const std::uint8_t* stored, Rgb* row) const;

    void start();

    std::unique_ptr<ByteSource> file_;
    bool decodes_ = false;
    int width_ = 0;
    int height_ = 0;
    bool topDown_ = false;
    unsigned bitsPerPixel_ = 0;
    std::uint64_t pixelOffset_ = 0;
    std::uint64_t rowLength_ = 0;
    std::vector<Rgb> palette_; // 256 entries, those beyond the file's black
    Channel red_, green_, blue_;
};

} // namespace pelmaro::bmp
