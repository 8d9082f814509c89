// Hostile sizes and damaged pictures: a bitmap header or a size text claiming a
// huge picture gives a clear message with memory bounded by what the file can
// fill; a damaged bitmap never shows memory the file did not fill.
#include "ChildProcess.h"
#include "FaultFiles.h"
#include "FormFixture.h"

#include "Application.h"
#include "PictureFile.h"
#include "QtPictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using fault_support::bitmap;
using fault_support::filesIn;
using fault_support::Kind;
using fault_support::littleEndian16;
using fault_support::littleEndian32;
using testing_support::errorMessageOf;
using testing_support::writeBytes;

namespace {

const QString noError = QStringLiteral("<no error>");
const QString notValid = QStringLiteral("Bitmap image is not valid");
// What Convert reports for an entry whose picture did not load.
const QString unloadedPicture =
    QStringLiteral("Cannot convert \"%1\": its picture could not be loaded");

// Palette entry i is the grey (i, i, i): index 0 is black.
QByteArray greyPalette() {
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + '\0';
    return palette;
}

// Freed memory full of a grey that a picture must not show.
void leaveGreyFreedMemory(std::size_t bytes) {
    auto* memory = static_cast<volatile std::uint8_t*>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; ++i)
        memory[i] = 0xAB;
    std::free(const_cast<std::uint8_t*>(memory));
}

long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// --- The window --------------------------------------------------------------

class HostileWindowTest : public FormTest,
                          public ::testing::WithParamInterface<fault_support::HostileFile> {};

// Memory is measured in a child of its own, whose peak is this case's alone.
TEST_P(HostileWindowTest, ClearMessageWithMemoryBoundedByTheFile) {
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    const fault_support::HostileFile& hostile = GetParam();
    showForm();
    const QString pics = folder.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkdir(pics));
    const QString path = pics + QLatin1Char('/') + hostile.fileName;
    writeBytes(path, hostile.bytes);
    const long peakBefore = peakResidentKiB();

    EXPECT_EQ(errorMessageOf([&] { addFiles({path}); }), hostile.message);
    EXPECT_EQ(form->ValueListEditor1->entryCount(), 1);
    EXPECT_FALSE(form->Image1->hasPicture());

    dialogs.messages.clear();
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages.back().text, pelmaro::errorBoxText(unloadedPicture.arg(path)));
    EXPECT_EQ(filesIn(pics), QStringList{hostile.fileName});

    const long grownMiB = (peakResidentKiB() - peakBefore) / 1024;
    EXPECT_LT(grownMiB, 64) << "the peak of resident memory grew by " << grownMiB << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileWindowTest,
                         ::testing::ValuesIn(fault_support::hostileFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// An OS/2 1.x bitmap keeps 16-bit sides in a 12-byte header; taken for the
// 32-bit fields of the longer headers they made Convert claim terabytes.
// Entries that are not regular files: a pipe (which would keep a reader waiting
// for a writer), a device and a folder, as RAW and BMP entries. Each is refused
// at once with the reader's message, and the window goes on.
TEST_F(FormTest, PipesDevicesAndFoldersAreRefusedWithoutWaiting) {
    showForm();
    const QString pics = folder.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkdir(pics));
    const auto place = [&](const QString& name, const std::function<bool(const QByteArray&)>& make) {
        const QString path = pics + QLatin1Char('/') + name;
        EXPECT_TRUE(make(QFile::encodeName(path))) << name.toStdString();
        return path;
    };
    const auto pipe = [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; };
    const auto device = [](const QByteArray& path) {
        return ::symlink("/dev/zero", path.constData()) == 0;
    };
    const auto folderOf = [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; };
    const std::vector<std::pair<QString, QString>> cases = {
        {place("pipe(4x4).raw", pipe), "File access denied"},
        {place("device(4x4).raw", device), "File access denied"},
        {place("folder(4x4).raw", folderOf), "File access denied"},
    };
    for (const auto& [path, message] : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(errorMessageOf([&] { addFiles({path}); }), message) << path.toStdString();
        EXPECT_LT(timer.elapsed(), 1000) << path.toStdString();
    }
    form->Clearlist1Click();
    for (const QString& path : {place("pipe.bmp", pipe), place("device.bmp", device)}) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_NE(errorMessageOf([&] { addFiles({path}); }), noError) << path.toStdString();
        EXPECT_LT(timer.elapsed(), 1000) << path.toStdString();
    }
}

TEST_F(FormTest, Os2BitmapConvertsAtItsOwnSize) {
    showForm();
    const QString path = pathOf(QStringLiteral("os2.bmp"));
    const QByteArray pixels =
        QByteArray(4 * 3, '\x40') + QByteArray(4 * 3, '\x80'); // 4 x 2, 24-bit
    writeBytes(path, QByteArrayLiteral("BM") + littleEndian32(26 + 24) + littleEndian32(0) +
                         littleEndian32(26) + littleEndian32(12) + littleEndian16(4) +
                         littleEndian16(2) + littleEndian16(1) + littleEndian16(24) + pixels);
    EXPECT_EQ(errorMessageOf([&] { addFiles({path}); }), noError);
    EXPECT_EQ(form->ValueListEditor1->cell(1, 1), "4x2");
    ASSERT_EQ(form->Image1->picture().size(), QSize(4, 2));
    form->Button2Click();
    EXPECT_EQ(QFileInfo(pathOf(QStringLiteral("os2.RAW"))).size(), 2 * 8 + 1);
}

// --- Loading bitmaps ----------------------------------------------------------

struct LoadCase {
    const char* name;
    std::function<QByteArray()> bytes;
};

void PrintTo(const LoadCase& damaged, std::ostream* out) {
    *out << damaged.name;
}

class DamagedBitmapTest : public ::testing::TestWithParam<LoadCase> {
protected:
    QTemporaryDir folder;
};

// Refused before the reader allocates the picture the header claims.
TEST_P(DamagedBitmapTest, IsNotValid) {
    const QString path = folder.filePath(QStringLiteral("damaged.bmp"));
    writeBytes(path, GetParam().bytes());
    EXPECT_EQ(errorMessageOf([&] { pelmaro::loadBmpPicture(testing_support::u8(path)); }), notValid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBitmapTest,
    ::testing::Values(LoadCase{"HeaderOf100000x100000",
                               [] { return bitmap(100000, 100000, 24, QByteArray(16, '\0')); }},
                      LoadCase{"RowsCutShort",
                               [] { return bitmap(100, 100, 24, QByteArray(300, '\x7f')); }},
                      LoadCase{"OneBitRowsCutShort",
                               [] {
                                   return bitmap(127, 65608, 1, QByteArray(19, '\0'), 0,
                                                 QByteArray(8, '\xff'));
                               }},
                      LoadCase{"TopDownRowsCutShort",
                               [] { return bitmap(64, -64, 32, QByteArray(64 * 63 * 4, '\x10')); }},
                      LoadCase{"PixelsBeyondTheEnd",
                               [] {
                                   QByteArray bytes = bitmap(4, 4, 24, QByteArray(48, '\x20'));
                                   bytes.replace(10, 4, littleEndian32(1000));
                                   return bytes;
                               }},
                      // 5 MiB of one-bit rows would take 160 MiB as the 32-bit picture shown.
                      LoadCase{"OneBitPictureBeyondTheMemoryLimit",
                               [] {
                                   return bitmap(6400, 6400, 1, QByteArray(6400 / 8 * 6400, '\x55'),
                                                 0, QByteArray(8, '\xff'));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedBitmapTest, CompleteRowsOfTheSameKindsLoad) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("whole.bmp"));
    for (const QByteArray& bytes :
         {bitmap(100, 100, 24, QByteArray(100 * 300, '\x7f')),
          bitmap(64, -64, 32, QByteArray(64 * 64 * 4, '\x10')),
          bitmap(127, 3, 1, QByteArray(16 * 3, '\0'), 0, QByteArray(8, '\xff'))}) {
        writeBytes(path, bytes);
        EXPECT_FALSE(pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(path))).isNull());
    }
}

// A run-length stream may end, or skip ahead, before it has set every pixel.
// Those pixels take palette entry 0, whatever memory the picture was given.
TEST(RunLengthBitmapTest, PixelsTheStreamLeavesOutArePaletteEntryZero) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("short-stream.bmp"));
    // Five pixels of entry 200 on the bottom row, a skip of 3 pixels right and
    // 2 rows up, one pixel of entry 90, then the end of the bitmap.
    const QByteArray stream = QByteArray::fromHex("05c8"
                                                  "00020302"
                                                  "015a"
                                                  "0001");
    writeBytes(path, bitmap(100, 100, 8, stream, 1, greyPalette()));
    for (int round = 0; round < 3; ++round) {
        leaveGreyFreedMemory(100 * 100);
        const QImage picture = pelmaro::toImage(pelmaro::loadBmpPicture(testing_support::u8(path)));
        ASSERT_EQ(picture.size(), QSize(100, 100));
        int shown = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const QRgb pixel = picture.pixel(x, y) & 0xFFFFFF;
                if (y == 99 && x < 5) {
                    EXPECT_EQ(pixel, 0xC8C8C8u);
                } else if (y == 97 && x == 8) {
                    EXPECT_EQ(pixel, 0x5A5A5Au);
                } else if (pixel != 0) {
                    ++shown;
                }
            }
        }
        EXPECT_EQ(shown, 0) << "pixels that no byte of the file set, in round " << round;
    }
}

// The converter's loader of any picture format keeps the same bound: a one-bit
// PNG of 12000 x 12000 pixels is 18 KiB on disk and 549 MiB as a 32-bit picture.
TEST(HostilePictureTest, CompressedOneBitPictureBeyondTheMemoryLimitIsTooLarge) {
    const QString path = QStringLiteral(PELMARO_TEST_DATA_DIR "/hostile/one-bit-12000x12000.png");
    EXPECT_EQ(
        errorMessageOf([&] { pelmaro::loadPicture(testing_support::u8(path)); }),
        "Picture is too large: 12000 x 12000 pixels need more than the 128 MiB a picture may take");
}

} // namespace
