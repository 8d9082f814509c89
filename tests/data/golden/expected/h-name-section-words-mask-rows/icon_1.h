/* interlaced.png: 17 x 5, BGR565 words;
   mask 1 bit a pixel, 1 = drawn, 0 = transparent, first pixel in the most significant bit, each row starting on a byte (3 bytes a row).
   Written by pelmaro-convert @VERSION@. Holds its data (static const): include it from one source file only. */
#ifndef PELMARO_ASSET_ICON_1_H
#define PELMARO_ASSET_ICON_1_H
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

#define ICON_1_WIDTH 17
#define ICON_1_HEIGHT 5
#define ICON_1_PIXELS_BYTES 170
#define ICON_1_MASK_BYTES 15
#define ICON_1_MASK_STRIDE 3

PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE __attribute__((section(".rodata.img"))) static const uint16_t icon_1_pixels[85] = {
    0x0000, 0xFFFF, 0x001F, 0x07E0, 0xF800, 0x8410, 0x0000, 0x0821, 0xFFFF, 0x51A2, 0x8C50, 0x0000,
    0x803F, 0xB38A, 0xC50D, 0xD690, 0xE014, 0x4907, 0x4A29, 0x4B6B, 0x4CAC, 0x87B5, 0x80D7, 0x8A19,
    0x8B5B, 0xC644, 0xC766, 0xC0A8, 0xC1E9, 0xFCF2, 0xFE14, 0x0756, 0x0098, 0x3B81, 0x920E, 0xA3D2,
    0x9CD3, 0xAE97, 0x9F97, 0xA95B, 0xA25C, 0xB400, 0x108E, 0x2252, 0x1B53, 0x2D17, 0x1E17, 0x2FDB,
    0x20DC, 0x3280, 0x970E, 0xDB15, 0xE498, 0x06FE, 0x0061, 0x22E7, 0x2469, 0x46D0, 0x4052, 0xF74A,
    0xF8CD, 0x1B33, 0x1CB6, 0x3F3C, 0x38BE, 0x5B05, 0x5C87, 0xEA9B, 0x2C1D, 0x3E21, 0x4846, 0x5A6B,
    0x3AC9, 0x4CED, 0x5F12, 0x6937, 0x4995, 0x5BB9, 0x6DDE, 0x7FE3, 0x5841, 0x6A65, 0x7C8A, 0x8EAF,
    0x4E09,
};
PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE __attribute__((section(".rodata.img"))) static const uint8_t icon_1_mask[15] = {
    0xff, 0xff, 0x80, 0xff, 0xff, 0x80, 0xff, 0xff, 0x80, 0xff, 0xff, 0x80, 0xff, 0xff, 0x80,
};

static const pelmaro_image_t icon_1 = {
    ICON_1_WIDTH, ICON_1_HEIGHT, ICON_1_MASK_STRIDE, PELMARO_BGR565, PELMARO_WORDS,
    icon_1_pixels, icon_1_mask
};

#endif
