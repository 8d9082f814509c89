// The RAW codec: colour words, mask bits, plane lengths, reading and writing
// files, and the row-at-a-time codec against a pixel-by-pixel reading of the
// format.
#include "RawFile.h"
#include "RawFormat.h"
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

QByteArray toQByteArray(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// A view colour (red in the low byte) as Qt's pixel value.
QRgb pixelOfColor(std::uint32_t color) {
    return qRgb(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF);
}

// The format read pixel by pixel, written from its description alone.
QRgb referencePixel(std::uint16_t word) {
    return qRgb((word >> 11 & 0x1F) << 3, (word >> 5 & 0x3F) << 2, (word & 0x1F) << 3);
}

std::uint16_t referenceWord(QRgb pixel) {
    return static_cast<std::uint16_t>((qRed(pixel) >> 3) << 11 | (qGreen(pixel) >> 2) << 5 |
                                      qBlue(pixel) >> 3);
}

std::uint16_t wordAt(const Bytes& plane, std::size_t index, ByteOrder order) {
    const std::uint8_t first = plane[2 * index];
    const std::uint8_t second = plane[2 * index + 1];
    return order == ByteOrder::BigEndian ? static_cast<std::uint16_t>(first << 8 | second)
                                         : static_cast<std::uint16_t>(second << 8 | first);
}

bool referenceMaskBit(const Bytes& mask, std::size_t index) {
    return index / 8 < mask.size() && (mask[index / 8] & (0x80 >> (index % 8))) != 0;
}

// Reads exactly width x height positions; outside the picture is 0xFFFFFFFF.
QRgb referenceAt(const QImage& picture, int x, int y) {
    return picture.valid(x, y) ? picture.pixel(x, y) : 0xFFFFFFFFu;
}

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

Bytes referenceMaskPlane(const QImage& picture, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    Bytes mask((count + 7) / 8, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const QRgb pixel =
            referenceAt(picture, static_cast<int>(i % width), static_cast<int>(i / width));
        if ((pixel & 0xFFFFFF) == 0)
            mask[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    return mask;
}

Bytes randomBytes(std::size_t count, std::mt19937& random) {
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Random colours with many pixels on the edge of black: exactly black, and
// black but for one low bit in one channel.
QImage randomPicture(int width, int height, std::mt19937& random) {
    static constexpr QRgb nearBlack[] = {0xFF000000, 0xFF000001, 0xFF000100,
                                         0xFF010000, 0xFF010101, 0xFF000000};
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t draw = random();
            picture.setPixel(x, y, draw % 3 == 0 ? nearBlack[draw / 3 % 6] : 0xFF000000u | draw);
        }
    return picture;
}

QImage filledPicture(int width, int height, QRgb pixel) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(pixel);
    return picture;
}

QImage decodedPixels(const Bytes& plane, int width, int height,
                     ByteOrder order = ByteOrder::BigEndian) {
    QImage image;
    raw::decodePixelPlane(plane, width, height, image, order);
    return image;
}

QImage decodedMask(const Bytes& mask, int width, int height) {
    QImage image;
    raw::decodeMaskPlane(mask, width, height, image);
    return image;
}

// ---------------------------------------------------------------------------
// Colour words

struct WordExample {
    std::uint8_t first;  // most significant byte of the word
    std::uint8_t second; // least significant byte
    std::uint32_t color; // view colour, red in the low byte
};

void PrintTo(const WordExample& example, std::ostream* out) {
    *out << std::hex << int{example.first} << " " << int{example.second} << " -> " << example.color;
}

class RawWordExampleTest : public ::testing::TestWithParam<WordExample> {};

TEST_P(RawWordExampleTest, DecodesToViewColourInEitherByteOrder) {
    const WordExample example = GetParam();
    const auto word = static_cast<std::uint16_t>(example.first << 8 | example.second);
    EXPECT_EQ(Rgb565ToColor(word), example.color);

    const QImage big = decodedPixels({example.first, example.second}, 1, 1);
    EXPECT_EQ(big.format(), QImage::Format_RGB32);
    EXPECT_EQ(big.pixel(0, 0), pixelOfColor(example.color));
    const QImage little =
        decodedPixels({example.second, example.first}, 1, 1, ByteOrder::LittleEndian);
    EXPECT_EQ(little.pixel(0, 0), pixelOfColor(example.color));
}

TEST_P(RawWordExampleTest, DecodedColourEncodesToSameBytes) {
    const WordExample example = GetParam();
    EXPECT_EQ(ColorToRgb565(example.color), example.first << 8 | example.second);
    const QImage picture = filledPicture(1, 1, pixelOfColor(example.color));
    EXPECT_EQ(raw::encodePixelPlane(picture, 1, 1), (Bytes{example.first, example.second}));
    EXPECT_EQ(raw::encodePixelPlane(picture, 1, 1, ByteOrder::LittleEndian),
              (Bytes{example.second, example.first}));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, RawWordExampleTest,
    ::testing::Values(WordExample{0xF8, 0x00, 0x0000F8}, WordExample{0x07, 0xE0, 0x00FC00},
                      WordExample{0x00, 0x1F, 0xF80000}, WordExample{0xFF, 0xFF, 0xF8FCF8},
                      WordExample{0x84, 0x10, 0x808080}, WordExample{0x11, 0xAA, 0x503410},
                      WordExample{0x00, 0x00, 0x000000}));

struct ColourExample {
    int red, green, blue;
    std::uint8_t first, second;
};

void PrintTo(const ColourExample& example, std::ostream* out) {
    *out << "(" << example.red << ", " << example.green << ", " << example.blue << ")";
}

class RawColourExampleTest : public ::testing::TestWithParam<ColourExample> {};

TEST_P(RawColourExampleTest, EncodesByDroppingLowBits) {
    const ColourExample example = GetParam();
    const std::uint32_t color =
        static_cast<std::uint32_t>(example.red | example.green << 8 | example.blue << 16);
    EXPECT_EQ(ColorToRgb565(color), example.first << 8 | example.second);
    // Bits 24-31 of a view colour carry nothing.
    EXPECT_EQ(ColorToRgb565(color | 0xA5000000u), example.first << 8 | example.second);

    const QImage picture = filledPicture(1, 1, qRgb(example.red, example.green, example.blue));
    EXPECT_EQ(raw::encodePixelPlane(picture, 1, 1), (Bytes{example.first, example.second}));
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, RawColourExampleTest,
                         ::testing::Values(ColourExample{255, 255, 255, 0xFF, 0xFF},
                                           ColourExample{255, 128, 0, 0xFC, 0x00},
                                           ColourExample{18, 52, 86, 0x11, 0xAA},
                                           ColourExample{1, 2, 3, 0x00, 0x00}));

TEST(RawColourTest, AllOnesColourGivesAllOnesWord) {
    EXPECT_EQ(ColorToRgb565(0xFFFFFFFFu), 0xFFFF);
}

// Every word survives a trip through its colour, both through the functions on
// single values and through the codec on a picture holding all 65536 words.
TEST(RawColourTest, EveryWordRoundTrips) {
    Bytes plane;
    for (int word = 0; word < 0x10000; ++word) {
        const auto value = static_cast<std::uint16_t>(word);
        ASSERT_EQ(ColorToRgb565(Rgb565ToColor(value)), value) << word;
        plane.push_back(static_cast<std::uint8_t>(word >> 8));
        plane.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    const QImage image = decodedPixels(plane, 256, 256);
    for (int word = 0; word < 0x10000; ++word)
        ASSERT_EQ(image.pixel(word % 256, word / 256),
                  pixelOfColor(Rgb565ToColor(static_cast<std::uint16_t>(word))))
            << word;
    EXPECT_EQ(raw::encodePixelPlane(image, 256, 256), plane);
}

// ---------------------------------------------------------------------------
// Mask bits and lengths

TEST(RawBitsTest, ByteToBitsAndBackOnEveryByte) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const std::array<std::uint8_t, 8> bits = ByteToBits(byte);
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(bits[k], (value >> k) & 1) << "byte " << value << " value " << k;
        ASSERT_EQ(BitsToByte(bits), byte);
    }
    EXPECT_EQ(ByteToBits(0x80)[7], 1);
    EXPECT_EQ(BitsToByte(std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0, 1}), 0x80);
}

struct PlaneLengths {
    int width, height;
    std::size_t pixelBytes, maskBytes;
};

void PrintTo(const PlaneLengths& lengths, std::ostream* out) {
    *out << lengths.width << " x " << lengths.height;
}

class RawPlaneLengthTest : public ::testing::TestWithParam<PlaneLengths> {};

TEST_P(RawPlaneLengthTest, MaskHoldsOneBitPerPixelRoundedUp) {
    const PlaneLengths lengths = GetParam();
    EXPECT_EQ(raw::pixelPlaneLength(lengths.width, lengths.height), lengths.pixelBytes);
    EXPECT_EQ(raw::maskPlaneLength(lengths.width, lengths.height), lengths.maskBytes);
    const QImage picture = filledPicture(lengths.width, lengths.height, qRgb(0, 0, 0));
    EXPECT_EQ(raw::encodePixelPlane(picture, lengths.width, lengths.height).size(),
              lengths.pixelBytes);
    EXPECT_EQ(raw::encodeMaskPlane(picture, lengths.width, lengths.height).size(),
              lengths.maskBytes);
    EXPECT_EQ(raw::unmaskedMaskPlane(lengths.width, lengths.height).size(), lengths.maskBytes);
}

INSTANTIATE_TEST_SUITE_P(PixelCounts, RawPlaneLengthTest,
                         ::testing::Values(PlaneLengths{1, 1, 2, 1}, PlaneLengths{8, 1, 16, 1},
                                           PlaneLengths{3, 3, 18, 2}, PlaneLengths{4, 4, 32, 2},
                                           PlaneLengths{1, 17, 34, 3},
                                           PlaneLengths{100, 80, 16000, 1000}));

TEST(RawMaskTest, FirstPixelOfEachByteIsItsHighBit) {
    QImage picture = filledPicture(3, 3, qRgb(255, 255, 255));
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 2, qRgb(0, 0, 0));
    const Bytes mask = raw::encodeMaskPlane(picture, 3, 3);
    EXPECT_EQ(mask, (Bytes{0x80, 0x80}));

    const QImage decoded = decodedMask(mask, 3, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(decoded.pixel(i % 3, i / 3),
                  i == 0 || i == 8 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
            << "pixel " << i;
}

TEST(RawMaskTest, NoMaskPictureSetsEveryBit) {
    EXPECT_EQ(raw::unmaskedMaskPlane(3, 3), (Bytes{0xFF, 0xFF}));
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
    const Bytes pixels = raw::encodePixelPlane(filledPicture(1, 1, qRgb(255, 0, 0)), 1, 1);
    const Bytes mask = raw::encodeMaskPlane(filledPicture(1, 1, GetParam().maskPixel), 1, 1);
    raw::writeRawFile(path, pixels, mask);
    EXPECT_EQ(toBytes(readBytes(path)), (Bytes{0xF8, 0x00, GetParam().maskByte}));
}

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
    writeBytes(path, QByteArray(100, 'x'));
    raw::writeRawFile(path, Bytes{1, 2, 3, 4}, Bytes{5});
    EXPECT_EQ(toBytes(readBytes(path)), (Bytes{1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// Reading files

class RawReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString fileWith(const Bytes& bytes) {
        const QString path = folder_.filePath(QStringLiteral("picture.raw"));
        writeBytes(path, toQByteArray(bytes));
        return path;
    }
    QString missingFile() const { return folder_.filePath(QStringLiteral("missing.raw")); }

    QTemporaryDir folder_;
    std::mt19937 random_{7};
};

TEST_F(RawReadTest, PixelPlaneAloneHasNoMask) {
    const Bytes pixels = randomBytes(2 * 12, random_);
    const raw::RawPlanes planes = raw::readRawFile(fileWith(pixels), 4, 3);
    EXPECT_EQ(planes.pixels, pixels);
    EXPECT_FALSE(planes.hasMask());
    EXPECT_EQ(planes.maskLength, 0);
    EXPECT_TRUE(planes.mask.empty());
}

TEST_F(RawReadTest, ShortMaskPlaneLeavesRemainingPixelsWhite) {
    Bytes bytes = randomBytes(2 * 16, random_);
    bytes.push_back(0xA5);
    const raw::RawPlanes planes = raw::readRawFile(fileWith(bytes), 4, 4);
    EXPECT_TRUE(planes.hasMask());
    EXPECT_EQ(planes.maskLength, 1);
    EXPECT_EQ(planes.mask, Bytes{0xA5});

    const QImage mask = decodedMask(planes.mask, 4, 4);
    for (int i = 0; i < 16; ++i) {
        const bool black = i < 8 && (0xA5 & (0x80 >> i)) != 0;
        EXPECT_EQ(mask.pixel(i % 4, i / 4), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
            << "pixel " << i;
    }
}

TEST_F(RawReadTest, BytesAfterFullMaskPlaneChangeNothing) {
    const Bytes pixels = randomBytes(2 * 21, random_);
    const Bytes mask = raw::encodeMaskPlane(randomPicture(7, 3, random_), 7, 3);
    Bytes bytes = pixels;
    bytes.insert(bytes.end(), mask.begin(), mask.end());
    const QImage expectedMask = decodedMask(mask, 7, 3);
    for (int extra = 1; extra <= 9; extra += 8) {
        Bytes longer = bytes;
        longer.insert(longer.end(), static_cast<std::size_t>(extra), 0xFF);
        const raw::RawPlanes planes = raw::readRawFile(fileWith(longer), 7, 3);
        EXPECT_EQ(planes.pixels, pixels);
        EXPECT_EQ(planes.mask, mask);
        EXPECT_EQ(planes.maskLength, static_cast<std::int64_t>(mask.size()) + extra);
        EXPECT_EQ(decodedMask(planes.mask, 7, 3), expectedMask);
        // The decoder itself ignores bytes beyond the plane too.
        const Bytes longMask(longer.begin() + 42, longer.end());
        EXPECT_EQ(decodedMask(longMask, 7, 3), expectedMask);
    }
}

TEST_F(RawReadTest, FileShorterThanPixelPlaneIsReadBeyondEnd) {
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2 * 21 - 1}}) {
        const QString path = fileWith(Bytes(length, 0));
        EXPECT_EQ(errorMessageOf([&] { raw::readRawFile(path, 7, 3); }),
                  QStringLiteral("Read beyond end of file"))
            << length << " bytes";
    }
    // Sized far beyond the file: refused before a plane of that size is made.
    const QString path = fileWith(Bytes(10, 0));
    EXPECT_EQ(errorMessageOf([&] { raw::readRawFile(path, 60000, 60000); }),
              QStringLiteral("Read beyond end of file"));
}

TEST_F(RawReadTest, MissingFileIsNotFound) {
    EXPECT_EQ(errorMessageOf([&] { raw::readRawFile(missingFile(), 7, 3); }),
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
    EXPECT_EQ(errorMessageOf([&] { raw::checkImageSize(size.width, size.height); }), expected);
    EXPECT_EQ(errorMessageOf([&] { raw::readRawFile(missing, size.width, size.height); }),
              expected);
    EXPECT_EQ(errorMessageOf([&] {
                  QImage image;
                  raw::decodeMaskPlane({}, size.width, size.height, image);
              }),
              expected);
    EXPECT_EQ(errorMessageOf([&] { raw::encodePixelPlane(QImage(), size.width, size.height); }),
              expected);
}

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
    for (const QSize size : {QSize(1, 1), QSize(1, 2147483647), QSize(4096, 4096),
                             QSize(65536, 32768), QSize(67108863, 1)})
        EXPECT_EQ(errorMessageOf([&] { raw::checkImageSize(size.width(), size.height()); }),
                  QStringLiteral("<no error>"))
            << size.width() << " x " << size.height();
}

TEST(RawDecodeTest, ShortPixelPlaneIsReadBeyondEnd) {
    QImage image;
    EXPECT_EQ(errorMessageOf([&] { raw::decodePixelPlane(Bytes(17, 0), 3, 3, image); }),
              QStringLiteral("Read beyond end of file"));
}

TEST(RawDecodeTest, ReplacesImageOfOtherSizeOrFormat) {
    const Bytes plane(18, 0x00);
    for (QImage image : {QImage(2, 2, QImage::Format_ARGB32), QImage(3, 3, QImage::Format_RGB888),
                         QImage(3, 4, QImage::Format_RGB32)}) {
        image.fill(Qt::white);
        raw::decodePixelPlane(plane, 3, 3, image);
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
    const QImage earlier = image;
    const Bytes plane = randomBytes(2 * 45, random);
    raw::decodePixelPlane(plane, 9, 5, image);
    EXPECT_EQ(image, decodedPixels(plane, 9, 5));
    EXPECT_EQ(earlier, filledPicture(9, 5, qRgb(1, 2, 3)));

    const Bytes mask{0x0F};
    raw::decodeMaskPlane(mask, 9, 5, image);
    EXPECT_EQ(image, decodedMask(mask, 9, 5));
}

// ---------------------------------------------------------------------------
// Encoding pictures of another size or format

TEST(RawEncodeTest, SmallerPictureLeavesWhiteWordsAndClearMaskBits) {
    const QImage picture = filledPicture(2, 2, qRgb(0, 0, 0));
    const Bytes pixels = raw::encodePixelPlane(picture, 3, 3);
    const Bytes expectedPixels{0, 0,    0,    0,    0xFF, 0xFF, 0,    0,    0,
                               0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(pixels, expectedPixels);
    // Pixels 0, 1, 3, 4 black: 1101 1000, then pixel 8 clear.
    EXPECT_EQ(raw::encodeMaskPlane(picture, 3, 3), (Bytes{0xD8, 0x00}));
}

TEST(RawEncodeTest, LargerPictureIsCutToTopLeftCorner) {
    std::mt19937 random(3);
    const QImage picture = randomPicture(11, 6, random);
    const QImage corner = picture.copy(0, 0, 5, 4);
    for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian})
        EXPECT_EQ(raw::encodePixelPlane(picture, 5, 4, order),
                  raw::encodePixelPlane(corner, 5, 4, order));
    EXPECT_EQ(raw::encodeMaskPlane(picture, 5, 4), raw::encodeMaskPlane(corner, 5, 4));
    EXPECT_EQ(raw::encodePixelPlane(picture, 5, 4),
              referencePixelPlane(picture, 5, 4, ByteOrder::BigEndian));
}

// Buffers kept from a larger or smaller earlier picture, full of other bytes,
// end up exactly as fresh ones.
TEST(RawEncodeTest, ReusedBuffersAreFullyOverwritten) {
    std::mt19937 random(9);
    const QImage picture = randomPicture(6, 5, random);
    for (const std::size_t earlier : {std::size_t{0}, std::size_t{7}, std::size_t{500}}) {
        Bytes pixels(earlier, 0x5A);
        Bytes mask(earlier, 0x5A);
        raw::encodePixelPlane(picture, 7, 5, pixels, ByteOrder::LittleEndian);
        raw::encodeMaskPlane(picture, 7, 5, mask);
        EXPECT_EQ(pixels, referencePixelPlane(picture, 7, 5, ByteOrder::LittleEndian)) << earlier;
        EXPECT_EQ(mask, referenceMaskPlane(picture, 7, 5)) << earlier;
    }
}

TEST(RawEncodeTest, NullPictureIsAllWhiteAndUnmasked) {
    EXPECT_EQ(raw::encodePixelPlane(QImage(), 3, 3), Bytes(18, 0xFF));
    EXPECT_EQ(raw::encodeMaskPlane(QImage(), 3, 3), Bytes(2, 0x00));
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
        const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(raw::encodePixelPlane(picture, 13, 7),
                  referencePixelPlane(rgb32, 13, 7, ByteOrder::BigEndian))
            << "format " << format;
        EXPECT_EQ(raw::encodeMaskPlane(picture, 13, 7), referenceMaskPlane(rgb32, 13, 7))
            << "format " << format;
    }

    // Alpha carries nothing: a fully transparent black ARGB32 pixel is black.
    QImage transparent(3, 1, QImage::Format_ARGB32);
    transparent.fill(0x00000000u);
    transparent.setPixel(1, 0, 0x00102030u);
    EXPECT_EQ(raw::encodeMaskPlane(transparent, 3, 1), Bytes{0xA0});
    EXPECT_EQ(raw::encodePixelPlane(transparent, 3, 1), (Bytes{0, 0, 0x11, 0x06, 0, 0}));

    std::vector<uchar> memory(static_cast<std::size_t>((13 * 4 + 20) * 7), 0xEE);
    QImage padded(memory.data(), 13, 7, 13 * 4 + 20, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            padded.setPixel(x, y, original.pixel(x, y));
    EXPECT_EQ(raw::encodePixelPlane(padded, 13, 7),
              referencePixelPlane(original, 13, 7, ByteOrder::BigEndian));
    EXPECT_EQ(raw::encodeMaskPlane(padded, 13, 7), referenceMaskPlane(original, 13, 7));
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
    EXPECT_EQ(raw::encodePixelPlane(picture, width, height, order),
              referencePixelPlane(picture, width, height, order));
    // Pictures one pixel short and one pixel over on each side.
    for (const QSize other :
         {QSize(width - 1, height), QSize(width, height - 1), QSize(width + 1, height + 1)}) {
        const QImage resized =
            randomPicture(std::max(other.width(), 1), std::max(other.height(), 1), random_);
        EXPECT_EQ(raw::encodePixelPlane(resized, width, height, order),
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
    for (const QSize size : {QSize(width, height), QSize(std::max(width - 1, 1), height + 2),
                             QSize(width + 2, std::max(height - 1, 1))}) {
        const QImage picture = randomPicture(size.width(), size.height(), random_);
        EXPECT_EQ(raw::encodeMaskPlane(picture, width, height),
                  referenceMaskPlane(picture, width, height))
            << size.width() << " x " << size.height();
    }
}

std::vector<CodecCase> codecCases() {
    std::vector<CodecCase> cases;
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{7, 3}, std::pair{8, 2}, std::pair{9, 9}, std::pair{37, 23},
          std::pair{64, 3}, std::pair{131, 17}})
        for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian})
            cases.push_back({width, height, order});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawScanlineTest, ::testing::ValuesIn(codecCases()),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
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
    if (count % 8 != 0)
        mask.back() &= static_cast<std::uint8_t>(0xFF00 >> (count % 8));
    file.insert(file.end(), mask.begin(), mask.end());
    const QString source = folder.filePath(QStringLiteral("source.raw"));
    writeBytes(source, toQByteArray(file));

    const raw::RawPlanes planes = raw::readRawFile(source, width, height);
    ASSERT_TRUE(planes.hasMask());
    QImage colours;
    QImage maskPicture;
    raw::decodePixelPlane(planes.pixels, width, height, colours, order);
    raw::decodeMaskPlane(planes.mask, width, height, maskPicture);

    const QString target = folder.filePath(QStringLiteral("target.raw"));
    raw::writeRawFile(target, raw::encodePixelPlane(colours, width, height, order),
                      raw::encodeMaskPlane(maskPicture, width, height));
    EXPECT_EQ(readBytes(target), toQByteArray(file));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawRoundTripTest,
                         ::testing::Values(CodecCase{176, 220, ByteOrder::BigEndian},
                                           CodecCase{1, 1, ByteOrder::BigEndian},
                                           CodecCase{7, 3, ByteOrder::BigEndian},
                                           CodecCase{1000, 999, ByteOrder::BigEndian},
                                           CodecCase{7, 3, ByteOrder::LittleEndian},
                                           CodecCase{176, 220, ByteOrder::LittleEndian}));

} // namespace
