#include "RawWriter.h"

#include "Files.h"
#include "RawFormat.h"

#include <algorithm>
#include <vector>

namespace pelmaro::raw {

namespace {

// Rows of about a quarter of a mebibyte of pixels a band.
int bandRowsOf(int width, int height) {
    constexpr std::size_t bandPixels = std::size_t{1} << 16;
    return static_cast<int>(std::clamp<std::size_t>(bandPixels / static_cast<std::size_t>(width), 1,
                                                    static_cast<std::size_t>(height)));
}

} // namespace

void writeRawFile(const QString& path, int width, int height, const RowSource& pixels,
                  const RowSource* mask, ByteOrder order) {
    const std::size_t maskBytes = maskPlaneLength(width, height); // checks the size
    const int bandRows = bandRowsOf(width, height);
    // Kept from one file to the next on each thread: memory touched for the
    // first time costs more than converting the pixels put into it.
    thread_local std::vector<QRgb> rows;
    thread_local std::vector<std::uint8_t> words;
    thread_local std::vector<std::uint8_t> maskPlane;
    rows.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(width));
    words.resize(rows.size() * 2);

    maskPlane.assign(maskBytes, mask != nullptr ? 0x00 : 0xFF);
    if (mask != nullptr) {
        for (int first = 0; first < height; first += bandRows) {
            const int count = std::min(bandRows, height - first);
            (*mask)(first, count, rows.data());
            for (int k = 0; k < count; ++k)
                encodeMaskRow(rows.data() + static_cast<std::size_t>(k) * width,
                              static_cast<std::uint64_t>(first + k) * width, maskPlane.data(),
                              width);
        }
    }

    AtomicFileWriter file(path, WriteErrors::InOut);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    for (int first = 0; first < height; first += bandRows) {
        const int count = std::min(bandRows, height - first);
        pixels(first, count, rows.data());
        for (int k = 0; k < count; ++k)
            encodeWordRow(rows.data() + static_cast<std::size_t>(k) * width,
                          words.data() + k * rowBytes, width, order);
        file.write(std::span<const std::uint8_t>(words.data(), rowBytes * count));
    }
    file.write(maskPlane);
    file.commit();
}

} // namespace pelmaro::raw
