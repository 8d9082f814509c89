#include "RawFormat.h"

#include "Errors.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <new>

std::uint32_t Rgb565ToColor(std::uint16_t word) {
    const std::uint32_t red = ((word >> 11) & 0x1Fu) << 3;
    const std::uint32_t green = ((word >> 5) & 0x3Fu) << 2;
    const std::uint32_t blue = (word & 0x1Fu) << 3;
    return blue << 16 | green << 8 | red;
}

std::uint16_t ColorToRgb565(std::uint32_t color) {
    return static_cast<std::uint16_t>(((color >> 3) & 0x1Fu) << 11 | ((color >> 10) & 0x3Fu) << 5 |
                                      ((color >> 19) & 0x1Fu));
}

std::array<std::uint8_t, 8> ByteToBits(std::uint8_t byte) {
    std::array<std::uint8_t, 8> bits{};
    for (int k = 0; k < 8; ++k)
        bits[k] = (byte >> k) & 1u;
    return bits;
}

std::uint8_t BitsToByte(const std::array<std::uint8_t, 8>& bits) {
    std::uint8_t byte = 0;
    for (int k = 0; k < 8; ++k)
        if (bits[k] != 0)
            byte |= static_cast<std::uint8_t>(1u << k);
    return byte;
}

namespace pelmaro::raw {

namespace {

// QImage refuses pictures whose row of 32-bit pixels, in bits and rounded up to
// whole 32-bit units, would not fit an int.
constexpr int widestPicture = (INT_MAX - 31) / 32;

// The largest N whose 32-bit picture (4N bytes) can be addressed; the file
// (2N + ceil(N / 8) bytes) is then addressable too.
constexpr std::uint64_t mostPixels =
    static_cast<std::uint64_t>(std::min<std::int64_t>(std::numeric_limits<qsizetype>::max(),
                                                      std::numeric_limits<std::int64_t>::max())) /
    4;

std::uint64_t pixelCount(int width, int height) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

// A width x height RGB32 picture to write into; `image` is kept when it is one.
QRgb* prepareImage(QImage& image, int width, int height) {
    if (image.isNull() || image.width() != width || image.height() != height ||
        image.format() != QImage::Format_RGB32)
        image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    return reinterpret_cast<QRgb*>(image.bits());
}

// Each row of `picture`'s top-left width x height positions, in turn, with
// positions the picture does not cover reading 0xFFFFFFFF. Rows a 32-bit
// picture covers whole are used where they are.
template <typename UseRow>
void forEachRow(const QImage& picture, int width, int height, UseRow useRow) {
    const bool direct =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    const int directRows =
        direct && picture.width() >= width ? std::min(height, picture.height()) : 0;
    for (int y = 0; y < directRows; ++y)
        useRow(y, reinterpret_cast<const QRgb*>(picture.constScanLine(y)));
    if (directRows == height)
        return;
    const RowSource rows = pictureRows(picture, width);
    thread_local std::vector<QRgb> row;
    row.resize(static_cast<std::size_t>(width));
    for (int y = directRows; y < height; ++y) {
        rows(y, 1, row.data());
        useRow(y, row.data());
    }
}

} // namespace

void checkImageSize(int width, int height) {
    const bool valid = width > 0 && height > 0 && width <= widestPicture &&
                       pixelCount(width, height) <= mostPixels;
    if (!valid)
        throw Error(QStringLiteral("Invalid image size %1 x %2").arg(width).arg(height));
}

std::size_t pixelPlaneLength(int width, int height) {
    checkImageSize(width, height);
    return static_cast<std::size_t>(pixelCount(width, height) * 2);
}

std::size_t maskPlaneLength(int width, int height) {
    checkImageSize(width, height);
    return static_cast<std::size_t>((pixelCount(width, height) + 7) / 8);
}

void decodePixelPlane(std::span<const std::uint8_t> plane, int width, int height, QImage& image,
                      ByteOrder order, PixelLayout layout) {
    if (plane.size() < pixelPlaneLength(width, height))
        throw InOutError(InOutCode::ReadBeyondEnd);
    prepareImage(image, width, height);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        decodeWordRow(plane.data() + y * rowBytes, reinterpret_cast<QRgb*>(image.scanLine(y)),
                      width, order, layout);
}

void decodeMaskPlane(std::span<const std::uint8_t> mask, int width, int height, QImage& image) {
    checkImageSize(width, height);
    prepareImage(image, width, height);
    for (int y = 0; y < height; ++y)
        decodeMaskRow(mask, static_cast<std::uint64_t>(y) * width,
                      reinterpret_cast<QRgb*>(image.scanLine(y)), width);
}

void encodePixelPlane(const QImage& picture, int width, int height,
                      std::vector<std::uint8_t>& plane, ByteOrder order) {
    plane.resize(pixelPlaneLength(width, height));
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    forEachRow(picture, width, height, [&](int y, const QRgb* row) {
        encodeWordRow(row, plane.data() + y * rowBytes, width, order);
    });
}

std::vector<std::uint8_t> encodePixelPlane(const QImage& picture, int width, int height,
                                           ByteOrder order) {
    std::vector<std::uint8_t> plane;
    encodePixelPlane(picture, width, height, plane, order);
    return plane;
}

void encodeMaskPlane(const QImage& picture, int width, int height,
                     std::vector<std::uint8_t>& mask) {
    mask.assign(maskPlaneLength(width, height), 0);
    forEachRow(picture, width, height, [&](int y, const QRgb* row) {
        encodeMaskRow(row, static_cast<std::uint64_t>(y) * width, mask.data(), width);
    });
}

std::vector<std::uint8_t> encodeMaskPlane(const QImage& picture, int width, int height) {
    std::vector<std::uint8_t> mask;
    encodeMaskPlane(picture, width, height, mask);
    return mask;
}

std::vector<std::uint8_t> unmaskedMaskPlane(int width, int height) {
    return std::vector<std::uint8_t>(maskPlaneLength(width, height), 0xFF);
}

} // namespace pelmaro::raw
