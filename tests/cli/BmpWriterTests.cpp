// The 24-bit BMP files written straight from RAW planes, against Qt's BMP
// writer given the picture that the codec decodes from the same planes.
#include "BmpWriter.h"
#include "PictureFile.h"
#include "RawFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <random>
#include <vector>

namespace pelmaro::raw {
void PrintTo(ByteOrder order, std::ostream* out) {
    *out << (order == ByteOrder::BigEndian ? "big-endian" : "little-endian");
}
} // namespace pelmaro::raw

namespace bmp = pelmaro::bmp;
namespace raw = pelmaro::raw;
using raw::ByteOrder;
using testing_support::errorMessageOf;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (auto& value : bytes)
        value = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

struct Collected {
    QByteArray bytes;
    std::size_t pieces = 0;
    std::size_t largestPiece = 0;
};

template <typename Write> Collected collect(Write write) {
    Collected collected;
    write([&collected](std::span<const std::uint8_t> piece) {
        collected.bytes.append(reinterpret_cast<const char*>(piece.data()),
                               static_cast<qsizetype>(piece.size()));
        ++collected.pieces;
        collected.largestPiece = std::max(collected.largestPiece, piece.size());
    });
    return collected;
}

QByteArray qtBmpOf(QImage picture) {
    picture.setDotsPerMeterX(bmp::dotsPerMeter);
    picture.setDotsPerMeterY(bmp::dotsPerMeter);
    return pelmaro::bmpFileBytes(picture);
}

struct Shape {
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const Shape& shape) {
    return out << shape.width << "x" << shape.height;
}

// Widths cover every row padding (0 to 3 bytes); the tall and wide ones span
// several bands of the writer, and one row longer than a band.
const Shape shapes[] = {{1, 1}, {2, 1},  {3, 2},     {4, 3},      {5, 5},     {7, 9},
                        {8, 8}, {13, 7}, {176, 220}, {333, 1700}, {350001, 2}};

class PixelPlaneBmp : public ::testing::TestWithParam<std::tuple<Shape, ByteOrder>> {};

TEST_P(PixelPlaneBmp, HasTheBytesOfQtsWriterForTheDecodedPicture) {
    const auto [shape, order] = GetParam();
    const Bytes plane = randomBytes(raw::pixelPlaneLength(shape.width, shape.height),
                                    static_cast<unsigned>(shape.width * 7 + shape.height));
    QImage picture;
    raw::decodePixelPlane(plane, shape.width, shape.height, picture, order);

    const Collected written = collect([&](const bmp::ByteSink& sink) {
        bmp::writePixelPlane(plane, shape.width, shape.height, order, sink);
    });
    ASSERT_EQ(written.bytes, qtBmpOf(picture));
    EXPECT_EQ(static_cast<std::uint64_t>(written.bytes.size()),
              bmp::fileLength(shape.width, shape.height));
    // Pieces stay near a mebibyte, whatever the picture: the writer streams.
    const std::size_t rowBytes = (3 * static_cast<std::size_t>(shape.width) + 3) / 4 * 4;
    EXPECT_LE(written.largestPiece, std::max<std::size_t>(rowBytes, 1 << 20) + 54);
}

TEST_P(PixelPlaneBmp, StreamedRowsGiveTheSameFileReadingEachRowOnce) {
    const auto [shape, order] = GetParam();
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(shape.width);
    const Bytes plane = randomBytes(raw::pixelPlaneLength(shape.width, shape.height), 99);
    const Collected whole = collect([&](const bmp::ByteSink& sink) {
        bmp::writePixelPlane(plane, shape.width, shape.height, order, sink);
    });
    // Each band lands in the same scratch buffer, overwriting the one before,
    // as a file reader's band does.
    Bytes scratch;
    int nextEnd = shape.height;
    const Collected streamed = collect([&](const bmp::ByteSink& sink) {
        bmp::writePixelRows(
            [&](int first, int count) {
                EXPECT_EQ(first + count, nextEnd) << "bands go from the bottom up, each once";
                EXPECT_GT(count, 0);
                nextEnd = first;
                scratch.assign(plane.begin() + static_cast<std::ptrdiff_t>(first * rowBytes),
                               plane.begin() +
                                   static_cast<std::ptrdiff_t>((first + count) * rowBytes));
                return std::span<const std::uint8_t>(scratch);
            },
            shape.width, shape.height, order, sink);
    });
    EXPECT_EQ(nextEnd, 0);
    EXPECT_EQ(streamed.bytes, whole.bytes);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PixelPlaneBmp,
                         ::testing::Combine(::testing::ValuesIn(shapes),
                                            ::testing::Values(ByteOrder::BigEndian,
                                                              ByteOrder::LittleEndian)));

class MaskPlaneBmp : public ::testing::TestWithParam<Shape> {};

TEST_P(MaskPlaneBmp, HasTheBytesOfQtsWriterForEveryMaskLength) {
    const Shape shape = GetParam();
    const std::size_t full = raw::maskPlaneLength(shape.width, shape.height);
    // No mask byte, a plane cut short, the whole plane, and bytes beyond it.
    for (const std::size_t length : {std::size_t{0}, full / 2, full - 1, full, full + 3}) {
        const Bytes mask = randomBytes(length, static_cast<unsigned>(length + shape.width));
        QImage picture;
        raw::decodeMaskPlane(mask, shape.width, shape.height, picture);
        const Collected written = collect([&](const bmp::ByteSink& sink) {
            bmp::writeMaskPlane(mask, shape.width, shape.height, sink);
        });
        ASSERT_EQ(written.bytes, qtBmpOf(picture)) << shape << ", " << length << " mask bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MaskPlaneBmp, ::testing::ValuesIn(shapes));

TEST(BmpWriter, WritesTheKnownFileOfASmallPicture) {
    // Red, green, blue on top; white, grey, (16, 52, 80) below.
    const Bytes plane = {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF, 0x84, 0x10, 0x11, 0xAA};
    const QByteArray expected = QByteArray::fromHex(
        "424d4e000000000000003600000028000000030000000200000001001800000000001800"
        "0000c40e0000c40e00000000000000000000"
        "f8fcf8808080503410000000"   // bottom row first, blue-green-red, 3 padding bytes
        "0000f800fc00f80000000000"); // top row
    const Collected written = collect([&](const bmp::ByteSink& sink) {
        bmp::writePixelPlane(plane, 3, 2, ByteOrder::BigEndian, sink);
    });
    EXPECT_EQ(written.bytes.toHex(), expected.toHex());
}

TEST(BmpWriter, RefusesWhatItCannotWrite) {
    const Bytes shortPlane(2 * 4 * 4 - 1);
    EXPECT_EQ(errorMessageOf([&] {
                  bmp::writePixelPlane(shortPlane, 4, 4, ByteOrder::BigEndian, [](auto) {});
              }),
              "Read beyond end of file");
    // 3 x 40000 x 40000 pixel bytes do not fit the 32-bit length fields.
    EXPECT_EQ(errorMessageOf([] { bmp::fileLength(40000, 40000); }),
              "Picture too large for a BMP file: 40000 x 40000");
    EXPECT_EQ(errorMessageOf([] { bmp::fileLength(0, 5); }), "Invalid image size 0 x 5");
    EXPECT_EQ(errorMessageOf([] { bmp::writeMaskPlane({}, -3, 4, [](auto) {}); }),
              "Invalid image size -3 x 4");
    // A reader that comes back short, as from a file cut while it is read.
    const Bytes row(2 * 4);
    EXPECT_EQ(errorMessageOf([&] {
                  bmp::writePixelRows([&](int, int) { return std::span<const std::uint8_t>(row); },
                                      4, 4, ByteOrder::BigEndian, [](auto) {});
              }),
              "Read beyond end of file");
}

} // namespace
