#include "Dither.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace pelmaro::raw {

namespace {

// Red, green, blue: the position of the channel in a pixel, and which of the
// two quantizers below it takes (5 bits or 6).
constexpr int channelShift[3] = {16, 8, 0};
constexpr int quantizerOf[3] = {0, 1, 0};
constexpr Rgb lowBits = 0x00070307u;

// The diffusion cannot run as vector code: each pixel's colour waits for the
// error of the pixel before it, and each row for the whole row above, as rows
// alternate in direction. So the way from one error to the next is kept to one
// addition and one lookup in a table of every sum a pixel can reach, three
// channels at a time. The sum
//   s = 16 value + below + 7 E' + 8
// (value: the channel; below: the terms from the row above, in sixteenths; E':
// the error of the pixel before) gives wanted = clamp(s >> 4, 0, brightest),
// level = wanted rounded to the nearest multiple of the step, E = wanted -
// level; the table holds 7 E, E and level for every s a pixel can reach.
//
// |E| <= 4 (half the step; an exact pixel hands on what it received, which is
// at most (9 * 4 + 7 * 4 + 8) / 16 in size), so |below| <= 36, |7 E'| <= 28 and
// s lies within [-56, 16 * 255 + 72].
struct Step {
    std::int8_t sevenErrors;
    std::int8_t error;
    std::uint8_t level;
    std::uint8_t unused;
};

constexpr int lowestSum = -64;
constexpr int sumCount = 16 * 256 + 128;

struct Quantizer {
    std::array<Step, sumCount> steps;
};

constexpr Quantizer quantizer(int dropped) {
    Quantizer made{};
    const int brightest = 255 >> dropped << dropped;
    const int half = 1 << (dropped - 1);
    for (int i = 0; i < sumCount; ++i) {
        const int wanted = std::clamp((i + lowestSum) >> 4, 0, brightest);
        const int level = (wanted + half) >> dropped << dropped;
        const int error = wanted - level;
        made.steps[static_cast<std::size_t>(i)] = {static_cast<std::int8_t>(7 * error),
                                                   static_cast<std::int8_t>(error),
                                                   static_cast<std::uint8_t>(level), 0};
    }
    return made;
}

constexpr Quantizer quantizers[2] = {quantizer(3), quantizer(2)};

// One row in the direction `step` (+1 or -1); `errors` points at position 0.
// On entry errors[x] holds the terms the row above left for pixel x; on exit
// it holds those this row leaves for the row below.
template <int step> void diffuseRow(Rgb* row, int width, std::int32_t* errors) {
    std::int32_t right[3] = {0, 0, 0};    // 7 E for the next pixel of this row
    std::int32_t diagonal[3] = {0, 0, 0}; // the last pixel's term for the one below the next
    for (int i = 0, x = step > 0 ? 0 : width - 1; i < width; ++i, x += step) {
        const Rgb pixel = row[x];
        std::int32_t* here = errors + 3 * x;
        std::int32_t* behind = errors + 3 * (x - step);
        std::int32_t error[3];
        if ((pixel & lowBits) == 0) {
            // Stays itself and hands on what it received.
            for (int c = 0; c < 3; ++c) {
                error[c] = (here[c] + right[c] + 8) >> 4;
                right[c] = 7 * error[c];
            }
        } else {
            Rgb result = pixel & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const auto value = static_cast<std::int32_t>(pixel >> channelShift[c] & 0xFF);
                const int sum = 16 * value + here[c] + 8 + right[c] - lowestSum;
                assert(sum >= 0 && sum < sumCount);
                const Step& next = quantizers[quantizerOf[c]].steps[static_cast<std::size_t>(sum)];
                right[c] = next.sevenErrors;
                error[c] = next.error;
                result |= static_cast<Rgb>(next.level) << channelShift[c];
            }
            row[x] = result;
        }
        for (int c = 0; c < 3; ++c) {
            behind[c] += 3 * error[c];
            here[c] = 5 * error[c] + diagonal[c];
            diagonal[c] = error[c];
        }
    }
}

} // namespace

Dither565::Dither565(int width)
    : width_(width), errors_(3 * (static_cast<std::size_t>(width) + 2), 0) {}

void Dither565::apply(Rgb* row) {
    std::int32_t* errors = errors_.data() + 3;
    // The edge positions only catch terms; they are never read.
    std::fill_n(errors - 3, 3, 0);
    std::fill_n(errors + 3 * width_, 3, 0);
    if (rowIndex_++ % 2 == 0)
        diffuseRow<1>(row, width_, errors);
    else
        diffuseRow<-1>(row, width_, errors);
}

} // namespace pelmaro::raw
