/* Draws a picture converted by pelmaro-convert, through its descriptor and its
   mask, into an RGB565 framebuffer of the controller's own words. */
#ifndef PELMARO_EXAMPLE_DRAW_H
#define PELMARO_EXAMPLE_DRAW_H

#include <stdint.h>

struct pelmaro_image_t; /* declared by every header the converter writes */

/* The picture's top left corner goes to (left, top); pixels whose mask bit is 0
   (transparent) leave the framebuffer as it was, and what falls outside it is
   left out. Pixels are RGB565 bytes in either order, or words. */
void draw_picture(uint16_t *framebuffer, int fb_width, int fb_height, int left, int top,
                  const struct pelmaro_image_t *picture);

#endif
