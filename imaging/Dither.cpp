#include "Dither.h"

#include <algorithm>

namespace pelmaro::raw {

namespace {

// Red, green, blue: the position of the channel in a pixel, the number of low
// bits the encoder drops, and the brightest level.
constexpr int channelShift[3] = {16, 8, 0};
constexpr int droppedBits[3] = {3, 2, 3};
constexpr int brightest[3] = {248, 252, 248};
constexpr QRgb lowBits = 0x00070307u;

// One row in the direction `step` (+1 or -1); `errors` points at position 0.
// On entry errors[x] holds the terms the row above left for pixel x; on exit
// it holds those this row leaves for the row below.
template <int step> void diffuseRow(QRgb* row, int width, std::int32_t* errors) {
    std::int32_t right[3] = {0, 0, 0};    // for the next pixel of this row
    std::int32_t diagonal[3] = {0, 0, 0}; // the last pixel's term for the one below the next
    for (int i = 0, x = step > 0 ? 0 : width - 1; i < width; ++i, x += step) {
        const QRgb pixel = row[x];
        const bool exact = (pixel & lowBits) == 0;
        QRgb result = pixel & 0xFF000000u;
        std::int32_t* here = errors + 3 * x;
        std::int32_t* behind = errors + 3 * (x - step);
        for (int c = 0; c < 3; ++c) {
            const std::int32_t received = (here[c] + right[c] + 8) >> 4;
            std::int32_t error = received;
            if (!exact) {
                const std::int32_t value =
                    static_cast<std::int32_t>(pixel >> channelShift[c] & 0xFF);
                const std::int32_t wanted = std::clamp(value + received, 0, brightest[c]);
                const std::int32_t half = 1 << (droppedBits[c] - 1);
                const std::int32_t level =
                    std::min((wanted + half) >> droppedBits[c] << droppedBits[c], brightest[c]);
                error = wanted - level;
                result |= static_cast<QRgb>(level) << channelShift[c];
            }
            right[c] = 7 * error;
            behind[c] += 3 * error;
            here[c] = 5 * error + diagonal[c];
            diagonal[c] = error;
        }
        row[x] = exact ? pixel : result;
    }
}

} // namespace

Dither565::Dither565(int width)
    : width_(width), errors_(3 * (static_cast<std::size_t>(width) + 2), 0) {}

void Dither565::apply(QRgb* row) {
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
