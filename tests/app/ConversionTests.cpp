// "Convert" through a real window: single entries and batches in both
// directions, the output names, round trips, and the failures that must leave
// earlier outputs intact and write nothing for an entry that cannot be sized.
// Failing files (missing or read-only folders and outputs, a full disk) are the
// fault table of tests/faults.
#include "FormFixture.h"

#include "Application.h"
#include "RawFormat.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtEndian>
#include <cstdint>
#include <random>
#include <vector>

using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

// The RAW bytes of a picture, written out from the format's definition: 5-6-5
// words most significant byte first, then one bit per pixel (0x80 first) set
// for exactly black pixels, or 0xFF bytes when there is no mask.
QByteArray expectedRawBytes(const QImage& picture, const QImage& mask) {
    // Built here without the program's own encoder, so that an error there cannot cancel itself
    // out in the comparison.
    QByteArray bytes;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            // The low bits of each channel are cut off, not rounded. Example: (255, 128, 8) gives
            // 31 << 11 | 32 << 5 | 1 = 0xFC01, stored as FC 01.
            const int word = (qRed(rgb) >> 3) << 11 | (qGreen(rgb) >> 2) << 5 | qBlue(rgb) >> 3;
            bytes += static_cast<char>(word >> 8);
            bytes += static_cast<char>(word & 0xFF);
        }
    const int count = picture.width() * picture.height();
    // Rounded up to whole bytes: 5x3 has 15 pixels and takes 2 bytes. The bits run on from row to
    // row without padding, so in a mask 5 wide pixel 8 is x 3, y 1 and sets 0x80 of the second
    // byte. The count comes from the picture, so the mask must have the same size.
    QByteArray plane((count + 7) / 8, mask.isNull() ? '\xFF' : '\0');
    if (!mask.isNull())
        for (int i = 0; i < count; ++i)
            if ((mask.pixel(i % mask.width(), i / mask.width()) & 0xFFFFFF) == 0)
                plane[i / 8] = static_cast<char>(plane[i / 8] | (0x80 >> (i % 8)));
    return bytes + plane;
}

// Checks that `path` is a standard bottom-up 24-bit BMP file of `expected`
// (40-byte information header, rows padded to four bytes).
void expectStandardBmp(const QString& path, const QImage& expected) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = readBytes(path);
    // 14 bytes of file header and 40 of information header; a shorter file must stop here, before
    // the fields are read.
    ASSERT_GE(bytes.size(), 54);
    const auto at32 = [&bytes](int offset) {
        return qFromLittleEndian<qint32>(bytes.data() + offset);
    };
    // Example: a width of 5 has 15 bytes of colour, and (15 + 3) & ~3 = 16.
    const int rowBytes = (expected.width() * 3 + 3) & ~3;
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(at32(2), bytes.size());
    EXPECT_EQ(at32(14), 40);
    EXPECT_EQ(at32(18), expected.width());
    // A positive height is what marks the rows as stored bottom-up.
    EXPECT_EQ(at32(22), expected.height());
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.data() + 28), 24);
    EXPECT_EQ(at32(30), 0);
    // Asserted, not just expected, because the loop below reads stored pixels at offsets that rely
    // on it.
    ASSERT_EQ(bytes.size(), at32(10) + rowBytes * expected.height());
    // The first row stored is the bottom row of the picture.
    for (int x = 0; x < expected.width(); ++x) {
        const QRgb rgb = expected.pixel(x, expected.height() - 1);
        // A stored pixel is blue, green, red. Green and the other rows are left to the decoded
        // comparison at the end.
        const char* stored = bytes.constData() + at32(10) + x * 3;
        EXPECT_EQ(static_cast<unsigned char>(stored[0]), qBlue(rgb)) << "x " << x;
        EXPECT_EQ(static_cast<unsigned char>(stored[2]), qRed(rgb)) << "x " << x;
    }
    // Qt's own reader then checks the whole picture, including the row order.
    EXPECT_EQ(coloursOf(QImage(path, "BMP")), coloursOf(expected));
}

} // namespace

// Adds to the window fixture a source of lossless pictures and exact listings of the temporary
// folder, so that a test can show which files a conversion wrote and that it wrote no others.
class ConversionTest : public FormTest {
protected:
    // A picture whose colours survive RGB565 unchanged (the low bits are 0).
    static QImage rgb565Picture(int width, int height, unsigned seed) {
        QImage picture = randomPicture(width, height, seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb rgb = picture.pixel(x, y);
                // Keeps the 5, 6 and 5 high bits that a RAW word can hold; a source picture can
                // then be compared directly with what the window decoded.
                picture.setPixel(x, y,
                                 qRgb(qRed(rgb) & 0xF8, qGreen(rgb) & 0xFC, qBlue(rgb) & 0xF8));
            }
        return picture;
    }
    // Hidden files are listed too, so that a stray output cannot go unnoticed.
    QStringList filesInFolder(const QString& subfolder = {}) const {
        return QDir(pathOf(subfolder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Adds the window's list file, which lies in the same folder, and puts the names in the order
    // filesInFolder gives.
    static QStringList sorted(QStringList names) {
        names << "~convertor.tmp";
        names.sort();
        return names;
    }
};

TEST_F(ConversionTest, OneRawEntryGivesAPictureFileAndAMaskFileWhenItHasAMaskPlane) {
    // The window must be active for the focus checks below to mean anything.
    showForm();
    const QImage picture = rgb565Picture(5, 3, 1); // an odd width: rows are padded
    const QImage mask = randomPicture(5, 3, 2, true);
    for (const bool withMask : {true, false}) {
        SCOPED_TRACE(withMask ? "with a mask plane" : "without a mask plane");
        // The folder itself goes too and is made again at the same path. Without this the mask
        // file of the first round would still be there in the second, which expects none.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        form->Clearlist1Click();
        rawFile("logo(5x3).raw", picture, withMask ? mask : QImage());
        addFiles({pathOf("logo(5x3).raw")});
        form->CheckBox1->setFocus();
        // Reset after the files are added, so that previews caused by adding them do not count.
        resetCounters();
        form->Button2Click();
        // A single entry is written from the views as they stand, without another preview, and
        // neither the row nor the focus moves.
        EXPECT_EQ(previews, 0);
        EXPECT_EQ(form->ValueListEditor1->row(), 1);
        EXPECT_EQ(QApplication::focusWidget(), form->CheckBox1);
        QStringList expected = {"logo(5x3).raw", "logo(5x3).BMP"};
        if (withMask)
            expected << "logo(5x3)_mask.BMP";
        EXPECT_EQ(filesInFolder(), sorted(expected));
        // What the views hold is what was written.
        expectStandardBmp(pathOf("logo(5x3).BMP"), form->Image1->picture());
        EXPECT_EQ(coloursOf(form->Image1->picture()), coloursOf(picture));
        if (withMask) {
            expectStandardBmp(pathOf("logo(5x3)_mask.BMP"), form->Image2->picture());
            EXPECT_EQ(coloursOf(form->Image2->picture()), coloursOf(mask));
        }
    }
}

TEST_F(ConversionTest, OneBmpEntryGivesARawFileWhoseMaskPlaneComesFromTheMaskFile) {
    // Full 8-bit colours, unlike the lossless pictures used elsewhere, so the reduction to 5-6-5
    // is tested as well.
    const QImage picture = randomPicture(5, 3, 3);
    const QImage mask = randomPicture(5, 3, 4, true);
    struct Case {
        std::string name;
        bool withMask;
        bool topDown;
    };
    for (const Case& c : {Case{"no mask file", false, false}, Case{"a mask file", true, false},
                          Case{"a top-down bitmap", false, true}}) {
        SCOPED_TRACE(c.name);
        // A pic_mask.bmp left by the second case would be picked up in the third, which expects a
        // mask plane of 0xFF bytes.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        form->Clearlist1Click();
        if (c.topDown)
            writeBytes(pathOf("pic.bmp"), topDownBmpOf(picture));
        else
            bmpFile("pic.bmp", picture);
        if (c.withMask)
            bmpFile("pic_mask.bmp", mask);
        addFiles({pathOf("pic.bmp")});
        form->Button2Click();
        // For 5x3 that is 30 bytes of words and 2 of mask plane.
        EXPECT_EQ(readBytes(pathOf("pic.RAW")),
                  expectedRawBytes(picture, c.withMask ? mask : QImage()));
    }
}

TEST_F(ConversionTest, OutputsAreNamedAfterTheSourceLessThreeCharactersInItsFolder) {
    struct Case {
        QString source; // relative to the temporary folder
        QString output;
        bool bmpSource;
    };
    // The dot belongs to the part that is kept: "p.bmp" less "bmp" is "p.", and "RAW" follows. The
    // sources vary in case while the outputs stay in capitals, and the folder "x.d" shows that a
    // dot in the path does not matter.
    const std::vector<Case> cases = {
        {"logo(2x2).raw", "logo(2x2).BMP", false},
        {"up(2x2).RAW", "up(2x2).BMP", false},
        {"x.d/p(2x2).Raw", "x.d/p(2x2).BMP", false},
        {"p.bmp", "p.RAW", true},
        {"Q.BMP", "Q.RAW", true},
        {"x.d/m.Bmp", "x.d/m.RAW", true},
    };
    QDir(folder.path()).mkdir("x.d");
    const QImage picture = randomPicture(2, 2, 5);
    for (const Case& c : cases) {
        form->Clearlist1Click();
        const QString source =
            c.bmpSource ? bmpFile(c.source, picture) : rawFile(c.source, picture);
        addFiles({source});
        form->Button2Click();
        EXPECT_TRUE(QFile::exists(pathOf(c.output))) << c.source.toStdString();
    }

    // A name of three characters leaves an empty base: the output is named
    // after the direction alone. A list of another type never loads a picture,
    // so only a picture left in the image view is written.
    form->Clearlist1Click();
    writeBytes(pathOf("a.b"), {});
    addFiles({pathOf("a.b")});
    // Queued before the command runs: the scripted dialog takes its answers from the front and
    // treats an empty queue as Cancel.
    dialogs.numberAnswers = {2, 2};
    form->Size1Click();
    form->ValueListEditor1Click();
    // With no picture in the views this must neither write a file nor raise an error.
    form->Button2Click();
    EXPECT_FALSE(QFile::exists(pathOf("BMP")));
    QImage held(2, 2, QImage::Format_RGB32);
    held.fill(Qt::white);
    // One red corner on white tells this picture from a blank one. 0xF8 has no low bits to lose.
    held.setPixel(1, 1, qRgb(0xF8, 0, 0));
    form->Image1->setPicture(held);
    form->Image2->setPicture(QImage(1, 1, QImage::Format_RGB32));
    form->Button2Click();
    ASSERT_TRUE(QFile::exists(pathOf("BMP")));
    // Its mask stays in the same folder, not beside the folder.
    EXPECT_TRUE(QFile::exists(pathOf("_mask.BMP")));
    // This is the path that results if the folder's name is joined without a slash: for a folder
    // /tmp/T it would be /tmp/T_mask.BMP.
    EXPECT_FALSE(QFile::exists(folder.path() + "_mask.BMP"));
    // The mask drops the alpha byte, which QImage::pixel sets to 0xFF here.
    EXPECT_EQ(QImage(pathOf("BMP"), "BMP").pixel(1, 1) & 0xFFFFFF, 0xF80000u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ConversionTest, ConvertingAgainReplacesTheEarlierOutputs) {
    const QImage mask = randomPicture(4, 4, 6, true);
    addFiles({rawFile("twice(4x4).raw", randomPicture(4, 4, 7), mask)});
    form->Button2Click();
    const QByteArray picture = readBytes(pathOf("twice(4x4).BMP"));
    const QByteArray maskFile = readBytes(pathOf("twice(4x4)_mask.BMP"));
    // Longer than the real output, since a 4x4 24-bit bitmap takes 54 + 12 * 4 = 102 bytes:
    // writing over it without truncating would leave a tail of junk. The mask's junk is shorter
    // than its output.
    writeBytes(pathOf("twice(4x4).BMP"), QByteArray(500, 'j'));
    writeBytes(pathOf("twice(4x4)_mask.BMP"), "junk");
    form->Button2Click();
    EXPECT_EQ(readBytes(pathOf("twice(4x4).BMP")), picture);
    EXPECT_EQ(readBytes(pathOf("twice(4x4)_mask.BMP")), maskFile);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Four RAW sources, each with a mask plane, written to the folder but not yet listed; each test
// adds the ones it needs and then checks the outputs by index.
class BatchTest : public ConversionTest {
protected:
    // The base comes first, as it makes the form; the files then go into the fixture's folder.
    void SetUp() override {
        ConversionTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            const int side = 2 + i; // sizes tell the entries apart
            pictures.push_back(rgb565Picture(side, side, 10 + static_cast<unsigned>(i)));
            masks.push_back(randomPicture(side, side, 20 + static_cast<unsigned>(i), true));
            // The second arg fills both places of %2, so the names run from "e1(2x2)" to
            // "e4(5x5)".
            names.push_back(QString("e%1(%2x%2)").arg(i + 1).arg(side));
            sources << rawFile(names.back() + ".raw", pictures.back(), masks.back());
        }
    }
    // Picture and mask outputs must both exist or both be missing. When they exist, their colours
    // must be those of the source with this index, which catches an entry written under another's
    // name.
    void expectConverted(int index, bool converted) {
        SCOPED_TRACE(names[static_cast<std::size_t>(index)].toStdString());
        const QString output = pathOf(names[static_cast<std::size_t>(index)] + ".BMP");
        const QString maskOutput = pathOf(names[static_cast<std::size_t>(index)] + "_mask.BMP");
        ASSERT_EQ(QFile::exists(output), converted);
        ASSERT_EQ(QFile::exists(maskOutput), converted);
        if (converted) {
            EXPECT_EQ(coloursOf(QImage(output, "BMP")),
                      coloursOf(pictures[static_cast<std::size_t>(index)]));
            EXPECT_EQ(coloursOf(QImage(maskOutput, "BMP")),
                      coloursOf(masks[static_cast<std::size_t>(index)]));
        }
    }

    // These four lists run in parallel: index i is entry i + 1, in list row i + 1 when the sources
    // are added in order.
    std::vector<QImage> pictures;
    std::vector<QImage> masks;
    std::vector<QString> names;
    QStringList sources;
};

TEST_F(BatchTest, StartedOnTheSecondEntryPreviewsEachThenWalksBackToTheFirst) {
    showForm();
    addFiles(sources.mid(0, 3));
    // Starting away from the first row makes the batch preview all three entries; the next test
    // starts on the first and counts one fewer.
    form->ValueListEditor1->setRow(2);
    form->CheckBox1->setFocus();
    resetCounters();
    form->Button2Click();
    EXPECT_EQ(previews, 3);
    EXPECT_EQ(clicks, 3);
    for (int i = 0; i < 3; ++i)
        expectConverted(i, true);

    // The queued keystrokes walk the list back from entry 3 to entry 1.
    QCoreApplication::processEvents();
    // A second pass takes any events the first one left pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ValueListEditor1->row(), 1);
    // Three from the batch and two from the walk, rows 3 to 2 and 2 to 1.
    EXPECT_EQ(previews, 5);
    EXPECT_EQ(QApplication::focusWidget(), form->ValueListEditor1);
    // Entry 1 is 2x2 while the others are 3x3 and 4x4, so this text belongs to entry 1.
    EXPECT_EQ(form->Label5->text(), "2");
    EXPECT_EQ(coloursOf(form->Image1->picture()), coloursOf(pictures[0]));
    EXPECT_EQ(coloursOf(form->Image2->picture()), coloursOf(masks[0]));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(BatchTest, StartedOnTheFirstEntryWritesItFromTheViewsAsTheyStand) {
    addFiles(sources.mid(0, 3));
    form->ValueListEditor1->setRow(1);
    // The first source changes after its preview: the views still show the old one.
    rawFile(names[0] + ".raw", randomPicture(2, 2, 99), masks[0]);
    resetCounters();
    form->Button2Click();
    // Entries 2 and 3. The first is not read again, so its output must match the old picture in
    // pictures[0] and not the one of seed 99 now on disk.
    EXPECT_EQ(previews, 2);
    for (int i = 0; i < 3; ++i)
        expectConverted(i, true);
}

TEST_F(BatchTest, ADeletedSourceEndsTheBatchWithItsErrorShown) {
    showForm();
    addFiles(sources);
    form->ValueListEditor1->setRow(1);
    // Removed after being added, so the entry is in the list and fails when the batch reaches it.
    QFile::remove(sources[2]);
    // A real click, so that the error takes the way to the message box; calling Button2Click
    // directly lets it reach the caller, as the next test needs.
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption,
              pelmaro::programTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(dialogs.messages[0].text, "File not found.");
    // Outputs written before the failure stay, and the fourth entry is never reached although its
    // source is intact.
    expectConverted(0, true);
    expectConverted(1, true);
    expectConverted(2, false);
    expectConverted(3, false);
}

TEST_F(BatchTest, AnEntryThatCannotBeSizedIsRefusedAndEndsTheBatch) {
    // The views still hold the entry before's picture when each of these is
    // reached; writing them would give it the wrong name.
    const QStringList badNames = {"unsized.raw", "z(0x3).raw", "e(4x).raw", "n(-4x3).raw",
                                  "h(4x-3).raw"};
    for (const QString& bad : badNames) {
        SCOPED_TRACE(bad.toStdString());
        form->Clearlist1Click();
        // The outputs of the round before must go, or the check of the first entry would pass
        // without a new conversion.
        for (const QString& name : {names[0] + ".BMP", names[0] + "_mask.BMP"})
            QFile::remove(pathOf(name));
        // The contents are a proper 4x3 RAW file; the name alone is at fault.
        const QString badPath = rawFile(bad, randomPicture(4, 3, 30));
        addFiles({sources[0], badPath, sources[1]});
        form->ValueListEditor1->setRow(1);
        // Taken afresh in each round, because the bad sources of earlier rounds stay in the
        // folder.
        const QStringList before = filesInFolder();
        EXPECT_EQ(errorMessageOf([&] { form->Button2Click(); }),
                  "Cannot convert \"" + badPath + "\": its size is unknown");
        expectConverted(0, true);
        expectConverted(1, false);
        QStringList after = before;
        after << names[0] + ".BMP" << names[0] + "_mask.BMP";
        after.sort();
        // Comparing the whole listing also catches an output written under an unexpected name.
        EXPECT_EQ(filesInFolder(), after);
    }

    // A single entry of unknown size writes nothing either.
    form->Clearlist1Click();
    const QString alone = rawFile("alone.raw", randomPicture(4, 3, 31));
    addFiles({alone});
    const QStringList before = filesInFolder();
    EXPECT_EQ(errorMessageOf([&] { form->Button2Click(); }),
              "Cannot convert \"" + alone + "\": its size is unknown");
    EXPECT_EQ(filesInFolder(), before);
}

TEST_F(ConversionTest, AnEntryWhosePreviewFailedIsRefusedAndItsEarlierOutputKept) {
    // In either direction the views are empty after the failed preview; nothing
    // may be written under the entry's name, least of all over an earlier output.
    const QImage picture = rgb565Picture(4, 3, 50);
    // Source and the output it would have. The BMP source is saved just below, while rawFile
    // writes the RAW one at once.
    const std::vector<std::pair<QString, QString>> cases = {
        {rawFile("gone(4x3).raw", picture), pathOf("gone(4x3).BMP")},
        {pathOf("gone.bmp"), pathOf("gone.RAW")},
    };
    ASSERT_TRUE(picture.save(cases[1].first, "BMP"));
    for (const auto& [source, output] : cases) {
        SCOPED_TRACE(source.toStdString());
        form->Clearlist1Click();
        writeBytes(output, "earlier output");
        addFiles({source});
        // Removed after being added: the entry stays in the list, and the click that follows must
        // load a picture that is gone.
        QFile::remove(source);
        EXPECT_NE(errorMessageOf([&] { form->ValueListEditor1Click(); }), "<no error>");
        // The failed preview has already raised its own error; converting must then refuse by
        // itself, with a message naming the source.
        EXPECT_EQ(errorMessageOf([&] { form->Button2Click(); }),
                  "Cannot convert \"" + source + "\": its picture could not be loaded");
        EXPECT_EQ(readBytes(output), "earlier output");
    }
}

TEST_F(ConversionTest, RawToBmpAndBackGivesTheOriginalBytes) {
    // At this size the RAW file has 176 * 220 * 2 = 77440 bytes of words and 4840 of mask plane,
    // all of which must come back.
    const QImage picture = rgb565Picture(176, 220, 40);
    const QImage mask = randomPicture(176, 220, 41, true);
    const QString original = rawFile("round(176x220).raw", picture, mask);
    addFiles({original});
    form->Button2Click();
    // The list is emptied so that the bitmap just written is its one entry.
    form->Clearlist1Click();
    addFiles({pathOf("round(176x220).BMP")});
    ASSERT_EQ(form->Label9->text(), "BMP");
    ASSERT_TRUE(form->Label1->isHidden()); // the mask file written above was found
    form->Button2Click();
    EXPECT_EQ(readBytes(pathOf("round(176x220).RAW")), readBytes(original));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ConversionTest, WrittenBitmapsOpenInOtherPrograms) {
    // An odd width again: 21 bytes of colour per row, padded to 24.
    addFiles({rawFile("other(7x5).raw", randomPicture(7, 5, 50), randomPicture(7, 5, 51, true))});
    form->Button2Click();
    struct Reader {
        QString program;
        QStringList arguments; // the file's path follows
    };
    // Both are told to print the format, a space and the size, so that one check serves for both.
    const std::vector<Reader> readers = {
        {"identify", {"-format", "%m %wx%h"}},
        {"python3",
         {"-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                "print(im.format, '%dx%d' % im.size, end='')"}},
    };
    for (const Reader& reader : readers) {
        if (QStandardPaths::findExecutable(reader.program).isEmpty())
            continue;
        QStringList outputs;
        bool ran = true;
        for (const char* name : {"other(7x5).BMP", "other(7x5)_mask.BMP"}) {
            QProcess process;
            process.start(reader.program, reader.arguments + QStringList{pathOf(name)});
            // waitForFinished also returns false when the program could not be started or takes
            // over 30 seconds.
            ran = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                  process.exitCode() == 0;
            if (!ran)
                break;
            outputs << QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        }
        if (!ran)
            continue; // e.g. python3 without PIL
        for (const QString& output : outputs) {
            // A prefix, since a reader may add a version to the format's name, as in BMP3.
            EXPECT_TRUE(output.startsWith("BMP"))
                << reader.program.toStdString() << ": " << output.toStdString();
            // The leading space keeps a width such as 17 from passing as 7.
            EXPECT_TRUE(output.endsWith(" 7x5"))
                << reader.program.toStdString() << ": " << output.toStdString();
        }
        // One reader that opened both files is enough; the test is skipped when none could run.
        return;
    }
    GTEST_SKIP() << "neither ImageMagick's identify nor Python's PIL is available";
}
