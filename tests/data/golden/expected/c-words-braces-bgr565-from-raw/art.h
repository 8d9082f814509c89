/* art(13x7).raw: 13 x 7, BGR565 words;
   mask 1 bit a pixel, 1 = drawn, 0 = transparent, first pixel in the most significant bit, one continuous plane.
   Written by pelmaro-convert @VERSION@. */
#ifndef PELMARO_ASSET_ART_H
#define PELMARO_ASSET_ART_H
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

#define ART_WIDTH 13
#define ART_HEIGHT 7
#define ART_PIXELS_BYTES 182
#define ART_MASK_BYTES 12
#define ART_MASK_STRIDE 0

#ifdef __cplusplus
extern "C" {
#endif
extern const uint16_t art_pixels[91];
extern const uint8_t art_mask[12];
extern const pelmaro_image_t art;
#ifdef __cplusplus
}
#endif

#endif
