// The BMP row reader: every kind of uncompressed bitmap it takes decodes to the
// pixels Qt's reader gives, in bands of any order; the kinds it leaves alone
// still load through Qt's; and files shorter than their rows are refused
// before anything of the picture's size is allocated.
#include "BmpRowReader.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstring>
#include <random>
#include <vector>
#include <sys/stat.h>

using pelmaro::bmp::BmpRowReader;
using testing_support::errorMessageOf;

namespace {

// What Qt's reader makes of the file, as the picture loader holds it.
QImage qtPicture(const QString& path) {
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QImage rowReaderPicture(const QString& path) {
    BmpRowReader reader(testing_support::u8(path));
    EXPECT_TRUE(reader.decodes()) << path.toStdString();
    return reader.decodes() ? pelmaro::toImage(reader.picture()) : QImage();
}

// The first differing pixel, for a readable failure.
std::string difference(const QImage& ours, const QImage& qt) {
    if (ours.size() != qt.size())
        return "sizes differ";
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if (ours.pixel(x, y) != qt.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against Qt's %4")
                    .arg(x)
                    .arg(y)
                    .arg(ours.pixel(x, y), 8, 16)
                    .arg(qt.pixel(x, y), 8, 16)
                    .toStdString();
    return "";
}

// ---------------------------------------------------------------------------
// The BMP suite

std::uint32_t field32(const QByteArray& bytes, int at) {
    return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8 | quint8(bytes[at + 2]) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

TEST(BmpRowReaderSuite, EveryUncompressedGoodBitmapDecodesAsQtDecodesIt) {
    const QDir folder(testing_support::bmpSuiteFolder() + "/g");
    int decoded = 0;
    for (const QString& name : folder.entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        const QByteArray bytes = testing_support::readBytes(path);
        const std::uint32_t headerLength = field32(bytes, 14);
        const std::uint32_t compression = headerLength >= 40 ? field32(bytes, 30) : 0;
        // OS/2 headers and run-length coding are Qt's to read.
        if (headerLength == 12 || headerLength == 64 || (compression != 0 && compression != 3))
            continue;
        SCOPED_TRACE(name.toStdString());
        const QImage ours = rowReaderPicture(path);
        EXPECT_EQ(difference(ours, qtPicture(path)), "");
        EXPECT_EQ(pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(path))), ours);
        ++decoded;
    }
    EXPECT_GE(decoded, 20);
}

// ---------------------------------------------------------------------------
// Made bitmaps

struct Kind {
    int bits;
    int compression;
    int headerLength;
    int colorsUsed; // the header's colour count (0: all of them)
    int width;
    int height; // negative: rows from the top down
    std::uint32_t masks[3];
    const char* name;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

void put(QByteArray& bytes, int at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A bitmap of random rows (padding included) and a random palette.
QByteArray bitmapOf(const Kind& kind, unsigned seed) {
    std::mt19937 random(seed);
    const int colours = kind.bits > 8 ? 0 : kind.colorsUsed != 0 ? kind.colorsUsed : 1 << kind.bits;
    const int masksAfter = kind.headerLength == 40 && kind.compression == 3 ? 12 : 0;
    const int offset = 14 + kind.headerLength + masksAfter + 4 * colours;
    const int rowLength = (kind.width * kind.bits + 31) / 32 * 4;
    const int height = std::abs(kind.height);
    QByteArray bytes(offset + rowLength * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 2, quint32(bytes.size()), 4);
    put(bytes, 10, quint32(offset), 4);
    put(bytes, 14, quint32(kind.headerLength), 4);
    put(bytes, 18, quint32(kind.width), 4);
    put(bytes, 22, quint32(kind.height), 4);
    put(bytes, 26, 1, 2);
    put(bytes, 28, quint32(kind.bits), 2);
    put(bytes, 30, quint32(kind.compression), 4);
    put(bytes, 46, quint32(kind.colorsUsed), 4);
    for (int i = 0; i < 3; ++i)
        put(bytes, 14 + 40 + 4 * i, kind.masks[i], 4);
    for (int at = 14 + kind.headerLength + masksAfter; at < bytes.size(); ++at)
        bytes[at] = char(random());
    return bytes;
}

class BmpRowReaderKinds : public ::testing::TestWithParam<Kind> {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath("picture.bmp");
};

TEST_P(BmpRowReaderKinds, DecodeAsQtDecodesThem) {
    const Kind& kind = GetParam();
    testing_support::writeBytes(path, bitmapOf(kind, 7));
    const QImage qt = qtPicture(path);
    ASSERT_FALSE(qt.isNull());
    EXPECT_EQ(difference(rowReaderPicture(path), qt), "");
}

// The reader works on bytes: a bitmap in memory decodes as its file does, and
// one cut short is refused as the file is.
TEST_P(BmpRowReaderKinds, DecodeFromMemoryAsFromTheFile) {
    const Kind& kind = GetParam();
    const QByteArray file = bitmapOf(kind, 5);
    testing_support::writeBytes(path, file);
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    BmpRowReader inMemory(std::make_unique<pelmaro::MemorySource>(bytes));
    ASSERT_TRUE(inMemory.decodes());
    EXPECT_EQ(difference(pelmaro::toImage(inMemory.picture()), rowReaderPicture(path)), "");
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 4);
    EXPECT_EQ(errorMessageOf([&] { BmpRowReader(std::make_unique<pelmaro::MemorySource>(cut)); }),
              "Bitmap image is not valid");
}

TEST_P(BmpRowReaderKinds, GiveTheSameRowsInBandsOfAnyOrder) {
    const Kind& kind = GetParam();
    testing_support::writeBytes(path, bitmapOf(kind, 8));
    BmpRowReader reader(testing_support::u8(path));
    ASSERT_TRUE(reader.decodes());
    const QImage whole = pelmaro::toImage(reader.picture());
    const int width = reader.width();
    std::vector<QRgb> rows(static_cast<std::size_t>(width) * reader.height());
    for (int count : {1, 2, 3})
        for (int first = reader.height() - count; first > -count; first -= count) {
            const int start = std::max(first, 0);
            const int taken = first + count - start;
            reader.readRows(start, taken, rows.data());
            for (int k = 0; k < taken; ++k)
                ASSERT_EQ(std::memcmp(rows.data() + std::size_t(k) * width,
                                      whole.constScanLine(start + k), 4 * std::size_t(width)),
                          0)
                    << "row " << start + k << " in bands of " << count;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpRowReaderKinds,
    ::testing::Values(
        Kind{1, 0, 40, 0, 13, 5, {}, "OneBit"}, Kind{1, 0, 40, 0, 33, -4, {}, "OneBitTopDown"},
        Kind{4, 0, 40, 0, 7, 6, {}, "FourBits"}, Kind{4, 0, 40, 5, 9, 3, {}, "FourBitsFiveColours"},
        Kind{8, 0, 40, 0, 5, 4, {}, "EightBits"},
        Kind{8, 0, 40, 7, 6, -5, {}, "EightBitsSevenColoursTopDown"},
        Kind{8, 0, 124, 0, 3, 3, {}, "EightBitsVersion5Header"},
        Kind{16, 0, 40, 0, 5, 3, {}, "SixteenBits555"},
        Kind{16, 3, 40, 0, 7, 2, {0xF800, 0x07E0, 0x001F}, "SixteenBits565"},
        Kind{16, 3, 40, 0, 3, -3, {0x000F, 0x00F0, 0x0F00}, "SixteenBits444TopDown"},
        Kind{16, 3, 108, 0, 4, 4, {0x7C00, 0x03E0, 0x001F}, "SixteenBitsVersion4Header"},
        Kind{24, 0, 40, 0, 5, 4, {}, "TwentyFourBits"},
        Kind{24, 0, 40, 0, 6, -2, {}, "TwentyFourBitsTopDown"},
        Kind{24, 0, 108, 0, 3, 3, {}, "TwentyFourBitsVersion4Header"},
        Kind{32, 0, 40, 0, 3, 3, {}, "ThirtyTwoBits"},
        Kind{32, 3, 40, 0, 4, 2, {0xFF0000, 0x00FF00, 0x0000FF}, "ThirtyTwoBitsPlainMasks"},
        Kind{32, 3, 40, 0, 4, 2, {0x3FF00000, 0x000FFC00, 0x000003FF}, "ThirtyTwoBits101010"},
        Kind{32, 3, 124, 0, 2, -3, {0x0000FF00, 0x00FF0000, 0xFF000000}, "ThirtyTwoBitsOddOrder"},
        Kind{32, 3, 40, 0, 3, 2, {0x00000007, 0x00000038, 0x00000000}, "ThirtyTwoBitsNoBlue"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRowReader, LeavesOtherKindsToQtWhoseLoadingStaysAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.filePath("picture.bmp");
    const std::pair<QByteArray, const char*> cases[] = {
        // Run-length coded eight bits: a run of 3 of index 1, end of picture.
        {[] {
             QByteArray bytes = bitmapOf(Kind{8, 1, 40, 2, 3, 1, {}, ""}, 1);
             bytes.append(QByteArray::fromHex("03010001"));
             return bytes;
         }(),
         "run-length coding"},
        // An alpha mask in a version 4 header.
        {[] {
             QByteArray bytes =
                 bitmapOf(Kind{32, 3, 108, 0, 2, 2, {0xFF0000, 0xFF00, 0xFF}, ""}, 2);
             put(bytes, 14 + 40 + 12, 0xFF000000u, 4);
             return bytes;
         }(),
         "alpha channel"},
        // No "BM" at the start: Qt's reader refuses it.
        {[] {
             QByteArray bytes = bitmapOf(Kind{24, 0, 40, 0, 2, 2, {}, ""}, 5);
             bytes[0] = 'X';
             return bytes;
         }(),
         "no signature"},
        // A one-bit picture with one colour.
        {bitmapOf(Kind{1, 0, 40, 1, 9, 2, {}, ""}, 3), "one-colour palette"},
        // A pixel offset inside the palette.
        {[] {
             QByteArray bytes = bitmapOf(Kind{8, 0, 40, 4, 4, 2, {}, ""}, 4);
             put(bytes, 10, 14 + 40 + 4, 4);
             return bytes;
         }(),
         "pixel offset inside the palette"},
    };
    for (const auto& [bytes, what] : cases) {
        SCOPED_TRACE(what);
        testing_support::writeBytes(path, bytes);
        EXPECT_FALSE(BmpRowReader(testing_support::u8(path)).decodes());
        QImageReader reader(path, "bmp");
        reader.setDecideFormatFromContent(false);
        if (reader.read().isNull())
            EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(path)); }),
                      "Bitmap image is not valid");
        else
            EXPECT_EQ(difference(pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(path))), qtPicture(path)), "");
    }
}

TEST(BmpRowReader, RefusesRowsBeyondTheEndBeforeAllocating) {
    QTemporaryDir folder;
    const QString path = folder.filePath("picture.bmp");
    // 20000 x 20000 24-bit pixels claimed by a file of a few rows: a picture of
    // 1.5 GiB if anything were allocated for it.
    QByteArray bytes = bitmapOf(Kind{24, 0, 40, 0, 20000, 3, {}, ""}, 5);
    put(bytes, 22, 20000, 4);
    testing_support::writeBytes(path, bytes);
    EXPECT_EQ(errorMessageOf([&] { BmpRowReader reader(testing_support::u8(path)); }), "Bitmap image is not valid");
    EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(path)); }), "Bitmap image is not valid");
    // The same rows, each present, load.
    testing_support::writeBytes(path, bitmapOf(Kind{24, 0, 40, 0, 20000, 3, {}, ""}, 5));
    EXPECT_TRUE(BmpRowReader(testing_support::u8(path)).decodes());
}

TEST(BmpRowReader, ARefusedFileIsClosed) {
    // A converter meets thousands of files: one refused while being read must not
    // keep its descriptor open until the process runs out of them.
    QTemporaryDir folder;
    const QString path = folder.filePath("picture.bmp");
    QByteArray bytes = bitmapOf(Kind{24, 0, 40, 0, 20000, 3, {}, ""}, 5);
    put(bytes, 22, 20000, 4);
    testing_support::writeBytes(path, bytes);
    const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::Files).size(); };
    const auto before = openFiles();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(errorMessageOf([&] { BmpRowReader reader(testing_support::u8(path)); }), "Bitmap image is not valid");
    EXPECT_EQ(openFiles(), before);
}

TEST(BmpRowReader, OpenErrorsNameTheFile) {
    QTemporaryDir folder;
    const QString missing = folder.filePath("gone.bmp");
    const QString message = errorMessageOf([&] { BmpRowReader reader(testing_support::u8(missing)); });
    EXPECT_TRUE(message.startsWith("Cannot open file \"" + missing + "\"."))
        << message.toStdString();
    // A folder, a pipe or a device is refused at once, with the text a RAW
    // file gets for it.
    QDir(folder.path()).mkdir("folder.bmp");
    const QString pipe = folder.filePath("pipe.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {folder.filePath("folder.bmp"), pipe, QStringLiteral("/dev/zero")}) {
        EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(path)); }),
                  "File access denied");
        EXPECT_EQ(errorMessageOf([&] { pelmaro::loadPicture(testing_support::u8(path)); }),
                  "File access denied");
    }
}

TEST(BmpRowReader, RefusesRunLengthDataBeyondTheEnd) {
    // An 8-bit run-length bitmap whose data would start past the end of the file
    // is refused, as plain rows beyond the end are, instead of loading as black.
    QTemporaryDir folder;
    const QString path = folder.filePath("rle.bmp");
    QByteArray bytes = bitmapOf(Kind{8, 1, 40, 2, 3, 1, {}, ""}, 1);
    bytes.append(QByteArray::fromHex("03010001")); // three pixels of colour 1, then the end
    testing_support::writeBytes(path, bytes);
    EXPECT_NO_THROW(pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(path))));
    put(bytes, 10, std::uint32_t(bytes.size()), 4);
    testing_support::writeBytes(path, bytes);
    EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(path)); }), "Bitmap image is not valid");
}

} // namespace
