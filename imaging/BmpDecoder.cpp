#include "BmpDecoder.h"

#include "BmpFormat.h"
#include "Errors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pelmaro::bmp {

namespace {

// Why a bitmap is refused, before the messages are chosen.
struct NotValid {};
struct TooLarge {
    std::int64_t width;
    std::int64_t height;
};

constexpr Rgb black = 0xFF000000u;
constexpr Rgb white = 0xFFFFFFFFu;

// The file read in order from a position that may lie beyond its end, where
// reads give nothing, through a buffer of its own.
class Stream {
public:
    explicit Stream(ByteSource& source)
        : source_(source), length_(std::max<std::int64_t>(source.length(), 0)) {}

    std::int64_t position() const { return position_; }
    bool atEnd() const { return position_ >= length_; }
    // A negative position is refused; the position stays.
    void seek(std::int64_t position) {
        if (position >= 0)
            position_ = position;
    }

    // Up to `count` bytes from the position on: how many there were.
    std::size_t read(std::uint8_t* out, std::size_t count) {
        std::size_t total = 0;
        while (total < count && position_ < length_) {
            if (position_ < bufferStart_ || position_ >= bufferStart_ + std::int64_t(bufferLength_))
                fill();
            const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
            const std::size_t taken = std::min(count - total, bufferLength_ - at);
            std::memcpy(out + total, buffer_.data() + at, taken);
            total += taken;
            position_ += static_cast<std::int64_t>(taken);
        }
        return total;
    }
    // One byte into `byte`; false, `byte` as it was, at the end.
    bool get(std::uint8_t& byte) { return read(&byte, 1) == 1; }
    bool skip() {
        std::uint8_t byte = 0;
        return get(byte);
    }

private:
    void fill() {
        bufferStart_ = position_;
        bufferLength_ =
            static_cast<std::size_t>(std::min<std::int64_t>(buffer_.size(), length_ - position_));
        source_.readAt(bufferStart_, std::span(buffer_.data(), bufferLength_));
    }

    ByteSource& source_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    std::array<std::uint8_t, 64 * 1024> buffer_{};
    std::int64_t bufferStart_ = 0;
    std::size_t bufferLength_ = 0;
};

// The headers as Qt's reader reads them (HeaderReading::ReaderOfRecord), and
// refused as it refuses them: no "BM", headers cut short, bit counts other than
// 1, 4, 8, 16, 24 and 32, planes other than 1, a compression that does not go
// with the bit count, and sides it cannot take.
BmpHeader readableHeader(ByteSource& source) {
    const std::optional<BmpHeader> read = readHeader(source, HeaderReading::ReaderOfRecord);
    if (!read || !read->signature)
        throw NotValid{};
    const BmpHeader& header = *read;
    const std::uint32_t bits = header.bitsPerPixel;
    const std::uint32_t compression = header.compression;
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ||
        header.planes != 1)
        throw NotValid{};
    if (!(compression == noCompression || (bits == 4 && compression == runLength4) ||
          (bits == 8 && compression == runLength8) ||
          ((bits == 16 || bits == 32) && compression == colourMasks)))
        throw NotValid{};
    if (header.height == INT_MIN || header.width <= 0 || header.height == 0 ||
        std::uint64_t(header.width) * std::uint64_t(std::abs(header.height)) > mostReaderPixels)
        throw NotValid{};
    return header;
}

// The channel of a mask, which Qt's reader refuses when it has all 32 bits.
Channel readableChannel(std::uint32_t mask) {
    const std::optional<Channel> channel = channelOf(mask);
    if (!channel)
        throw NotValid{};
    return *channel;
}

// Qt's picture format of a bitmap, for the bytes it would take.
std::int64_t qtRowBytes(const BmpHeader& header) {
    const std::int64_t width = header.width;
    if (header.bitsPerPixel == 1)
        return (width + 31) / 32 * 4;
    if (header.bitsPerPixel <= 8)
        return (width + 3) / 4 * 4;
    return width * 4;
}

// Palette indexes in rows of `stride` bytes, the last row of the picture at
// the start of the buffer, as run-length data and plain rows address them.
struct IndexRows {
    std::int64_t stride = 0;
    std::vector<std::uint8_t> bytes;
};

// The run-length rows, as Qt's reader follows them: a run is cut where it
// would pass the end of the bottom row alone, so that in the rows above it
// runs on into the row below; a delta stops at the last column and row; a
// literal run cut short refuses the file, anything else cut short ends the
// picture.
void readRunLength(Stream& in, int width, int height, bool fourBits, IndexRows& rows) {
    std::uint8_t* data = rows.bytes.data();
    const std::int64_t stride = rows.stride;
    int x = 0;
    int y = 0;
    std::int64_t p = std::int64_t(height - 1) * stride;
    const std::int64_t end = p + width;
    std::uint8_t b = 0;
    // The byte that the steps of a delta, the index of an eight-bit run and
    // the last nibble of an odd four-bit literal are read into: a read at the
    // end of the file leaves it as it was, as Qt's reader leaves its one byte
    // for all three.
    std::uint8_t scratch = 0;
    while (y < height) {
        if (!in.get(b))
            break;
        if (b == 0) {
            if (!in.get(b) || b == 1) {
                y = height; // end of the bitmap
            } else if (b == 0) {
                // end of the line
                x = 0;
                ++y;
                p = std::int64_t(height - y - 1) * stride;
            } else if (b == 2) {
                // a delta: right and up
                in.get(scratch);
                x += scratch;
                in.get(scratch);
                y += scratch;
                if (x >= width)
                    x = width - 1;
                if (y >= height)
                    y = height - 1;
                p = std::int64_t(height - y - 1) * stride + x;
            } else {
                // a literal run of b pixels, padded to an even number of bytes
                if (p + b > end)
                    b = static_cast<std::uint8_t>(end - p);
                const int count = b;
                if (fourBits) {
                    for (int i = count / 2; i > 0; --i) {
                        in.get(b);
                        data[p++] = b >> 4;
                        data[p++] = b & 0x0Fu;
                    }
                    if (count & 1) {
                        in.get(scratch);
                        data[p++] = scratch >> 4;
                    }
                    if ((((count & 3) + 1) & 2) == 2)
                        in.skip();
                } else {
                    if (in.read(data + p, std::size_t(count)) != std::size_t(count))
                        throw NotValid{};
                    if (count & 1)
                        in.skip();
                    p += count;
                }
                x += count;
            }
        } else {
            // a run of b pixels of one byte's index (two alternating for four bits)
            if (p + b > end)
                b = static_cast<std::uint8_t>(end - p);
            const int count = b;
            if (fourBits) {
                in.get(b);
                for (int i = count / 2; i > 0; --i) {
                    data[p++] = b >> 4;
                    data[p++] = b & 0x0Fu;
                }
                if (count & 1)
                    data[p++] = b >> 4;
            } else {
                in.get(scratch);
                std::memset(data + p, scratch, std::size_t(count));
                p += count;
            }
            x += count;
        }
    }
}

Picture decode(ByteSource& source, BitmapMessages messages) {
    const BmpHeader header = readableHeader(source);
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(std::abs(header.height));
    const bool topDown = header.height < 0;
    const std::uint32_t bits = header.bitsPerPixel;
    const std::uint32_t compression = header.compression;

    if (beyondMemoryLimit(width, height)) {
        // A bottom-up picture's size is the claimed one; a top-down picture
        // Qt could not have made is not valid, as Qt's reader has it.
        if (messages == BitmapMessages::Picture && topDown &&
            qtRowBytes(header) * height > pictureMemoryLimit)
            throw NotValid{};
        throw TooLarge{width, height};
    }
    // Qt's reader has read the whole of a header it knows, and 12 bytes of any
    // other; the tables start where the header's length says (taken as a
    // signed number, as it does).
    Stream in(source);
    in.seek(std::int64_t(fileHeaderLength) +
            (header.commonLayout ? header.headerLength : coreHeaderLength));
    if (in.atEnd())
        throw NotValid{};
    in.seek(std::int64_t(fileHeaderLength) + static_cast<std::int32_t>(header.headerLength));

    // The masks of a header shorter than 108 bytes follow it.
    const bool masked = compression == colourMasks && (bits == 16 || bits == 32);
    if (masked && header.headerLength < version4HeaderLength) {
        if (!header.complete)
            throw NotValid{};
        in.seek(in.position() + 12);
    }
    const std::uint32_t masks[4] = {header.redMask, header.greenMask, header.blueMask,
                                    header.alphaMask};
    const bool alpha = (compression == colourMasks ||
                        (compression == noCompression && bits == 32 && masks[3] == 0xFF000000u)) &&
                       masks[3] != 0;

    int colours = 0;
    if (bits <= 8) {
        const std::uint32_t count = header.colorsUsed != 0 ? header.colorsUsed : 1u << bits;
        if (count > 256)
            throw NotValid{};
        colours = static_cast<int>(count);
    }

    std::array<Rgb, 256> palette;
    palette.fill(black);
    Channel red, green, blue, opacity;
    if (colours > 0) {
        const std::size_t entry = header.headerLength == coreHeaderLength ? 3 : 4;
        for (int i = 0; i < colours; ++i) {
            std::uint8_t stored[4];
            if (in.read(stored, entry) != entry)
                throw NotValid{};
            palette[std::size_t(i)] = rgb(stored[2], stored[1], stored[0]);
            if (in.atEnd())
                throw NotValid{};
        }
    } else {
        const std::array<std::uint32_t, 3> rgbMasks =
            masked ? std::array{masks[0], masks[1], masks[2]} : plainMasksOf(bits);
        red = readableChannel(rgbMasks[0]);
        green = readableChannel(rgbMasks[1]);
        blue = readableChannel(rgbMasks[2]);
        if (masked || alpha)
            opacity = readableChannel(masks[3]);
    }

    // An offset from 2^31 on is a negative number to Qt's reader: ignored.
    const std::int32_t pixelOffset = static_cast<std::int32_t>(header.pixelOffset);
    if (pixelOffset >= 0 && pixelOffset > in.position())
        in.seek(pixelOffset);

    Picture picture(width, height, alpha);
    // Row r of Qt's picture before a top-down picture is turned over.
    const auto pictureRow = [&](int r) { return topDown ? height - 1 - r : r; };

    if (bits >= 16) {
        std::fill(picture.pixels.begin(), picture.pixels.end(), alpha ? 0u : black);
        const std::size_t stored = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
        const std::size_t step = std::size_t(bits) / 8;
        std::vector<std::uint8_t> row(stored);
        for (int r = height - 1; r >= 0; --r) {
            if (in.read(row.data(), stored) != stored)
                break;
            Rgb* out = picture.row(pictureRow(r));
            const std::uint8_t* at = row.data();
            for (int x = 0; x < width; ++x, at += step) {
                std::uint32_t pixel = word16(at);
                if (bits > 16)
                    pixel |= std::uint32_t(at[2]) << 16;
                if (bits > 24)
                    pixel |= std::uint32_t(at[3]) << 24;
                out[x] = (alpha ? opacity.of(pixel) << 24 : black) | red.of(pixel) << 16 |
                         green.of(pixel) << 8 | blue.of(pixel);
            }
        }
        return picture;
    }

    if (bits == 1) {
        const std::size_t stride = (std::size_t(width) + 31) / 32 * 4;
        std::vector<std::uint8_t> bytes(stride * std::size_t(height));
        for (int r = height - 1; r >= 0; --r)
            if (in.read(bytes.data() + stride * std::size_t(r), stride) != stride)
                break;
        // A one-colour table shows its ones white; only two entries count.
        const Rgb table[2] = {palette[0], colours == 1 ? white : palette[1]};
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* stored = bytes.data() + stride * std::size_t(r);
            Rgb* out = picture.row(pictureRow(r));
            for (int x = 0; x < width; ++x)
                out[x] = table[stored[x / 8] >> (7 - x % 8) & 1u];
        }
        return picture;
    }

    IndexRows rows;
    rows.stride = (std::int64_t(width) + 3) / 4 * 4;
    rows.bytes.assign(std::size_t(rows.stride) * std::size_t(height), 0);
    const std::size_t stride = std::size_t(rows.stride);
    if (compression == runLength4 || compression == runLength8) {
        readRunLength(in, width, height, compression == runLength4, rows);
    } else if (bits == 4) {
        const std::size_t stored = (std::size_t(width) + 7) / 8 * 4;
        std::vector<std::uint8_t> row(stored);
        for (int r = height - 1; r >= 0; --r) {
            if (in.read(row.data(), stored) != stored)
                break;
            std::uint8_t* out = rows.bytes.data() + stride * std::size_t(r);
            for (int x = 0; x < width; ++x)
                out[x] = x % 2 == 0 ? row[std::size_t(x / 2)] >> 4 : row[std::size_t(x / 2)] & 0x0Fu;
        }
    } else {
        for (int r = height - 1; r >= 0; --r)
            if (in.read(rows.bytes.data() + stride * std::size_t(r), stride) != stride)
                break;
    }
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* stored = rows.bytes.data() + stride * std::size_t(r);
        Rgb* out = picture.row(pictureRow(r));
        for (int x = 0; x < width; ++x)
            out[x] = palette[stored[x]];
    }
    return picture;
}

// The file, opened as every picture file is (Files.h).
std::unique_ptr<InputFile> opened(const std::string& path) {
    return std::make_unique<InputFile>(openPictureFile(path), path);
}

// Whether the row reader refuses the file for rows beyond its end.
bool rowsBeyondEnd(ByteSource& source) {
    const std::optional<BmpHeader> header = readHeader(source);
    return header &&
           pixelDataBeyondEnd(*header, std::uint64_t(std::max<std::int64_t>(source.length(), 0)));
}

} // namespace

Picture decodeBitmap(ByteSource& source, BitmapMessages messages) {
    const bool bitmap = messages == BitmapMessages::Bitmap;
    if (bitmap && rowsBeyondEnd(source))
        throw Error(ErrorCode::BitmapNotValid);
    try {
        return decode(source, messages);
    } catch (const NotValid&) {
        if (bitmap)
            throw Error(ErrorCode::BitmapNotValid);
        throw Error(ErrorCode::PictureNotValid, {}, ErrorStep::Read, 0, "Unable to read image data");
    } catch (const TooLarge& size) {
        if (bitmap)
            throw Error(ErrorCode::BitmapNotValid);
        throw Error(tooLargeMessage(size.width, size.height));
    }
}

Picture decodeBitmap(const std::string& path, BitmapMessages messages) {
    const std::unique_ptr<InputFile> file = opened(path);
    return decodeBitmap(*file, messages);
}

} // namespace pelmaro::bmp
