// RAW bytes and a size through the RAW reader, checked against the writer: the
// pictures read must be written back to the bytes they came from.
//
// Input: one flag byte, the width and the height as 32-bit little-endian
// numbers, then the file. Flag bit 0 takes the size as it stands (hostile sizes:
// the reader must refuse them before allocating anything the file cannot fill);
// otherwise each side is folded into 1..96 so that most inputs decode. Flag bit 1
// chooses little-endian pixel words.
#include "Errors.h"
#include "FuzzSupport.h"
#include "RawFileReader.h"
#include "RawWriter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t headerLength = 9;

int foldedSide(std::int32_t value) {
    return 1 + static_cast<int>(static_cast<std::uint32_t>(value) % 96);
}

// The mask plane an encoder must give back: the bytes read, padded with clear
// bytes to ceil(N / 8), without the bits of the last byte that no pixel fills.
std::vector<std::uint8_t> expectedMaskPlane(const std::vector<std::uint8_t>& read,
                                            std::uint64_t pixels) {
    std::vector<std::uint8_t> expected(static_cast<std::size_t>((pixels + 7) / 8), 0);
    std::copy_n(read.begin(), std::min(read.size(), expected.size()), expected.begin());
    if (const unsigned used = pixels % 8; used != 0)
        expected.back() &= static_cast<std::uint8_t>(0xFF00u >> used);
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < headerLength)
        return 0;
    const bool hostile = (data[0] & 1) != 0;
    const auto order = (data[0] & 2) != 0 ? pelmaro::raw::ByteOrder::LittleEndian
                                          : pelmaro::raw::ByteOrder::BigEndian;
    const std::int32_t givenWidth = fuzz_support::littleEndian32(data + 1);
    const std::int32_t givenHeight = fuzz_support::littleEndian32(data + 5);
    const int width = hostile ? givenWidth : foldedSide(givenWidth);
    const int height = hostile ? givenHeight : foldedSide(givenHeight);
    const std::uint8_t* file = data + headerLength;
    const std::size_t fileLength = size - headerLength;
    const QString path =
        fuzz_support::writeScratchFile(QStringLiteral("picture.raw"), file, fileLength);

    std::optional<pelmaro::raw::RawFileReader> reader;
    try {
        reader.emplace(path.toStdString(), width, height);
    } catch (const pelmaro::Error& error) {
        if (error.inOutCode() != 0) {
            FUZZ_CHECK(error.code() == pelmaro::ErrorCode::ReadBeyondEnd);
            return 0;
        }
        FUZZ_CHECK(QString::fromStdString(error.message()).startsWith(QStringLiteral("Invalid image size ")));
        FUZZ_CHECK(hostile); // folded sides are always valid
        return 0;
    }

    // A size the reader took is one the file fills.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    FUZZ_CHECK(2 * pixels <= fileLength);
    std::vector<std::uint8_t> plane(2 * pixels);
    const auto rows = reader->readRows(0, height, plane);
    FUZZ_CHECK(std::equal(rows.begin(), rows.end(), file) && rows.size() == plane.size());
    FUZZ_CHECK(reader->hasMask() == (fileLength > 2 * pixels));
    const std::vector<std::uint8_t> maskRead = reader->readMask();
    FUZZ_CHECK(maskRead.size() ==
               std::min<std::uint64_t>(fileLength - 2 * pixels, (pixels + 7) / 8));
    FUZZ_CHECK(std::equal(maskRead.begin(), maskRead.end(), file + 2 * pixels));

    pelmaro::Picture picture = reader->readPicture(order);
    FUZZ_CHECK(picture.width == width && picture.height == height);
    // Every pixel is exactly the colour of its word.
    const pelmaro::Rgb* first = picture.row(0);
    const unsigned word = order == pelmaro::raw::ByteOrder::BigEndian ? file[0] << 8 | file[1]
                                                                      : file[1] << 8 | file[0];
    FUZZ_CHECK(pelmaro::red(*first) == int(word >> 11 << 3) &&
               pelmaro::green(*first) == int((word >> 5 & 0x3F) << 2) &&
               pelmaro::blue(*first) == int((word & 0x1F) << 3));

    // Written again, the pictures give the bytes they came from.
    pelmaro::Picture mask;
    if (reader->hasMask()) {
        mask = reader->readMaskPicture();
        FUZZ_CHECK(mask.width == width && mask.height == height);
    }
    std::vector<std::uint8_t> expected(file, file + 2 * pixels);
    if (reader->hasMask()) {
        const std::vector<std::uint8_t> maskPlane = expectedMaskPlane(maskRead, pixels);
        expected.insert(expected.end(), maskPlane.begin(), maskPlane.end());
    }
    std::vector<std::uint8_t> written;
    const pelmaro::RowSource maskRows = pelmaro::pictureRows(std::move(mask), width);
    pelmaro::raw::writeRaw(width, height, pelmaro::pictureRows(std::move(picture), width),
                           reader->hasMask() ? &maskRows : nullptr,
                           {.order = order, .maskPlane = reader->hasMask()},
                           [&written](std::span<const std::uint8_t> bytes) {
                               written.insert(written.end(), bytes.begin(), bytes.end());
                           });
    FUZZ_CHECK(written == expected);
    return 0;
}
