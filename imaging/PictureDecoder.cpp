#include "PictureDecoder.h"

#include "Pixels.h"
#include "StbConfig.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace pelmaro::picture {

namespace {

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool startsWith(std::span<const std::uint8_t> bytes, const char* prefix) {
    return startsWith(bytes, std::span(reinterpret_cast<const std::uint8_t*>(prefix),
                                       std::strlen(prefix)));
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

[[noreturn]] void notValid(const char* reason) {
    throw DecodeError(std::string("Picture is not valid: ") + reason);
}

[[noreturn]] void unreadable() {
    notValid("Unable to read image data");
}

// Whether a PNG file has a tRNS chunk before its pixel data: a transparent
// palette entry, grey level or colour, which makes it a picture with alpha.
bool pngHasTransparencyChunk(std::span<const std::uint8_t> bytes) {
    std::size_t at = pngSignature.size();
    while (bytes.size() - at >= 8) {
        const std::uint64_t length = bigEndian32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "tRNS", 4) == 0)
            return true;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return false;
        const std::uint64_t next = at + 12 + length; // length, type, data, CRC
        if (next > bytes.size())
            return false;
        at = static_cast<std::size_t>(next);
    }
    return false;
}

std::uint32_t littleEndian16(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8;
}

// Whether every chunk of a PNG file up to its IEND lies within the file. The
// decoder makes room for a chunk's data by its length before reading it, so a
// length past the end (up to 2 GiB) would be allocated for a file of a few
// bytes; such a file is refused before it is decoded, as the decoder would
// refuse it after.
bool pngChunksWithinFile(std::span<const std::uint8_t> bytes) {
    std::size_t at = pngSignature.size();
    while (bytes.size() - at >= 8) {
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0)
            return true;
        const std::uint64_t next = at + 12 + std::uint64_t(bigEndian32(bytes.data() + at));
        if (next > bytes.size())
            return false;
        at = static_cast<std::size_t>(next);
    }
    return false;
}

// A palette PNG with its palette, and its transparency chunk if it has one,
// at 256 entries, the missing ones copies of entry 0: a pixel whose index lies
// beyond the palette takes entry 0's colour and alpha, as it always has here.
// The decoder keeps a palette in memory it does not clear, so such a pixel
// would otherwise take whatever that memory held. Other files, and palettes of
// 256 entries, come back empty: the decoder reads the bytes as they are. A
// transparency chunk longer than the palette is refused, as the decoder
// refuses it. Run after pngChunksWithinFile().
std::vector<std::uint8_t> pngWithFullPalette(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t colourTypeAt = 8 + 8 + 9; // signature, IHDR's length and type
    constexpr std::size_t full = 256;
    if (bytes.size() <= colourTypeAt || bytes[colourTypeAt] != 3)
        return {};
    std::vector<std::uint8_t> padded;
    std::size_t copied = 0; // the bytes before this are in `padded`
    std::size_t entries = 0;
    // Appends a chunk of `type` whose data is `data` followed by `count` copies
    // of `fill`, with the original chunk's CRC (which the decoder does not check).
    const auto appendPadded = [&](std::size_t at, std::size_t length, std::size_t count,
                                  std::span<const std::uint8_t> fill) {
        const std::size_t total = length + count * fill.size();
        padded.insert(padded.end(), bytes.begin() + std::ptrdiff_t(copied),
                      bytes.begin() + std::ptrdiff_t(at));
        padded.insert(padded.end(), {0, 0, std::uint8_t(total >> 8), std::uint8_t(total)});
        padded.insert(padded.end(), bytes.begin() + std::ptrdiff_t(at + 4),
                      bytes.begin() + std::ptrdiff_t(at + 8 + length));
        for (std::size_t k = 0; k < count; ++k)
            padded.insert(padded.end(), fill.begin(), fill.end());
        padded.insert(padded.end(), bytes.begin() + std::ptrdiff_t(at + 8 + length),
                      bytes.begin() + std::ptrdiff_t(at + 12 + length));
        copied = at + 12 + length;
    };
    std::size_t at = pngSignature.size();
    while (bytes.size() - at >= 8) {
        const std::uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        const std::size_t length = bigEndian32(bytes.data() + at);
        if (std::memcmp(type, "PLTE", 4) == 0 && length % 3 == 0 && length >= 3 &&
            length < 3 * full) {
            entries = length / 3;
            appendPadded(at, length, full - entries, std::span(type + 4, 3));
        } else if (std::memcmp(type, "tRNS", 4) == 0 && entries > 0) {
            if (length > entries)
                unreadable();
            const std::uint8_t opaque = 255;
            const std::uint8_t first = length > 0 ? type[4] : opaque;
            // Up to the palette's own end the entries without alpha are opaque.
            std::vector<std::uint8_t> fill(entries - length, opaque);
            fill.resize(fill.size() + full - entries, first);
            appendPadded(at, length, 1, fill);
        }
        at += 12 + length;
    }
    if (padded.empty())
        return {};
    padded.insert(padded.end(), bytes.begin() + std::ptrdiff_t(copied), bytes.end());
    return padded;
}

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The size of a JPEG file's first frame header (SOFn), walking its segments.
std::optional<Size> jpegSize(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // no length
            continue;
        }
        const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 9 > bytes.size())
                return std::nullopt;
            return Size{std::int64_t(bytes[at + 7]) << 8 | bytes[at + 8],
                        std::int64_t(bytes[at + 5]) << 8 | bytes[at + 6]};
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return std::nullopt; // no frame header before the data
        at += 2 + length;
    }
    return std::nullopt;
}

// The size a file's header claims, read here so that a size beyond the limit
// is told as such even where the decoder's own checks would refuse it first.
std::optional<Size> claimedSize(std::span<const std::uint8_t> bytes, Format format) {
    switch (format) {
    case Format::Png:
        if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
            return std::nullopt;
        return Size{bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20)};
    case Format::Gif:
        if (bytes.size() < 10)
            return std::nullopt;
        return Size{littleEndian16(bytes.data() + 6), littleEndian16(bytes.data() + 8)};
    case Format::Jpeg:
        return jpegSize(bytes);
    default:
        return std::nullopt;
    }
}

// Whether every Huffman table of a JPEG file holds at most 256 codes and every
// scan decodes with Huffman and quantisation tables defined before it. The
// decoder writes a Huffman table's codes into arrays of 256 without checking,
// so a table claiming more overruns them; and a scan naming a table no segment
// defined would read symbols or factors from memory never set. Such a file is
// refused before it is decoded. The walk finds every marker the decoder can
// meet: segments are skipped by their length, bytes between them one at a
// time, and the data of a scan up to the next marker other than a stuffed zero
// or a restart marker.
bool jpegTablesSound(std::span<const std::uint8_t> bytes) {
    const auto byteAt = [&](std::size_t at) -> std::size_t {
        return at < bytes.size() ? bytes[at] : 0; // the decoder reads zeros past the end
    };
    // Defined Huffman tables by class (0 DC, 1 AC) and number, defined
    // quantisation tables by number; the frame's kind and the quantisation
    // table of each of its components by component number.
    bool defined[2][4] = {};
    bool quantisation[4] = {};
    std::array<int, 256> quantisationOf{};
    quantisationOf.fill(-1);
    bool progressive = false;
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < bytes.size() && bytes[at] == 0xFF)
            ++at;
        if (at >= bytes.size())
            break;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length
        const std::size_t length = byteAt(at) << 8 | byteAt(at + 1);
        if (marker == 0xC4) {
            // Tables one after another while the segment has bytes left, as
            // the decoder reads them.
            std::int64_t left = std::int64_t(length) - 2;
            std::size_t table = at + 2;
            while (left > 0) {
                std::size_t codes = 0;
                for (std::size_t k = 1; k <= 16; ++k)
                    codes += byteAt(table + k);
                if (codes > 256)
                    return false;
                const std::size_t kind = byteAt(table) >> 4;
                const std::size_t number = byteAt(table) & 15;
                if (kind <= 1 && number <= 3)
                    defined[kind][number] = true;
                left -= 17 + std::int64_t(codes);
                table += 17 + codes;
            }
        }
        if (marker == 0xDB) {
            // Tables of 64 factors of one byte (precision 0) or two bytes.
            std::int64_t left = std::int64_t(length) - 2;
            std::size_t table = at + 2;
            while (left > 0) {
                const std::size_t precision = byteAt(table) >> 4;
                const std::size_t number = byteAt(table) & 15;
                if (precision <= 1 && number <= 3)
                    quantisation[number] = true;
                const std::size_t size = 1 + 64 * (precision == 0 ? 1 : 2);
                left -= std::int64_t(size);
                table += size;
            }
        }
        if (marker >= 0xC0 && marker <= 0xC2) {
            progressive = marker == 0xC2;
            quantisationOf.fill(-1);
            const std::size_t components = byteAt(at + 7);
            for (std::size_t c = 0; c < components; ++c)
                quantisationOf[byteAt(at + 8 + 3 * c)] = int(byteAt(at + 10 + 3 * c));
        }
        if (marker == 0xDA) {
            // Each component names a DC and an AC table. A progressive scan
            // uses the DC tables in its first DC pass only and the AC tables
            // in AC passes; any other scan uses both.
            const std::size_t components = byteAt(at + 2);
            const std::size_t spectralStart = byteAt(at + 3 + 2 * components);
            const std::size_t refinement = byteAt(at + 5 + 2 * components) >> 4;
            const bool dc = !progressive || (spectralStart == 0 && refinement == 0);
            const bool ac = !progressive || spectralStart != 0;
            for (std::size_t c = 0; c < components; ++c) {
                const std::size_t tables = byteAt(at + 4 + 2 * c);
                if ((dc && (tables >> 4) <= 3 && !defined[0][tables >> 4]) ||
                    (ac && (tables & 15) <= 3 && !defined[1][tables & 15]))
                    return false;
                const int factors = quantisationOf[byteAt(at + 3 + 2 * c)];
                if (factors >= 0 && factors <= 3 && !quantisation[factors])
                    return false;
            }
        }
        at += length;
        if (marker == 0xDA) { // the scan's data: up to the next real marker
            while (at + 1 < bytes.size()) {
                if (bytes[at] != 0xFF) {
                    ++at;
                    continue;
                }
                std::size_t next = at + 1;
                while (next < bytes.size() && bytes[next] == 0xFF)
                    ++next;
                if (next < bytes.size() &&
                    (bytes[next] == 0x00 || (bytes[next] >= 0xD0 && bytes[next] <= 0xD7))) {
                    at = next + 1;
                    continue;
                }
                break; // at the marker's first 0xFF
            }
        }
    }
    return true;
}

[[noreturn]] void tooLarge(std::int64_t width, std::int64_t height) {
    throw DecodeError(tooLargeMessage(width, height));
}

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

// Red, green, blue and alpha channels of `Channel` as ARGB words, each channel
// reduced to its high 8 bits.
template <typename Channel, int shift>
void toArgb(const Channel* channels, std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t& pixel : pixels) {
        pixel = std::uint32_t(channels[3] >> shift) << 24 |
                std::uint32_t(channels[0] >> shift) << 16 |
                std::uint32_t(channels[1] >> shift) << 8 | std::uint32_t(channels[2] >> shift);
        channels += 4;
    }
}

std::uint32_t crc32Of(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

void putBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

Format formatOf(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, pngSignature))
        return Format::Png;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return Format::Jpeg;
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return Format::Gif;
    if (startsWith(bytes, "BM"))
        return Format::Bmp;
    return Format::Unknown;
}

DecodedPicture decodePicture(std::span<const std::uint8_t> bytes) {
    const Format format = formatOf(bytes);
    if (format == Format::Unknown || format == Format::Bmp)
        notValid("Unsupported image format");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        unreadable(); // more than the decoder takes in one piece

    // The header first: nothing is allocated for a picture beyond the limit.
    if (const std::optional<Size> claimed = claimedSize(bytes, format);
        claimed && beyondMemoryLimit(claimed->width, claimed->height))
        tooLarge(claimed->width, claimed->height);
    if ((format == Format::Jpeg && !jpegTablesSound(bytes)) ||
        (format == Format::Png && !pngChunksWithinFile(bytes)))
        unreadable();
    const std::vector<std::uint8_t> fullPalette =
        format == Format::Png ? pngWithFullPalette(bytes) : std::vector<std::uint8_t>();
    if (!fullPalette.empty())
        bytes = fullPalette;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        unreadable();
    const auto* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width <= 0 ||
        height <= 0)
        unreadable();
    if (beyondMemoryLimit(width, height))
        tooLarge(width, height);

    DecodedPicture picture;
    int decodedWidth = 0;
    int decodedHeight = 0;
    int stored = 0;
    if (format == Format::Png && stbi_is_16_bit_from_memory(data, length)) {
        const std::unique_ptr<stbi_us, StbFree> channels16(stbi_load_16_from_memory(
            data, length, &decodedWidth, &decodedHeight, &stored, STBI_rgb_alpha));
        if (!channels16 || decodedWidth != width || decodedHeight != height)
            unreadable();
        picture.pixels.resize(std::size_t(width) * std::size_t(height));
        toArgb<stbi_us, 8>(channels16.get(), picture.pixels);
    } else {
        const std::unique_ptr<stbi_uc, StbFree> channels8(stbi_load_from_memory(
            data, length, &decodedWidth, &decodedHeight, &stored, STBI_rgb_alpha));
        if (!channels8 || decodedWidth != width || decodedHeight != height)
            unreadable();
        picture.pixels.resize(std::size_t(width) * std::size_t(height));
        toArgb<stbi_uc, 0>(channels8.get(), picture.pixels);
    }
    picture.width = width;
    picture.height = height;
    switch (format) {
    case Format::Png:
        picture.hasAlpha = stored == 2 || stored == 4 || pngHasTransparencyChunk(bytes);
        break;
    case Format::Gif:
        picture.hasAlpha = std::any_of(picture.pixels.begin(), picture.pixels.end(),
                                       [](std::uint32_t pixel) { return pixel < 0xFF000000u; });
        break;
    default:
        picture.hasAlpha = false;
        break;
    }
    return picture;
}

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint32_t> pixels,
                                    int dotsPerMeter) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("encodePng: no pixels");
    // The encoder counts in int: its filtered rows, and the compressed data
    // that may grow past them, stay well within.
    if ((std::int64_t(width) * 3 + 1) * height > (std::int64_t(1) << 29))
        throw std::length_error("encodePng: picture too large for the PNG encoder");
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("encodePng: pixels do not match the size");
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    std::uint8_t* out = rgb.data();
    for (const std::uint32_t pixel : pixels) {
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
    }
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(appendBytes, &png, width, height, 3, rgb.data(), width * 3))
        throw std::runtime_error("encodePng: the encoder failed");
    // The resolution goes right after the header chunk (signature 8 bytes,
    // IHDR 25), where the encoder puts nothing.
    constexpr std::size_t afterHeader = 8 + 25;
    if (dotsPerMeter > 0 && png.size() > afterHeader) {
        std::array<std::uint8_t, 21> chunk{};
        putBigEndian32(chunk.data(), 9);
        std::memcpy(chunk.data() + 4, "pHYs", 4);
        putBigEndian32(chunk.data() + 8, static_cast<std::uint32_t>(dotsPerMeter));
        putBigEndian32(chunk.data() + 12, static_cast<std::uint32_t>(dotsPerMeter));
        chunk[16] = 1; // per metre
        putBigEndian32(chunk.data() + 17, crc32Of(chunk.data() + 4, 13));
        png.insert(png.begin() + afterHeader, chunk.begin(), chunk.end());
    }
    return png;
}

} // namespace pelmaro::picture
