/* pelmaro_image.h: pelmaro_image_t, the descriptor of the pictures that
   pelmaro-convert writes as C (-f c, -f h), with its constants, for drawing
   code that includes no picture's header. Every header that pelmaro-convert
   writes holds the same definition under the same guard, so this header and
   any number of them go together in any order. */
#include <stdint.h>

#ifndef PELMARO_IMAGE_T_DEFINED
#define PELMARO_IMAGE_T_DEFINED
/* pixel_format: the 5-6-5 word, red or blue in the high 5 bits */
#define PELMARO_RGB565 0
#define PELMARO_BGR565 1
/* pixel_order: pixels holds each word as two bytes, most or least significant
   first, or holds uint16_t words, as they are or with their two bytes exchanged */
#define PELMARO_BYTES_BIG_ENDIAN 0
#define PELMARO_BYTES_LITTLE_ENDIAN 1
#define PELMARO_WORDS 2
#define PELMARO_WORDS_SWAPPED 3
typedef struct pelmaro_image_t {
    uint32_t width;
    uint32_t height;
    uint32_t mask_stride; /* bytes a mask row; 0: one continuous plane */
    uint8_t pixel_format;
    uint8_t pixel_order;
    const void *pixels;   /* width * height words, row by row */
    const uint8_t *mask;  /* 1 bit a pixel, first pixel in the most significant
                             bit, 1 = drawn, 0 = transparent; NULL: all drawn */
} pelmaro_image_t;
#endif
