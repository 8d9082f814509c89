// The RAW format through the reader and the writer the program converts with:
// colour words, mask bits, plane lengths, reading and writing files, and both
// against a pixel-by-pixel reading of the format.
#include "RawFileReader.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "RawFormat.h"
#include "RawWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <climits>
#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <vector>

using pelmaro::raw::ByteOrder;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;
namespace raw = pelmaro::raw;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The QByteArray constructor copies the range, so the result does not depend on the span's memory
// afterwards.
QByteArray toQByteArray(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Each char is converted to an unsigned byte modulo 256, so a char of -8 comes back as 0xF8 and
// tests can compare with plain hex values.
Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// The format read pixel by pixel, written from its description alone.
QRgb referencePixel(std::uint16_t word) {
    // Five bits of red, six of green and five of blue are shifted up with zeros below them, not
    // stretched to the full range: 0xFFFF becomes 0xF8FCF8, not pure white. qRgb sets the alpha to
    // 0xFF.
    return qRgb((word >> 11 & 0x1F) << 3, (word >> 5 & 0x3F) << 2, (word & 0x1F) << 3);
}

// Low bits are cut off, never rounded, and alpha is ignored. For (18, 52, 86) the parts are 2, 13
// and 10, which join as 0x1000 | 0x01A0 | 0x000A = 0x11AA.
std::uint16_t referenceWord(QRgb pixel) {
    return static_cast<std::uint16_t>((qRed(pixel) >> 3) << 11 | (qGreen(pixel) >> 2) << 5 |
                                      qBlue(pixel) >> 3);
}

// The index counts words, not bytes, and is not checked: the plane must hold at least 2 * index +
// 2 bytes.
std::uint16_t wordAt(const Bytes& plane, std::size_t index, ByteOrder order) {
    const std::uint8_t first = plane[2 * index];
    const std::uint8_t second = plane[2 * index + 1];
    return order == ByteOrder::BigEndian ? static_cast<std::uint16_t>(first << 8 | second)
                                         : static_cast<std::uint16_t>(second << 8 | first);
}

// Bits beyond the end of the mask read as clear, which is how a short mask plane leaves its last
// pixels white. The size test has to come first, as it guards the access. Index 10 looks at byte 1
// with 0x20.
bool referenceMaskBit(const Bytes& mask, std::size_t index) {
    return index / 8 < mask.size() && (mask[index / 8] & (0x80 >> (index % 8))) != 0;
}

// Reads exactly width x height positions; outside the picture is 0xFFFFFFFF.
QRgb referenceAt(const QImage& picture, int x, int y) {
    // A null picture has no valid position, so it reads as white everywhere: word 0xFFFF and no
    // mask bit.
    return picture.valid(x, y) ? picture.pixel(x, y) : 0xFFFFFFFFu;
}

// Rows follow each other with no padding, so the plane has exactly 2 * width * height bytes
// whatever the size of the picture.
Bytes referencePixelPlane(const QImage& picture, int width, int height, ByteOrder order) {
    Bytes plane;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint16_t word = referenceWord(referenceAt(picture, x, y));
            const auto high = static_cast<std::uint8_t>(word >> 8);
            const auto low = static_cast<std::uint8_t>(word & 0xFF);
            plane.push_back(order == ByteOrder::BigEndian ? high : low);
            plane.push_back(order == ByteOrder::BigEndian ? low : high);
        }
    return plane;
}

// Mask bits run on across row ends and do not start a new byte for each row. At width 3, the first
// pixel of the second row is index 3, which is bit 0x10 of byte 0.
Bytes referenceMaskPlane(const QImage& picture, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // Rounded up to whole bytes: 9 pixels give (9 + 7) / 8 = 2. The zero fill keeps the padding
    // bits clear.
    Bytes mask((count + 7) / 8, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const QRgb pixel =
            referenceAt(picture, static_cast<int>(i % width), static_cast<int>(i / width));
        // Alpha is masked off, so a transparent black pixel sets its bit. The full 8-bit channels
        // are compared: 0x000001 is not black here, though its colour word is 0x0000.
        if ((pixel & 0xFFFFFF) == 0)
            mask[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    return mask;
}

// The generator is taken by reference, so calls in a row continue one sequence and give different
// bytes. With a fixed seed each run sees the same data.
Bytes randomBytes(std::size_t count, std::mt19937& random) {
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Random colours with many pixels on the edge of black: exactly black, and
// black but for one low bit in one channel.
QImage randomPicture(int width, int height, std::mt19937& random) {
    // Black stands here twice, so a third of these picks set a mask bit. The other four encode to
    // the word 0x0000 as well but must leave the mask bit clear, which catches a mask made from
    // colour words.
    static constexpr QRgb nearBlack[] = {0xFF000000, 0xFF000001, 0xFF000100,
                                         0xFF010000, 0xFF010101, 0xFF000000};
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The remainder by 3 decides whether to use the table and the quotient picks the
            // entry, so the two choices do not depend on each other. A draw of 21 gives 21 % 3 = 0
            // and 7 % 6 = 1, which is 0xFF000001.
            const std::uint32_t draw = random();
            picture.setPixel(x, y, draw % 3 == 0 ? nearBlack[draw / 3 % 6] : 0xFF000000u | draw);
        }
    return picture;
}

QImage filledPicture(int width, int height, QRgb pixel) {
    QImage picture(width, height, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so the fill must cover it before
    // anything reads it.
    picture.fill(pixel);
    return picture;
}

// The bytes the RAW writer gives the top-left width x height positions of the
// pictures (rows the way the window hands its views over).
Bytes writtenRaw(const QImage& picture, int width, int height, const QImage* mask,
                 const raw::RawEncoding& encoding) {
    Bytes bytes;
    // An absent mask reaches the writer as a null pointer, not as empty rows, because the two
    // differ: no mask sets every bit, while a null picture used as mask clears them. The row
    // source is a local because its address is passed on.
    const pelmaro::RowSource maskRows = mask ? pelmaro::pictureRows(*mask, width)
                                             : pelmaro::RowSource();
    raw::writeRaw(width, height, pelmaro::pictureRows(picture, width), mask ? &maskRows : nullptr,
                  encoding, [&bytes](std::span<const std::uint8_t> piece) {
                      // Pieces are appended in the order they come, so the result is the file's
                      // byte sequence. Copying them at once means that the writer may reuse its
                      // buffer after the call.
                      bytes.insert(bytes.end(), piece.begin(), piece.end());
                  });
    return bytes;
}

Bytes encodedPixels(const QImage& picture, int width, int height,
                    ByteOrder order = ByteOrder::BigEndian) {
    // Leaving out the mask plane makes the result the pixel plane alone, ready to compare with
    // referencePixelPlane.
    return writtenRaw(picture, width, height, nullptr, {.order = order, .maskPlane = false});
}

Bytes encodedMask(const QImage& picture, int width, int height) {
    // The picture under test goes in as the mask, and a null picture fills the colour plane, which
    // is then cut away. At 3 x 3 the first 18 bytes are dropped and 2 mask bytes remain.
    const Bytes bytes = writtenRaw(QImage(), width, height, &picture, {});
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(raw::pixelPlaneLength(width, height)),
                 bytes.end());
}

// The whole pixel plane of a file, read in bands of two rows.
Bytes pixelsOf(raw::RawFileReader& file, int width, int height) {
    Bytes plane(raw::pixelPlaneLength(width, height));
    // Bands make the reader prove that it can start at a later row and read a shorter last band:
    // height 3 is read as rows 0 and 1, then row 2 alone.
    for (int first = 0; first < height; first += 2) {
        const int count = std::min(2, height - first);
        // The span starts at the band's first row, two bytes per pixel, and runs to the end of the
        // plane, so its length does not tell how many rows to read; count does. The cast widens
        // the product before it can overflow an int.
        file.readRows(first, count, std::span(plane).subspan(2 * std::size_t(width) * first));
    }
    return plane;
}

// A file of these bytes in a folder of the test program's own.
QString rawFileOf(const Bytes& bytes) {
    // Static, so the folder stays until the program ends, and the counter gives each call a file
    // name of its own. Files from earlier calls are never overwritten while a reader may still
    // hold them.
    static QTemporaryDir folder;
    static int count = 0;
    const QString path = folder.filePath(QStringLiteral("%1.raw").arg(++count));
    writeBytes(path, toQByteArray(bytes));
    return path;
}

QImage decodedPixels(const Bytes& plane, int width, int height,
                     ByteOrder order = ByteOrder::BigEndian) {
    QImage image;
    // The reader is a temporary that ends with this statement, so the image must hold its own
    // pixels by then. It starts null and takes its size and format from the call.
    pelmaro::readRawPicture(raw::RawFileReader(testing_support::u8(rawFileOf(plane)), width, height), image, order);
    return image;
}

// The mask plane read after a pixel plane of zeros.
QImage decodedMask(const Bytes& mask, int width, int height) {
    // The mask begins right after the pixel plane, so a plane of the full length has to stand
    // before it. With an empty mask the file is a pixel plane alone.
    Bytes file(raw::pixelPlaneLength(width, height), 0);
    file.insert(file.end(), mask.begin(), mask.end());
    QImage image;
    pelmaro::readRawMaskPicture(raw::RawFileReader(testing_support::u8(rawFileOf(file)), width, height), image);
    return image;
}

// ---------------------------------------------------------------------------
// Colour words

struct WordExample {
    std::uint8_t first;  // most significant byte of the word
    std::uint8_t second; // least significant byte
    QRgb color;          // the decoded pixel, less its alpha
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. The bytes
// are turned into int because a stream would show a std::uint8_t as a character.
void PrintTo(const WordExample& example, std::ostream* out) {
    *out << std::hex << int{example.first} << " " << int{example.second} << " -> " << example.color;
}

class RawWordExampleTest : public ::testing::TestWithParam<WordExample> {};

TEST_P(RawWordExampleTest, DecodesToViewColourInEitherByteOrder) {
    const WordExample example = GetParam();
    // Two bytes are the whole pixel plane of a 1 x 1 picture, and the file has no mask plane.
    const QImage big = decodedPixels({example.first, example.second}, 1, 1);
    EXPECT_EQ(big.format(), QImage::Format_RGB32);
    // The table leaves alpha at zero, while an RGB32 pixel reads back opaque, so the alpha bits
    // are added before comparing.
    EXPECT_EQ(big.pixel(0, 0), 0xFF000000u | example.color);
    const QImage little =
        decodedPixels({example.second, example.first}, 1, 1, ByteOrder::LittleEndian);
    EXPECT_EQ(little.pixel(0, 0), 0xFF000000u | example.color);
}

// This direction is exact because a decoded colour has zeros in the low bits that encoding drops.
// ColourExample covers colours where those bits are set.
TEST_P(RawWordExampleTest, DecodedColourEncodesToSameBytes) {
    const WordExample example = GetParam();
    const QImage picture = filledPicture(1, 1, 0xFF000000u | example.color);
    EXPECT_EQ(encodedPixels(picture, 1, 1), (Bytes{example.first, example.second}));
    EXPECT_EQ(encodedPixels(picture, 1, 1, ByteOrder::LittleEndian),
              (Bytes{example.second, example.first}));
}

// Full red, green and blue each fill only their own field, so a swapped or shifted channel shows
// up. 0x11AA mixes all three: 2, 13 and 10 scale to 0x10, 0x34 and 0x50.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, RawWordExampleTest,
    ::testing::Values(WordExample{0xF8, 0x00, 0xF80000}, WordExample{0x07, 0xE0, 0x00FC00},
                      WordExample{0x00, 0x1F, 0x0000F8}, WordExample{0xFF, 0xFF, 0xF8FCF8},
                      WordExample{0x84, 0x10, 0x808080}, WordExample{0x11, 0xAA, 0x103450},
                      WordExample{0x00, 0x00, 0x000000}));

struct ColourExample {
    int red, green, blue;
    std::uint8_t first, second;
};

void PrintTo(const ColourExample& example, std::ostream* out) {
    *out << "(" << example.red << ", " << example.green << ", " << example.blue << ")";
}

class RawColourExampleTest : public ::testing::TestWithParam<ColourExample> {};

// Both pictures must give the same two bytes, one opaque and one with alpha 0xA5. ARGB32 is not
// premultiplied, so its colour channels keep the values given.
TEST_P(RawColourExampleTest, EncodesByDroppingLowBits) {
    const ColourExample example = GetParam();
    const QImage picture = filledPicture(1, 1, qRgb(example.red, example.green, example.blue));
    EXPECT_EQ(encodedPixels(picture, 1, 1), (Bytes{example.first, example.second}));
    // The alpha bits carry nothing.
    QImage translucent(1, 1, QImage::Format_ARGB32);
    translucent.fill(qRgba(example.red, example.green, example.blue, 0xA5));
    EXPECT_EQ(encodedPixels(translucent, 1, 1), (Bytes{example.first, example.second}));
}

// For (255, 128, 0), red 31 gives 0xF800 and green 32 gives 0x0400, together 0xFC00. For (1, 2, 3)
// each channel falls below its first step, so the word is 0x0000.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, RawColourExampleTest,
                         ::testing::Values(ColourExample{255, 255, 255, 0xFF, 0xFF},
                                           ColourExample{255, 128, 0, 0xFC, 0x00},
                                           ColourExample{18, 52, 86, 0x11, 0xAA},
                                           ColourExample{1, 2, 3, 0x00, 0x00}));

// Every word survives a trip through its colour: a picture holding all 65536
// words, read and written again.
TEST(RawColourTest, EveryWordRoundTrips) {
    Bytes plane;
    // The counter is an int because a 16-bit one would wrap to 0 before reaching 0x10000 and the
    // loop would not end.
    for (int word = 0; word < 0x10000; ++word) {
        plane.push_back(static_cast<std::uint8_t>(word >> 8));
        plane.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    // 256 x 256 positions hold each word once: word w lies at column w % 256 of row w / 256.
    const QImage image = decodedPixels(plane, 256, 256);
    for (int word = 0; word < 0x10000; ++word)
        ASSERT_EQ(image.pixel(word % 256, word / 256),
                  referencePixel(static_cast<std::uint16_t>(word)))
            << word;
    // Comparing the colours with the reference first matters: a round trip alone would also pass
    // if reading and writing swapped the same channels.
    EXPECT_EQ(encodedPixels(image, 256, 256), plane);
}

// ---------------------------------------------------------------------------
// Mask bits and lengths

struct PlaneLengths {
    int width, height;
    std::size_t pixelBytes, maskBytes;
};

void PrintTo(const PlaneLengths& lengths, std::ostream* out) {
    *out << lengths.width << " x " << lengths.height;
}

class RawPlaneLengthTest : public ::testing::TestWithParam<PlaneLengths> {};

// The lengths are checked both as computed and as written. The second write has no mask picture
// and must still produce a full mask plane.
TEST_P(RawPlaneLengthTest, MaskHoldsOneBitPerPixelRoundedUp) {
    const PlaneLengths lengths = GetParam();
    EXPECT_EQ(raw::pixelPlaneLength(lengths.width, lengths.height), lengths.pixelBytes);
    EXPECT_EQ(raw::maskPlaneLength(lengths.width, lengths.height), lengths.maskBytes);
    const QImage picture = filledPicture(lengths.width, lengths.height, qRgb(0, 0, 0));
    EXPECT_EQ(writtenRaw(picture, lengths.width, lengths.height, &picture, {}).size(),
              lengths.pixelBytes + lengths.maskBytes);
    EXPECT_EQ(writtenRaw(picture, lengths.width, lengths.height, nullptr, {}).size(),
              lengths.pixelBytes + lengths.maskBytes);
}

// 1 x 17 tells the rounding apart: 17 bits over the whole picture take 3 bytes, while rounding up
// each row would take 17. 100 x 80 is 8000 bits, exactly 1000 bytes.
INSTANTIATE_TEST_SUITE_P(PixelCounts, RawPlaneLengthTest,
                         ::testing::Values(PlaneLengths{1, 1, 2, 1}, PlaneLengths{8, 1, 16, 1},
                                           PlaneLengths{3, 3, 18, 2}, PlaneLengths{4, 4, 32, 2},
                                           PlaneLengths{1, 17, 34, 3},
                                           PlaneLengths{100, 80, 16000, 1000}));

TEST(RawMaskTest, FirstPixelOfEachByteIsItsHighBit) {
    QImage picture = filledPicture(3, 3, qRgb(255, 255, 255));
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 2, qRgb(0, 0, 0));
    // The black pixels have index 0 and 8, the first of each mask byte, so each byte is 0x80. Bits
    // counted from the low end would give 0x01.
    const Bytes mask = encodedMask(picture, 3, 3);
    EXPECT_EQ(mask, (Bytes{0x80, 0x80}));

    const QImage decoded = decodedMask(mask, 3, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(decoded.pixel(i % 3, i / 3),
                  i == 0 || i == 8 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
            << "pixel " << i;
}

TEST(RawMaskTest, NoMaskPictureSetsEveryBit) {
    const Bytes bytes = writtenRaw(filledPicture(3, 3, qRgb(0, 0, 0)), 3, 3, nullptr, {});
    // The first 18 bytes are the 3 x 3 pixel plane. Nine pixels need only one bit of the second
    // mask byte, yet it is 0xFF: without a mask picture the seven padding bits are set too.
    EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.end()), (Bytes{0xFF, 0xFF}));
}

struct OnePixelFile {
    QRgb maskPixel;
    std::uint8_t maskByte;
};

void PrintTo(const OnePixelFile& file, std::ostream* out) {
    *out << std::hex << file.maskPixel;
}

class RawOnePixelFileTest : public ::testing::TestWithParam<OnePixelFile> {};

// Only exactly black is a set mask bit; the padding bits stay clear.
TEST_P(RawOnePixelFileTest, WritesThreeBytes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("one.raw"));
    // The filled picture is a temporary that is gone after this statement, so the row source has
    // to keep its pixels readable until the file is written.
    const pelmaro::RowSource mask =
        pelmaro::pictureRows(filledPicture(1, 1, GetParam().maskPixel), 1);
    raw::writeRawFile(testing_support::u8(path), 1, 1, pelmaro::pictureRows(filledPicture(1, 1, qRgb(255, 0, 0)), 1),
                      &mask);
    // Red is the word 0xF800 with its high byte first, since no encoding is given and the default
    // order is big-endian. The one mask byte follows it.
    EXPECT_EQ(toBytes(readBytes(path)), (Bytes{0xF8, 0x00, GetParam().maskByte}));
}

// The last three colours all encode to the word 0x0000, as black does, but leave the bit clear:
// the mask is decided on the 8-bit channels.
INSTANTIATE_TEST_SUITE_P(MaskColours, RawOnePixelFileTest,
                         ::testing::Values(OnePixelFile{qRgb(0, 0, 0), 0x80},
                                           OnePixelFile{qRgb(255, 255, 255), 0x00},
                                           OnePixelFile{qRgb(1, 1, 1), 0x00},
                                           OnePixelFile{qRgb(0, 0, 1), 0x00},
                                           OnePixelFile{qRgb(1, 0, 0), 0x00}));

TEST(RawWriteTest, ReplacesExistingFileWithPixelPlaneThenMaskPlane) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("old.raw"));
    // The old file is longer than the five new bytes, so anything left of it would show at the
    // end.
    writeBytes(path, QByteArray(100, 'x'));
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, 0xFF000000u);
    // 0x0841FF has the parts 1, 16 and 31, which join as 0x0A1F and are stored as 1F 0A in
    // little-endian order.
    picture.setPixel(1, 0, 0xFF0841FFu);
    // The same rows serve as colours and as mask, so a row source must allow being read more than
    // once. Pixel 0 is black and pixel 1 is not, hence the mask byte 0x80.
    const pelmaro::RowSource rows = pelmaro::pictureRows(picture, 2);
    raw::writeRawFile(testing_support::u8(path), 2, 1, rows, &rows, {.order = ByteOrder::LittleEndian});
    EXPECT_EQ(toBytes(readBytes(path)), (Bytes{0x00, 0x00, 0x1F, 0x0A, 0x80}));
}

// ---------------------------------------------------------------------------
// Reading files

class RawReadTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes to a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // Each call writes the same file again, so only the latest bytes can be read. A test that
    // loops must be done with its reader before calling this again.
    QString fileWith(const Bytes& bytes) {
        const QString path = folder_.filePath(QStringLiteral("picture.raw"));
        writeBytes(path, toQByteArray(bytes));
        return path;
    }
    QString missingFile() const { return folder_.filePath(QStringLiteral("missing.raw")); }

    QTemporaryDir folder_;
    // GoogleTest builds a new fixture for each test, so each starts from the same seed and its
    // data does not depend on which tests ran before.
    std::mt19937 random_{7};
};

TEST_F(RawReadTest, PixelPlaneAloneHasNoMask) {
    // 4 x 3 pixels take 24 bytes, so the file ends exactly where a mask plane would begin. That
    // must count as no mask, not as an error.
    const Bytes pixels = randomBytes(2 * 12, random_);
    raw::RawFileReader file(testing_support::u8(fileWith(pixels)), 4, 3);
    EXPECT_EQ(pixelsOf(file, 4, 3), pixels);
    EXPECT_FALSE(file.hasMask());
    EXPECT_TRUE(file.readMask().empty());
}

TEST_F(RawReadTest, ShortMaskPlaneLeavesRemainingPixelsWhite) {
    Bytes bytes = randomBytes(2 * 16, random_);
    // 16 pixels need two mask bytes and the file has one. A single byte is enough for hasMask, and
    // readMask returns just the bytes present, not filled up to two.
    bytes.push_back(0xA5);
    raw::RawFileReader file(testing_support::u8(fileWith(bytes)), 4, 4);
    EXPECT_TRUE(file.hasMask());
    EXPECT_EQ(file.readMask(), Bytes{0xA5});

    QImage mask;
    pelmaro::readRawMaskPicture(file, mask);
    for (int i = 0; i < 16; ++i) {
        // 0xA5 is 1010 0101, so pixels 0, 2, 5 and 7 are black. From pixel 8 on there is no byte,
        // and those pixels must be white.
        const bool black = i < 8 && (0xA5 & (0x80 >> i)) != 0;
        EXPECT_EQ(mask.pixel(i % 4, i / 4), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
            << "pixel " << i;
    }
}

TEST_F(RawReadTest, BytesAfterFullMaskPlaneChangeNothing) {
    const Bytes pixels = randomBytes(2 * 21, random_);
    const Bytes mask = encodedMask(randomPicture(7, 3, random_), 7, 3);
    Bytes bytes = pixels;
    bytes.insert(bytes.end(), mask.begin(), mask.end());
    const QImage expectedMask = decodedMask(mask, 7, 3);
    // Runs for 1 and 9 extra bytes. The mask of 21 pixels is 3 bytes long, and readMask must stop
    // there instead of returning the rest of the file.
    for (int extra = 1; extra <= 9; extra += 8) {
        Bytes longer = bytes;
        longer.insert(longer.end(), static_cast<std::size_t>(extra), 0xFF);
        raw::RawFileReader file(testing_support::u8(fileWith(longer)), 7, 3);
        EXPECT_EQ(pixelsOf(file, 7, 3), pixels);
        EXPECT_EQ(file.readMask(), mask);
        QImage maskPicture;
        pelmaro::readRawMaskPicture(file, maskPicture);
        EXPECT_EQ(maskPicture, expectedMask);
    }
}

TEST_F(RawReadTest, FileShorterThanPixelPlaneIsReadBeyondEnd) {
    // 7 x 3 pixels need 42 bytes, so the last length is one byte short. The constructor itself
    // reports the error, before any row is asked for.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2 * 21 - 1}}) {
        const QString path = fileWith(Bytes(length, 0));
        EXPECT_EQ(errorMessageOf([&] { raw::RawFileReader(testing_support::u8(path), 7, 3); }),
                  QStringLiteral("Read beyond end of file"))
            << length << " bytes";
    }
    // Sized far beyond the file: refused before a plane of that size is made.
    const QString path = fileWith(Bytes(10, 0));
    // This size needs 7,200,000,000 bytes of pixels. It passes the size check, so the refusal has
    // to come from comparing with the file's length.
    EXPECT_EQ(errorMessageOf([&] { raw::RawFileReader(testing_support::u8(path), 60000, 60000); }),
              QStringLiteral("Read beyond end of file"));
}

TEST_F(RawReadTest, MissingFileIsNotFound) {
    // The size is valid, so here the missing file decides the message. With an invalid size the
    // size message wins, as RawInvalidSizeTest checks.
    EXPECT_EQ(errorMessageOf([&] { raw::RawFileReader(testing_support::u8(missingFile()), 7, 3); }),
              QStringLiteral("File not found"));
}

struct InvalidSize {
    int width, height;
    const char* message;
};

void PrintTo(const InvalidSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

class RawInvalidSizeTest : public ::testing::TestWithParam<InvalidSize> {};

// The file does not exist: the size must be refused before it is looked for.
TEST_P(RawInvalidSizeTest, RefusedBeforeFileIsOpened) {
    const InvalidSize size = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("missing.raw"));
    const QString expected = QString::fromLatin1(size.message);
    // The check alone, the reader and the writer must all refuse with the same message. The writer
    // gets a null picture, so the refusal can only rest on the size passed.
    EXPECT_EQ(errorMessageOf([&] { raw::checkImageSize(size.width, size.height); }), expected);
    EXPECT_EQ(errorMessageOf([&] { raw::RawFileReader(testing_support::u8(missing), size.width, size.height); }),
              expected);
    EXPECT_EQ(errorMessageOf([&] { writtenRaw(QImage(), size.width, size.height, nullptr, {}); }),
              expected);
}

// INT_MIN twice has a positive product, so each side must be checked by itself and not just the
// pixel count. 536870912 pixels of 4 bytes are 2147483648, one more than an int can hold.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RawInvalidSizeTest,
    ::testing::Values(InvalidSize{0, 5, "Invalid image size 0 x 5"},
                      InvalidSize{5, 0, "Invalid image size 5 x 0"},
                      InvalidSize{-1, 3, "Invalid image size -1 x 3"},
                      InvalidSize{3, -7, "Invalid image size 3 x -7"},
                      InvalidSize{INT_MIN, INT_MIN, "Invalid image size -2147483648 x -2147483648"},
                      InvalidSize{2147483647, 2147483647,
                                  "Invalid image size 2147483647 x 2147483647"},
                      // A row of 32-bit pixels that QImage cannot hold.
                      InvalidSize{536870912, 1, "Invalid image size 536870912 x 1"},
                      InvalidSize{2147483647, 1, "Invalid image size 2147483647 x 1"}));

TEST(RawSizeTest, TallAndWideSizesWithinLimitsAreAccepted) {
    // 67108863 pixels of 32 bits are 2147483616 bits, which still fits an int; one pixel more
    // would not. Only the check is called, so the test never makes pictures of these sizes.
    for (const QSize size : {QSize(1, 1), QSize(1, 2147483647), QSize(4096, 4096),
                             QSize(65536, 32768), QSize(67108863, 1)})
        EXPECT_EQ(errorMessageOf([&] { raw::checkImageSize(size.width(), size.height()); }),
                  QStringLiteral("<no error>"))
            << size.width() << " x " << size.height();
}

TEST(RawDecodeTest, ReplacesImageOfOtherSizeOrFormat) {
    const Bytes plane(18, 0x00);
    // The first image differs from the target in size and format, the second in format only, the
    // third in height only. Each must be replaced.
    for (QImage image : {QImage(2, 2, QImage::Format_ARGB32), QImage(3, 3, QImage::Format_RGB888),
                         QImage(3, 4, QImage::Format_RGB32)}) {
        // White is the opposite of the black plane, so any pixel that was not written would show.
        image.fill(Qt::white);
        pelmaro::readRawPicture(raw::RawFileReader(testing_support::u8(rawFileOf(plane)), 3, 3), image);
        EXPECT_EQ(image.size(), QSize(3, 3));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image, filledPicture(3, 3, qRgb(0, 0, 0)));
    }
}

// An image kept from an earlier picture is written over completely, and a copy
// made of it before is not changed.
TEST(RawDecodeTest, ReusedImageIsFullyOverwritten) {
    std::mt19937 random(11);
    QImage image = filledPicture(9, 5, qRgb(1, 2, 3));
    // QImage copies share their pixels until one of them is written to, so the reader has to
    // detach the image before painting or this copy would change with it.
    const QImage earlier = image;
    const Bytes plane = randomBytes(2 * 45, random);
    Bytes file = plane;
    file.push_back(0x0F);
    raw::RawFileReader reader(testing_support::u8(rawFileOf(file)), 9, 5);
    pelmaro::readRawPicture(reader, image);
    EXPECT_EQ(image, decodedPixels(plane, 9, 5));
    EXPECT_EQ(earlier, filledPicture(9, 5, qRgb(1, 2, 3)));

    // One reader serves both planes, and the image now holds the colours just read. The single
    // mask byte 0x0F makes pixels 4 to 7 black; all others must turn white, with no colour left
    // over.
    pelmaro::readRawMaskPicture(reader, image);
    EXPECT_EQ(image, decodedMask({0x0F}, 9, 5));
}

// A picture of memory of its own, whose rows are padded, is painted where it
// is, row by row: no row lands in another's place or in the padding.
TEST(RawDecodeTest, PictureWithPaddedRowsIsPaintedInPlace) {
    std::mt19937 random(12);
    const Bytes plane = randomBytes(2 * 13 * 7, random);
    // A row is 52 bytes of pixels and 20 of padding, 72 in all, so code that takes rows to be
    // packed would drift from the second row on. The buffer is declared before the image that
    // points into it and so outlives it.
    std::vector<uchar> memory(static_cast<std::size_t>((13 * 4 + 20) * 7), 0xEE);
    QImage image(memory.data(), 13, 7, 13 * 4 + 20, QImage::Format_RGB32);
    pelmaro::readRawPicture(raw::RawFileReader(testing_support::u8(rawFileOf(plane)), 13, 7), image);
    // constBits does not detach, so an equal pointer shows that the image was painted in this
    // memory and not replaced by a new one.
    EXPECT_EQ(image.constBits(), memory.data());
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(image.pixel(x, y), referencePixel(wordAt(plane, 13 * y + x,
                                                               ByteOrder::BigEndian)));
        // Looks at the first padding byte of each row, the one that an overlong row would hit
        // first: byte 52 for row 0, byte 124 for row 1.
        EXPECT_EQ(memory[static_cast<std::size_t>((13 * 4 + 20) * y + 13 * 4)], 0xEE) << y;
    }
}

// ---------------------------------------------------------------------------
// Encoding pictures of another size or format

TEST(RawEncodeTest, SmallerPictureLeavesWhiteWordsAndClearMaskBits) {
    const QImage picture = filledPicture(2, 2, qRgb(0, 0, 0));
    // A 2 x 2 black picture is written as 3 x 3, so the third column and the third row lie outside
    // it and come out as 0xFFFF.
    const Bytes pixels = encodedPixels(picture, 3, 3);
    const Bytes expectedPixels{0, 0,    0,    0,    0xFF, 0xFF, 0,    0,    0,
                               0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(pixels, expectedPixels);
    // Pixels 0, 1, 3, 4 black: 1101 1000, then pixel 8 clear.
    EXPECT_EQ(encodedMask(picture, 3, 3), (Bytes{0xD8, 0x00}));
}

TEST(RawEncodeTest, LargerPictureIsCutToTopLeftCorner) {
    std::mt19937 random(3);
    const QImage picture = randomPicture(11, 6, random);
    const QImage corner = picture.copy(0, 0, 5, 4);
    for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian})
        EXPECT_EQ(encodedPixels(picture, 5, 4, order),
                  encodedPixels(corner, 5, 4, order));
    EXPECT_EQ(encodedMask(picture, 5, 4), encodedMask(corner, 5, 4));
    // Two equal encodings could share a mistake, so the cut picture is also held against the
    // reference.
    EXPECT_EQ(encodedPixels(picture, 5, 4),
              referencePixelPlane(picture, 5, 4, ByteOrder::BigEndian));
}

// The writer keeps its buffers from one picture to the next: after a larger or
// smaller picture, full of other colours, the bytes are exactly those of a
// first picture.
TEST(RawEncodeTest, BuffersKeptFromEarlierPicturesChangeNothing) {
    std::mt19937 random(9);
    const QImage picture = randomPicture(6, 5, random);
    // Sizes 1 and 3 come before a larger picture and 500 before a smaller one, so kept buffers
    // have to grow as well as be used only in part.
    for (const int earlier : {1, 3, 500}) {
        const QImage other = filledPicture(earlier, earlier, qRgb(0, 0, 0));
        // The bytes are thrown away; the call is made to leave black words and set mask bits in
        // the writer's buffers. The 6 x 5 picture is then written 7 wide, and its empty last
        // column would show any of them.
        writtenRaw(other, earlier, earlier, &other, {});
        EXPECT_EQ(encodedPixels(picture, 7, 5, ByteOrder::LittleEndian),
                  referencePixelPlane(picture, 7, 5, ByteOrder::LittleEndian))
            << earlier;
        EXPECT_EQ(encodedMask(picture, 7, 5), referenceMaskPlane(picture, 7, 5)) << earlier;
    }
}

TEST(RawEncodeTest, NullPictureIsAllWhiteAndUnmasked) {
    // A null picture is not the same as no mask: used as a mask it clears every bit, while a null
    // mask pointer sets them all.
    EXPECT_EQ(encodedPixels(QImage(), 3, 3), Bytes(18, 0xFF));
    EXPECT_EQ(encodedMask(QImage(), 3, 3), Bytes(2, 0x00));
}

// Pictures of other formats, and rows with padding at their end, encode as
// their RGB32 conversion does.
TEST(RawEncodeTest, AnyPictureFormatEncodesAsItsRgb32Conversion) {
    std::mt19937 random(5);
    const QImage original = randomPicture(13, 7, random);
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
          QImage::Format_RGB16, QImage::Format_Indexed8, QImage::Format_Grayscale8,
          QImage::Format_Mono, QImage::Format_RGBA8888, QImage::Format_RGBX64}) {
        const QImage picture = original.convertToFormat(format);
        // Several of these formats lose colour, so the expected bytes come from converting the
        // picture back, not from the original.
        const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(encodedPixels(picture, 13, 7),
                  referencePixelPlane(rgb32, 13, 7, ByteOrder::BigEndian))
            << "format " << format;
        EXPECT_EQ(encodedMask(picture, 13, 7), referenceMaskPlane(rgb32, 13, 7))
            << "format " << format;
    }

    // Alpha carries nothing: a fully transparent black ARGB32 pixel is black.
    QImage transparent(3, 1, QImage::Format_ARGB32);
    transparent.fill(0x00000000u);
    // The parts of 0x102030 are 2, 8 and 6, which give the word 0x1106. It stands between two
    // black pixels, so the mask is 1010 0000, or 0xA0.
    transparent.setPixel(1, 0, 0x00102030u);
    EXPECT_EQ(encodedMask(transparent, 3, 1), Bytes{0xA0});
    EXPECT_EQ(encodedPixels(transparent, 3, 1), (Bytes{0, 0, 0x11, 0x06, 0, 0}));

    std::vector<uchar> memory(static_cast<std::size_t>((13 * 4 + 20) * 7), 0xEE);
    // The image reads straight from the buffer, whose padding is 0xEE. Padding taken for pixels
    // would appear as grey words in the result.
    QImage padded(memory.data(), 13, 7, 13 * 4 + 20, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            padded.setPixel(x, y, original.pixel(x, y));
    EXPECT_EQ(encodedPixels(padded, 13, 7),
              referencePixelPlane(original, 13, 7, ByteOrder::BigEndian));
    EXPECT_EQ(encodedMask(padded, 13, 7), referenceMaskPlane(original, 13, 7));
}

// ---------------------------------------------------------------------------
// The row-at-a-time codec against the pixel-by-pixel reading

struct CodecCase {
    int width, height;
    ByteOrder order;
};

void PrintTo(const CodecCase& codec, std::ostream* out) {
    *out << codec.width << " x " << codec.height
         << (codec.order == ByteOrder::BigEndian ? " big-endian" : " little-endian");
}

class RawScanlineTest : public ::testing::TestWithParam<CodecCase> {
protected:
    // The seed depends on the size only, so both byte orders of a size are tried on the same data.
    // GoogleTest sets the parameter before it builds the fixture, so it can be read here.
    std::mt19937 random_{static_cast<unsigned>(GetParam().width * 1000 + GetParam().height)};
};

TEST_P(RawScanlineTest, PixelPlaneDecodesAsEachWordAlone) {
    const auto [width, height, order] = GetParam();
    const Bytes plane = randomBytes(raw::pixelPlaneLength(width, height), random_);
    const QImage image = decodedPixels(plane, width, height, order);
    ASSERT_EQ(image.size(), QSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image.pixel(x, y),
                      referencePixel(wordAt(plane, static_cast<std::size_t>(y) * width + x, order)))
                << "(" << x << ", " << y << ")";
}

TEST_P(RawScanlineTest, PixelPlaneEncodesAsEachPixelAlone) {
    const auto [width, height, order] = GetParam();
    const QImage picture = randomPicture(width, height, random_);
    EXPECT_EQ(encodedPixels(picture, width, height, order),
              referencePixelPlane(picture, width, height, order));
    // Pictures one pixel short and one pixel over on each side.
    for (const QSize other :
         {QSize(width - 1, height), QSize(width, height - 1), QSize(width + 1, height + 1)}) {
        // A QImage with a side of 0 is null, so sides are kept at 1 or more. In the 1 x 1 case the
        // two smaller pictures are therefore 1 x 1 as well.
        const QImage resized =
            randomPicture(std::max(other.width(), 1), std::max(other.height(), 1), random_);
        EXPECT_EQ(encodedPixels(resized, width, height, order),
                  referencePixelPlane(resized, width, height, order))
            << other.width() << " x " << other.height();
    }
}

TEST_P(RawScanlineTest, MaskPlaneDecodesAsEachBitAlone) {
    const auto [width, height, order] = GetParam();
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const std::size_t full = raw::maskPlaneLength(width, height);
    // Empty, cut inside a row, complete, and longer than needed.
    for (const std::size_t length : {std::size_t{0}, full / 2, full, full + 3}) {
        const Bytes mask = randomBytes(length, random_);
        const QImage image = decodedMask(mask, width, height);
        ASSERT_EQ(image.size(), QSize(width, height));
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(image.pixel(static_cast<int>(i % width), static_cast<int>(i / width)),
                      referenceMaskBit(mask, i) ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << "pixel " << i << " of a " << length << "-byte mask";
    }
}

TEST_P(RawScanlineTest, MaskPlaneEncodesAsEachPixelAlone) {
    const auto [width, height, order] = GetParam();
    // Besides the exact size, one picture is narrower but taller and one is wider but shorter, so
    // filling up one side is tested together with cutting the other.
    for (const QSize size : {QSize(width, height), QSize(std::max(width - 1, 1), height + 2),
                             QSize(width + 2, std::max(height - 1, 1))}) {
        const QImage picture = randomPicture(size.width(), size.height(), random_);
        EXPECT_EQ(encodedMask(picture, width, height),
                  referenceMaskPlane(picture, width, height))
            << size.width() << " x " << size.height();
    }
}

std::vector<CodecCase> codecCases() {
    std::vector<CodecCase> cases;
    // Widths 7, 9, 37 and 131 make later rows start inside a mask byte, while 8 and 64 keep each
    // row on a byte boundary.
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{7, 3}, std::pair{8, 2}, std::pair{9, 9}, std::pair{37, 23},
          std::pair{64, 3}, std::pair{131, 17}})
        for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian})
            cases.push_back({width, height, order});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawScanlineTest, ::testing::ValuesIn(codecCases()),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
                             // Test names must be unique and hold only letters, digits and
                             // underscores. Each size occurs in both orders, so the order is part
                             // of the name, as in 37x23Big.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.order == ByteOrder::BigEndian ? "Big" : "Little");
                         });

// ---------------------------------------------------------------------------
// Whole files through read, decode, encode and write

class RawRoundTripTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(RawRoundTripTest, RewrittenFileHasSameBytes) {
    const auto [width, height, order] = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::mt19937 random(static_cast<unsigned>(width + height));

    // Random mask bits; the padding bits of a last partial byte are 0 in any
    // file this program writes.
    Bytes file = randomBytes(raw::pixelPlaneLength(width, height), random);
    Bytes mask = randomBytes(raw::maskPlaneLength(width, height), random);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // 7 x 3 is 21 pixels, 5 of them in the last byte: 0xFF00 >> 5 is 0x07F8, and its low byte 0xF8
    // keeps the top five bits. A full last byte must skip this, since a shift by 0 would clear it.
    // Padding bits belong to no pixel and could not survive the trip through a picture.
    if (count % 8 != 0)
        mask.back() &= static_cast<std::uint8_t>(0xFF00 >> (count % 8));
    file.insert(file.end(), mask.begin(), mask.end());
    const QString source = folder.filePath(QStringLiteral("source.raw"));
    writeBytes(source, toQByteArray(file));

    raw::RawFileReader reader(testing_support::u8(source), width, height);
    ASSERT_TRUE(reader.hasMask());
    QImage colours;
    QImage maskPicture;
    // The same order must be used for reading and writing. Each word survives its colour exactly,
    // so the pixel plane can be compared byte for byte.
    pelmaro::readRawPicture(reader, colours, order);
    pelmaro::readRawMaskPicture(reader, maskPicture);

    const QString target = folder.filePath(QStringLiteral("target.raw"));
    // Decoding makes mask pixels exactly black or white, so writing them again gives back the same
    // bits.
    const pelmaro::RowSource maskRows = pelmaro::pictureRows(maskPicture, width);
    raw::writeRawFile(testing_support::u8(target), width, height, pelmaro::pictureRows(colours, width), &maskRows,
                      {.order = order});
    EXPECT_EQ(readBytes(target), toQByteArray(file));
}

// 1 x 1 and 7 x 3 end in a partial mask byte; 176 x 220 and 1000 x 999 fill theirs exactly, with
// 4840 and 124875 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, RawRoundTripTest,
                         ::testing::Values(CodecCase{176, 220, ByteOrder::BigEndian},
                                           CodecCase{1, 1, ByteOrder::BigEndian},
                                           CodecCase{7, 3, ByteOrder::BigEndian},
                                           CodecCase{1000, 999, ByteOrder::BigEndian},
                                           CodecCase{7, 3, ByteOrder::LittleEndian},
                                           CodecCase{176, 220, ByteOrder::LittleEndian}));

} // namespace
