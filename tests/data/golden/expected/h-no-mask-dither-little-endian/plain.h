/* plain(17x5).raw: 17 x 5, RGB565 as little-endian bytes;
   no mask (all drawn).
   Written by pelmaro-convert @VERSION@. Holds its data (static const): include it from one source file only. */
#ifndef PELMARO_ASSET_PLAIN_H
#define PELMARO_ASSET_PLAIN_H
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

#define PLAIN_WIDTH 17
#define PLAIN_HEIGHT 5
#define PLAIN_PIXELS_BYTES 170
#define PLAIN_MASK_BYTES 0
#define PLAIN_MASK_STRIDE 0

PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE static const uint8_t plain_pixels[170] = {
    0x00, 0x00, 0x24, 0x0c, 0x48, 0x18, 0x6c, 0x24, 0x90, 0x30, 0xb4, 0x3c, 0xd8, 0x48, 0xfc, 0x54,
    0x20, 0x60, 0x44, 0x6c, 0x68, 0x78, 0x8c, 0x84, 0xb0, 0x90, 0xd4, 0x9c, 0xf8, 0xa8, 0x1c, 0xb4,
    0x40, 0xc0, 0x22, 0x52, 0x43, 0x61, 0x64, 0x70, 0x85, 0x7f, 0xde, 0xc6, 0xff, 0xd5, 0x20, 0xe4,
    0x41, 0xf3, 0x9a, 0x3a, 0xbb, 0x49, 0xdc, 0x58, 0xfd, 0x67, 0x56, 0xae, 0x77, 0xbd, 0x98, 0xcc,
    0xb9, 0xdb, 0x12, 0x22, 0x44, 0xa4, 0x7e, 0xd2, 0x9c, 0xe4, 0xd6, 0x12, 0xf4, 0x24, 0x2e, 0x52,
    0x4c, 0x64, 0x86, 0x92, 0x14, 0x14, 0x4e, 0x42, 0x6c, 0x54, 0xa6, 0x82, 0xc4, 0x94, 0xfe, 0xc2,
    0x1c, 0xd4, 0x56, 0x02, 0xe4, 0x84, 0x66, 0xf6, 0x9d, 0x27, 0xf0, 0x74, 0x27, 0xa5, 0x7a, 0xf2,
    0xb1, 0x23, 0x04, 0x70, 0x3b, 0xa1, 0x1e, 0x7e, 0x55, 0xaf, 0xa8, 0xfc, 0xdf, 0x2d, 0x32, 0x7a,
    0x69, 0xab, 0xbc, 0xf8, 0xf3, 0x29, 0xb6, 0xe6, 0x88, 0x48, 0xd8, 0x98, 0x28, 0xe8, 0x78, 0x38,
    0x90, 0x50, 0xe0, 0xa0, 0x30, 0xf0, 0x80, 0x40, 0x98, 0x58, 0xe8, 0xa8, 0x38, 0xf8, 0x88, 0x48,
    0xa0, 0x60, 0xf0, 0xb0, 0x40, 0x00, 0x90, 0x50, 0x88, 0x48,
};

static const pelmaro_image_t plain = {
    PLAIN_WIDTH, PLAIN_HEIGHT, PLAIN_MASK_STRIDE, PELMARO_RGB565, PELMARO_BYTES_LITTLE_ENDIAN,
    plain_pixels, NULL
};

#endif
