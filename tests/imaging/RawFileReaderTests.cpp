// The band-at-a-time RAW reader against readRawFile: the same bytes, the same
// mask and the same errors for every length of file.
#include "RawFile.h"
#include "RawFileReader.h"
#include "RawFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <vector>

namespace raw = pelmaro::raw;
using testing_support::errorMessageOf;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RawFileReader, ReadsWhatReadRawFileReadsForEveryFileLength) {
    QTemporaryDir folder;
    const QString path = folder.filePath("pic.raw");
    const int width = 13;
    const int height = 7;
    const qsizetype pixels = 2 * width * height;
    const qsizetype mask = (width * height + 7) / 8;
    // No mask plane, one mask byte, a short plane, the whole plane, and more.
    for (const qsizetype length :
         {pixels, pixels + 1, pixels + mask - 1, pixels + mask, pixels + mask + 9}) {
        SCOPED_TRACE(length);
        testing_support::writeBytes(
            path, testing_support::randomBytes(length, static_cast<unsigned>(length)));
        const raw::RawPlanes planes = raw::readRawFile(path, width, height);
        raw::RawFileReader reader(path, width, height);
        EXPECT_EQ(reader.maskLength(), planes.maskLength);
        EXPECT_EQ(reader.hasMask(), planes.hasMask());
        EXPECT_EQ(reader.readMask(), planes.mask);
        // Bands of every height, in any order, read the rows of the plane.
        Bytes band(static_cast<std::size_t>(pixels));
        for (int count = 1; count <= height; ++count)
            for (int first = height - count; first >= 0; first -= count) {
                const auto rows = reader.readRows(first, count, band);
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(2 * width * count));
                EXPECT_TRUE(
                    std::equal(rows.begin(), rows.end(), planes.pixels.begin() + 2 * width * first))
                    << "rows " << first << " to " << first + count - 1;
            }
    }
}

TEST(RawFileReader, FailsAsReadRawFileFails) {
    QTemporaryDir folder;
    testing_support::writeBytes(folder.filePath("short.raw"),
                                testing_support::randomBytes(2 * 16 - 1, 1));
    QDir(folder.path()).mkdir("folder.raw");
    const std::tuple<QString, int, int> cases[] = {
        {folder.filePath("short.raw"), 4, 4},     {folder.filePath("gone.raw"), 4, 4},
        {folder.filePath("no/such/x.raw"), 4, 4}, {folder.filePath("folder.raw"), 1, 1},
        {folder.filePath("short.raw"), 0, 4},     {folder.filePath("short.raw"), 4, -1},
    };
    for (const auto& [path, width, height] : cases) {
        const QString expected = errorMessageOf([&] { raw::readRawFile(path, width, height); });
        EXPECT_NE(expected, "<no error>");
        EXPECT_EQ(errorMessageOf([&] { raw::RawFileReader(path, width, height); }), expected)
            << path.toStdString() << " " << width << "x" << height;
    }
}

} // namespace
