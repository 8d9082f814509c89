/* Draws both pictures through their descriptors into a 16 x 8 framebuffer of
 * 2-byte pixels, stored as the pixel arrays store them, and writes it out.
 * DRAW_NOTHING: the pictures are RAW files, not part of the program. draw()
 * needs only the package's pelmaro_image.h, which goes with the pictures'
 * headers. */
#include <stdio.h>
#include <string.h>

#ifdef DRAW_NOTHING
int main(void) {
    return 0;
}
#else
#include "pelmaro_image.h"

#include "arrow.h"
#include "logo.h"

enum { FB_WIDTH = 16, FB_HEIGHT = 8 };
static uint8_t framebuffer[FB_HEIGHT][FB_WIDTH][2];

static int drawn(const pelmaro_image_t *picture, uint32_t x, uint32_t y) {
    size_t bit;
    if (picture->mask == NULL)
        return 1;
    bit = picture->mask_stride != 0 ? (size_t)y * picture->mask_stride * 8 + x
                                    : (size_t)y * picture->width + x;
    return (picture->mask[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

static void draw(const pelmaro_image_t *picture, uint32_t left, uint32_t top) {
    const uint8_t *pixels = (const uint8_t *)picture->pixels;
    uint32_t x, y;
    for (y = 0; y < picture->height; ++y)
        for (x = 0; x < picture->width; ++x)
            if (top + y < FB_HEIGHT && left + x < FB_WIDTH && drawn(picture, x, y))
                memcpy(framebuffer[top + y][left + x], pixels + 2 * (y * picture->width + x), 2);
}

int main(void) {
    memset(framebuffer, 0x5A, sizeof framebuffer);
    draw(&logo, 1, 1);
    draw(&arrow, 8, 2);
    return fwrite(framebuffer, sizeof framebuffer, 1, stdout) == 1 ? 0 : 1;
}
#endif
