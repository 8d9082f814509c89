// The picture decoder on bytes in memory, with the standard library alone:
// every kind of PNG made here by a small writer of its own, a GIF animation,
// damaged and hostile headers, and PNG files encoded and decoded again.
#include "PictureDecoder.h"
#include "Pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picture = pelmaro::picture;
using Bytes = std::vector<std::uint8_t>;

namespace {

void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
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

void putChunk(Bytes& png, const std::string& type, const Bytes& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    putBigEndian(png, crc32Of(png.data() + start, png.size() - start));
}

// A zlib stream of stored blocks.
Bytes zlibStored(const Bytes& data) {
    Bytes out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
        out.push_back(at + length == data.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at),
                   data.begin() + std::ptrdiff_t(at + length));
        at += length;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(out, b << 16 | a);
    return out;
}

struct Chunk {
    std::string type;
    Bytes data;
};

// A PNG file: its header, `extra` chunks (PLTE, tRNS), then the rows, each
// with filter byte 0 before it.
Bytes pngOf(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
            const std::vector<Bytes>& rows, const std::vector<Chunk>& extra = {}) {
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    putChunk(png, "IHDR", header);
    for (const Chunk& chunk : extra)
        putChunk(png, chunk.type, chunk.data);
    Bytes filtered;
    for (const Bytes& row : rows) {
        filtered.push_back(0);
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    putChunk(png, "IDAT", zlibStored(filtered));
    putChunk(png, "IEND", {});
    return png;
}

std::string decodeErrorOf(const Bytes& bytes) {
    try {
        picture::decodePicture(bytes);
    } catch (const picture::DecodeError& error) {
        return error.what();
    }
    return "<no error>";
}

Bytes fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

struct KindCase {
    const char* name;
    Bytes png;
    bool hasAlpha;
    std::vector<std::uint32_t> pixels;
};

TEST(PictureDecoder, EveryKindOfEightBitPngGivesItsPixelsAndTellsItsAlpha) {
    const Chunk palette{"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}};
    const std::vector<KindCase> cases{
        {"grey", pngOf(2, 1, 8, 0, {{0x00, 0x7F}}), false, {0xFF000000u, 0xFF7F7F7Fu}},
        {"grey, 1 bit", pngOf(3, 1, 1, 0, {{0b10100000}}), false,
         {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
        {"grey, 4 bits", pngOf(2, 1, 4, 0, {{0x3C}}), false, {0xFF333333u, 0xFFCCCCCCu}},
        {"grey with a transparent level", pngOf(2, 1, 8, 0, {{0x10, 0x20}}, {{"tRNS", {0, 0x20}}}),
         true, {0xFF101010u, 0x00202020u}},
        {"grey and alpha", pngOf(2, 1, 8, 4, {{0x10, 0x80, 0xF0, 0x00}}), true,
         {0x80101010u, 0x00F0F0F0u}},
        {"RGB", pngOf(2, 1, 8, 2, {{1, 2, 3, 250, 251, 252}}), false,
         {0xFF010203u, 0xFFFAFBFCu}},
        {"RGB with a transparent colour",
         pngOf(2, 1, 8, 2, {{1, 2, 3, 4, 5, 6}}, {{"tRNS", {0, 4, 0, 5, 0, 6}}}), true,
         {0xFF010203u, 0x00040506u}},
        {"RGBA", pngOf(2, 1, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 255}}), true,
         {0x04010203u, 0xFF050607u}},
        {"palette", pngOf(3, 1, 8, 3, {{2, 0, 1}}, {palette}), false,
         {0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u}},
        {"palette, 2 bits", pngOf(3, 1, 2, 3, {{0b10000100}}, {palette}), false,
         {0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u}},
        {"palette with transparent entries", pngOf(3, 1, 8, 3, {{2, 0, 1}}, {palette, {"tRNS", {0, 128}}}),
         true, {0xFF0000FFu, 0x00FF0000u, 0x8000FF00u}},
        // Indexes beyond the palette take entry 0, its alpha too.
        {"palette, indexes beyond it", pngOf(4, 1, 8, 3, {{1, 2, 0, 200}}, {palette}), false,
         {0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u}},
        {"palette with transparent entries, indexes beyond it",
         pngOf(4, 1, 8, 3, {{2, 1, 0, 200}}, {palette, {"tRNS", {0x40, 128}}}), true,
         {0xFF0000FFu, 0x8000FF00u, 0x40FF0000u, 0x40FF0000u}},
    };
    for (const KindCase& kind : cases) {
        SCOPED_TRACE(kind.name);
        const picture::DecodedPicture decoded = picture::decodePicture(kind.png);
        EXPECT_EQ(decoded.width, int(kind.pixels.size()));
        EXPECT_EQ(decoded.height, 1);
        EXPECT_EQ(decoded.hasAlpha, kind.hasAlpha);
        EXPECT_EQ(decoded.pixels, kind.pixels);
    }
}

TEST(PictureDecoder, SixteenBitChannelsKeepTheirHighByte) {
    // RGBA: (0x8800, 0x80FF, 0xFFFF, 0x00FF) and (0x0001, 0x7F80, 0x1234, 0xFFFF).
    const Bytes rgba = pngOf(2, 1, 16, 6,
                             {{0x88, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, //
                               0x00, 0x01, 0x7F, 0x80, 0x12, 0x34, 0xFF, 0xFF}});
    const picture::DecodedPicture colour = picture::decodePicture(rgba);
    EXPECT_TRUE(colour.hasAlpha);
    EXPECT_EQ(colour.pixels, (std::vector<std::uint32_t>{0x008880FFu, 0xFF007F12u}));
    // Grey levels 0x88FF and 0xFF7F, one of them transparent by its level.
    const Bytes grey = pngOf(1, 2, 16, 0, {{0x88, 0xFF}, {0xFF, 0x7F}}, {{"tRNS", {0xFF, 0x7F}}});
    const picture::DecodedPicture levels = picture::decodePicture(grey);
    EXPECT_TRUE(levels.hasAlpha);
    EXPECT_EQ(levels.pixels, (std::vector<std::uint32_t>{0xFF888888u, 0x00FFFFFFu}));
}

TEST(PictureDecoder, GivesTheFirstFrameOfAnAnimation) {
    const picture::DecodedPicture decoded =
        picture::decodePicture(fileBytes(PELMARO_TEST_DATA_DIR "/pictures/two-frames.gif"));
    ASSERT_EQ(decoded.width, 4);
    ASSERT_EQ(decoded.height, 3);
    EXPECT_TRUE(decoded.hasAlpha);
    constexpr std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    const std::array<std::uint32_t, 12> drawn{red,  green, blue,  0,   0,     blue,
                                              green, red,  red,   red, green, green};
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i] == 0)
            EXPECT_EQ(decoded.pixels[i] >> 24, 0u) << "pixel " << i << " is transparent";
        else
            EXPECT_EQ(decoded.pixels[i], drawn[i]) << "pixel " << i;
    }
}

// A 24 x 8 grey JPEG of three blocks whose DC values add up to 32767, 65534
// and 98301, with quantisation factors of 65535: the products pass the range
// of an int from the second block on. Such a file gives the same picture on
// every run, and the sanitizer builds find nothing undefined in it.
TEST(PictureDecoder, AJpegWhoseProductsPassTheRangeOfAnIntStillDecodes) {
    const Bytes bytes = fileBytes(PELMARO_TEST_DATA_DIR "/fuzz/picture/jpeg-dc-sum-beyond-int-range.jpg");
    const picture::DecodedPicture first = picture::decodePicture(bytes);
    EXPECT_EQ(first.width, 24);
    EXPECT_EQ(first.height, 8);
    EXPECT_FALSE(first.hasAlpha);
    EXPECT_EQ(picture::decodePicture(bytes).pixels, first.pixels);
}

TEST(PictureDecoder, HeadersBeyondTheMemoryLimitAreRefusedBeforeDecoding) {
    // Headers alone: decoding them would fail for want of data, so the message
    // shows that the size was refused first.
    const std::string limit =
        std::to_string(pelmaro::pictureMemoryLimit / (1024 * 1024)) + " MiB a picture may take";
    Bytes huge = pngOf(100000, 100000, 8, 2, {{1, 2, 3}});
    huge.resize(33 + 12); // the signature, IHDR and the start of IDAT: 45 bytes
    EXPECT_EQ(decodeErrorOf(huge),
              "Picture is too large: 100000 x 100000 pixels need more than the " + limit);
    const Bytes wideGif{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    EXPECT_EQ(decodeErrorOf(wideGif),
              "Picture is too large: 65535 x 65535 pixels need more than the " + limit);
    // A JPEG frame header of 65535 x 40000 pixels after an APP0 segment.
    const Bytes tallJpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11,
                         0x08, 0x9C, 0x40, 0xFF, 0xFF, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01,
                         0x03, 0x11, 0x01};
    EXPECT_EQ(decodeErrorOf(tallJpeg),
              "Picture is too large: 65535 x 40000 pixels need more than the " + limit);
    // 8192 x 4096 pixels take exactly the limit: read, and found short of data.
    const Bytes atLimit = pngOf(8192, 4096, 8, 6, {{1, 2, 3, 4}});
    const Bytes pastLimit = pngOf(8192, 4097, 8, 6, {{1, 2, 3, 4}});
    EXPECT_EQ(decodeErrorOf(atLimit), "Picture is not valid: Unable to read image data");
    EXPECT_EQ(decodeErrorOf(pastLimit),
              "Picture is too large: 8192 x 4097 pixels need more than the " + limit);
}

TEST(PictureDecoder, MemoryLimitHoldsForSizesWhoseProductsOverflow32Bits) {
    struct SizeCase {
        std::int64_t width, height;
        bool beyond;
    };
    constexpr std::int64_t most = 2147483647;
    for (const SizeCase& size : std::vector<SizeCase>{{8192, 4096, false},
                                                      {8192, 4097, true},
                                                      {1, 32 * 1024 * 1024, false},
                                                      {1, 32 * 1024 * 1024 + 1, true},
                                                      {65536, 65536, true}, // 2^32 pixels
                                                      {most, most, true},
                                                      {most, 1, true},
                                                      {0, most, false},
                                                      {-1, most, false}})
        EXPECT_EQ(pelmaro::beyondMemoryLimit(size.width, size.height), size.beyond)
            << size.width << " x " << size.height;
}

TEST(PictureDecoder, RefusesWhatIsNoPictureOrIsCutShort) {
    const Bytes good = pngOf(2, 2, 8, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    const Bytes cut(good.begin(), good.end() - 20);
    const Bytes signatureOnly(good.begin(), good.begin() + 8);
    const std::string unsupported = "Picture is not valid: Unsupported image format";
    const std::string unreadable = "Picture is not valid: Unable to read image data";
    struct BadCase {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    const std::vector<BadCase> cases{
        {"nothing", {}, unsupported},
        {"text", {'h', 'e', 'l', 'l', 'o'}, unsupported},
        {"a bitmap (read elsewhere)", {'B', 'M', 0x3A, 0, 0, 0}, unsupported},
        {"a PNG cut short", cut, unreadable},
        {"a PNG signature alone", signatureOnly, unreadable},
        {"a JPEG start alone", {0xFF, 0xD8, 0xFF}, unreadable},
        {"a GIF header alone", {'G', 'I', 'F', '8', '7', 'a', 4, 0}, unreadable},
        // Found by the fuzz target: an interlaced 17 x 5 PNG whose pixel data
        // claims 1.4 GiB (the decoder would make room for it first).
        {"a PNG chunk longer than the file",
         fileBytes(PELMARO_TEST_DATA_DIR "/fuzz/picture/slow-png-chunk-length-past-the-end.png"),
         unreadable},
        // Found by the fuzz target: a Huffman table of 2 + 0x6F + 0x50 + 13 * 7
        // = 284 codes, more than the decoder's arrays hold.
        {"a JPEG Huffman table of more than 256 codes",
         fileBytes(PELMARO_TEST_DATA_DIR
                   "/fuzz/picture/crash-jpeg-huffman-table-of-more-than-256-codes.jpg"),
         unreadable},
        // Found by the fuzz target: a scan whose third component names DC and
        // AC tables 2, which no segment defines (the decoder would read them
        // from memory it never set).
        {"a JPEG scan naming an undefined Huffman table",
         fileBytes(PELMARO_TEST_DATA_DIR
                   "/fuzz/picture/crash-jpeg-scan-using-an-undefined-huffman-table.jpg"),
         unreadable},
        // Found by the fuzz target: the frame's one component takes its
        // factors from table 0, and the one table defined is table 1.
        {"a JPEG component naming an undefined quantisation table",
         fileBytes(PELMARO_TEST_DATA_DIR "/fuzz/picture/"
                                         "crash-jpeg-component-using-an-undefined-quantisation-table.jpg"),
         unreadable},
    };
    for (const BadCase& bad : cases)
        EXPECT_EQ(decodeErrorOf(bad.bytes), bad.message) << bad.name;
}

TEST(PictureDecoder, EncodedPngDecodesToTheSamePixelsAtItsResolution) {
    std::vector<std::uint32_t> pixels(13 * 7);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x12000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    const Bytes png = picture::encodePng(13, 7, pixels, 3780);
    const picture::DecodedPicture decoded = picture::decodePicture(png);
    EXPECT_EQ(decoded.width, 13);
    EXPECT_EQ(decoded.height, 7);
    EXPECT_FALSE(decoded.hasAlpha);
    for (std::uint32_t& pixel : pixels)
        pixel |= 0xFF000000u; // written without alpha
    EXPECT_EQ(decoded.pixels, pixels);
    // The pHYs chunk right after the header: 3780 dots a metre both ways.
    const Bytes expected{0, 0, 0, 9, 'p', 'H', 'Y', 's', 0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 1};
    ASSERT_GT(png.size(), 33 + expected.size());
    EXPECT_EQ(Bytes(png.begin() + 33, png.begin() + 33 + std::ptrdiff_t(expected.size())),
              expected);
    EXPECT_THROW(picture::encodePng(2, 2, pixels, 0), std::invalid_argument);
    // Beyond what the encoder holds, refused before the pixels are looked at.
    EXPECT_THROW(picture::encodePng(40000, 40000, std::span<const std::uint32_t>(), 0),
                 std::length_error);
}

} // namespace
