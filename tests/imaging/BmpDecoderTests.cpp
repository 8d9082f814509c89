// The bitmap decoder against Qt's BMP reader, the reader of record: every file
// of the BMP suite, made bitmaps of each kind (run-length streams, odd
// palettes, OS/2 headers, colour and alpha masks, offsets into the headers,
// files cut short) and bitmaps damaged at random decode to Qt's pixels or are
// refused where Qt refuses them, with the messages the picture loaders give.
#include "BmpDecoder.h"
#include "BmpRowReader.h"
#include "Errors.h"
#include "PictureDecoder.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

using pelmaro::Picture;
using pelmaro::bmp::BitmapMessages;
using pelmaro::bmp::decodeBitmap;
using testing_support::errorMessageOf;

namespace {

// Qt's picture of the file as the bitmap loader reads it: into a picture
// cleared beforehand, as ARGB32 when it has an alpha channel, RGB32
// otherwise; nullopt when Qt refuses it.
std::optional<QImage> qtPicture(const QString& path) {
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    const qint64 height = std::abs(qint64(claimed.height()));
    QImage picture;
    if (claimed.width() > 0 && height > 0 && height <= INT_MAX &&
        !pelmaro::beyondMemoryLimit(claimed.width(), height)) {
        picture = QImage(claimed.width(), int(height), reader.imageFormat());
        picture.fill(0);
    }
    if (!reader.read(&picture))
        return std::nullopt;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
}

// Whether the header claims more than the memory limit: refused whatever Qt
// makes of it.
bool claimsTooMuch(const QString& path) {
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    return pelmaro::beyondMemoryLimit(claimed.width(), std::abs(qint64(claimed.height())));
}

// "" when the decoded picture is Qt's, pixel for pixel (the alpha channel
// too when Qt's picture has one), or the first difference.
std::string difference(const Picture& ours, const QImage& qt) {
    if (ours.width != qt.width() || ours.height != qt.height())
        return QStringLiteral("%1 x %2 against Qt's %3 x %4")
            .arg(ours.width)
            .arg(ours.height)
            .arg(qt.width())
            .arg(qt.height())
            .toStdString();
    if (ours.alpha != qt.hasAlphaChannel())
        return ours.alpha ? "alpha where Qt has none" : "no alpha where Qt has it";
    const QRgb opaque = ours.alpha ? 0u : 0xFF000000u;
    for (int y = 0; y < qt.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(qt.constScanLine(y));
        for (int x = 0; x < qt.width(); ++x)
            if ((ours.row(y)[x] | opaque) != (line[x] | opaque))
                return QStringLiteral("(%1, %2): %3 against Qt's %4")
                    .arg(x)
                    .arg(y)
                    .arg(ours.row(y)[x], 8, 16, QLatin1Char('0'))
                    .arg(line[x], 8, 16, QLatin1Char('0'))
                    .toStdString();
    }
    return "";
}

// "" when the decoder does with the file what Qt's reader does: the same
// pixels, or a refusal (always, for a picture beyond the memory limit).
std::string againstQt(const QString& path) {
    std::optional<Picture> ours;
    std::string refusal;
    try {
        ours = decodeBitmap(testing_support::u8(path), BitmapMessages::Picture);
    } catch (const pelmaro::Error& error) {
        refusal = error.message();
    }
    if (claimsTooMuch(path))
        return ours ? "decoded a picture beyond the memory limit" : "";
    const std::optional<QImage> qt = qtPicture(path);
    if (!qt)
        return ours ? "decoded where Qt refuses" : "";
    if (!ours)
        return "refused where Qt decodes: " + refusal;
    return difference(*ours, *qt);
}

// "" when the messages and pictures are those of the loaders: loadBmpPicture
// for BitmapMessages::Bitmap, loadPicture for BitmapMessages::Picture.
std::string againstLoaders(const QString& path) {
    const std::string path8 = testing_support::u8(path);
    const QString bitmapLoader = errorMessageOf([&] { pelmaro::loadBmpPicture(path8); });
    const QString bitmap = errorMessageOf([&] { decodeBitmap(path8, BitmapMessages::Bitmap); });
    if (bitmap != bitmapLoader)
        return "bitmap messages: " + bitmap.toStdString() + " against " +
               bitmapLoader.toStdString();
    if (bitmapLoader == "<no error>") {
        const QImage loaded = pelmaro::toImage(pelmaro::loadBmpPicture(path8));
        const std::string pixels = difference(decodeBitmap(path8), loaded);
        // The loader drops the alpha channel.
        if (!pixels.empty() && pixels != "alpha where Qt has none")
            return "bitmap loader's pixels: " + pixels;
    }
    const QString pictureLoader = errorMessageOf([&] { pelmaro::loadPicture(path8); });
    const QString picture = errorMessageOf([&] { decodeBitmap(path8, BitmapMessages::Picture); });
    // A picture the loader gives, the decoder gives too; a refusal has its words.
    if (picture != pictureLoader)
        return "picture messages: " + picture.toStdString() + " against " +
               pictureLoader.toStdString();
    return "";
}

QStringList suiteFiles() {
    QStringList paths;
    for (const char* kind : {"g", "q", "b"}) {
        const QDir folder(testing_support::bmpSuiteFolder() + '/' + kind);
        for (const QString& name : folder.entryList({"*.bmp"}, QDir::Files, QDir::Name))
            paths << folder.filePath(name);
    }
    return paths;
}

// ---------------------------------------------------------------------------
// The BMP suite

TEST(BmpDecoderSuite, EveryFileDecodesAsQtDecodesIt) {
    const QStringList paths = suiteFiles();
    ASSERT_GE(paths.size(), 90);
    int decoded = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(againstQt(path), "");
        if (qtPicture(path))
            ++decoded;
    }
    // Most of the suite loads: the good files, and many of the others.
    EXPECT_GE(decoded, 60);
}

TEST(BmpDecoderSuite, EveryFileGivesTheLoadersMessagesAndPictures) {
    for (const QString& path : suiteFiles()) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(againstLoaders(path), "");
    }
}

TEST(BmpDecoderSuite, DecodesTheRowReadersKindsAsTheRowReaderDoes) {
    const QDir folder(testing_support::bmpSuiteFolder() + "/g");
    int compared = 0;
    for (const QString& name : folder.entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
        const std::string path = testing_support::u8(folder.filePath(name));
        pelmaro::bmp::BmpRowReader rows(path);
        if (!rows.decodes())
            continue;
        SCOPED_TRACE(path);
        EXPECT_EQ(difference(decodeBitmap(path), pelmaro::toImage(rows.picture())), "");
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

// ---------------------------------------------------------------------------
// Made bitmaps

void put(QByteArray& bytes, qsizetype at, std::uint32_t value, int length) {
    if (bytes.size() < at + length)
        bytes.resize(at + length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

std::uint32_t field(const QByteArray& bytes, int at) {
    return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8 | quint8(bytes[at + 2]) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

// A bitmap of any header: the 12-byte OS/2 header with 16-bit sides and
// three-byte palette entries, or the fields of the common header padded to
// `headerLength` (masks inside a version 4 or 5 header, after a shorter one
// when given), then the palette and the pixel data.
struct Bitmap {
    int headerLength;
    int width;
    int height;
    int bits;
    int compression;
    std::uint32_t colorsUsed;
    std::vector<QRgb> palette;
    std::vector<std::uint32_t> masks; // red, green, blue (, alpha)
    QByteArray pixels;
    std::optional<std::uint32_t> pixelOffset; // default: right after the palette
    std::uint32_t reserved;                   // last field of a version 5 header

    Bitmap(int headerLength_, int width_, int height_, int bits_, int compression_,
           std::uint32_t colorsUsed_, std::vector<QRgb> palette_,
           std::vector<std::uint32_t> masks_, QByteArray pixels_,
           std::optional<std::uint32_t> pixelOffset_ = std::nullopt, std::uint32_t reserved_ = 0)
        : headerLength(headerLength_), width(width_), height(height_), bits(bits_),
          compression(compression_), colorsUsed(colorsUsed_), palette(std::move(palette_)),
          masks(std::move(masks_)), pixels(std::move(pixels_)), pixelOffset(pixelOffset_),
          reserved(reserved_) {}

    QByteArray bytes() const {
        QByteArray out(14 + headerLength, '\0');
        out[0] = 'B';
        out[1] = 'M';
        put(out, 14, std::uint32_t(headerLength), 4);
        if (headerLength == 12) {
            put(out, 18, std::uint32_t(width), 2);
            put(out, 20, std::uint32_t(height), 2);
            put(out, 22, 1, 2);
            put(out, 24, std::uint32_t(bits), 2);
        } else {
            put(out, 18, std::uint32_t(width), 4);
            put(out, 22, std::uint32_t(height), 4);
            put(out, 26, 1, 2);
            put(out, 28, std::uint32_t(bits), 2);
            put(out, 30, std::uint32_t(compression), 4);
            put(out, 46, colorsUsed, 4);
            if (headerLength >= 108)
                for (std::size_t i = 0; i < masks.size(); ++i)
                    put(out, qsizetype(54 + 4 * i), masks[i], 4);
            if (headerLength == 124)
                put(out, 14 + 120, reserved, 4);
            out.resize(14 + headerLength, '\0');
            if (headerLength < 108)
                for (std::uint32_t mask : masks)
                    put(out, out.size(), mask, 4);
        }
        for (QRgb colour : palette) {
            out.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
            if (headerLength != 12)
                out.append('\0');
        }
        put(out, 10, pixelOffset.value_or(std::uint32_t(out.size())), 4);
        put(out, 2, std::uint32_t(out.size() + pixels.size()), 4);
        return out + pixels;
    }
};

std::vector<QRgb> colours(int count) {
    std::vector<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.push_back(qRgb(40 * i + 15, 255 - 30 * i, 90 + 20 * i));
    return table;
}

// Random pixel data of `length` bytes.
QByteArray noise(int length, unsigned seed) {
    return testing_support::randomBytes(length, seed);
}

struct Case {
    const char* name;
    Bitmap bitmap;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class BmpDecoderKinds : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath("picture.bmp");
};

TEST_P(BmpDecoderKinds, DecodeAsQtDecodesThem) {
    testing_support::writeBytes(path, GetParam().bitmap.bytes());
    EXPECT_EQ(againstQt(path), "");
    EXPECT_EQ(againstLoaders(path), "");
}

// Each kind cut short at every length after its file header: Qt's rows read
// so far, or its refusal. Where the format Qt's reader announces is not the
// one it reads into (32 bits with an alpha mask and no colour masks), it
// reads into a picture of its own that nothing clears, so that only its
// refusals can be compared.
TEST_P(BmpDecoderKinds, DecodeAsQtWhenCutShort) {
    const QByteArray whole = GetParam().bitmap.bytes();
    testing_support::writeBytes(path, whole);
    QImageReader announced(path, "bmp");
    announced.setDecideFormatFromContent(false);
    const QImage::Format format = announced.imageFormat();
    const std::optional<QImage> read = qtPicture(path);
    const bool cleared = !read || read->format() == QImage::Format_RGB32 ||
                         format == QImage::Format_ARGB32;
    const qsizetype end = cleared ? whole.size() : qsizetype(field(whole, 10));
    for (qsizetype length = 14; length < end; ++length) {
        SCOPED_TRACE(length);
        testing_support::writeBytes(path, whole.left(length));
        ASSERT_EQ(againstQt(path), "");
    }
}

// Run-length streams of an 8 x 4 picture (4 for RLE4).
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Streams open with a delta of nothing: Qt's reader reads the steps of a
// delta, the index of a run and the last nibble of an odd literal into one
// byte, uninitialised until then, and keeps it when the file ends before the
// byte; the delta sets it to 0, where the decoder starts.
const QByteArray emptyDelta = QByteArray::fromHex("00020000");

Bitmap runLength8(const char* stream, int width = 8, int height = 4) {
    return {40, width, height, 8, 1, 6, colours(6), {}, emptyDelta + hex(stream)};
}
Bitmap runLength4(const char* stream, int width = 8, int height = 4) {
    return {40, width, height, 4, 2, 5, colours(5), {}, emptyDelta + hex(stream)};
}

const Case kinds[] = {
    // Run-length eight bits.
    {"Rle8RunsAndLines", runLength8("0801 0000 0402 0203 0000 0005 0102030405 00 0001")},
    {"Rle8DeltaSkipsPixels", runLength8("0201 00020302 0304 0001")},
    {"Rle8DeltaBeyondTheSides", runLength8("0201 0002ff09 0204 0001")},
    {"Rle8EndsEarly", runLength8("0302 0001 0505")},
    {"Rle8StreamEndsWithoutEnd", runLength8("0302 0000 0403")},
    {"Rle8RunPastTheBottomRow", runLength8("ff01 0302 0000 ff04 0000 0205 0001")},
    {"Rle8RunPastAnUpperRow", runLength8("0000 0000 ff03 0504 0001")},
    {"Rle8LiteralPastTheRow", runLength8("000b 0102030405010203040501 00 0001")},
    {"Rle8LiteralCutShort", runLength8("0006 010203")},
    {"Rle8IndexesBeyondThePalette", runLength8("04fe 04ff 0000 0409 0001")},
    {"Rle8TopDown", runLength8("0801 0000 0402 0000 0403 0001", 8, -4)},
    {"Rle8OddWidth", runLength8("0501 0000 0003 040302 00 0102 0001", 5, 3)},
    {"Rle8RunsAfterTheLastRow", runLength8("0000 0000 0000 0000 0803 0001")},
    // Run-length four bits.
    {"Rle4RunsAndLines", runLength4("0812 0000 0534 0000 0005 123400 0001")},
    {"Rle4DeltaSkipsPixels", runLength4("0212 00020301 0334 0001")},
    {"Rle4OddLiteralAndPadding", runLength4("0003 1230 0241 0001")},
    {"Rle4LiteralPastTheRow", runLength4("000c 123412341234 0001")},
    {"Rle4RunPastTheRow", runLength4("ff21 0000 ff43 0001")},
    {"Rle4LiteralCutShort", runLength4("0007 12")},
    {"Rle4NibblesBeyondThePalette", runLength4("08ef 0000 0009 0a0b0c0d0e 00 0001")},
    {"Rle4TopDown", runLength4("0812 0000 0834 0001", 8, -4)},
    // Palettes of unusual sizes.
    {"OneBitOneColour", {40, 13, 3, 1, 0, 1, colours(1), {}, noise(12, 1)}},
    {"OneBitThreeColours", {40, 13, 3, 1, 0, 3, colours(3), {}, noise(12, 2)}},
    {"OneBitTwoColoursDarkFirst", {40, 9, 2, 1, 0, 2, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, {}, noise(8, 3)}},
    {"FourBitsThreeColours", {40, 7, 3, 4, 0, 3, colours(3), {}, noise(12, 4)}},
    {"EightBitsOneColour", {40, 5, 3, 8, 0, 1, colours(1), {}, noise(24, 5)}},
    {"EightBitsPaletteOf257", {40, 5, 3, 8, 0, 257, colours(8), {}, noise(24, 6)}},
    {"EightBitsNegativeColourCount", {40, 5, 3, 8, 0, 0xFFFFFFFFu, colours(8), {}, noise(24, 7)}},
    {"TwentyFourBitsWithAPalette", {40, 3, 2, 24, 0, 2, colours(2), {}, noise(24, 8)}},
    // OS/2 headers and other lengths.
    {"Os2OneBit", {12, 11, 3, 1, 0, 0, colours(2), {}, noise(12, 9)}},
    {"Os2FourBits", {12, 7, 3, 4, 0, 0, colours(16), {}, noise(12, 10)}},
    {"Os2EightBitsTopDown", {12, 5, 0xFFFD, 8, 0, 0, colours(256), {}, noise(24, 11)}},
    {"Os2TwentyFourBits", {12, 5, 3, 24, 0, 0, {}, {}, noise(48, 12)}},
    {"Os2WidthBeyond32767", {12, 40000, 1, 24, 0, 0, {}, {}, noise(48, 13)}},
    {"Os2Version2EightBits", {64, 5, 3, 8, 0, 4, colours(4), {}, noise(24, 14)}},
    {"Os2Version2Masks", {64, 3, 2, 16, 3, 0, {}, {0xF800, 0x07E0, 0x001F}, noise(16, 15)}},
    {"Header16Bytes", {16, 0x00030005, 0, 8, 0, 0, colours(256), {}, noise(24, 16)}},
    {"Header52Bytes", {52, 5, 3, 32, 3, 0, {}, {0xFF0000, 0xFF00, 0xFF}, noise(60, 17)}},
    {"Header200Bytes", {200, 0x00020003, 0, 24, 0, 0, {}, {}, noise(24, 18)}},
    // Colour masks and alpha.
    {"SixteenBitsMasksOfTwelveBits", {40, 3, 2, 16, 3, 0, {}, {0xFFF0, 0x000F, 0}, noise(16, 19)}},
    {"SixteenBitsAlphaMask", {124, 3, 3, 16, 3, 0, {}, {0x0F00, 0x00F0, 0x000F, 0xF000}, noise(24, 20)}},
    {"SixteenBitsAlphaBitOnly", {108, 3, 2, 16, 3, 0, {}, {0x7C00, 0x03E0, 0x001F, 0x8000}, noise(16, 21)}},
    {"ThirtyTwoBitsAlphaMask", {124, 3, 3, 32, 3, 0, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, noise(36, 22)}},
    {"ThirtyTwoBitsMasksOf10Bits", {108, 3, 2, 32, 3, 0, {}, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, noise(24, 23)}},
    {"ThirtyTwoBitsMaskOf32Bits", {40, 3, 2, 32, 3, 0, {}, {0xFFFFFFFFu, 0xFF00, 0xFF}, noise(24, 24)}},
    {"ThirtyTwoBitsAlphaMaskOf32Bits", {108, 3, 2, 32, 3, 0, {}, {0xFF0000, 0xFF00, 0xFF, 0xFFFFFFFFu}, noise(24, 25)}},
    {"ThirtyTwoBitsMasksBeyondTheByte", {40, 3, 2, 32, 3, 0, {}, {0xFFFF0000u, 0xFF00, 0x1}, noise(24, 26)}},
    {"PlainThirtyTwoBitsAlphaMask", {108, 3, 3, 32, 0, 0, {}, {0, 0, 0, 0xFF000000u}, noise(36, 27)}},
    {"PlainThirtyTwoBitsOtherAlphaMask", {124, 3, 3, 32, 0, 0, {}, {0, 0, 0, 0x00FF0000u}, noise(36, 28)}},
    {"PlainTwentyFourBitsAlphaMask", {124, 3, 3, 24, 0, 0, {}, {0, 0, 0, 0xFF000000u}, noise(36, 29)}},
    {"PlainSixteenBitsVersion5Masks", {124, 3, 2, 16, 0, 0, {}, {0xF800, 0x07E0, 0x001F, 0}, noise(16, 30)}},
    {"Version5ReservedField", {124, 3, 2, 24, 0, 0, {}, {}, noise(24, 31), std::nullopt, 7}},
    // Pixel offsets.
    {"OffsetInsideTheFileHeader", {40, 5, 3, 8, 0, 4, colours(4), {}, noise(24, 32), 2}},
    {"OffsetInsideThePalette", {40, 5, 3, 8, 0, 4, colours(4), {}, noise(24, 33), 14 + 40 + 6}},
    {"OffsetInsideTheMasks", {40, 3, 2, 16, 3, 0, {}, {0xF800, 0x07E0, 0x001F}, noise(16, 34), 58}},
    {"OffsetBeyondTheEnd", {40, 3, 2, 24, 0, 0, {}, {}, noise(24, 35), 5000}},
    {"NegativeOffset", {40, 3, 2, 24, 0, 0, {}, {}, noise(24, 36), 0x80000000u}},
    {"OffsetPastSomeRows", {40, 3, 4, 24, 0, 0, {}, {}, noise(48, 37), 54 + 12}},
    // Refused headers.
    {"NoRows", {40, 3, 2, 24, 0, 0, {}, {}, {}}},
    {"ZeroHeight", {40, 3, 0, 24, 0, 0, {}, {}, noise(24, 38)}},
    {"NegativeWidth", {40, -3, 2, 24, 0, 0, {}, {}, noise(24, 39)}},
    {"TwoBits", {40, 4, 2, 2, 0, 0, colours(4), {}, noise(8, 40)}},
    {"RunLengthOfSixteenBits", {40, 4, 2, 16, 1, 0, {}, {}, noise(16, 41)}},
    {"BeyondTheReadersPixels", {40, 20000, 20000, 1, 0, 0, colours(2), {}, noise(64, 42)}},
    // Beyond the memory limit: too large as claimed, or not valid when Qt's
    // reader could not have made the top-down picture either.
    {"BeyondTheMemoryLimit", {40, 9000, 9000, 24, 0, 0, {}, {}, noise(64, 43)}},
    {"TopDownBeyondTheMemoryLimit", {40, 9000, -9000, 24, 0, 0, {}, {}, noise(64, 44)}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, BmpDecoderKinds, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Damaged bitmaps

// Suite files with bytes of their headers changed at random, and cut short at
// random: the decoder follows Qt wherever the damage leads.
TEST(BmpDecoderDamage, HeaderBytesChangedAtRandomDecodeAsQtDecodesThem) {
    QTemporaryDir folder;
    const QString path = folder.filePath("damaged.bmp");
    std::mt19937 random(20261217);
    int compared = 0;
    for (const QString& source : suiteFiles()) {
        const QByteArray original = testing_support::readBytes(source);
        for (int variant = 0; variant < 12; ++variant) {
            QByteArray bytes = original;
            const int changes = 1 + int(random() % 3);
            for (int i = 0; i < changes; ++i) {
                const qsizetype at = 2 + qsizetype(random() % 70) % (bytes.size() - 2);
                bytes[at] = char(random() % 4 == 0 ? random() : bytes[at] ^ (1 << (random() % 8)));
            }
            if (variant % 3 == 2)
                bytes.truncate(14 + qsizetype(random() % std::uint32_t(bytes.size() - 14)));
            testing_support::writeBytes(path, bytes);
            SCOPED_TRACE(source.toStdString() + " variant " + std::to_string(variant));
            ASSERT_EQ(againstQt(path), "") << bytes.left(80).toHex().toStdString();
            ++compared;
        }
    }
    EXPECT_GE(compared, 1000);
}

// Run-length streams of random bytes: every path through the codes.
TEST(BmpDecoderDamage, RandomRunLengthStreamsDecodeAsQtDecodesThem) {
    QTemporaryDir folder;
    const QString path = folder.filePath("stream.bmp");
    std::mt19937 random(1217);
    for (int variant = 0; variant < 400; ++variant) {
        QByteArray stream;
        const int length = 4 + int(random() % 120);
        for (int i = 0; i < length; ++i) {
            // Mostly small counts and codes, so that runs and escapes mix.
            const std::uint32_t draw = random();
            stream.append(char(draw % 3 == 0 ? draw % 4 : draw % 5 == 0 ? draw >> 8 : draw % 12));
        }
        const bool fourBits = variant % 2 == 1;
        const int width = 1 + int(random() % 13);
        const int height = (1 + int(random() % 6)) * (variant % 5 == 0 ? -1 : 1);
        stream.prepend(emptyDelta);
        Bitmap bitmap = fourBits ? Bitmap{40, width, height, 4, 2, 7, colours(7), {}, stream}
                                 : Bitmap{40, width, height, 8, 1, 9, colours(9), {}, stream};
        testing_support::writeBytes(path, bitmap.bytes());
        SCOPED_TRACE("variant " + std::to_string(variant) + ": " + stream.toHex().toStdString());
        ASSERT_EQ(againstQt(path), "") << width << " x " << height;
    }
}

// ---------------------------------------------------------------------------
// Refusals

TEST(BmpDecoder, RefusesAPictureBeyondTheMemoryLimitBeforeAllocating) {
    QTemporaryDir folder;
    const QString path = folder.filePath("huge.bmp");
    // 12000 x 12000 run-length pixels in a few bytes: 549 MiB as 32-bit pixels.
    testing_support::writeBytes(path, runLength8("0001", 12000, 12000).bytes());
    EXPECT_EQ(errorMessageOf([&] { decodeBitmap(testing_support::u8(path)); }),
              "Bitmap image is not valid");
    EXPECT_EQ(errorMessageOf([&] {
                  decodeBitmap(testing_support::u8(path), BitmapMessages::Picture);
              }),
              "Picture is too large: 12000 x 12000 pixels need more than the 128 MiB a picture "
              "may take");
    // Just within the limit, the same stream decodes.
    testing_support::writeBytes(path, runLength8("0001", 8192, 4096).bytes());
    const Picture picture = decodeBitmap(testing_support::u8(path));
    EXPECT_EQ(picture.width, 8192);
    EXPECT_EQ(picture.height, 4096);
}

TEST(BmpDecoder, DecodesFromMemoryAsFromTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("picture.bmp");
    const QByteArray bytes = runLength4("0812 0000 0534 0001").bytes();
    testing_support::writeBytes(path, bytes);
    const std::vector<std::uint8_t> stored(bytes.begin(), bytes.end());
    pelmaro::MemorySource memory(stored);
    EXPECT_EQ(difference(decodeBitmap(memory), pelmaro::toImage(decodeBitmap(testing_support::u8(path)))), "");
}

TEST(BmpDecoder, OpenErrorsNameTheFile) {
    QTemporaryDir folder;
    const QString missing = folder.filePath("gone.bmp");
    const QString message = errorMessageOf([&] { decodeBitmap(testing_support::u8(missing)); });
    EXPECT_TRUE(message.startsWith("Cannot open file \"" + missing + "\"."))
        << message.toStdString();
    // A folder is refused as every picture opener refuses it.
    QDir(folder.path()).mkdir("folder.bmp");
    EXPECT_EQ(errorMessageOf([&] { decodeBitmap(testing_support::u8(folder.filePath("folder.bmp"))); }),
              "File access denied");
}

} // namespace
