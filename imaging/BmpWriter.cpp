#include "BmpWriter.h"

#include "Errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace pelmaro::bmp {

namespace {

constexpr std::size_t headerLength = 14 + 40;
constexpr std::size_t bandBytes = std::size_t{1} << 20;

std::uint64_t rowLength(int width) {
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

// The rows go out bottom-up in bands of whole rows; the first band also carries
// the header. `writeBand(first, count, target)` fills rows [first, first +
// count) of the picture, the bottom one first, at `target`; bytes it leaves
// alone stay zero: the padding.
template <typename WriteBand>
void writeFile(int width, int height, const ByteSink& sink, WriteBand writeBand) {
    fileLength(width, height); // checks the size
    const std::size_t row = static_cast<std::size_t>(rowLength(width));
    const int bandRows = static_cast<int>(std::min<std::size_t>(
        std::max<std::size_t>(1, bandBytes / row), static_cast<std::size_t>(height)));
    // Kept from one file to the next on each thread: memory touched for the
    // first time costs more than converting the pixels put into it.
    thread_local std::vector<std::uint8_t> band;
    band.assign(headerLength + static_cast<std::size_t>(bandRows) * row, 0);
    putHeader(band.data(), width, height);
    std::size_t start = headerLength;
    for (int end = height; end > 0;) {
        const int count = std::min(bandRows, end);
        const int first = end - count;
        writeBand(first, count, band.data() + start);
        sink(std::span<const std::uint8_t>(band.data(),
                                           start + static_cast<std::size_t>(count) * row));
        end = first;
        // The header went with the first band; the rows move to the front.
        if (start != 0 && end > 0) {
            std::memmove(band.data(), band.data() + headerLength, band.size() - headerLength);
            start = 0;
        }
    }
}

void pixelRowBigEndian(const std::uint8_t* __restrict source, std::uint8_t* __restrict target,
                       int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned high = source[2 * x];
        const unsigned low = source[2 * x + 1];
        target[3 * x] = static_cast<std::uint8_t>(low << 3);
        target[3 * x + 1] = static_cast<std::uint8_t>((high << 5 | low >> 3) & 0xFC);
        target[3 * x + 2] = static_cast<std::uint8_t>(high & 0xF8);
    }
}

void pixelRowLittleEndian(const std::uint8_t* __restrict source, std::uint8_t* __restrict target,
                          int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned low = source[2 * x];
        const unsigned high = source[2 * x + 1];
        target[3 * x] = static_cast<std::uint8_t>(low << 3);
        target[3 * x + 1] = static_cast<std::uint8_t>((high << 5 | low >> 3) & 0xFC);
        target[3 * x + 2] = static_cast<std::uint8_t>(high & 0xF8);
    }
}

// The 24 bytes of the eight pixels of each mask byte, first pixel from the
// 0x80 bit: a set bit black, a clear one white.
struct MaskByteTable {
    std::array<std::array<std::uint8_t, 24>, 256> bytes;
    MaskByteTable() {
        for (int value = 0; value < 256; ++value)
            for (int k = 0; k < 8; ++k) {
                const std::uint8_t colour = (value >> (7 - k) & 1) != 0 ? 0x00 : 0xFF;
                std::fill_n(bytes[value].begin() + 3 * k, 3, colour);
            }
    }
};

bool maskBit(std::span<const std::uint8_t> mask, std::uint64_t bit) {
    const std::uint64_t byte = bit / 8;
    return byte < mask.size() && (mask[byte] >> (7 - bit % 8) & 1u) != 0;
}

void maskPixel(std::span<const std::uint8_t> mask, std::uint64_t bit, std::uint8_t* target) {
    std::memset(target, maskBit(mask, bit) ? 0x00 : 0xFF, 3);
}

// Bits before the row's first byte boundary and after its last whole byte go
// one by one, the whole bytes between through the table; bytes beyond the
// plane read as clear bits.
void maskRow(std::span<const std::uint8_t> mask, std::uint64_t first, std::uint8_t* target,
             int width) {
    static const MaskByteTable table;
    int x = 0;
    for (; x < width && (first + x) % 8 != 0; ++x)
        maskPixel(mask, first + x, target + 3 * x);
    const std::uint64_t byte = (first + x) / 8;
    const std::uint64_t present = byte < mask.size() ? mask.size() - byte : 0;
    const std::uint64_t wholeBytes = std::min<std::uint64_t>((width - x) / 8, present);
    for (std::uint64_t i = 0; i < wholeBytes; ++i, x += 8)
        std::memcpy(target + 3 * x, table.bytes[mask[byte + i]].data(), 24);
    for (; x < width; ++x)
        maskPixel(mask, first + x, target + 3 * x);
}

} // namespace

std::uint64_t fileLength(int width, int height) {
    raw::checkImageSize(width, height);
    const std::uint64_t length =
        headerLength + rowLength(width) * static_cast<std::uint64_t>(height);
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw Error(
            QStringLiteral("Picture too large for a BMP file: %1 x %2").arg(width).arg(height));
    return length;
}

void writePixelRows(const RowReader& rows, int width, int height, raw::ByteOrder order,
                    const ByteSink& sink) {
    const std::size_t sourceRow = 2 * static_cast<std::size_t>(width);
    const std::size_t targetRow = static_cast<std::size_t>(rowLength(width));
    const auto convert =
        order == raw::ByteOrder::BigEndian ? pixelRowBigEndian : pixelRowLittleEndian;
    writeFile(width, height, sink, [&](int first, int count, std::uint8_t* target) {
        const std::span<const std::uint8_t> source = rows(first, count);
        if (source.size() < sourceRow * static_cast<std::size_t>(count))
            throw InOutError(InOutCode::ReadBeyondEnd);
        for (int k = 0; k < count; ++k)
            convert(source.data() + static_cast<std::size_t>(count - 1 - k) * sourceRow,
                    target + static_cast<std::size_t>(k) * targetRow, width);
    });
}

void writePixelPlane(std::span<const std::uint8_t> plane, int width, int height,
                     raw::ByteOrder order, const ByteSink& sink) {
    if (plane.size() < raw::pixelPlaneLength(width, height))
        throw InOutError(InOutCode::ReadBeyondEnd);
    const std::size_t sourceRow = 2 * static_cast<std::size_t>(width);
    writePixelRows(
        [&](int first, int count) {
            return plane.subspan(static_cast<std::size_t>(first) * sourceRow,
                                 static_cast<std::size_t>(count) * sourceRow);
        },
        width, height, order, sink);
}

void writeMaskPlane(std::span<const std::uint8_t> mask, int width, int height,
                    const ByteSink& sink) {
    const std::size_t targetRow = static_cast<std::size_t>(rowLength(width));
    writeFile(width, height, sink, [&](int first, int count, std::uint8_t* target) {
        for (int k = 0; k < count; ++k) {
            const int y = first + count - 1 - k;
            maskRow(mask, static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width),
                    target + static_cast<std::size_t>(k) * targetRow, width);
        }
    });
}

} // namespace pelmaro::bmp
