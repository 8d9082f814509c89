#include "RawFormat.h"

#include "Errors.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr QRgb black = 0xFF000000u;
constexpr QRgb white = 0xFFFFFFFFu;
constexpr std::uint16_t outsideWord = 0xFFFF;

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

// The same sums as Rgb565ToColor and ColorToRgb565, on Qt's 0xAARRGGBB pixels.
inline QRgb pixelOfWord(std::uint32_t word) {
    return black | (word & 0xF800u) << 8 | (word & 0x07E0u) << 5 | (word & 0x001Fu) << 3;
}

inline std::uint16_t wordOfPixel(QRgb pixel) {
    return static_cast<std::uint16_t>((pixel >> 8 & 0xF800u) | (pixel >> 5 & 0x07E0u) |
                                      (pixel >> 3 & 0x001Fu));
}

inline bool isBlack(QRgb pixel) {
    return (pixel & 0x00FFFFFFu) == 0;
}

bool swapsFor(ByteOrder order) {
    const bool bigFile = order == ByteOrder::BigEndian;
    const bool bigMachine = std::endian::native == std::endian::big;
    return bigFile != bigMachine;
}

inline std::uint16_t swapped(std::uint16_t word) {
    return static_cast<std::uint16_t>(word << 8 | word >> 8);
}

// The row kernels are plain loops that the compiler turns into vector code. On
// x86-64 Linux each is built twice, for AVX2 and for the baseline instruction
// set, and the loader picks the one the processor runs: AVX2 halves the
// instructions per pixel, which decides the speed of the pixel planes.
#if defined(__clang__) && defined(__x86_64__) && defined(__linux__)
// clang never inlines a multiversioned function, and refuses "noinline" beside it.
#define PELMARO_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#elif defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define PELMARO_ROW_KERNEL __attribute__((target_clones("avx2", "default"), noinline))
#else
#define PELMARO_ROW_KERNEL
#endif

// Words are moved as native 16-bit loads and stores, swapped when the file's
// order differs from the machine's.
PELMARO_ROW_KERNEL void decodeRowNative(const std::uint8_t* __restrict source, QRgb* __restrict row,
                                        int width) {
    for (int x = 0; x < width; ++x) {
        std::uint16_t stored;
        std::memcpy(&stored, source + 2 * static_cast<std::size_t>(x), 2);
        row[x] = pixelOfWord(stored);
    }
}

PELMARO_ROW_KERNEL void decodeRowSwapped(const std::uint8_t* __restrict source,
                                         QRgb* __restrict row, int width) {
    for (int x = 0; x < width; ++x) {
        std::uint16_t stored;
        std::memcpy(&stored, source + 2 * static_cast<std::size_t>(x), 2);
        row[x] = pixelOfWord(swapped(stored));
    }
}

PELMARO_ROW_KERNEL void encodeRowNative(const QRgb* __restrict row, std::uint8_t* __restrict target,
                                        int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint16_t stored = wordOfPixel(row[x]);
        std::memcpy(target + 2 * static_cast<std::size_t>(x), &stored, 2);
    }
}

PELMARO_ROW_KERNEL void encodeRowSwapped(const QRgb* __restrict row,
                                         std::uint8_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint16_t stored = swapped(wordOfPixel(row[x]));
        std::memcpy(target + 2 * static_cast<std::size_t>(x), &stored, 2);
    }
}

// One mask byte for each eight pixels, the first pixel in the 0x80 bit.
#if defined(__SSE2__)
// Bit k of a movemask is lane k; the table turns pixel k's bit into bit 7 - k.
struct ReversedBits {
    std::array<std::uint8_t, 256> of;
    ReversedBits() {
        for (int byte = 0; byte < 256; ++byte) {
            int reversed = 0;
            for (int k = 0; k < 8; ++k)
                reversed |= (byte >> k & 1) << (7 - k);
            of[byte] = static_cast<std::uint8_t>(reversed);
        }
    }
};

void packBlackBits(const QRgb* __restrict pixels, std::uint8_t* __restrict bytes, int count) {
    static const ReversedBits reversedBits;
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < count; ++i, pixels += 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4));
        const __m128i firstBlack = _mm_cmpeq_epi32(_mm_and_si128(first, colour), zero);
        const __m128i secondBlack = _mm_cmpeq_epi32(_mm_and_si128(second, colour), zero);
        const int lanes = _mm_movemask_ps(_mm_castsi128_ps(firstBlack)) |
                          _mm_movemask_ps(_mm_castsi128_ps(secondBlack)) << 4;
        bytes[i] = reversedBits.of[static_cast<std::size_t>(lanes)];
    }
}
#else
void packBlackBits(const QRgb* pixels, std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i, pixels += 8) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k)
            byte |= static_cast<unsigned>(isBlack(pixels[k])) << (7 - k);
        bytes[i] = static_cast<std::uint8_t>(byte);
    }
}
#endif

// The eight mask pixels of every mask byte, first pixel from the 0x80 bit.
struct MaskByteTable {
    std::array<std::array<QRgb, 8>, 256> pixels;
    MaskByteTable() {
        for (int byte = 0; byte < 256; ++byte)
            for (int k = 0; k < 8; ++k)
                pixels[byte][k] = (byte >> (7 - k) & 1) != 0 ? black : white;
    }
};

const MaskByteTable& maskByteTable() {
    static const MaskByteTable table;
    return table;
}

bool maskBit(std::span<const std::uint8_t> mask, std::uint64_t index) {
    const std::uint64_t byte = index / 8;
    return byte < mask.size() && (mask[byte] >> (7 - index % 8) & 1u) != 0;
}

// Rows rarely start on a byte boundary of the mask plane: the bits before the
// first boundary and after the last full byte go one by one, the bytes between
// through the table.
void decodeMaskRow(std::span<const std::uint8_t> mask, std::uint64_t first, QRgb* row, int width) {
    int x = 0;
    for (; x < width && (first + x) % 8 != 0; ++x)
        row[x] = maskBit(mask, first + x) ? black : white;
    const std::uint64_t byte = (first + x) / 8;
    const std::uint64_t present = byte < mask.size() ? mask.size() - byte : 0;
    const std::uint64_t fullBytes = std::min<std::uint64_t>((width - x) / 8, present);
    const auto& table = maskByteTable().pixels;
    for (std::uint64_t i = 0; i < fullBytes; ++i, x += 8)
        std::memcpy(row + x, table[mask[byte + i]].data(), sizeof(table[0]));
    for (; x < width; ++x)
        row[x] = maskBit(mask, first + x) ? black : white;
}

// Sets the bits of the row's black pixels in `mask`, which starts out clear.
void encodeMaskRow(const QRgb* row, std::uint64_t first, std::uint8_t* mask, int width) {
    int x = 0;
    for (; x < width && (first + x) % 8 != 0; ++x)
        if (isBlack(row[x]))
            mask[(first + x) / 8] |= static_cast<std::uint8_t>(0x80u >> ((first + x) % 8));
    const int fullBytes = (width - x) / 8;
    packBlackBits(row + x, mask + (first + x) / 8, fullBytes);
    x += 8 * fullBytes;
    for (; x < width; ++x)
        if (isBlack(row[x]))
            mask[(first + x) / 8] |= static_cast<std::uint8_t>(0x80u >> ((first + x) % 8));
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

// The picture as 32-bit pixels whose low 24 bits are the colour. ARGB32 pixels
// qualify as they are: turning them into RGB32 only drops the alpha channel.
QImage asRgb32(const QImage& picture) {
    const QImage::Format format = picture.format();
    if (picture.isNull() || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)
        return picture;
    QImage converted = picture.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull())
        throw std::bad_alloc();
    return converted;
}

const QRgb* rowOf(const QImage& picture, int y) {
    return reinterpret_cast<const QRgb*>(picture.constScanLine(y));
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
                      ByteOrder order) {
    if (plane.size() < pixelPlaneLength(width, height))
        throw InOutError(InOutCode::ReadBeyondEnd);
    QRgb* pixels = prepareImage(image, width, height);
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine()) / sizeof(QRgb);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    const bool swap = swapsFor(order);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = plane.data() + y * rowBytes;
        QRgb* row = pixels + y * stride;
        if (swap)
            decodeRowSwapped(source, row, width);
        else
            decodeRowNative(source, row, width);
    }
}

void decodeMaskPlane(std::span<const std::uint8_t> mask, int width, int height, QImage& image) {
    checkImageSize(width, height);
    QRgb* pixels = prepareImage(image, width, height);
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine()) / sizeof(QRgb);
    for (int y = 0; y < height; ++y)
        decodeMaskRow(mask, static_cast<std::uint64_t>(y) * width, pixels + y * stride, width);
}

void encodePixelPlane(const QImage& picture, int width, int height,
                      std::vector<std::uint8_t>& plane, ByteOrder order) {
    plane.resize(pixelPlaneLength(width, height));
    const QImage source = asRgb32(picture);
    const int coveredWidth = std::min(width, source.width());
    const int coveredHeight = std::min(height, source.height());
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width);
    const bool swap = swapsFor(order);
    // 0xFFFF reads the same in either order.
    constexpr auto outsideByte = static_cast<std::uint8_t>(outsideWord & 0xFF);
    for (int y = 0; y < coveredHeight; ++y) {
        std::uint8_t* target = plane.data() + y * rowBytes;
        if (swap)
            encodeRowSwapped(rowOf(source, y), target, coveredWidth);
        else
            encodeRowNative(rowOf(source, y), target, coveredWidth);
        std::fill(target + 2 * static_cast<std::size_t>(coveredWidth), target + rowBytes,
                  outsideByte);
    }
    std::fill(plane.begin() + static_cast<std::ptrdiff_t>(coveredHeight * rowBytes), plane.end(),
              outsideByte);
}

std::vector<std::uint8_t> encodePixelPlane(const QImage& picture, int width, int height,
                                           ByteOrder order) {
    std::vector<std::uint8_t> plane;
    encodePixelPlane(picture, width, height, plane, order);
    return plane;
}

void encodeMaskPlane(const QImage& picture, int width, int height,
                     std::vector<std::uint8_t>& mask) {
    mask.resize(maskPlaneLength(width, height));
    std::fill(mask.begin(), mask.end(), std::uint8_t{0});
    const QImage source = asRgb32(picture);
    const int coveredWidth = std::min(width, source.width());
    const int coveredHeight = std::min(height, source.height());
    for (int y = 0; y < coveredHeight; ++y)
        encodeMaskRow(rowOf(source, y), static_cast<std::uint64_t>(y) * width, mask.data(),
                      coveredWidth);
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
