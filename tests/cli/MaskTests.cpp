// Where a picture's mask plane comes from (its mask file, else its alpha
// channel, else every pixel drawn), the colours of transparent pixels, the
// mask plane laid out in rows or left out, and the flash cost --verbose tells.
#include "CliHarness.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <iterator>
#include <random>

using cli_testing::CliFolder;
using cli_testing::CliRun;
using cli_testing::succeeded;

namespace {

// The big-endian RGB565 word of a colour, as two bytes.
QByteArray wordOf(int red, int green, int blue) {
    const int word = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
    return QByteArray::fromHex(QByteArray::number(word, 16).rightJustified(4, '0'));
}

bool bitOf(const QByteArray& plane, qsizetype bit) {
    return (static_cast<std::uint8_t>(plane[bit / 8]) & (0x80 >> (bit % 8))) != 0;
}

void save(const CliFolder& folder, const QString& name, const QImage& picture,
          const char* format = nullptr, int quality = -1) {
    ASSERT_TRUE(picture.save(folder.path(name), format, quality)) << name.toStdString();
}

// 16 x 2 pixels of one colour (200, 100, 50), alpha 0, 17, ..., 255 along each
// row.
QImage alphaGradient() {
    QImage picture(16, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgba(200, 100, 50, 17 * x));
    return picture;
}

// A picture of black and white pixels at random.
QImage randomMask(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    QImage mask(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.setPixel(x, y, random() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return mask;
}

QImage filled(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

TEST(AlphaMasks, PixelsAtOrAboveTheThresholdAreDrawn) {
    CliFolder folder;
    save(folder, "fade.png", alphaGradient());
    for (const int threshold : {0, 1, 128, 136, 137, 255}) {
        SCOPED_TRACE(threshold);
        QStringList arguments{"fade.png"};
        if (threshold != 128) // the default
            arguments.prepend("--alpha-threshold=" + QString::number(threshold));
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        const QByteArray raw = folder.read("fade.RAW");
        ASSERT_EQ(raw.size(), 2 * 32 + 4);
        const QByteArray plane = raw.mid(64);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(bitOf(plane, i), 17 * (i % 16) >= threshold) << "pixel " << i;
    }
}

TEST(AlphaMasks, BackgroundBlendsTransparentPixelsElseColoursStayAsStored) {
    CliFolder folder;
    save(folder, "fade.png", alphaGradient());
    ASSERT_TRUE(succeeded(folder.run({"fade.png"})));
    const QByteArray stored = folder.read("fade.RAW");
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(stored.mid(2 * x, 2).toHex(), wordOf(200, 100, 50).toHex()) << x;

    ASSERT_TRUE(succeeded(folder.run({"--background", "10a0Fc", "fade.png"})));
    const QByteArray blended = folder.read("fade.RAW");
    EXPECT_EQ(blended.mid(0, 2).toHex(), wordOf(0x10, 0xa0, 0xfc).toHex()); // alpha 0
    EXPECT_EQ(blended.mid(30, 2).toHex(), wordOf(200, 100, 50).toHex());    // alpha 255
    // Between, the channels move from the background towards the colour.
    const auto red = [&](int x) { return static_cast<std::uint8_t>(blended[2 * x]) >> 3; };
    for (int x = 1; x < 16; ++x)
        EXPECT_GE(red(x), red(x - 1)) << x;
    EXPECT_EQ(blended.mid(64), stored.mid(64)); // the mask plane is the same
}

TEST(MaskFiles, OfAnotherSizeAreRefused) {
    for (const QSize size : {QSize(10, 10), QSize(20, 21), QSize(19, 20), QSize(40, 40)}) {
        SCOPED_TRACE(size.width());
        CliFolder folder;
        save(folder, "sq.png", filled(20, 20, qRgb(1, 2, 3)));
        save(folder, "sq_mask.png", filled(size.width(), size.height(), qRgb(0, 0, 0)));
        const CliRun run = folder.run({"sq.png"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorLines(),
                  QStringList{QStringLiteral("pelmaro-convert: sq.png: mask sq_mask.png is %1 x "
                                             "%2, the picture 20 x 20")
                                  .arg(size.width())
                                  .arg(size.height())});
        EXPECT_FALSE(folder.exists("sq.RAW"));
    }
}

TEST(MaskFiles, DarkPixelsOfAJpegAreDrawnOnlyExactBlackOfABitmap) {
    // A black disc on white, as a quality-85 JPEG: its edges are greys.
    QImage disc = filled(24, 24, qRgb(255, 255, 255));
    const auto inside = [](int x, int y) { return (x - 12) * (x - 12) + (y - 12) * (y - 12) < 64; };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (inside(x, y))
                disc.setPixel(x, y, qRgb(0, 0, 0));
    CliFolder folder;
    save(folder, "icon.jpg", filled(24, 24, qRgb(255, 0, 0)), "JPEG");
    save(folder, "icon_mask.jpg", disc, "JPEG", 85);
    ASSERT_TRUE(succeeded(folder.run({"icon.jpg"})));
    const QByteArray plane = folder.read("icon.RAW").mid(2 * 24 * 24);
    ASSERT_EQ(plane.size(), 24 * 24 / 8);
    for (int i = 0; i < 24 * 24; ++i)
        EXPECT_EQ(bitOf(plane, i), inside(i % 24, i / 24)) << "pixel " << i;

    // A bitmap mask: only exactly black is drawn.
    save(folder, "tile.bmp", filled(8, 1, qRgb(255, 0, 0)));
    QImage nearBlack = filled(8, 1, qRgb(0, 0, 0));
    nearBlack.setPixel(1, 0, qRgb(0, 0, 8));
    save(folder, "tile_mask.bmp", nearBlack);
    ASSERT_TRUE(succeeded(folder.run({"tile.bmp"})));
    EXPECT_EQ(folder.read("tile.RAW").mid(16).toHex(), "bf");
}

// A mask file that is not a bitmap draws the pixels whose luminance
// (11 R + 16 G + 5 B) / 32, rounded down, is below 128: each colour on either
// side of that line, where other weights or a plain mean would draw otherwise.
TEST(MaskFiles, PixelsDarkerThanHalfByTheirLuminanceAreDrawn) {
    struct Case {
        QRgb colour;
        bool drawn;
    };
    const Case cases[] = {
        {qRgb(127, 127, 127), true},  {qRgb(128, 128, 128), false}, // 127 and 128
        {qRgb(0, 255, 0), true},      {qRgb(0, 255, 3), true},      // 127.5 and 127.97
        {qRgb(0, 255, 4), false},     {qRgb(255, 0, 255), true},    // 128.1 and 127.5
        {qRgb(255, 1, 255), false},   {qRgb(0, 0, 255), true},      // 128 and 39.8
        {qRgb(255, 255, 0), false},   {qRgb(255, 0, 0), true},      // 215.2 and 87.7
        {qRgb(255, 81, 0), false},    {qRgb(255, 80, 0), true},     // 128.2 and 127.7
    };
    const int width = int(std::size(cases));
    QImage mask(width, 1, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        mask.setPixel(x, 0, cases[x].colour);
    CliFolder folder;
    save(folder, "tone.png", filled(width, 1, qRgb(10, 20, 30)));
    save(folder, "tone_mask.png", mask);
    ASSERT_TRUE(succeeded(folder.run({"tone.png"})));
    const QByteArray plane = folder.read("tone.RAW").mid(2 * width);
    ASSERT_EQ(plane.size(), (width + 7) / 8);
    for (int x = 0; x < width; ++x)
        EXPECT_EQ(bitOf(plane, x), cases[x].drawn)
            << "colour " << QColor(cases[x].colour).name().toStdString();
}

TEST(MaskRows, EachRowStartsOnAByteAndAStrideDrawsIt) {
    for (const int width : {1, 7, 8, 9, 176}) {
        SCOPED_TRACE(width);
        const int height = 3;
        const qsizetype stride = (width + 7) / 8;
        const qsizetype pixels = 2 * qsizetype(width) * height;
        CliFolder folder;
        const QImage mask = randomMask(width, height, unsigned(width));
        save(folder, "pic.bmp", filled(width, height, qRgb(0, 255, 0)));
        save(folder, "pic_mask.bmp", mask);
        save(folder, "bare.png", filled(width, height, qRgb(0, 0, 255)));
        ASSERT_TRUE(succeeded(folder.run({"--mask-rows", "pic.bmp", "bare.png"})));
        for (const char* name : {"pic.RAW", "bare.RAW"}) {
            SCOPED_TRACE(name);
            const QByteArray raw = folder.read(name);
            ASSERT_EQ(raw.size(), pixels + stride * height);
            const QByteArray plane = raw.mid(pixels);
            // A drawing loop as firmware has it.
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const bool drawn = (static_cast<std::uint8_t>(plane[y * stride + x / 8]) &
                                        (0x80 >> (x % 8))) != 0;
                    const bool expected =
                        QString(name) == "bare.RAW" || mask.pixel(x, y) == qRgb(0, 0, 0);
                    EXPECT_EQ(drawn, expected) << x << ", " << y;
                }
                // The unused low bits of a row's last byte are 0.
                for (qsizetype bit = width; bit < stride * 8; ++bit)
                    EXPECT_FALSE(bitOf(plane, y * stride * 8 + bit)) << "row " << y;
            }
        }
    }
}

// --mask-rows works both ways: a RAW file written with it and read back with
// it, into BMP or PNG pictures, gives the mask it was written from, and its C
// output holds its mask plane as it is.
TEST(MaskRows, ReadBackGiveTheMaskTheyWereWrittenFrom) {
    for (const int width : {37, 9, 8}) {
        SCOPED_TRACE(width);
        const int height = 21;
        const qsizetype stride = (width + 7) / 8;
        CliFolder folder;
        const QImage mask = randomMask(width, height, unsigned(width) + 100);
        save(folder, "pic.bmp", filled(width, height, qRgb(0, 255, 0)));
        save(folder, "pic_mask.bmp", mask);
        ASSERT_TRUE(succeeded(folder.run({"--mask-rows", "pic.bmp"})));
        const QString raw = QStringLiteral("pic(%1x%2).raw").arg(width).arg(height);
        ASSERT_TRUE(QFile::rename(folder.path("pic.RAW"), folder.path(raw)));
        const QByteArray plane = folder.read(raw).mid(2 * qsizetype(width) * height);
        ASSERT_EQ(plane.size(), stride * height);
        for (const char* format : {"bmp", "png"}) {
            SCOPED_TRACE(format);
            const QString out = QStringLiteral("back-%1").arg(format);
            ASSERT_TRUE(succeeded(folder.run({"--mask-rows", "-f", format, "-o", out, raw})));
            const QImage back(folder.path(QStringLiteral("%1/pic(%2x%3)_mask.%4")
                                              .arg(out)
                                              .arg(width)
                                              .arg(height)
                                              .arg(QString(format).toUpper())));
            ASSERT_EQ(back.size(), mask.size());
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    wrong += (back.pixel(x, y) & 0xFFFFFFu) != (mask.pixel(x, y) & 0xFFFFFFu);
            EXPECT_EQ(wrong, 0) << "of " << width * height;
        }
        // Into C: the mask plane as the file holds it, in rows.
        ASSERT_TRUE(succeeded(folder.run({"--mask-rows", "-f", "h", "-o", "c", raw})));
        const QByteArray header = folder.read("c/pic.h");
        QByteArray held;
        const qsizetype start = header.indexOf("pic_mask[");
        ASSERT_GE(start, 0);
        static const QRegularExpression byte(QStringLiteral("0x([0-9a-f]{2}),"));
        const QString list =
            QString::fromUtf8(header.mid(start, header.indexOf("};", start) - start));
        for (const QRegularExpressionMatch& match : byte.globalMatch(list))
            held += QByteArray::fromHex(match.captured(1).toLatin1());
        EXPECT_EQ(held.toHex(), plane.toHex());
        EXPECT_TRUE(
            header.contains(QStringLiteral("#define PIC_MASK_STRIDE %1\n").arg(stride).toUtf8()));
    }
}

TEST(NoMask, PicturesGetThePixelPlaneAlone) {
    CliFolder folder;
    save(folder, "fade.png", alphaGradient());
    save(folder, "pic.png", filled(5, 3, qRgb(9, 9, 9)));
    save(folder, "pic_mask.png", randomMask(5, 3, 1));
    ASSERT_TRUE(succeeded(folder.run({"--no-mask", "--mask-rows", "fade.png", "pic.png"})));
    EXPECT_EQ(folder.read("fade.RAW").size(), 2 * 16 * 2);
    EXPECT_EQ(folder.read("pic.RAW").size(), 2 * 5 * 3);
    ASSERT_TRUE(succeeded(folder.run({"--no-mask", "-f", "c", "fade.png", "pic.png"})));
    for (const char* header : {"fade.h", "pic.h"})
        EXPECT_FALSE(folder.read(header).contains("_mask")) << header;
}

TEST(FlashCost, VerboseEndsWithTheBytesOfEachOutputAndTheirSum) {
    CliFolder folder;
    save(folder, "a.png", filled(4, 2, qRgb(1, 2, 3)));
    save(folder, "b.bmp", filled(10, 3, qRgb(1, 2, 3)));
    folder.write("c(3x3).raw", QByteArray(18 + 2, '\0'));
    const struct {
        QStringList options;
        QStringList costs;
    } cases[] = {
        {{},
         {"out/a.RAW: 17 bytes of flash (16 pixels + 1 mask)",
          "out/b.RAW: 64 bytes of flash (60 pixels + 4 mask)", "total: 81 bytes of flash"}},
        {{"--mask-rows"},
         {"out/a.RAW: 18 bytes of flash (16 pixels + 2 mask)",
          "out/b.RAW: 66 bytes of flash (60 pixels + 6 mask)", "total: 84 bytes of flash"}},
        {{"--no-mask"},
         {"out/a.RAW: 16 bytes of flash (16 pixels + 0 mask)",
          "out/b.RAW: 60 bytes of flash (60 pixels + 0 mask)", "total: 76 bytes of flash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun run = folder.run(
            c.options + QStringList{"--verbose", "-o", "out", "a.png", "c(3x3).raw", "b.bmp"});
        ASSERT_TRUE(succeeded(run));
        // The outputs in the order of the inputs, the RAW input's pictures
        // among them, then the costs of the RAW files alone.
        const QStringList mask =
            c.options.contains("--no-mask") ? QStringList{} : QStringList{"out/c(3x3)_mask.BMP"};
        const QStringList expected =
            QStringList{"out/a.RAW", "out/c(3x3).BMP"} + mask + QStringList{"out/b.RAW"} + c.costs;
        EXPECT_EQ(run.outputLines(), expected);
    }
    // A C output costs its arrays, a RAW input's mask plane included, its
    // descriptor (on a 32-bit target) and the padding that starts each on a
    // 4-byte boundary (FirmwareTests compiles it).
    const CliRun run = folder.run({"--verbose", "-f", "c", "-o", "h", "c(3x3).raw"});
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(
        run.outputLines(),
        QStringList({"h/c.h", "h/c.c",
                     "h/c.c: 48 bytes of flash (18 pixels + 2 mask + 24 descriptor + 4 padding)",
                     "total: 48 bytes of flash"}));
}

TEST(FirmwareExample, DrawsTheIconThroughItsMaskOverTheScreen) {
    // docs/firmware: the C output of art/icon.png, compiled with draw.c and
    // example.c, which draw it through its descriptor, gives a screen where the
    // icon's mask lets the checkerboard show through, checked against the
    // icon's RAW file.
    CliFolder folder;
    const QString docs = QStringLiteral(PELMARO_FIRMWARE_DIR);
    const QString icon = docs + "/art/icon.png";
    ASSERT_TRUE(succeeded(folder.run({"-f", "c", "-o", "assets", icon})));
    ASSERT_TRUE(succeeded(folder.run({"-o", "raw", icon})));
    QProcess compiler;
    compiler.setWorkingDirectory(folder.root());
    compiler.start("cc", {"-std=c11", "-Wall", "-Wextra", "-Werror", "-Iassets", "-o", "example",
                          docs + "/example.c", docs + "/draw.c", "assets/icon.c"});
    ASSERT_TRUE(compiler.waitForFinished(60000) && compiler.exitCode() == 0)
        << compiler.readAllStandardError().toStdString();
    QProcess example;
    example.start(folder.path("example"), {folder.path("screen.raw")});
    ASSERT_TRUE(example.waitForFinished(60000) && example.exitCode() == 0);

    const QByteArray screen = folder.read("screen.raw");
    const QByteArray raw = folder.read("raw/icon.RAW");
    const int width = 96, height = 48, side = 24;
    ASSERT_EQ(screen.size(), 2 * width * height);
    ASSERT_EQ(raw.size(), 2 * side * side + side * side / 8);
    const QByteArray mask = raw.mid(2 * side * side);
    const QPoint places[] = {{4, 12}, {36, 4}, {80, 30}};
    // The alpha channel made the mask: corners transparent, the middle drawn.
    EXPECT_FALSE(bitOf(mask, 0));
    EXPECT_TRUE(bitOf(mask, 12 * side + 12));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            QByteArray expected =
                (x / 8 + y / 8) % 2 ? QByteArray::fromHex("18e9") : QByteArray::fromHex("2a3f");
            for (const QPoint& place : places) {
                const int ix = x - place.x(), iy = y - place.y();
                if (ix >= 0 && ix < side && iy >= 0 && iy < side && bitOf(mask, iy * side + ix))
                    expected = raw.mid(2 * (iy * side + ix), 2);
            }
            ASSERT_EQ(screen.mid(2 * (y * width + x), 2).toHex(), expected.toHex())
                << x << ", " << y;
        }
}
