// RAW bytes and a size: readRawFile, then both plane decoders, checked against
// the encoders (a decoded plane must encode back to the bytes it came from).
//
// Input: one flag byte, the width and the height as 32-bit little-endian
// numbers, then the file. Flag bit 0 takes the size as it stands (hostile sizes:
// the reader must refuse them before allocating anything the file cannot fill);
// otherwise each side is folded into 1..96 so that most inputs decode. Flag bit 1
// chooses little-endian pixel words.
#include "Errors.h"
#include "FuzzSupport.h"
#include "RawFile.h"
#include "RawFormat.h"

#include <algorithm>
#include <cstdlib>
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

    pelmaro::raw::RawPlanes planes;
    try {
        planes = pelmaro::raw::readRawFile(path, width, height);
    } catch (const pelmaro::InOutError& error) {
        FUZZ_CHECK(error.code() == pelmaro::InOutCode::ReadBeyondEnd);
        return 0;
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(error.message().startsWith(QStringLiteral("Invalid image size ")));
        FUZZ_CHECK(hostile); // folded sides are always valid
        return 0;
    }

    // A size the reader took is one the file fills.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    FUZZ_CHECK(2 * pixels <= fileLength);
    FUZZ_CHECK(planes.pixels.size() == 2 * pixels);
    FUZZ_CHECK(std::equal(planes.pixels.begin(), planes.pixels.end(), file));
    FUZZ_CHECK(planes.maskLength == std::int64_t(fileLength) - std::int64_t(2 * pixels));
    FUZZ_CHECK(
        planes.mask.size() ==
        std::min<std::uint64_t>(std::max<std::int64_t>(planes.maskLength, 0), (pixels + 7) / 8));
    FUZZ_CHECK(std::equal(planes.mask.begin(), planes.mask.end(), file + 2 * pixels));

    QImage picture;
    pelmaro::raw::decodePixelPlane(planes.pixels, width, height, picture, order);
    FUZZ_CHECK(picture.width() == width && picture.height() == height);
    FUZZ_CHECK(pelmaro::raw::encodePixelPlane(picture, width, height, order) == planes.pixels);
    // Every pixel is exactly the colour of its word.
    const QRgb* first = reinterpret_cast<const QRgb*>(picture.constScanLine(0));
    const std::uint16_t firstWord = order == pelmaro::raw::ByteOrder::BigEndian
                                        ? std::uint16_t(file[0] << 8 | file[1])
                                        : std::uint16_t(file[1] << 8 | file[0]);
    const std::uint32_t colour = Rgb565ToColor(firstWord);
    FUZZ_CHECK(qRed(*first) == int(colour & 0xFF) && qGreen(*first) == int(colour >> 8 & 0xFF) &&
               qBlue(*first) == int(colour >> 16 & 0xFF));

    if (planes.hasMask()) {
        QImage mask;
        pelmaro::raw::decodeMaskPlane(planes.mask, width, height, mask);
        FUZZ_CHECK(mask.width() == width && mask.height() == height);
        FUZZ_CHECK(pelmaro::raw::encodeMaskPlane(mask, width, height) ==
                   expectedMaskPlane(planes.mask, pixels));
    }
    return 0;
}
