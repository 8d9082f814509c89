#include "BmpFormat.h"

#include <cstdlib>

namespace pelmaro::bmp {

BmpSides sidesOf(std::span<const std::uint8_t, sidesPrefixLength> prefix) {
    // Read as the fields of the longer headers, the 16-bit sides of a 12-byte
    // header would claim millions by hundreds of thousands of pixels.
    if (word32(prefix.data() + 14) == coreHeaderLength)
        return {word16(prefix.data() + 18), word16(prefix.data() + 20)};
    return {static_cast<std::int32_t>(word32(prefix.data() + 18)),
            static_cast<std::int32_t>(word32(prefix.data() + 22))};
}

bool BmpHeader::plainRows() const {
    return compression == 0 || (compression == 3 && headerLength != os2HeaderLength);
}

std::uint64_t BmpHeader::rowLength() const {
    const std::uint64_t side = static_cast<std::uint64_t>(std::llabs(width));
    return (side * bitsPerPixel + 31) / 32 * 4;
}

std::optional<BmpHeader> parseHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sidesPrefixLength)
        return std::nullopt;
    const std::uint8_t* at = bytes.data();
    BmpHeader header;
    header.signature = at[0] == 'B' && at[1] == 'M';
    header.pixelOffset = word32(at + 10);
    header.headerLength = word32(at + 14);
    const BmpSides sides = sidesOf(bytes.first<sidesPrefixLength>());
    header.width = sides.width;
    header.height = sides.height;
    if (header.headerLength == coreHeaderLength) {
        header.planes = word16(at + 22);
        header.bitsPerPixel = word16(at + 24);
        header.complete = true;
        return header;
    }
    if (header.headerLength < commonHeaderLength || bytes.size() < 34)
        return std::nullopt;
    header.planes = word16(at + 26);
    header.bitsPerPixel = word16(at + 28);
    header.compression = word32(at + 30);
    const bool longHeader = header.headerLength >= 108;
    const bool masksAfter = header.headerLength == commonHeaderLength && header.compression == 3;
    const std::size_t needed = fileHeaderLength + (longHeader   ? 40 + 16
                                                   : masksAfter ? 40 + 12
                                                                : 40);
    header.complete = bytes.size() >= needed;
    if (!header.complete)
        return header;
    header.colorsUsed = word32(at + 46);
    if (longHeader || masksAfter) {
        const std::uint8_t* masks = at + fileHeaderLength + commonHeaderLength;
        header.redMask = word32(masks);
        header.greenMask = word32(masks + 4);
        header.blueMask = word32(masks + 8);
        if (longHeader)
            header.alphaMask = word32(masks + 12);
    }
    return header;
}

bool pixelDataBeyondEnd(const BmpHeader& header, std::uint64_t fileLength) {
    const bool runLength = header.compression == 1 || header.compression == 2;
    if (runLength)
        return header.pixelOffset >= fileLength;
    const std::uint64_t row = header.rowLength();
    const std::uint64_t pixelBytes =
        fileLength > header.pixelOffset ? fileLength - header.pixelOffset : 0;
    const std::uint64_t height = static_cast<std::uint64_t>(std::llabs(header.height));
    return header.plainRows() && row != 0 && pixelBytes / row < height;
}

} // namespace pelmaro::bmp
