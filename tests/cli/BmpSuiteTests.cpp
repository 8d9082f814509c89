// The public-domain BMP suite through the converter: every good bitmap becomes
// the RAW file the window would write; every questionable or bad one converts
// or fails with one clear line, never with a crash or a hang.
#include "CliHarness.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "RawBytes.h"

#include <QDir>

using cli_testing::CliFolder;
using cli_testing::CliRun;
using cli_testing::runConvert;

namespace {

// Gives full paths sorted by name. A folder that is missing or holds no bitmap gives an empty
// list, which both tests assert against so that they cannot pass on nothing.
QStringList bitmapsIn(const QString& subfolder) {
    const QDir folder(testing_support::bmpSuiteFolder() + "/" + subfolder);
    QStringList paths;
    for (const QString& name : folder.entryList({"*.bmp"}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

QString rawNameOf(const QString& bitmap) {
    // Chopping three letters keeps the dot, so "x.bmp" becomes "x.RAW".
    return QFileInfo(bitmap).fileName().chopped(3) + "RAW";
}

TEST(BmpSuite, EveryGoodBitmapConvertsToTheWindowsRawFile) {
    const QStringList bitmaps = bitmapsIn("g");
    ASSERT_FALSE(bitmaps.isEmpty());
    CliFolder output;
    const CliRun run = runConvert(QStringList{"-o", output.root()} + bitmaps, output.root());
    ASSERT_TRUE(run.finished && !run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const QString& bitmap : bitmaps) {
        const QImage picture = pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(bitmap)));
        // The expected bytes are made here from the same bitmap, loaded in this process, so no
        // stored results have to be kept in step.
        EXPECT_EQ(output.read(rawNameOf(bitmap)), testing_support::rawFileBytes(picture))
            << bitmap.toStdString();
    }
}

TEST(BmpSuite, QuestionableAndBadBitmapsConvertOrFailWithOneClearLine) {
    const QStringList bitmaps = bitmapsIn("q") + bitmapsIn("b");
    ASSERT_FALSE(bitmaps.isEmpty());
    int converted = 0;
    int refused = 0;
    for (const QString& bitmap : bitmaps) {
        SCOPED_TRACE(bitmap.toStdString());
        // A fresh folder for each bitmap lets the refusal branch demand that no file at all was
        // written.
        CliFolder output;
        const CliRun run = runConvert({"-o", output.root(), bitmap}, output.root(), {}, 30000);
        ASSERT_TRUE(run.finished) << "hung";
        ASSERT_FALSE(run.crashed) << "crashed";
        if (run.exitCode == 0) {
            ++converted;
            EXPECT_TRUE(run.err.isEmpty());
            const QImage picture = pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(bitmap)));
            const qint64 pixels = qint64(picture.width()) * picture.height();
            // Two bytes for each pixel, then one mask bit for each, rounded up to whole bytes: 3 x
            // 3 pixels give 18 + 2 = 20.
            EXPECT_EQ(output.read(rawNameOf(bitmap)).size(), 2 * pixels + (pixels + 7) / 8);
        } else {
            ++refused;
            EXPECT_EQ(run.exitCode, 1);
            const QStringList lines = run.errorLines();
            ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
            // The prefix holds the path exactly as it was passed, so what follows it can be
            // compared as a whole.
            const QString prefix = "pelmaro-convert: " + bitmap + ": ";
            EXPECT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
            EXPECT_EQ(lines[0].mid(prefix.size()), "Bitmap image is not valid");
            EXPECT_TRUE(output.files().isEmpty());
        }
    }
    // Qt reads most questionable files and refuses the bad ones it can detect.
    EXPECT_GT(converted, 0);
    // With either count at zero, one branch above would never have been checked.
    EXPECT_GT(refused, 0);
}

} // namespace
