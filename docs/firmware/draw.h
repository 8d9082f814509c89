/* Draws a picture converted by pelmaro-convert, with its mask, into an RGB565
   framebuffer of the controller's own words. */
#ifndef PELMARO_EXAMPLE_DRAW_H
#define PELMARO_EXAMPLE_DRAW_H

#include <stdint.h>

/* pixels: width x height RGB565 words, most significant byte first (the
   converter's default byte order). mask: a bit a pixel, 1 = drawn (opaque),
   0 = transparent, or a null pointer to draw every pixel; mask_stride: its
   bytes a row (--mask-rows), or 0 for the continuous plane. The picture's
   top left corner goes to (left, top); what falls outside the framebuffer is
   left out. */
void draw_picture(uint16_t *framebuffer, int fb_width, int fb_height, int left, int top,
                  const uint8_t *pixels, const uint8_t *mask, unsigned mask_stride, int width,
                  int height);

#endif
