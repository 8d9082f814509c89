#include "RawWriter.h"

#include "Dither.h"
#include "Files.h"
#include "RawFormat.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace pelmaro::raw {

std::size_t maskStride(int width, const RawEncoding& encoding) {
    return encoding.maskRows ? (static_cast<std::size_t>(width) + 7) / 8 : 0;
}

std::size_t maskPlaneLength(int width, int height, const RawEncoding& encoding) {
    const std::size_t continuous = maskPlaneLength(width, height); // checks the size
    if (!encoding.maskPlane)
        return 0;
    return encoding.maskRows ? maskStride(width, encoding) * static_cast<std::size_t>(height)
                             : continuous;
}

std::vector<std::uint8_t> maskPlaneOf(int width, int height, const RowSource* mask,
                                      const RawEncoding& encoding) {
    const std::size_t length = maskPlaneLength(width, height, encoding);
    const std::size_t stride = maskStride(width, encoding);
    // Bit 0 of a row: the row's first bit in the plane.
    const auto firstBitOf = [&](int y) {
        return stride != 0 ? static_cast<std::uint64_t>(y) * stride * 8
                           : static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width);
    };
    if (mask == nullptr) {
        std::vector<std::uint8_t> plane(length, 0xFF);
        if (stride != 0 && width % 8 != 0) // a row's unused low bits stay 0
            for (std::size_t end = stride; end <= length; end += stride)
                plane[end - 1] = static_cast<std::uint8_t>(0xFF00u >> (width % 8));
        return plane;
    }
    std::vector<std::uint8_t> plane(length, 0x00);
    const int bandRows = bandRowsOf(width, height);
    thread_local std::vector<Rgb> rows;
    rows.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(width));
    for (int first = 0; first < height; first += bandRows) {
        const int count = std::min(bandRows, height - first);
        (*mask)(first, count, rows.data());
        for (int k = 0; k < count; ++k)
            encodeMaskRow(rows.data() + static_cast<std::size_t>(k) * width, firstBitOf(first + k),
                          plane.data(), width);
    }
    return plane;
}

void writeRaw(int width, int height, const RowSource& pixels, const RowSource* mask,
              const RawEncoding& encoding, const ByteSink& sink) {
    maskPlaneLength(width, height, encoding); // checks the size
    const int bandRows = bandRowsOf(width, height);
    // Kept from one file to the next on each thread: memory touched for the
    // first time costs more than converting the pixels put into it.
    thread_local std::vector<Rgb> rows;
    thread_local std::vector<std::uint8_t> words;
    std::vector<std::uint8_t> maskPlane;
    if (encoding.maskPlane)
        maskPlane = maskPlaneOf(width, height, mask, encoding);
    rows.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(width));
    words.resize(rows.size() * 2);

    std::optional<Dither565> dither;
    if (encoding.dither)
        dither.emplace(width);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    for (int first = 0; first < height; first += bandRows) {
        const int count = std::min(bandRows, height - first);
        pixels(first, count, rows.data());
        for (int k = 0; k < count; ++k) {
            Rgb* row = rows.data() + static_cast<std::size_t>(k) * width;
            if (dither)
                dither->apply(row);
            encodeWordRow(row, words.data() + k * rowBytes, width, encoding.order, encoding.layout);
        }
        sink(std::span<const std::uint8_t>(words.data(), rowBytes * count));
    }
    if (encoding.maskPlane)
        sink(maskPlane);
}

void writeRawFile(const std::string& path, int width, int height, const RowSource& pixels,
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
