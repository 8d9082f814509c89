/*
 * Writes a 24-bit BMP in one forward pass, header first, without holding the picture.
 * writeBmpFile() wraps writeBmp() in an atomic file, and both first call fileLength(), which
 * raises for a size that cannot be stored. Since the file runs from the bottom row up, writeBmp()
 * asks its source for bands from the bottom and reverses the rows inside each one.
 */
#include "BmpWriter.h"

#include "Errors.h"
#include "Files.h"
#include "RawFormat.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pelmaro::bmp {

namespace {

constexpr std::size_t headerLength = 14 + 40;

std::uint64_t rowLength(int width) {
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4 gives 16.
    return (3 * static_cast<std::uint64_t>(width) + 3) / 4 * 4;
}

void putLittleEndian(std::uint8_t* target, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        target[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putHeader(std::uint8_t* header, int width, int height) {
    const std::uint64_t pixelBytes = rowLength(width) * static_cast<std::uint64_t>(height);
    std::fill(header, header + headerLength, std::uint8_t{0});
    header[0] = 'B';
    header[1] = 'M';
    putLittleEndian(header + 2, headerLength + pixelBytes, 4);
    putLittleEndian(header + 10, headerLength, 4);
    putLittleEndian(header + 14, 40, 4);
    putLittleEndian(header + 18, static_cast<std::uint64_t>(width), 4);
    putLittleEndian(header + 22, static_cast<std::uint64_t>(height), 4);
    putLittleEndian(header + 26, 1, 2);
    putLittleEndian(header + 28, 24, 2);
    putLittleEndian(header + 34, pixelBytes, 4);
    putLittleEndian(header + 38, dotsPerMeter, 4);
    putLittleEndian(header + 42, dotsPerMeter, 4);
}

} // namespace

std::uint64_t fileLength(int width, int height) {
    raw::checkImageSize(width, height);
    // Summed in 64 bits, so that a length beyond 32 bits is seen here; putHeader() keeps only the
    // low four bytes.
    const std::uint64_t length =
        headerLength + rowLength(width) * static_cast<std::uint64_t>(height);
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw Error("Picture too large for a BMP file: " + std::to_string(width) + " x " +
                    std::to_string(height));
    return length;
}

void writeBmp(int width, int height, const RowSource& rows, const ByteSink& sink) {
    fileLength(width, height); // checks the size
    const std::size_t row = static_cast<std::size_t>(rowLength(width));
    const int bandRows = bandRowsOf(width, height);
    // Kept from one file to the next on each thread: memory touched for the
    // first time costs more than converting the pixels put into it.
    thread_local std::vector<Rgb> pixels;
    thread_local std::vector<std::uint8_t> band;
    pixels.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(width));
    // assign() clears what an earlier file on this thread left in the band, which would otherwise
    // show up in the padding.
    band.assign(headerLength + static_cast<std::size_t>(bandRows) * row, 0);
    putHeader(band.data(), width, height);
    // Rows always land after the header's place; the header goes out with
    // the first band only. Padding bytes are never written: they stay zero.
    std::uint8_t* target = band.data() + headerLength;
    bool withHeader = true;
    // With 10 rows and bands of 4, the source is asked for rows 6 to 9, then 2 to 5, then 0 and 1.
    for (int end = height; end > 0;) {
        const int count = std::min(bandRows, end);
        const int first = end - count;
        rows(first, count, pixels.data());
        for (int k = 0; k < count; ++k)
            encodeBgrRow(pixels.data() + static_cast<std::size_t>(count - 1 - k) * width,
                         target + static_cast<std::size_t>(k) * row, width);
        // Later bands start past the 54 header bytes, and their span is shorter by as much.
        const std::size_t skipped = withHeader ? 0 : headerLength;
        sink(std::span<const std::uint8_t>(
            band.data() + skipped, headerLength - skipped + static_cast<std::size_t>(count) * row));
        withHeader = false;
        end = first;
    }
}

void writeBmpFile(const std::string& path, int width, int height, const RowSource& rows,
                  OutputGroup* group) {
    // Checked before the file writer is made, so a refused size creates no file.
    fileLength(width, height);
    AtomicFileWriter file(path, WriteErrors::Stream, group);
    writeBmp(width, height, rows,
             [&file](std::span<const std::uint8_t> bytes) { file.write(bytes); });
    file.commit();
}

} // namespace pelmaro::bmp
