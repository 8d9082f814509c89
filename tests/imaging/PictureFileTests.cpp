// The converter's picture loading (PictureFile.h) through the picture decoder
// against Qt's image readers, which it replaced: the same pixels for every kind
// of 8-bit PNG, the same within a few steps for JPEG, and PNG files written
// that Qt reads back as the same picture at 96 dots per inch.
#include "BmpWriter.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

namespace {

const QString inputs = QStringLiteral(PELMARO_TEST_DATA_DIR "/golden/inputs/");

// Qt's picture as the converter took it: 32-bit ARGB with alpha, else RGB.
QImage qtPicture(const QString& path, pelmaro::Alpha alpha) {
    QImageReader reader(path);
    const QImage picture = reader.read();
    EXPECT_FALSE(picture.isNull()) << reader.errorString().toStdString();
    if (alpha == pelmaro::Alpha::Keep && picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_ARGB32);
    return picture.convertToFormat(QImage::Format_RGB32);
}

TEST(PictureFile, EveryEightBitPngLoadsAsQtLoadsIt) {
    for (const char* name : {"rgb.png", "rgba.png", "grey.png", "greya.png", "palette.png",
                             "palette-trns.png", "interlaced.png", "masked.png",
                             "masked_mask.png"}) {
        for (const pelmaro::Alpha alpha : {pelmaro::Alpha::Keep, pelmaro::Alpha::Drop}) {
            SCOPED_TRACE(std::string(name) + (alpha == pelmaro::Alpha::Keep ? " keep" : " drop"));
            const QImage ours = pelmaro::toImage(pelmaro::loadPicture(testing_support::u8(inputs + name), alpha));
            const QImage qt = qtPicture(inputs + name, alpha);
            EXPECT_EQ(ours.format(), qt.format());
            EXPECT_EQ(ours, qt);
        }
    }
}

// JPEG decoders round differently in their last bits; the largest difference
// seen on these pictures is 3 steps of 255 in one channel.
TEST(PictureFile, JpegLoadsWithinAFewStepsOfQt) {
    QTemporaryDir folder;
    QImage disc(24, 24, QImage::Format_RGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            disc.setPixel(x, y, (x - 12) * (x - 12) + (y - 12) * (y - 12) < 64 ? 0xFF000000u
                                                                                : 0xFFFFFFFFu);
    ASSERT_TRUE(disc.save(folder.filePath("disc.jpg"), "JPEG", 85));
    for (const QString& path : {inputs + "photo.jpg", folder.filePath("disc.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        const QImage ours = pelmaro::toImage(pelmaro::loadPicture(testing_support::u8(path), pelmaro::Alpha::Keep));
        const QImage qt = qtPicture(path, pelmaro::Alpha::Keep);
        ASSERT_EQ(ours.format(), QImage::Format_RGB32);
        ASSERT_EQ(ours.size(), qt.size());
        int most = 0;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(most, 3);
    }
}

TEST(PictureFile, PngWrittenReadsBackAsThePictureAt96DotsPerInch) {
    QTemporaryDir folder;
    QImage picture(9, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            picture.setPixel(x, y, qRgba(x * 28, y * 60, (x * y * 37) & 0xFF, 40 * x));
    const QString path = folder.filePath("out.PNG");
    pelmaro::writePngFile(testing_support::u8(path), pelmaro::toPicture(picture));
    const QImage reread(path, "PNG");
    EXPECT_EQ(reread.convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(reread.dotsPerMeterX(), pelmaro::bmp::dotsPerMeter);
    EXPECT_EQ(reread.dotsPerMeterY(), pelmaro::bmp::dotsPerMeter);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"out.PNG"});
}

} // namespace
