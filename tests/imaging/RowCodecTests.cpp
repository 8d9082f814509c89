// The row codec: pixel words, mask bits and BMP rows of one row at a time, in
// both byte orders and at every bit offset of the mask plane.
#include "RowCodec.h"
#include "PictureFile.h"
#include "QtPictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <vector>

namespace raw = pelmaro::raw;
using raw::ByteOrder;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Row = std::vector<QRgb>;

// Keeps the low 8 bits of each generated number. The standard fixes the sequence of mt19937 for a
// given seed, so a failing case comes back with the same bytes on the next run.
Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The two bytes are named by their weight in the word, not by their place in the file, so one case
// serves both byte orders. The pixel is laid out as 0xAARRGGBB.
struct WordCase {
    std::uint8_t high;
    std::uint8_t low;
    QRgb pixel;
};

// Each channel widens by a plain shift: the brightest red is 248, green 252.
constexpr WordCase words[] = {
    {0x00, 0x00, 0xFF000000}, {0xF8, 0x00, 0xFFF80000}, {0x07, 0xE0, 0xFF00FC00},
    {0x00, 0x1F, 0xFF0000F8}, {0xFF, 0xFF, 0xFFF8FCF8}, {0x84, 0x10, 0xFF808080},
    {0x12, 0x34, 0xFF1044A0}, {0x08, 0x21, 0xFF080408},
};

// Word 0x1234 splits into red 2, green 17 and blue 20. Shifted left by 3, 2 and 3 bits they become
// 0x10, 0x44 and 0xA0, and decoding sets alpha to 0xFF.
TEST(RowCodec, WordsDecodeToTheirPixelsInEitherOrder) {
    for (const WordCase& c : words) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.high} << " " << int{c.low});
        const std::uint8_t big[] = {c.high, c.low};
        const std::uint8_t little[] = {c.low, c.high};
        QRgb pixel = 0;
        raw::decodeWordRow(big, &pixel, 1, ByteOrder::BigEndian);
        EXPECT_EQ(pixel, c.pixel);
        raw::decodeWordRow(little, &pixel, 1, ByteOrder::LittleEndian);
        EXPECT_EQ(pixel, c.pixel);
    }
}

TEST(RowCodec, PixelsEncodeToTheirWordsWhateverTheirLowAndAlphaBits) {
    for (const WordCase& c : words) {
        // Bits below each channel's top 5 or 6 and the alpha byte are dropped.
        for (const QRgb noise : {0x00000000u, 0x00070307u, 0xFF000000u, 0x12050102u}) {
            // The expected alpha is cleared first, so the noise alone decides the alpha byte.
            // 0x00070307 sets all the bits that encoding drops: three of red, two of green and
            // three of blue. An encoder that rounded instead of cutting would give a different
            // word here.
            const QRgb pixel = (c.pixel & 0x00FFFFFFu) | noise;
            std::uint8_t bytes[2];
            raw::encodeWordRow(&pixel, bytes, 1, ByteOrder::BigEndian);
            EXPECT_EQ(bytes[0], c.high);
            EXPECT_EQ(bytes[1], c.low);
            raw::encodeWordRow(&pixel, bytes, 1, ByteOrder::LittleEndian);
            EXPECT_EQ(bytes[0], c.low);
            EXPECT_EQ(bytes[1], c.high);
        }
    }
}

class RowCodecOrder : public ::testing::TestWithParam<ByteOrder> {};

TEST_P(RowCodecOrder, RowsRoundTripByteForByte) {
    const ByteOrder order = GetParam();
    for (int width = 1; width <= 70; ++width) {
        const Bytes words = randomBytes(2 * static_cast<std::size_t>(width), unsigned(width));
        // One pixel more than the row, holding a marker that shows whether decoding writes past
        // its end. The buffer for encoding gets a spare byte for the same reason.
        Row row(static_cast<std::size_t>(width) + 1, 0x12345678u);
        raw::decodeWordRow(words.data(), row.data(), width, order);
        EXPECT_EQ(row.back(), 0x12345678u) << "no pixel beyond the row is written";
        Bytes again(words.size() + 1, 0xAB);
        raw::encodeWordRow(row.data(), again.data(), width, order);
        EXPECT_EQ(again.back(), 0xAB) << "no byte beyond the row is written";
        // The spare byte has to go before the vectors are compared, as vectors of different sizes
        // are unequal.
        again.pop_back();
        EXPECT_EQ(again, words) << width << " pixels";
    }
}

// Decoding leaves the low bits of a channel clear and encoding drops just those bits, so no word
// may change on the way there and back. All 65536 words go through as a single long row.
TEST_P(RowCodecOrder, EveryWordRoundTrips) {
    const ByteOrder order = GetParam();
    Bytes words(2 * 65536);
    for (std::size_t word = 0; word < 65536; ++word) {
        const bool big = order == ByteOrder::BigEndian;
        // The high byte goes first in big-endian order and second in little-endian: word 0x1234 is
        // stored as 12 34 or as 34 12.
        words[2 * word + (big ? 0 : 1)] = static_cast<std::uint8_t>(word >> 8);
        words[2 * word + (big ? 1 : 0)] = static_cast<std::uint8_t>(word);
    }
    Row row(65536);
    raw::decodeWordRow(words.data(), row.data(), 65536, order);
    Bytes again(words.size());
    raw::encodeWordRow(row.data(), again.data(), 65536, order);
    EXPECT_EQ(again, words);
}

INSTANTIATE_TEST_SUITE_P(Orders, RowCodecOrder,
                         ::testing::Values(ByteOrder::BigEndian, ByteOrder::LittleEndian),
                         [](const auto& info) {
                             // GoogleTest builds test names from this text, so it must be unique
                             // for each value and hold only letters, digits and underscores.
                             return info.param == ByteOrder::BigEndian ? "BigEndian"
                                                                       : "LittleEndian";
                         });

// Blue-first words: blue in the high 5 bits, red in the low 5, green where it is.
TEST(RowCodecBgr, WordsDecodeWithBlueHighAndRedLow) {
    using raw::PixelLayout;
    // The same split as for red-first words, with the outer channels exchanged: 0x1234 gives blue
    // 0x10, green 0x44 and red 0xA0, hence 0xFFA04410.
    constexpr WordCase bgrWords[] = {
        {0xF8, 0x00, 0xFF0000F8}, // the red word of rgb565 is pure blue
        {0x00, 0x1F, 0xFFF80000}, {0x07, 0xE0, 0xFF00FC00},
        {0x12, 0x34, 0xFFA04410}, {0xFF, 0xFF, 0xFFF8FCF8},
    };
    for (const WordCase& c : bgrWords) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.high} << " " << int{c.low});
        const std::uint8_t big[] = {c.high, c.low};
        const std::uint8_t little[] = {c.low, c.high};
        QRgb pixel = 0;
        raw::decodeWordRow(big, &pixel, 1, ByteOrder::BigEndian, PixelLayout::Bgr565);
        EXPECT_EQ(pixel, c.pixel);
        raw::decodeWordRow(little, &pixel, 1, ByteOrder::LittleEndian, PixelLayout::Bgr565);
        EXPECT_EQ(pixel, c.pixel);
        std::uint8_t bytes[2];
        // Fills the low bits that encoding must drop; the alpha byte stays 0xFF.
        const QRgb noisy = c.pixel | 0x00070307u;
        raw::encodeWordRow(&noisy, bytes, 1, ByteOrder::BigEndian, PixelLayout::Bgr565);
        EXPECT_EQ(bytes[0], c.high);
        EXPECT_EQ(bytes[1], c.low);
        raw::encodeWordRow(&noisy, bytes, 1, ByteOrder::LittleEndian, PixelLayout::Bgr565);
        EXPECT_EQ(bytes[0], c.low);
        EXPECT_EQ(bytes[1], c.high);
    }
}

TEST(RowCodecBgr, EveryWordIsTheRgbWordWithRedAndBlueSwappedAndRoundTrips) {
    using raw::PixelLayout;
    for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
        Bytes words(2 * 65536);
        for (std::size_t word = 0; word < 65536; ++word) {
            const bool big = order == ByteOrder::BigEndian;
            words[2 * word + (big ? 0 : 1)] = static_cast<std::uint8_t>(word >> 8);
            words[2 * word + (big ? 1 : 0)] = static_cast<std::uint8_t>(word);
        }
        Row rgb(65536);
        Row bgr(65536);
        raw::decodeWordRow(words.data(), rgb.data(), 65536, order, PixelLayout::Rgb565);
        raw::decodeWordRow(words.data(), bgr.data(), 65536, order, PixelLayout::Bgr565);
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            // qRgb sets alpha to 0xFF, so the comparison below also requires opaque pixels from
            // the blue-first decoder.
            const QRgb swapped =
                qRgb(qBlue(rgb[i]), qGreen(rgb[i]), qRed(rgb[i])); // red and blue trade places
            // Fatal, so that a broken layout stops at its first wrong word instead of reporting
            // thousands.
            ASSERT_EQ(bgr[i], swapped) << "word " << i;
        }
        Bytes again(words.size());
        raw::encodeWordRow(bgr.data(), again.data(), 65536, order, PixelLayout::Bgr565);
        EXPECT_EQ(again, words);
    }
}

// Reference reading of the mask for the tests below. Bit 0 is the highest bit of byte 0; bit 10 is
// in byte 1, shifted down by 7 - 2 = 5. An index past the end reads as clear, which the decoder is
// expected to match.
bool bitAt(const Bytes& mask, std::uint64_t index) {
    return index / 8 < mask.size() && (mask[index / 8] >> (7 - index % 8) & 1) != 0;
}

TEST(RowCodec, MaskRowsReadEachBitAtEveryOffset) {
    const Bytes mask = randomBytes(12, 5);
    // The 12 bytes hold 96 bits, while the rows run up to bit 100, so the longest row at each
    // offset ends 4 bits past the plane.
    for (std::uint64_t firstBit = 0; firstBit < 24; ++firstBit)
        for (int width = 1; width <= 100 - int(firstBit); ++width) {
            Row row(static_cast<std::size_t>(width));
            raw::decodeMaskRow(mask, firstBit, row.data(), width);
            for (int x = 0; x < width; ++x) {
                // Bits beyond the 96 of the plane read as clear: white.
                const QRgb expected = bitAt(mask, firstBit + x) ? 0xFF000000u : 0xFFFFFFFFu;
                ASSERT_EQ(row[x], expected) << "bit " << firstBit + x << ", row of " << width;
            }
        }
}

TEST(RowCodec, MaskRowsSetTheBitsOfExactlyBlackPixelsOnly) {
    std::mt19937 random(9);
    // The first two kinds are black, with alpha full and zero. Three others are one step away from
    // black in a single channel, so a test that looked at only part of the colour, or at alpha,
    // would be caught.
    constexpr QRgb kinds[] = {0xFF000000, 0x00000000, 0xFF000001, 0xFF010000,
                              0xFFFFFFFF, 0x7F000100, 0xFF808080};
    for (std::uint64_t firstBit = 0; firstBit < 16; ++firstBit)
        for (int width = 1; width <= 40; ++width) {
            Row row(static_cast<std::size_t>(width));
            for (QRgb& pixel : row)
                pixel = kinds[random() % std::size(kinds)];
            // Bits outside the row keep what the plane held.
            const Bytes before = randomBytes(8, unsigned(firstBit * 64 + width));
            // The plane starts with random bits rather than zeros, to show what encoding does to
            // bits already set. The furthest row ends at bit 55, so the last of the 8 bytes must
            // come through unchanged.
            Bytes mask = before;
            raw::encodeMaskRow(row.data(), firstBit, mask.data(), width);
            for (std::uint64_t bit = 0; bit < 64; ++bit) {
                const bool inRow = bit >= firstBit && bit < firstBit + std::uint64_t(width);
                const bool black = inRow && (row[bit - firstBit] & 0x00FFFFFFu) == 0;
                // Encoding only sets bits. A pixel that is not black leaves a set bit as it was,
                // so a caller who wants the mask of a picture must start from a zeroed plane.
                ASSERT_EQ(bitAt(mask, bit), bitAt(before, bit) || black)
                    << "bit " << bit << ", first " << firstBit << ", width " << width;
            }
        }
}

TEST(RowCodec, MaskRowsRoundTrip) {
    const Bytes mask = randomBytes(40, 3);
    const int width = 37; // rows start on every bit of a byte in turn
    // Zeroed because encodeMaskRow adds bits and does not clear them. Neighbouring rows share a
    // byte here, so each row must also keep the bits the row before it put there.
    Bytes again(mask.size(), 0);
    Row row(width);
    for (int y = 0; y < 8; ++y) {
        raw::decodeMaskRow(mask, std::uint64_t(y) * width, row.data(), width);
        raw::encodeMaskRow(row.data(), std::uint64_t(y) * width, again.data(), width);
    }
    // 8 rows of 37 bits fill 37 bytes exactly. The remaining 3 bytes of the 40 are not decoded, so
    // they are left out of the comparison.
    const std::size_t wholeBytes = 8 * width / 8;
    EXPECT_EQ(Bytes(again.begin(), again.begin() + wholeBytes),
              Bytes(mask.begin(), mask.begin() + wholeBytes));
}

TEST(RowCodec, BgrRowsHoldBlueGreenRed) {
    const Row row = {0xFFF80000, 0x0000FC00, 0x120000F8, 0xFF102030};
    // Four pixels of 3 bytes and one marker byte, which must survive: the encoder adds no padding
    // to the row. Differing alpha bytes in the pixels must leave no trace.
    std::vector<std::uint8_t> bgr(3 * row.size() + 1, 0xAB);
    pelmaro::bmp::encodeBgrRow(row.data(), bgr.data(), int(row.size()));
    EXPECT_EQ(bgr, (std::vector<std::uint8_t>{0x00, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xF8, 0x00, 0x00,
                                              0x30, 0x20, 0x10, 0xAB}));
}

// ---------------------------------------------------------------------------
// Row sources

Row rowsOf(const pelmaro::RowSource& source, int first, int count, int width) {
    // The marker value shows up in the result wherever a source leaves a pixel unwritten. The
    // width must be the one the source was made with, or the source would write past the end of
    // this buffer.
    Row rows(static_cast<std::size_t>(count) * width, 0x12345678u);
    source(first, count, rows.data());
    return rows;
}

TEST(RowSources, PictureRowsReadWhiteOutsideThePicture) {
    // A new QImage holds uninitialized pixels, so all four are set before any is read.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, 0xFF010203);
    picture.setPixel(1, 0, 0xFF040506);
    picture.setPixel(0, 1, 0xFF070809);
    picture.setPixel(1, 1, 0xFF0A0B0C);
    constexpr QRgb white = 0xFFFFFFFF;
    // Wider and taller than the picture.
    EXPECT_EQ(
        rowsOf(pelmaro::pictureRows(picture, 3), 0, 3, 3),
        (Row{0xFF010203, 0xFF040506, white, 0xFF070809, 0xFF0A0B0C, white, white, white, white}));
    // Narrower: the picture is cut at the right.
    EXPECT_EQ(rowsOf(pelmaro::pictureRows(picture, 1), 1, 1, 1), (Row{0xFF070809}));
    // A null picture covers nothing.
    EXPECT_EQ(rowsOf(pelmaro::pictureRows(QImage(), 2), 0, 1, 2), (Row{white, white}));
}

TEST(RowSources, PictureRowsOfOtherFormatsAreTheirRgb32Conversion) {
    QImage indexed(3, 1, QImage::Format_Indexed8);
    // The colour table comes before the pixels: in an indexed image setPixel takes an index into
    // that table, not a colour. The stored bytes are 1, 0, 1, which would make no sense if read
    // directly as 32-bit pixels.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(250, 0, 0)});
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    indexed.setPixel(2, 0, 1);
    const QImage rgb = indexed.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(rowsOf(pelmaro::pictureRows(indexed, 3), 0, 1, 3),
              (Row{rgb.pixel(0, 0), rgb.pixel(1, 0), rgb.pixel(2, 0)}));
}

} // namespace
