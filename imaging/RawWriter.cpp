#include "RawWriter.h"

#include "Dither.h"
#include "Files.h"
#include "RawFormat.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace pelmaro::raw {

void writeRaw(int width, int height, const RowSource& pixels, const RowSource* mask,
              const RawEncoding& encoding, const ByteSink& sink) {
    const std::size_t maskBytes = maskPlaneLength(width, height); // checks the size
    const int bandRows = bandRowsOf(width, height);
    // Kept from one file to the next on each thread: memory touched for the
    // first time costs more than converting the pixels put into it.
    thread_local std::vector<QRgb> rows;
    thread_local std::vector<std::uint8_t> words;
    thread_local std::vector<std::uint8_t> maskPlane;
    rows.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(width));
    words.resize(rows.size() * 2);

    if (encoding.maskPlane) {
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
    }

    std::optional<Dither565> dither;
    if (encoding.dither)
        dither.emplace(width);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    for (int first = 0; first < height; first += bandRows) {
        const int count = std::min(bandRows, height - first);
        pixels(first, count, rows.data());
        for (int k = 0; k < count; ++k) {
            QRgb* row = rows.data() + static_cast<std::size_t>(k) * width;
            if (dither)
                dither->apply(row);
            encodeWordRow(row, words.data() + k * rowBytes, width, encoding.order, encoding.layout);
        }
        sink(std::span<const std::uint8_t>(words.data(), rowBytes * count));
    }
    if (encoding.maskPlane)
        sink(maskPlane);
}

void writeRawFile(const QString& path, int width, int height, const RowSource& pixels,
                  const RowSource* mask, const RawEncoding& encoding, OutputGroup* group) {
    // The file is created with the first bytes, once the mask plane is made:
    // a mask that cannot be read leaves nothing behind, not even for a moment.
    std::optional<AtomicFileWriter> file;
    writeRaw(width, height, pixels, mask, encoding, [&](std::span<const std::uint8_t> bytes) {
        if (!file)
            file.emplace(path, WriteErrors::InOut, group);
        file->write(bytes);
    });
    if (!file)
        file.emplace(path, WriteErrors::InOut, group);
    file->commit();
}

} // namespace pelmaro::raw
