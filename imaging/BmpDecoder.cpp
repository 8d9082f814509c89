#include "BmpDecoder.h"

#include "BmpFormat.h"
#include "Errors.h"
#include "PictureDecoder.h"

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

constexpr std::uint64_t mostReaderPixels = std::uint64_t{16384} * 16384;
constexpr Rgb black = 0xFF000000u;
constexpr Rgb white = 0xFFFFFFFFu;

std::int32_t signed32(const std::uint8_t* at) { return static_cast<std::int32_t>(word32(at)); }
std::int32_t signed16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(word16(at)));
}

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

// The headers as Qt's reader takes them: the fields of the common header for
// lengths 40, 64, 108 and 124, the OS/2 1.x fields (16-bit signed sides, no
// compression, no colour count) for any other length.
struct Header {
    std::int32_t pixelOffset = 0;
    std::int32_t length = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planes = 0;
    std::int32_t bits = 0;
    std::int32_t compression = 0;
    std::int32_t colorsUsed = 0;
    std::uint32_t masks[4] = {}; // red, green, blue, alpha of a version 4 or 5 header
};

constexpr std::int32_t coreLength = 12;
constexpr std::int32_t version4Length = 108;
constexpr std::int32_t version5Length = 124;
constexpr std::int32_t plainRows = 0;
constexpr std::int32_t runLength8 = 1;
constexpr std::int32_t runLength4 = 2;
constexpr std::int32_t colourMasks = 3;

Header readHeader(Stream& in) {
    std::uint8_t file[14];
    if (in.read(file, 14) != 14 || file[0] != 'B' || file[1] != 'M')
        throw NotValid{};
    Header header;
    header.pixelOffset = signed32(file + 10);
    std::uint8_t length[4];
    if (in.read(length, 4) != 4)
        throw NotValid{};
    header.length = signed32(length);
    const std::int32_t known = header.length;
    if (known == 40 || known == 64 || known == version4Length || known == version5Length) {
        std::uint8_t fields[version5Length - 4];
        const std::size_t count = static_cast<std::size_t>(header.length - 4);
        if (in.read(fields, count) != count)
            throw NotValid{};
        header.width = signed32(fields);
        header.height = signed32(fields + 4);
        header.planes = signed16(fields + 8);
        header.bits = signed16(fields + 10);
        header.compression = signed32(fields + 12);
        header.colorsUsed = signed32(fields + 28);
        if (header.length >= version4Length)
            for (int i = 0; i < 4; ++i)
                header.masks[i] = word32(fields + 36 + 4 * i);
    } else {
        std::uint8_t fields[8];
        if (in.read(fields, 8) != 8)
            throw NotValid{};
        header.width = signed16(fields);
        header.height = signed16(fields + 2);
        header.planes = signed16(fields + 4);
        header.bits = signed16(fields + 6);
    }
    const std::int32_t bits = header.bits;
    const std::int32_t compression = header.compression;
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ||
        header.planes != 1 || compression > colourMasks)
        throw NotValid{};
    if (!(compression == plainRows || (bits == 4 && compression == runLength4) ||
          (bits == 8 && compression == runLength8) ||
          ((bits == 16 || bits == 32) && compression == colourMasks)))
        throw NotValid{};
    if (header.height == INT_MIN || header.width <= 0 || header.height == 0 ||
        std::uint64_t(header.width) * std::uint64_t(std::abs(std::int64_t(header.height))) >
            mostReaderPixels)
        throw NotValid{};
    return header;
}

// A colour channel cut out of a pixel by its mask: moved down to the mask's
// lowest set bit, multiplied by 256 / (its largest value + 1), low byte kept.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t scale = 0;

    std::uint32_t of(std::uint32_t pixel) const {
        return ((pixel & mask) >> shift) * scale & 0xFFu;
    }
};

Channel channelOf(std::uint32_t mask) {
    unsigned shift = 0;
    while (mask >> shift != 0 && (mask >> shift & 1u) == 0)
        ++shift;
    const std::uint32_t largest = mask >> shift;
    if (largest == 0xFFFFFFFFu)
        throw NotValid{}; // 256 / 2^32 would divide by zero
    return {mask, shift, 256u / (largest + 1u)};
}

// Qt's picture format of a bitmap, for the bytes it would take.
std::int64_t qtRowBytes(const Header& header) {
    const std::int64_t width = header.width;
    if (header.bits == 1)
        return (width + 31) / 32 * 4;
    if (header.bits <= 8)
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

Picture decode(Stream& in, BitmapMessages messages) {
    const Header header = readHeader(in);
    const int width = header.width;
    const int height = static_cast<int>(std::abs(std::int64_t(header.height)));
    const bool topDown = header.height < 0;
    const std::int32_t bits = header.bits;
    const std::int32_t compression = header.compression;

    if (beyondMemoryLimit(width, height)) {
        // A bottom-up picture's size is the claimed one; a top-down picture
        // Qt could not have made is not valid, as Qt's reader has it.
        if (messages == BitmapMessages::Picture && topDown &&
            qtRowBytes(header) * height > pictureMemoryLimit)
            throw NotValid{};
        throw TooLarge{width, height};
    }
    if (in.atEnd())
        throw NotValid{};
    in.seek(std::int64_t(fileHeaderLength) + header.length);

    std::uint32_t masks[4] = {header.masks[0], header.masks[1], header.masks[2], header.masks[3]};
    const bool masked = compression == colourMasks && (bits == 16 || bits == 32);
    if (header.length < version4Length && masked) {
        std::uint8_t stored[12];
        if (in.read(stored, 12) != 12)
            throw NotValid{};
        for (int i = 0; i < 3; ++i)
            masks[i] = word32(stored + 4 * i);
        masks[3] = 0;
    } else if (header.length != version4Length && header.length != version5Length) {
        masks[0] = masks[1] = masks[2] = masks[3] = 0;
    }
    const bool alpha =
        (compression == colourMasks || (compression == plainRows && bits == 32 &&
                                         masks[3] == 0xFF000000u)) &&
        masks[3] != 0;

    int colours = 0;
    if (bits <= 8) {
        colours = header.colorsUsed != 0 ? header.colorsUsed : 1 << bits;
        if (colours < 1 || colours > 256)
            throw NotValid{};
    }

    std::array<Rgb, 256> palette;
    palette.fill(black);
    Channel red, green, blue, opacity;
    if (colours > 0) {
        const std::size_t entry = header.length == coreLength ? 3 : 4;
        for (int i = 0; i < colours; ++i) {
            std::uint8_t stored[4];
            if (in.read(stored, entry) != entry)
                throw NotValid{};
            palette[std::size_t(i)] = rgb(stored[2], stored[1], stored[0]);
            if (in.atEnd())
                throw NotValid{};
        }
    } else if (masked) {
        red = channelOf(masks[0]);
        green = channelOf(masks[1]);
        blue = channelOf(masks[2]);
        opacity = channelOf(masks[3]);
    } else if (bits == 16) {
        red = {0x7C00u, 10, 8};
        green = {0x03E0u, 5, 8};
        blue = {0x001Fu, 0, 8};
    } else {
        red = {0xFF0000u, 16, 1};
        green = {0x00FF00u, 8, 1};
        blue = {0x0000FFu, 0, 1};
        if (alpha)
            opacity = channelOf(masks[3]);
    }

    if (header.pixelOffset >= 0 && header.pixelOffset > in.position())
        in.seek(header.pixelOffset);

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
    const std::uint64_t fileLength = std::uint64_t(std::max<std::int64_t>(source.length(), 0));
    std::array<std::uint8_t, longestHeaders> bytes{};
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(fileLength, bytes.size()));
    source.readAt(0, std::span(bytes.data(), got));
    const std::optional<BmpHeader> header = parseHeader(std::span(bytes.data(), got));
    return header && pixelDataBeyondEnd(*header, fileLength);
}

} // namespace

Picture decodeBitmap(ByteSource& source, BitmapMessages messages) {
    const bool bitmap = messages == BitmapMessages::Bitmap;
    if (bitmap && rowsBeyondEnd(source))
        throw Error(ErrorCode::BitmapNotValid);
    try {
        Stream in(source);
        return decode(in, messages);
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
