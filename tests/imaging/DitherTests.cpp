// Dithering between the picture rows and the word encoder of the RAW writer:
// what it does to gradients, what it leaves alone, and one case worked by hand.
#include "Dither.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "RawWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>
#include <vector>

namespace raw = pelmaro::raw;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes rawBytesOf(const QImage& picture, const raw::RawEncoding& encoding,
                 const QImage* mask = nullptr) {
    Bytes bytes;
    const pelmaro::RowSource maskRows =
        mask ? pelmaro::pictureRows(*mask, picture.width()) : pelmaro::RowSource();
    raw::writeRaw(picture.width(), picture.height(), pelmaro::pictureRows(picture, picture.width()),
                  mask ? &maskRows : nullptr, encoding,
                  [&bytes](std::span<const std::uint8_t> piece) {
                      bytes.insert(bytes.end(), piece.begin(), piece.end());
                  });
    return bytes;
}

// The red channel of the decoded RGB565 big-endian word of pixel i.
int decodedRed(const Bytes& bytes, std::size_t i) {
    return (bytes[2 * i] >> 3) << 3;
}

QImage redGradient() {
    QImage picture(256, 64, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, 0, 0));
    return picture;
}

// The largest difference between the mean of an 8 x 8 block of the decoded
// picture and what the format can come closest to: the source's block mean,
// or 248, the brightest red, for a mean above it.
double worstBlockError(const Bytes& bytes) {
    double worst = 0;
    for (int by = 0; by < 64; by += 8)
        for (int bx = 0; bx < 256; bx += 8) {
            double decoded = 0;
            double source = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    decoded += decodedRed(bytes, static_cast<std::size_t>(y) * 256 + x);
                    source += x;
                }
            worst = std::max(worst, std::abs(decoded / 64 - std::min(source / 64, 248.0)));
        }
    return worst;
}

TEST(Dither, GradientBlockMeansStayWithinOneOfTheSource) {
    const QImage gradient = redGradient();
    const double exact = worstBlockError(rawBytesOf(gradient, {}));
    const double dithered = worstBlockError(rawBytesOf(gradient, {.dither = true}));
    EXPECT_DOUBLE_EQ(exact, 3.5) << "dropping the low bits costs 3.5 on every block";
    EXPECT_LE(dithered, 1.0);
}

TEST(Dither, AFlatColourBetweenLevelsMixesTheTwoLevelsAroundIt) {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(4, 0, 0)); // half way between red 0 and red 8
    const Bytes bytes = rawBytesOf(picture, {.dither = true});
    double sum = 0;
    int low = 0;
    for (std::size_t i = 0; i < 64 * 64; ++i) {
        const int red = decodedRed(bytes, i);
        ASSERT_TRUE(red == 0 || red == 8) << red;
        low += red == 0;
        sum += red;
    }
    EXPECT_NEAR(sum / (64 * 64), 4.0, 0.25);
    EXPECT_GT(low, 64 * 64 / 4);
}

// Rows alternate in direction; a pixel of a 5-6-5 colour stays itself and
// hands on what it received. Red 4 [0] over red 4 4, by hand:
//   row 0, left to right: 4 becomes 8 (error -4), 0 stays 0 and passes -2 on;
//   row 1, right to left: the right 4 receives -1, becomes 0 (error 3), the
//   left 4 receives 0 and becomes 8.
// Left to right, row 1 would have been 0 8.
TEST(Dither, WorkedExampleOfTwoRows) {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(4, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    picture.setPixel(0, 1, qRgb(4, 0, 0));
    picture.setPixel(1, 1, qRgb(4, 0, 0));
    const Bytes bytes = rawBytesOf(picture, {.dither = true, .maskPlane = false});
    EXPECT_EQ(bytes, (Bytes{0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}));
}

// The rules of Dither.h written out plainly, with a whole row of terms for the
// row below: the writer must give its colours exactly.
QImage plainlyDithered(QImage picture) {
    const int width = picture.width();
    const int shift[3] = {16, 8, 0};
    const int dropped[3] = {3, 2, 3};
    const int brightest[3] = {248, 252, 248};
    std::vector<int> current(3 * static_cast<std::size_t>(width));
    std::vector<int> below(current.size());
    for (int y = 0; y < picture.height(); ++y) {
        std::fill(below.begin(), below.end(), 0);
        const int step = y % 2 == 0 ? 1 : -1;
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int i = 0, x = step > 0 ? 0 : width - 1; i < width; ++i, x += step) {
            const bool exact = (row[x] & 0x070307u) == 0;
            QRgb result = row[x] & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int received = (current[3 * x + c] + 8) >> 4;
                int error = received;
                if (!exact) {
                    const int value = static_cast<int>(row[x] >> shift[c] & 0xFF);
                    const int wanted = std::clamp(value + received, 0, brightest[c]);
                    const int level = (wanted + (1 << (dropped[c] - 1))) >> dropped[c]
                                                                                << dropped[c];
                    error = wanted - level;
                    result |= static_cast<QRgb>(level) << shift[c];
                }
                const auto add = [&](std::vector<int>& terms, int at, int amount) {
                    if (at >= 0 && at < width)
                        terms[3 * at + c] += amount;
                };
                add(current, x + step, 7 * error);
                add(below, x - step, 3 * error);
                add(below, x, 5 * error);
                add(below, x + step, error);
            }
            if (!exact)
                row[x] = result;
        }
        std::swap(current, below);
    }
    return picture;
}

TEST(Dither, FollowsTheRulesOnAnyPicture) {
    std::mt19937 random(3);
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 9}, {9, 1}, {2, 2}, {63, 40}}) {
        QImage picture(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                QRgb colour = static_cast<QRgb>(random());
                if (random() % 4 == 0)
                    colour &= 0xFFF8FCF8u; // some pixels of 5-6-5 colours
                if (random() % 8 == 0)
                    colour |= 0x00FFFFFFu; // and some at the brightest
                picture.setPixel(x, y, colour);
            }
        const QImage expected = plainlyDithered(picture);
        QImage dithered = picture;
        raw::Dither565 dither(width);
        for (int y = 0; y < height; ++y)
            dither.apply(reinterpret_cast<QRgb*>(dithered.scanLine(y)));
        EXPECT_EQ(dithered, expected) << width << " x " << height;
    }
}

TEST(Dither, PicturesOfFiveSixFiveColoursGiveTheSameBytes) {
    std::mt19937 random(14);
    QImage picture(97, 41, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const auto word = static_cast<std::uint32_t>(random());
            // Any alpha; the colour's low bits clear.
            picture.setPixel(x, y, (word & 0xFFF8FCF8u));
        }
    for (const raw::ByteOrder order : {raw::ByteOrder::BigEndian, raw::ByteOrder::LittleEndian})
        for (const raw::PixelLayout layout : {raw::PixelLayout::Rgb565, raw::PixelLayout::Bgr565}) {
            const raw::RawEncoding exact{.order = order, .layout = layout};
            raw::RawEncoding dithered = exact;
            dithered.dither = true;
            EXPECT_EQ(rawBytesOf(picture, dithered), rawBytesOf(picture, exact));
        }
}

TEST(Dither, TheMaskPlaneIsNeverDithered) {
    // Dark greys next to black: only the exactly black pixels set mask bits,
    // whatever error a diffusion would carry into them.
    QImage picture(16, 4, QImage::Format_RGB32);
    picture.fill(qRgb(100, 101, 102));
    QImage mask(16, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            mask.setPixel(x, y, x % 3 == 0 ? qRgb(0, 0, 0) : qRgb(3, 3, 3));
    const Bytes exact = rawBytesOf(picture, {}, &mask);
    const Bytes dithered = rawBytesOf(picture, {.dither = true}, &mask);
    const std::size_t pixels = 2 * 16 * 4;
    ASSERT_EQ(dithered.size(), pixels + 8);
    EXPECT_EQ(Bytes(dithered.begin() + pixels, dithered.end()),
              Bytes(exact.begin() + pixels, exact.end()));
    EXPECT_EQ(dithered[pixels], 0x92); // pixels 0, 3 and 6 of row 0
}

TEST(Dither, BandsOfTheWriterGiveTheRowByRowResult) {
    // A picture taller than one band of the writer: the error row carries on
    // from one band to the next as from one row to the next.
    const int width = 3000;
    const int height = 50;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) % 256, (x + 3 * y) % 256, (x ^ y) % 256));
    const Bytes written = rawBytesOf(picture, {.dither = true, .maskPlane = false});

    raw::Dither565 dither(width);
    Bytes expected(2 * static_cast<std::size_t>(width) * height);
    std::vector<QRgb> row(width);
    for (int y = 0; y < height; ++y) {
        std::copy_n(reinterpret_cast<const QRgb*>(picture.constScanLine(y)), width, row.data());
        dither.apply(row.data());
        raw::encodeWordRow(row.data(), expected.data() + 2 * static_cast<std::size_t>(y) * width,
                           width, raw::ByteOrder::BigEndian);
    }
    EXPECT_EQ(written, expected);
    EXPECT_NE(written, rawBytesOf(picture, {.maskPlane = false}));
}

} // namespace
