// The converter writes, byte for byte, what the window's Convert writes for
// the same source: a RAW file with a mask plane, and a bitmap with a mask file.
#include "CliHarness.h"
#include "FormFixture.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <random>

using cli_testing::runConvert;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

using testing_support::randomBytes;

class SameAsWindow : public FormTest {
protected:
    // Runs the converter on `source`, writing into a folder of its own.
    QString convertElsewhere(const QString& source) {
        const QString output = pathOf("converter");
        const auto run = runConvert({"-o", output, source}, folder.path());
        EXPECT_TRUE(run.finished && run.exitCode == 0) << run.err.toStdString();
        return output;
    }
};

TEST_F(SameAsWindow, RawFileWithMaskGivesTheWindowsPictureAndMaskFiles) {
    // 5 pixels a row: every row of the pictures is padded; 15 pixels: the last
    // mask byte is partly used.
    const QString source = pathOf("pic(5x3).raw");
    writeBytes(source, randomBytes(2 * 15 + 2, 11));
    addFiles({source});
    ASSERT_EQ(form->Label9->text(), "RAW");
    form->Button2Click();
    ASSERT_TRUE(QFileInfo::exists(pathOf("pic(5x3)_mask.BMP")));

    const QString output = convertElsewhere(source);
    for (const QString name : {"pic(5x3).BMP", "pic(5x3)_mask.BMP"})
        EXPECT_EQ(readBytes(output + "/" + name).toHex(), readBytes(pathOf(name)).toHex())
            << name.toStdString();
}

TEST_F(SameAsWindow, BitmapWithMaskFileGivesTheWindowsRawFile) {
    std::mt19937 random(12);
    QImage picture(7, 5, QImage::Format_RGB32);
    QImage mask(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            picture.setPixel(x, y, random() | 0xFF000000u);
            mask.setPixel(x, y, random() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    const QString source = pathOf("pic.bmp");
    ASSERT_TRUE(picture.save(source, "BMP"));
    ASSERT_TRUE(mask.save(pathOf("pic_mask.bmp"), "BMP"));
    addFiles({source});
    ASSERT_EQ(form->Label9->text(), "BMP");
    form->Button2Click();
    ASSERT_TRUE(QFileInfo::exists(pathOf("pic.RAW")));

    const QString output = convertElsewhere(source);
    EXPECT_EQ(readBytes(output + "/pic.RAW").toHex(), readBytes(pathOf("pic.RAW")).toHex());
}

} // namespace
