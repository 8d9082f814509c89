#include "draw.h"

#include <stddef.h>

static int drawn(const uint8_t *mask, unsigned mask_stride, int width, int x, int y) {
    size_t bit;
    if (mask == NULL)
        return 1;
    bit = mask_stride != 0 ? (size_t)y * mask_stride * 8 + (size_t)x
                           : (size_t)y * (size_t)width + (size_t)x;
    return (mask[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

void draw_picture(uint16_t *framebuffer, int fb_width, int fb_height, int left, int top,
                  const uint8_t *pixels, const uint8_t *mask, unsigned mask_stride, int width,
                  int height) {
    int x, y;
    for (y = 0; y < height; ++y) {
        if (top + y < 0 || top + y >= fb_height)
            continue;
        for (x = 0; x < width; ++x) {
            const uint8_t *word = pixels + 2 * ((size_t)y * (size_t)width + (size_t)x);
            if (left + x < 0 || left + x >= fb_width || !drawn(mask, mask_stride, width, x, y))
                continue;
            framebuffer[(size_t)(top + y) * (size_t)fb_width + (size_t)(left + x)] =
                (uint16_t)(word[0] << 8 | word[1]);
        }
    }
}
