// The preview of the selected entry through a real window: the size text read
// into the current size and the labels, the pictures loaded into the two views,
// the mask notice, and the state each failure leaves behind.
#include "FormFixture.h"

#include "RawFormat.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtEndian>
#include <cstdint>
#include <random>
#include <vector>

using testing_support::errorMessageOf;
using testing_support::writeBytes;

namespace {

std::vector<std::uint32_t> coloursOf(pelmaro::PictureControl* view) {
    return ::coloursOf(view->picture());
}

} // namespace

class PreviewTest : public FormTest {
protected:
    // The view colours a RAW file's pixel plane decodes to: each channel less
    // the low bits its word has no room for.
    static std::vector<std::uint32_t> decodedColoursOf(const QImage& picture) {
        std::vector<std::uint32_t> colours;
        for (const std::uint32_t colour : coloursOf(picture))
            colours.push_back(colour & 0xF8FCF8u);
        return colours;
    }
    void select(int row) {
        // Through another row, so that the row really changes.
        form->ValueListEditor1->setRow(row == 1 ? 2 : 1);
        form->ValueListEditor1->setRow(row);
    }
    QString labels() const { return form->Label5->text() + "," + form->Label7->text(); }
};

TEST_F(PreviewTest, SizeTextsGiveTheCurrentSizeAndLoadOnlyWhenBothArePositive) {
    struct Case {
        QString nameGroup; // the file name's "(...)" group, copied into the size text
        int width, height;
        bool loaded;
    };
    const std::vector<Case> cases = {
        {"(128x160)", 128, 160, true},
        {"", 0, 0, false},
        {"(176x)", 176, 0, false},
        {"(x220)", 0, 220, false},
        {"(12x34x56)", 12, 0, false},
        {"( 12x 34)", 12, 34, true},
        {"(12 x34)", 0, 34, false},
        {"(176X220)", 0, 0, false},
        // Large enough for the pictures to get memory of their own.
        {"(1024x600)", 1024, 600, true},
    };
    const QImage earlier = randomPicture(20, 10, 1);
    const QImage earlierMask = randomPicture(20, 10, 12, true);
    for (const Case& c : cases) {
        const std::string name = "size text from \"" + c.nameGroup.toStdString() + "\"";
        form->Clearlist1Click();
        const QString before = rawFile("before(20x10).raw", earlier, earlierMask);
        const QImage picture = randomPicture(std::max(c.width, 1), std::max(c.height, 1), 2);
        const QString entry = rawFile("entry" + c.nameGroup + ".raw", picture);
        addFiles({before, entry});
        ASSERT_EQ(form->ValueListEditor1->row(), 2) << name;
        EXPECT_EQ(labels(), QString("%1,%2").arg(c.width).arg(c.height)) << name;
        if (c.loaded) {
            EXPECT_EQ(form->Image1->size(), QSize(c.width, c.height)) << name;
            EXPECT_EQ(coloursOf(form->Image1), decodedColoursOf(picture)) << name;
            EXPECT_FALSE(form->Image2->hasPicture()) << name;
        } else {
            // Still what the preview of the entry before left.
            EXPECT_EQ(form->Image1->size(), QSize(20, 10)) << name;
            EXPECT_EQ(coloursOf(form->Image1), decodedColoursOf(earlier)) << name;
            EXPECT_EQ(coloursOf(form->Image2), coloursOf(earlierMask)) << name;
        }
    }
}

TEST_F(PreviewTest, ARawEntryPaintsItsPixelsAndItsMaskPlaneWhenItHasOne) {
    // Known words: red, green, blue, white, black, a grey; mask bits 1 0 1 0 0 1.
    const QByteArray pixelPlane = QByteArray::fromHex("F800"
                                                      "07E0"
                                                      "001F"
                                                      "FFFF"
                                                      "0000"
                                                      "8410");
    const std::vector<std::uint32_t> colours = {0x0000F8, 0x00FC00, 0xF80000,
                                                0xF8FCF8, 0x000000, 0x808080};
    const std::vector<std::uint32_t> maskColours = {0x000000, 0xFFFFFF, 0x000000,
                                                    0xFFFFFF, 0xFFFFFF, 0x000000};
    writeBytes(pathOf("masked(3x2).raw"), pixelPlane + QByteArray::fromHex("A4"));
    writeBytes(pathOf("plain(3x2).raw"), pixelPlane);

    for (const bool noticeShown : {false, true}) {
        form->Label1->setVisible(noticeShown);
        addFiles({pathOf("masked(3x2).raw")});
        EXPECT_EQ(labels(), "3,2");
        EXPECT_EQ(form->Image1->size(), QSize(3, 2));
        EXPECT_EQ(form->Image2->size(), QSize(3, 2));
        EXPECT_EQ(coloursOf(form->Image1), colours);
        EXPECT_EQ(coloursOf(form->Image2), maskColours);
        EXPECT_EQ(form->Label1->isHidden(), !noticeShown);
        // The picture is drawn at its own size from the control's top-left.
        const QImage drawn = form->Image1->grab().toImage();
        EXPECT_EQ(viewColourOf(drawn.pixel(0, 0)), colours[0]);
        EXPECT_EQ(viewColourOf(drawn.pixel(2, 1)), colours[5]);

        addFiles({pathOf("plain(3x2).raw")});
        EXPECT_EQ(form->ValueListEditor1->row(), 2);
        EXPECT_EQ(coloursOf(form->Image1), colours);
        EXPECT_FALSE(form->Image2->hasPicture());
        EXPECT_EQ(form->Image2->size(), QSize(3, 2));
        EXPECT_EQ(form->Label1->isHidden(), !noticeShown);
        form->Clearlist1Click();
    }
}

TEST_F(PreviewTest, ABmpEntryLoadsItsPictureAndItsMaskFileOrShowsTheNotice) {
    const QImage picture = randomPicture(5, 4, 3);
    const QImage mask = randomPicture(5, 4, 4, true);
    const QImage otherMask = randomPicture(5, 4, 5, true);
    const QString withMask = bmpFile("with.bmp", picture);
    bmpFile("with_mask.bmp", mask);
    const QString writtenByConvert = bmpFile("conv.BMP", picture);
    bmpFile("conv_mask.BMP", otherMask);
    const QString withoutMask = bmpFile("without.bmp", picture.mirrored());
    addFiles({withMask, writtenByConvert, withoutMask});
    ASSERT_EQ(form->Label9->text(), "BMP");

    struct Step {
        int row;
        const QImage* mask; // nullptr: no mask file
    };
    // Back and forth, so that the notice is both hidden and shown again.
    const std::vector<Step> steps = {
        {1, &mask}, {3, nullptr}, {2, &otherMask}, {3, nullptr}, {1, &mask}};
    for (const Step& step : steps) {
        select(step.row);
        const std::string name = "row " + std::to_string(step.row);
        EXPECT_EQ(labels(), "5,4") << name;
        EXPECT_EQ(form->Image1->size(), QSize(5, 4)) << name;
        EXPECT_EQ(form->Image2->size(), QSize(5, 4)) << name;
        EXPECT_EQ(coloursOf(form->Image1), coloursOf(step.row == 3 ? picture.mirrored() : picture))
            << name;
        if (step.mask) {
            EXPECT_TRUE(form->Label1->isHidden()) << name;
            EXPECT_EQ(coloursOf(form->Image2), coloursOf(*step.mask)) << name;
        } else {
            EXPECT_FALSE(form->Label1->isHidden()) << name;
            EXPECT_FALSE(form->Image2->hasPicture()) << name;
        }
    }
}

TEST_F(PreviewTest, OtherListTypesAndAnEmptyListLoadNothing) {
    // An empty list: nothing changes, even through a real click on its empty row.
    showForm();
    form->Label5->setText("9");
    form->Label1->show();
    auto* list = form->ValueListEditor1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(20, list->rowViewportPosition(0) + 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->Label5->text(), "9");
    EXPECT_FALSE(form->Label1->isHidden());

    // Another list type: the size is read and shown, nothing more.
    const QImage held = randomPicture(3, 2, 5);
    form->Image1->setPicture(held);
    const QSize viewSize = form->Image1->size();
    writeBytes(pathOf("a(4x3).txt"), QByteArray(24, '\0'));
    addFiles({pathOf("a(4x3).txt")});
    EXPECT_EQ(form->Label9->text(), "TXT");
    EXPECT_EQ(labels(), "4,3");
    EXPECT_EQ(form->Image1->size(), viewSize);
    EXPECT_EQ(form->Image1->picture(), held);
    EXPECT_FALSE(form->Image2->hasPicture());
    EXPECT_FALSE(form->Label1->isHidden());
}

TEST_F(PreviewTest, NegativeSizesLoadNothingForRawAndATopDownBitmapByItsMagnitude) {
    const QImage earlier = randomPicture(2, 2, 6);
    addFiles({rawFile("ok(2x2).raw", earlier), rawFile("n(-4x3).raw", randomPicture(4, 3, 7)),
              rawFile("m(4x-3).raw", randomPicture(4, 3, 7))});
    for (const int row : {2, 3}) {
        select(1);
        select(row);
        EXPECT_EQ(labels(), row == 2 ? "-4,3" : "4,-3");
        EXPECT_EQ(form->Image1->size(), QSize(2, 2)) << row;
        EXPECT_EQ(coloursOf(form->Image1), decodedColoursOf(earlier)) << row;
    }

    form->Clearlist1Click();
    const QImage picture = randomPicture(5, 3, 8);
    writeBytes(pathOf("top.bmp"), topDownBmpOf(picture));
    addFiles({pathOf("top.bmp")});
    EXPECT_EQ(form->ValueListEditor1->cell(1, 1), "5x-3");
    EXPECT_EQ(labels(), "5,-3");
    EXPECT_EQ(form->Image1->size(), QSize(5, 3));
    EXPECT_EQ(form->Image2->size(), QSize(5, 3));
    EXPECT_EQ(coloursOf(form->Image1), coloursOf(picture));
}

TEST_F(PreviewTest, SettingTheRowThatIsAlreadyCurrentDoesNotRepaint) {
    addFiles({rawFile("a(2x2).raw", randomPicture(2, 2, 9)),
              rawFile("b(3x3).raw", randomPicture(3, 3, 10))});
    resetCounters();
    form->ValueListEditor1->setRow(2);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(previews, 0);
    form->ValueListEditor1->setRow(1);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(labels(), "2,2");
}

TEST_F(PreviewTest, FailuresLeaveTheStateTheyReach) {
    struct Case {
        std::string name;
        QString listed;                              // the entry's file name
        std::function<void(const QString&)> breakIt; // after it was added
        QString error;                               // %1: the entry's full path
        bool pictureShown;
        bool maskLooked; // the notice hidden (mask file found)
    };
    const QImage picture = randomPicture(6, 5, 11);
    const std::vector<Case> cases = {
        {"deleted RAW file", "gone(6x5).raw", [](const QString& path) { QFile::remove(path); },
         "File not found", false, false},
        {"short RAW file", "short(6x5).raw",
         [](const QString& path) { writeBytes(path, QByteArray(59, '\0')); },
         "Read beyond end of file", false, false},
        // These two have a mask file: looking for it would hide the notice.
        {"deleted BMP file", "gone.bmp",
         [](const QString& path) {
             QFile::copy(path, path.chopped(4) + "_mask.bmp");
             QFile::remove(path);
         },
         "Cannot open file \"%1\". No such file or directory", false, false},
        {"PNG file named .bmp", "png.bmp",
         [&picture](const QString& path) {
             QFile::copy(path, path.chopped(4) + "_mask.bmp");
             ASSERT_TRUE(picture.save(path, "PNG"));
         },
         "Bitmap image is not valid", false, false},
        {"mask file that is no bitmap", "badmask.bmp",
         [](const QString& path) {
             writeBytes(path.chopped(4) + "_mask.bmp", QByteArray("BM not a bitmap at all"));
         },
         "Bitmap image is not valid", true, true},
    };
    for (const Case& c : cases) {
        form->Clearlist1Click();
        const QString path =
            c.listed.endsWith(".raw") ? rawFile(c.listed, picture) : bmpFile(c.listed, picture);
        // The first entry is previewed before the broken one; it is 2 x 2 so
        // that the control sizes show whether the failing preview resized them.
        const QString first =
            c.listed.endsWith(".raw")
                ? rawFile("first(2x2).raw", picture.copy(0, 0, 2, 2), picture.copy(0, 0, 2, 2))
                : bmpFile("first.bmp", picture.copy(0, 0, 2, 2));
        addFiles({first, path});
        select(1);
        c.breakIt(path);
        const bool noticeBefore = !form->Label1->isHidden();
        const QString message = errorMessageOf([&] { form->ValueListEditor1->setRow(2); });
        EXPECT_EQ(message, c.error.contains("%1") ? c.error.arg(path) : c.error) << c.name;
        EXPECT_EQ(labels(), "6,5") << c.name;
        EXPECT_EQ(form->Image1->hasPicture(), c.pictureShown) << c.name;
        if (c.pictureShown) {
            EXPECT_EQ(coloursOf(form->Image1), coloursOf(picture)) << c.name;
        }
        EXPECT_FALSE(form->Image2->hasPicture()) << c.name;
        // A RAW file fails before the views are resized, a bitmap after.
        const QSize viewSize = c.listed.endsWith(".raw") ? QSize(2, 2) : QSize(6, 5);
        EXPECT_EQ(form->Image1->size(), viewSize) << c.name;
        EXPECT_EQ(form->Image2->size(), viewSize) << c.name;
        EXPECT_EQ(form->Label1->isHidden(), c.maskLooked ? true : !noticeBefore) << c.name;
    }
}
