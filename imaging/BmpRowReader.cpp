/*
 * Decodes plain BMP rows straight from the file, a band at a time, and leaves other kinds
 * undecoded. Both constructors run start, which reads the headers, throws when the file is too
 * short for its pixel data and otherwise lets decide judge the format. decide stores the geometry,
 * palette and channels and sets decodes_ last, so the rows may be asked for only once that is
 * true. readRows then fetches a band in one read and has decodeRow convert each row, and picture
 * builds the whole image through readRows.
 */
#include "BmpRowReader.h"

#include "Errors.h"
#include "Files.h"
#include "RowCodec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pelmaro::bmp {

namespace {

// Opaque black, for pixel indexes beyond the stored palette.
constexpr Rgb paletteFallback = 0xFF000000u;

// The file, opened as every picture file is (Files.h).
std::unique_ptr<ByteSource> opened(const std::string& path) {
    return std::make_unique<InputFile>(openPictureFile(path), path);
}

} // namespace

BmpRowReader::BmpRowReader(const std::string& path)
    : file_(opened(path)) {
    start();
}

BmpRowReader::BmpRowReader(std::unique_ptr<ByteSource> source) : file_(std::move(source)) {
    start();
}

void BmpRowReader::start() {
    const std::uint64_t fileLength = static_cast<std::uint64_t>(file_->length());
    const std::optional<BmpHeader> header = readHeader(*file_);
    // No exception here: decodes_ is simply not set, as for every format that decide turns down.
    if (!header)
        return;
    // Checked before decide, so it also throws for kinds this reader does not decode, such as
    // run-length data starting at or beyond the end. For the plain rows it does decode, it
    // guarantees that every row lies inside the file.
    if (pixelDataBeyondEnd(*header, fileLength))
        throw Error(ErrorCode::BitmapNotValid);
    decide(*header, fileLength);
}

// Each early return leaves decodes_ unset; palette_ may already be filled by then, so it says
// nothing about whether the file is decoded.
void BmpRowReader::decide(const BmpHeader& header, std::uint64_t fileLength) {
    const std::uint32_t bits = header.bitsPerPixel;
    // A Stored reading accepts every length from 40 on, so the 64-byte header and unusual lengths
    // have to be turned away here.
    const bool knownHeader = header.headerLength == commonHeaderLength ||
                             header.headerLength == version4HeaderLength ||
                             header.headerLength == version5HeaderLength;
    const bool plain =
        header.compression == noCompression &&
        (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool masked = header.compression == colourMasks && (bits == 16 || bits == 32);
    if (!header.signature || !header.complete || !knownHeader || header.planes != 1 ||
        !(plain || masked))
        return;
    // INT_MIN is excluded because its absolute value, 2^31, would not fit the int height_.
    if (header.width <= 0 || header.height == 0 || header.height <= INT_MIN ||
        header.height > INT_MAX)
        return;
    const std::uint64_t width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t height = static_cast<std::uint64_t>(std::llabs(header.height));
    // Both sides are at most 2^31 here, so their product cannot overflow 64 bits. The check comes
    // before the palette is read.
    if (width * height > mostReaderPixels || beyondMemoryLimit(width, height))
        return;
    // Pictures with an alpha channel are the bitmap decoder's, which keeps it.
    const bool alpha =
        (masked && header.alphaMask != 0) ||
        (header.compression == noCompression && bits == 32 && header.alphaMask == 0xFF000000u);
    if (alpha)
        return;

    std::uint64_t tablesEnd = fileHeaderLength + header.headerLength;
    // After a 40-byte header the masks take 12 more bytes, moving the end from 54 to 66; the
    // longer headers already count them in their length.
    if (masked && header.headerLength == commonHeaderLength)
        tablesEnd += 12;
    if (bits <= 8) {
        // A colour count of 0 stands for the full palette, 16 entries for 4 bits. The limit of 256
        // below also keeps the read inside `entries`.
        const std::uint32_t colours = header.colorsUsed != 0 ? header.colorsUsed : 1u << bits;
        // One-bit pictures with other than two colours are the bitmap
        // decoder's: the reader of record has rules of its own for them.
        if (colours > 256 || (bits == 1 && colours != 2))
            return;
        std::array<std::uint8_t, 256 * 4> entries{};
        if (tablesEnd + 4 * colours > fileLength)
            return;
        readAt(tablesEnd, entries.data(), 4 * colours);
        // Always 256 entries, whatever the file stores, so decodeRow can look up any byte without
        // a range check.
        palette_.assign(256, paletteFallback);
        for (std::uint32_t i = 0; i < colours; ++i)
            palette_[i] = rgb(entries[4 * i + 2], entries[4 * i + 1], entries[4 * i]);
        tablesEnd += 4 * colours;
    }
    // An offset into the tables makes the reader of record read the rows right
    // after them: the bitmap decoder's case.
    if (header.pixelOffset < tablesEnd)
        return;

    // Palette pictures pass through here too, with the 8-8-8 masks, though decodeRow does not use
    // the channels for them.
    const std::array<std::uint32_t, 3> masks =
        masked ? std::array{header.redMask, header.greenMask, header.blueMask} : plainMasksOf(bits);
    const std::optional<Channel> red = channelOf(masks[0]);
    const std::optional<Channel> green = channelOf(masks[1]);
    const std::optional<Channel> blue = channelOf(masks[2]);
    if (!red || !green || !blue)
        return;
    red_ = *red;
    green_ = *green;
    blue_ = *blue;
    // The narrowing loses nothing after the range checks above. height_ is kept positive, with the
    // direction of the rows in topDown_ alone.
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    topDown_ = header.height < 0;
    bitsPerPixel_ = bits;
    pixelOffset_ = header.pixelOffset;
    rowLength_ = header.rowLength();
    decodes_ = true;
}

void BmpRowReader::readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t length) {
    file_->readAt(static_cast<std::int64_t>(offset), std::span(bytes, length));
}

void BmpRowReader::decodeRow(const std::uint8_t* stored, Rgb* row) const {
    const int width = width_;
    switch (bitsPerPixel_) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 takes byte 1 shifted down by 5.
        for (int x = 0; x < width; ++x)
            row[x] = palette_[stored[x / 8] >> (7 - x % 8) & 1u];
        break;
    case 4:
        // The left pixel of each pair is the high half of the byte: x = 5 takes the low half of
        // byte 2.
        for (int x = 0; x < width; ++x)
            row[x] = palette_[x % 2 == 0 ? stored[x / 2] >> 4 : stored[x / 2] & 0x0Fu];
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            row[x] = palette_[stored[x]];
        break;
    case 24: {
        // Four bytes loaded a pixel, the fourth dropped; the last pixel of the
        // row is read byte by byte, as nothing may follow it.
        int x = 0;
        // Blue, green, red read as a little-endian number already have the order of Rgb: bytes 10
        // 20 30 40 (hexadecimal) load as 0x40302010 and become 0xFF302010, the 40 belonging to the
        // next pixel.
        for (; x + 1 < width; ++x)
            row[x] = 0xFF000000u | (word32(stored + 3 * x) & 0x00FFFFFFu);
        for (; x < width; ++x)
            row[x] = rgb(stored[3 * x + 2], stored[3 * x + 1], stored[3 * x]);
        break;
    }
    // decide lets only 16 and 32 bits get this far.
    default: {
        const int bytes = static_cast<int>(bitsPerPixel_ / 8);
        // With these masks every scale is 1 and the bits are already in place, so the shortcut
        // gives the same pixels as the loop below.
        if (bitsPerPixel_ == 32 && red_.mask == 0xFF0000u && green_.mask == 0x00FF00u &&
            blue_.mask == 0x0000FFu) {
            for (int x = 0; x < width; ++x)
                row[x] = 0xFF000000u | (word32(stored + 4 * x) & 0x00FFFFFFu);
            break;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* at = stored + bytes * x;
            const std::uint32_t pixel = bytes == 2 ? word16(at) : word32(at);
            row[x] = rgb(red_.of(pixel), green_.of(pixel), blue_.of(pixel));
        }
    }
    }
}

// Fills `rows` with `count` rows from the top of the picture down, width_ pixels each. The caller
// keeps first + count within height_, as nothing here checks it.
void BmpRowReader::readRows(int first, int count, Rgb* rows) {
    if (count <= 0)
        return;
    // The stored rows of the band lie together in the file, in one order or
    // the other.
    const std::uint64_t firstStored =
        topDown_ ? std::uint64_t(first) : std::uint64_t(height_ - first - count);
    // Each thread has its own buffer, which keeps its capacity from one band to the next.
    thread_local std::vector<std::uint8_t> band;
    band.resize(static_cast<std::size_t>(rowLength_) * count);
    readAt(pixelOffset_ + firstStored * rowLength_, band.data(), band.size());
    for (int k = 0; k < count; ++k) {
        // Bottom-up files are turned over here. With a height of 100, rows 0 to 9 are stored rows
        // 90 to 99; k = 0 takes the last of the band, stored row 99, the top of the picture.
        const int stored = topDown_ ? k : count - 1 - k;
        decodeRow(band.data() + static_cast<std::size_t>(rowLength_) * stored,
                  rows + static_cast<std::size_t>(width_) * k);
    }
}

// Needs decodes_ to be true, as the size and the row layout come from decide.
Picture BmpRowReader::picture() {
    Picture image(width_, height_);
    paintPicture(image, [this](int first, int count, Rgb* rows) { readRows(first, count, rows); });
    return image;
}

} // namespace pelmaro::bmp
