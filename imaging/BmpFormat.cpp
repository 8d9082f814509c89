/*
 * Turns the first bytes of a BMP file into a BmpHeader and answers what can be known from that
 * header alone. readHeader fetches the bytes and parseHeader picks a field layout by the header
 * length and the HeaderReading. It then fills the fields in file order, stopping early with
 * `complete` false where the bytes run out. rowLength and pixelDataBeyondEnd work on the result
 * without touching the file, and channelOf turns a mask into the shift and scale applied to
 * pixels.
 */
#include "BmpFormat.h"

#include <algorithm>
#include <cstdlib>

namespace pelmaro::bmp {

namespace {

// The bytes up to the colour count of the common header, and up to its end.
constexpr std::size_t compressionEnd = 34;
// 14 + 40 = 54, which is also where the 108 and 124-byte headers keep their masks.
constexpr std::size_t commonHeaderEnd = fileHeaderLength + commonHeaderLength;

// The header lengths whose fields Qt's reader takes where the common header has
// them.
bool readerOfRecordKnows(std::uint32_t headerLength) {
    return headerLength == commonHeaderLength || headerLength == os2HeaderLength ||
           headerLength == version4HeaderLength || headerLength == version5HeaderLength;
}

} // namespace

BmpSides sidesOf(std::span<const std::uint8_t, sidesPrefixLength> prefix) {
    // Read as the fields of the longer headers, the 16-bit sides of a 12-byte
    // header would claim millions by hundreds of thousands of pixels.
    if (word32(prefix.data() + 14) == coreHeaderLength)
        return {word16(prefix.data() + 18), word16(prefix.data() + 20)};
    // The cast to 32 signed bits comes before the widening, so 0xFFFFFFFF becomes -1, not
    // 4294967295.
    return {static_cast<std::int32_t>(word32(prefix.data() + 18)),
            static_cast<std::int32_t>(word32(prefix.data() + 22))};
}

bool BmpHeader::plainRows() const {
    return compression == noCompression ||
           (compression == colourMasks && headerLength != os2HeaderLength);
}

std::uint64_t BmpHeader::rowLength() const {
    const std::uint64_t side = static_cast<std::uint64_t>(std::llabs(width));
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // 12 bytes with 3 of padding. A 32-bit width times a 16-bit depth stays well inside 64 bits.
    return (side * bitsPerPixel + 31) / 32 * 4;
}

std::optional<BmpHeader> parseHeader(std::span<const std::uint8_t> bytes, HeaderReading reading) {
    // These 26 bytes also reach the end of the bit count at offset 24, so the short layout below
    // needs no further length check.
    if (bytes.size() < sidesPrefixLength)
        return std::nullopt;
    const bool ofRecord = reading == HeaderReading::ReaderOfRecord;
    const std::uint8_t* at = bytes.data();
    BmpHeader header;
    header.signature = at[0] == 'B' && at[1] == 'M';
    header.pixelOffset = word32(at + 10);
    header.headerLength = word32(at + 14);
    const BmpSides sides = sidesOf(bytes.first<sidesPrefixLength>());
    header.width = sides.width;
    header.height = sides.height;
    header.commonLayout = ofRecord ? readerOfRecordKnows(header.headerLength)
                                   : header.headerLength >= commonHeaderLength;
    if (!header.commonLayout) {
        if (!ofRecord && header.headerLength != coreHeaderLength)
            return std::nullopt;
        if (ofRecord) {
            // Qt's reader takes the 16-bit sides for signed numbers.
            header.width = static_cast<std::int16_t>(word16(at + 18));
            header.height = static_cast<std::int16_t>(word16(at + 20));
        }
        header.planes = word16(at + 22);
        header.bitsPerPixel = word16(at + 24);
        header.complete = true;
        return header;
    }
    // The known lengths end at 14 + 124 = 138 bytes, so a whole header always fits the buffer of
    // readHeader.
    if (bytes.size() < (ofRecord ? fileHeaderLength + header.headerLength : compressionEnd))
        return std::nullopt;
    header.planes = word16(at + 26);
    header.bitsPerPixel = word16(at + 28);
    header.compression = word32(at + 30);
    // Only a Stored reading gets here short; its header goes back with `complete` false and no
    // colour count.
    if (bytes.size() < commonHeaderEnd)
        return header;
    header.colorsUsed = word32(at + 46);
    const bool longHeader = header.headerLength >= version4HeaderLength;
    const bool masksAfter =
        header.compression == colourMasks &&
        (header.headerLength == commonHeaderLength || header.headerLength == os2HeaderLength);
    if (!longHeader && !masksAfter) {
        header.complete = true;
        return header;
    }
    // 54 after a 40-byte header, 78 after a 64-byte one. The long headers hold four masks (16
    // bytes), the others three, so their alpha mask stays 0.
    const std::size_t masksStart =
        longHeader ? commonHeaderEnd : fileHeaderLength + header.headerLength;
    header.complete = bytes.size() >= masksStart + (longHeader ? 16 : 12);
    if (!header.complete)
        return header;
    const std::uint8_t* masks = at + masksStart;
    header.redMask = word32(masks);
    header.greenMask = word32(masks + 4);
    header.blueMask = word32(masks + 8);
    if (longHeader)
        header.alphaMask = word32(masks + 12);
    return header;
}

std::optional<BmpHeader> readHeader(ByteSource& source, HeaderReading reading) {
    std::array<std::uint8_t, longestHeaders> bytes{};
    // A file shorter than the buffer is read only up to its length, and parseHeader judges the
    // shorter span.
    const std::size_t got = static_cast<std::size_t>(
        std::clamp<std::int64_t>(source.length(), 0, std::int64_t(bytes.size())));
    source.readAt(0, std::span(bytes.data(), got));
    return parseHeader(std::span(bytes.data(), got), reading);
}

bool pixelDataBeyondEnd(const BmpHeader& header, std::uint64_t fileLength) {
    const bool runLength = header.compression == runLength8 || header.compression == runLength4;
    // The length of coded rows cannot be told from the header, so only their start is checked.
    if (runLength)
        return header.pixelOffset >= fileLength;
    const std::uint64_t row = header.rowLength();
    const std::uint64_t pixelBytes =
        fileLength > header.pixelOffset ? fileLength - header.pixelOffset : 0;
    const std::uint64_t height = static_cast<std::uint64_t>(std::llabs(header.height));
    // Dividing avoids the overflow that row * height could reach. With rows of 12 bytes and a
    // height of 10, 119 bytes give 9 and fall short, 120 give 10 and suffice. A row of 0 bytes
    // must be ruled out before the division.
    return header.plainRows() && row != 0 && pixelBytes / row < height;
}

std::optional<Channel> channelOf(std::uint32_t mask) {
    unsigned shift = 0;
    // A mask of 0 leaves the loop at once with shift 0, and its channel is 0 for every pixel.
    // Otherwise the loop ends at the lowest set bit: 0x7C00 gives shift 10, largest value 31 and
    // scale 256 / 32 = 8.
    while (mask >> shift != 0 && (mask >> shift & 1u) == 0)
        ++shift;
    const std::uint32_t largest = mask >> shift;
    if (largest == 0xFFFFFFFFu)
        return std::nullopt;
    return Channel{mask, shift, 256u / (largest + 1u)};
}

std::array<std::uint32_t, 3> plainMasksOf(std::uint32_t bitsPerPixel) {
    if (bitsPerPixel == 16)
        return {0x7C00u, 0x03E0u, 0x001Fu};
    return {0xFF0000u, 0x00FF00u, 0x0000FFu};
}

} // namespace pelmaro::bmp
