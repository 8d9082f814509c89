// The 24-bit BMP writer fed with rows: known bytes, the bytes of Qt's BMP
// writer for the same picture (what the window wrote before it had a writer of
// its own), bands from the bottom up, and what it refuses.
#include "BmpWriter.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <random>
#include <vector>

namespace bmp = pelmaro::bmp;
using testing_support::errorMessageOf;

namespace {

// What a run of the writer hands to its sink: the pieces joined in arrival order, and the size of
// the largest one, which shows whether the picture was streamed or sent whole.
struct Collected {
    QByteArray bytes;
    std::size_t largestPiece = 0;
};

Collected written(int width, int height, const pelmaro::RowSource& rows) {
    Collected collected;
    bmp::writeBmp(width, height, rows, [&collected](std::span<const std::uint8_t> piece) {
        // The append copies the piece, so the span need not outlive this call.
        collected.bytes.append(reinterpret_cast<const char*>(piece.data()),
                               static_cast<qsizetype>(piece.size()));
        collected.largestPiece = std::max(collected.largestPiece, piece.size());
    });
    return collected;
}

// Taken by value, so setting the resolution leaves the caller's picture alone. Qt writes the
// image's own resolution into the header; 3780 (0x0EC4) gives the C4 0E 00 00 seen twice in the
// known file below, and another value would break the byte comparisons.
QByteArray qtBmpOf(QImage picture) {
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "BMP"));
    return bytes;
}

// The same size and seed give the same picture on each run, so a failure can be repeated. Alpha is
// forced to 0xFF, as Format_RGB32 expects.
QImage randomPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | random();
    }
    return picture;
}

TEST(BmpWriter, WritesTheKnownFileOfASmallPicture) {
    // Red, green, blue on top; white, grey, (16, 52, 80) below.
    const QRgb pixels[] = {qRgb(248, 0, 0),     qRgb(0, 252, 0),     qRgb(0, 0, 248),
                           qRgb(248, 252, 248), qRgb(128, 128, 128), qRgb(16, 52, 80)};
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, pixels[i]);
    // A row is 3 x 3 = 9 bytes padded to 12, so the pixels take 24 (0x18) bytes. With 54 (0x36)
    // bytes of headers the file length is 78 (0x4E).
    const QByteArray expected = QByteArray::fromHex(
        "424d4e000000000000003600000028000000030000000200000001001800000000001800"
        "0000c40e0000c40e00000000000000000000"
        "f8fcf8808080503410000000"   // bottom row first, blue-green-red, 3 padding bytes
        "0000f800fc00f80000000000"); // top row
    EXPECT_EQ(written(3, 2, pelmaro::pictureRows(picture, 3)).bytes.toHex(), expected.toHex());
}

struct Shape {
    int width;
    int height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shape.
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.width << "x" << shape.height;
}

// Widths cover every row padding (0 to 3 bytes); the tall and wide ones span
// several bands, and one row is longer than a band.
const Shape shapes[] = {{1, 1}, {2, 1},  {3, 2},     {4, 3},      {5, 5},     {7, 9},
                        {8, 8}, {13, 7}, {176, 220}, {333, 1700}, {350001, 2}};

class BmpWriterShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(BmpWriterShapes, HasTheBytesOfQtsWriter) {
    const Shape shape = GetParam();
    const QImage picture =
        randomPicture(shape.width, shape.height, unsigned(shape.width * 7 + shape.height));
    const Collected file =
        written(shape.width, shape.height, pelmaro::pictureRows(picture, shape.width));
    ASSERT_EQ(file.bytes, qtBmpOf(picture));
    EXPECT_EQ(static_cast<std::uint64_t>(file.bytes.size()),
              bmp::fileLength(shape.width, shape.height));
    // Pieces hold a band of rows, whatever the picture: the writer streams.
    const std::size_t rowBytes = (3 * static_cast<std::size_t>(shape.width) + 3) / 4 * 4;
    // The 54 bytes leave room for the headers to travel in one piece with the first band. Row
    // length is rounded up to four: width 5 gives (15 + 3) / 4 * 4 = 16.
    EXPECT_LE(file.largestPiece,
              rowBytes * static_cast<std::size_t>(pelmaro::bandRowsOf(shape.width, shape.height)) +
                  54);
}

// Wraps the row source to check the order of requests. Each band must end where the previous one
// began: after rows 4 to 6 of 7, nextEnd is 4 and the next band must end there. Reaching 0 at the
// end shows that no row was skipped or repeated.
TEST_P(BmpWriterShapes, AsksForEachRowOnceFromTheBottomBandUp) {
    const Shape shape = GetParam();
    const QImage picture = randomPicture(shape.width, shape.height, 3);
    const pelmaro::RowSource rows = pelmaro::pictureRows(picture, shape.width);
    int nextEnd = shape.height;
    const Collected file = written(shape.width, shape.height, [&](int first, int count, QRgb* out) {
        EXPECT_GT(count, 0);
        EXPECT_EQ(first + count, nextEnd) << "bands go from the bottom up, each once";
        nextEnd = first;
        rows(first, count, out);
    });
    EXPECT_EQ(nextEnd, 0);
    EXPECT_EQ(file.bytes, qtBmpOf(picture));
}

INSTANTIATE_TEST_SUITE_P(Shapes, BmpWriterShapes, ::testing::ValuesIn(shapes));

// Qt would save the indexed picture with a palette, so the expected bytes come from an RGB32 copy,
// which it writes as 24-bit.
TEST(BmpWriter, WritesThePictureBytesOfAnyFormatAsQtDoes) {
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(250, 0, 7), qRgb(0, 0, 0)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            indexed.setPixel(x, y, uint((x + y) % 3));
    const QImage argb = randomPicture(4, 2, 8).convertToFormat(QImage::Format_ARGB32);
    for (const QImage& picture : {indexed, argb})
        EXPECT_EQ(written(picture.width(), picture.height(),
                          pelmaro::pictureRows(picture, picture.width()))
                      .bytes,
                  qtBmpOf(picture.convertToFormat(QImage::Format_RGB32)));
}

// The row source fails the test if called, so sizes must be refused before any row is requested.
// The large case needs 4,800,000,000 bytes, above the 32-bit limit of 4,294,967,295.
TEST(BmpWriter, RefusesWhatItCannotWrite) {
    const pelmaro::RowSource none = [](int, int, QRgb*) { FAIL() << "no row is read"; };
    // 3 x 40000 x 40000 pixel bytes do not fit the 32-bit length fields.
    EXPECT_EQ(errorMessageOf([&] { bmp::writeBmp(40000, 40000, none, [](auto) {}); }),
              "Picture too large for a BMP file: 40000 x 40000");
    EXPECT_EQ(errorMessageOf([] { bmp::fileLength(0, 5); }), "Invalid image size 0 x 5");
    EXPECT_EQ(errorMessageOf([&] { bmp::writeBmp(-3, 4, none, [](auto) {}); }),
              "Invalid image size -3 x 4");
}

} // namespace
TEST(BitmapPictures, LoadByContentAndNameFailures) {
    QTemporaryDir folder;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    const QString bmp = folder.filePath("a.bmp");
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    // PNG data under a .bmp name: the extension alone must not get it accepted.
    const QString pngNamedBmp = folder.filePath("p.bmp");
    ASSERT_TRUE(picture.save(pngNamedBmp, "PNG"));
    const QString missing = folder.filePath("none.bmp");

    const QImage loaded = pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(bmp)));
    EXPECT_EQ(loaded.size(), QSize(3, 2));
    // The mask drops alpha, leaving 10, 20, 30 as 0A, 14, 1E.
    EXPECT_EQ(loaded.pixel(2, 1) & 0xFFFFFFu, 0x0A141Eu);
    EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(pngNamedBmp)); }),
              "Bitmap image is not valid");
    EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(missing)); }),
              QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));
}

