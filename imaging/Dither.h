// Error diffusion ahead of the pixel-word encoder (RowCodec.h): rows of 32-bit
// pixels are changed in place into colours of the 5-6-5 space (their low bits
// zero), so that the encoder's dropping of low bits gives the word chosen here.
//
// Floyd-Steinberg in the 5-6-5 space: each channel's error, the colour wanted
// (the pixel plus the error it received, held within 0 and the channel's
// brightest level) less the nearest level, goes 7/16 to the next pixel of the
// row, 3/16, 5/16 and 1/16 to the three pixels below. Rows alternate in
// direction, the top row going left to right. A pixel whose colour is a 5-6-5
// colour stays exactly itself and hands on the error it received. Errors are
// kept in sixteenths, in integers, so the result is the same on every machine.
//
// Only one row of error terms is kept, whatever the height of the picture.
#pragma once

#include "Pixels.h"
#include <cstdint>
#include <vector>

namespace pelmaro::raw {

class Dither565 {
public:
    explicit Dither565(int width);

    // The next row of the picture: the rows come from the top down, each once.
    void apply(Rgb* row);

private:
    int width_;
    int rowIndex_ = 0;
    // Three channels a position; position -1 and position width_ catch the
    // terms that fall beyond the edges.
    std::vector<std::int32_t> errors_;
};

} // namespace pelmaro::raw
