// The RAW reader's bands: any band, in any order, holds the rows of the file's
// pixel plane, and the mask is what follows it, for every length of file.
#include "RawFileReader.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <vector>

namespace raw = pelmaro::raw;
using testing_support::errorMessageOf;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The reader works on bytes: a RAW file in memory reads as the file does, and
// a buffer shorter than the pixel plane is refused before anything is read.
TEST(RawFileReader, ReadsABufferInMemoryAsItsFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("pic.raw");
    const int width = 5;
    const int height = 3;
    // 5 x 3 pixels take 30 bytes, and their 15 mask bits fit in the 2 bytes added, so both planes
    // are whole.
    const QByteArray file = testing_support::randomBytes(2 * width * height + 2, 7);
    testing_support::writeBytes(path, file);
    const Bytes bytes(file.begin(), file.end());
    raw::RawFileReader fromFile(testing_support::u8(path), width, height);
    raw::RawFileReader fromMemory(std::make_unique<pelmaro::MemorySource>(bytes), width, height);
    EXPECT_TRUE(fromMemory.hasMask());
    EXPECT_EQ(fromMemory.readPicture(raw::ByteOrder::LittleEndian).pixels,
              fromFile.readPicture(raw::ByteOrder::LittleEndian).pixels);
    EXPECT_EQ(fromMemory.readMaskPicture().pixels, fromFile.readMaskPicture().pixels);
    // 29 bytes, one short of the pixel plane, so the last pixel has lost half of its word. The
    // error comes out of the constructor, as no read is asked for.
    const Bytes cut(bytes.begin(), bytes.begin() + 2 * width * height - 1);
    EXPECT_EQ(errorMessageOf([&] {
                  raw::RawFileReader(std::make_unique<pelmaro::MemorySource>(cut), width, height);
              }),
              "Read beyond end of file");
}

TEST(RawFileReader, BandsInAnyOrderReadTheRowsOfTheFileForEveryLength) {
    QTemporaryDir folder;
    const QString path = folder.filePath("pic.raw");
    const int width = 13;
    const int height = 7;
    const qsizetype pixels = 2 * width * height;
    // One bit a pixel, rounded up to whole bytes: 13 x 7 = 91 bits need (91 + 7) / 8 = 12 bytes.
    const qsizetype mask = (width * height + 7) / 8;
    // No mask plane, one mask byte, a short plane, the whole plane, and more.
    for (const qsizetype length :
         {pixels, pixels + 1, pixels + mask - 1, pixels + mask, pixels + mask + 9}) {
        SCOPED_TRACE(length);
        const QByteArray bytes =
            testing_support::randomBytes(length, static_cast<unsigned>(length));
        testing_support::writeBytes(path, bytes);
        // The reader ends with the loop body, so it is gone before the next length writes over the
        // same path.
        raw::RawFileReader reader(testing_support::u8(path), width, height);
        EXPECT_EQ(reader.hasMask(), length > pixels);
        // mid() stops at the end of the array, so the five lengths expect 0, 1, 11, 12 and 12 mask
        // bytes. The 9 surplus bytes of the last one must not turn up in the mask.
        const QByteArray expectedMask = bytes.mid(pixels, mask);
        EXPECT_EQ(reader.readMask(), Bytes(expectedMask.begin(), expectedMask.end()));
        // One buffer with room for the whole picture serves all the bands, so the length of a band
        // has to come from what readRows returns, not from the buffer.
        Bytes band(static_cast<std::size_t>(pixels));
        // Bands go from the bottom of the picture upwards. With 3 rows a band they start at rows 4
        // and 1, and row 0 is left out; band heights 1 and 7 do reach it.
        for (int count = 1; count <= height; ++count)
            for (int first = height - count; first >= 0; first -= count) {
                const auto rows = reader.readRows(first, count, band);
                // Fatal on purpose: std::equal below takes its length from rows alone and would
                // run past the file's bytes if the band were too long.
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(2 * width * count));
                EXPECT_TRUE(std::equal(rows.begin(), rows.end(),
                                       reinterpret_cast<const std::uint8_t*>(bytes.constData()) +
                                           2 * width * first))
                    << "rows " << first << " to " << first + count - 1;
            }
    }
}

TEST(RawFileReader, RefusesWhatItCannotReadBeforeReadingIt) {
    QTemporaryDir folder;
    // 31 bytes, one short of the 32 that 4 x 4 pixels need.
    testing_support::writeBytes(folder.filePath("short.raw"),
                                testing_support::randomBytes(2 * 16 - 1, 1));
    QDir(folder.path()).mkdir("folder.raw");
    // The last row pairs a bad size with a missing file and expects the size error, which fixes
    // the order of the checks: the size is judged before the file is opened.
    const std::tuple<QString, int, int, QString> cases[] = {
        {folder.filePath("short.raw"), 4, 4, "Read beyond end of file"},
        {folder.filePath("gone.raw"), 4, 4, "File not found"},
        {folder.filePath("no/such/x.raw"), 4, 4, "Invalid filename"},
        {folder.filePath("folder.raw"), 1, 1, "File access denied"},
        {folder.filePath("short.raw"), 0, 4, "Invalid image size 0 x 4"},
        {folder.filePath("gone.raw"), 4, -1, "Invalid image size 4 x -1"},
    };
    for (const auto& [path, width, height, expected] : cases)
        EXPECT_EQ(errorMessageOf([&] { raw::RawFileReader(testing_support::u8(path), width, height); }), expected)
            << path.toStdString() << " " << width << "x" << height;
}

} // namespace
