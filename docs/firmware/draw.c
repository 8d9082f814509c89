/*
 * Copies a picture into the framebuffer pixel by pixel: draw_picture() clips rows and columns,
 * asks drawn() for the mask bit and has word_at() turn the stored pixel into a native word.
 */
#include "draw.h"

#include "icon.h" /* for pelmaro_image_t: any header of the converter declares it */

#include <stddef.h>

static int drawn(const pelmaro_image_t *picture, uint32_t x, uint32_t y) {
    size_t bit;
    if (picture->mask == NULL)
        return 1;
    /* A nonzero stride starts each mask row on a byte; zero packs the rows without padding. At
       width 10, pixel (3, 2) is bit 35 with stride 2, but bit 23 with stride 0. */
    bit = picture->mask_stride != 0 ? (size_t)y * picture->mask_stride * 8 + x
                                    : (size_t)y * picture->width + x;
    return (picture->mask[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

static uint16_t word_at(const pelmaro_image_t *picture, size_t index) {
    const uint8_t *bytes = (const uint8_t *)picture->pixels + 2 * index;
    uint16_t word;
    switch (picture->pixel_order) {
    case PELMARO_BYTES_BIG_ENDIAN:
        return (uint16_t)(bytes[0] << 8 | bytes[1]);
    case PELMARO_BYTES_LITTLE_ENDIAN:
        return (uint16_t)(bytes[1] << 8 | bytes[0]);
    case PELMARO_WORDS_SWAPPED:
        word = ((const uint16_t *)picture->pixels)[index];
        return (uint16_t)(word << 8 | word >> 8);
    default:
        return ((const uint16_t *)picture->pixels)[index];
    }
}

void draw_picture(uint16_t *framebuffer, int fb_width, int fb_height, int left, int top,
                  const pelmaro_image_t *picture) {
    uint32_t x, y;
    for (y = 0; y < picture->height; ++y) {
        /* The casts keep the sum signed: a negative top plus the unsigned y would otherwise wrap
           before the range test. */
        const long row = (long)top + (long)y;
        if (row < 0 || row >= fb_height)
            continue;
        for (x = 0; x < picture->width; ++x) {
            const long column = (long)left + (long)x;
            if (column < 0 || column >= fb_width || !drawn(picture, x, y))
                continue;
            framebuffer[row * fb_width + column] =
                word_at(picture, (size_t)y * picture->width + x);
        }
    }
}
