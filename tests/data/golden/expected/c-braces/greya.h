/* greya.png: 17 x 5, RGB565 as big-endian bytes;
   mask 1 bit a pixel, 1 = drawn, 0 = transparent, first pixel in the most significant bit, one continuous plane.
   Written by pelmaro-convert @VERSION@. */
#ifndef PELMARO_ASSET_GREYA_H
#define PELMARO_ASSET_GREYA_H
#include <stddef.h>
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
/* The arrays' alignment, and attributes for every array (PROGMEM, a section),
   both replaceable by defining them before the header or when compiling;
   PELMARO_ASSET_INCLUDE names a header that defines an attribute, included
   here (<avr/pgmspace.h> for PROGMEM). */
#ifndef PELMARO_ALIGN4
#if defined(__cplusplus) && __cplusplus >= 201103L
#define PELMARO_ALIGN4 alignas(4)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PELMARO_ALIGN4 _Alignas(4)
#elif defined(__GNUC__)
#define PELMARO_ALIGN4 __attribute__((aligned(4)))
#else
#define PELMARO_ALIGN4
#endif
#endif
#ifdef PELMARO_ASSET_INCLUDE
#include PELMARO_ASSET_INCLUDE
#endif
#ifndef PELMARO_ASSET_ATTRIBUTE
#define PELMARO_ASSET_ATTRIBUTE
#endif

#define GREYA_WIDTH 17
#define GREYA_HEIGHT 5
#define GREYA_PIXELS_BYTES 170
#define GREYA_MASK_BYTES 11
#define GREYA_MASK_STRIDE 0

#ifdef __cplusplus
extern "C" {
#endif
extern const uint8_t greya_pixels[170];
extern const uint8_t greya_mask[11];
extern const pelmaro_image_t greya;
#ifdef __cplusplus
}
#endif

#endif
