/* The plainest RAW -> BMP converter, as a yardstick for pelmaro-convert: reads
 * a big-endian RGB565 RAW file 64 rows at a time, from the bottom band up, and
 * writes the 24-bit bottom-up BMP of its pixel plane, then the BMP of its mask
 * plane (set bit black, clear bit white).
 *
 * Usage: plain_stream <width> <height> <in.raw> <picture.bmp> <mask.bmp> */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Both passes work through the picture in bands of at most this many rows, from the last band to
   the first, so the bottom-up BMP rows are written in sequence. The pixel pass seeks in the input
   for each band, while the mask pass loads its whole plane once and picks bits from memory. */
enum { band = 64 };

/* Stores the low byte first whatever the host's byte order, as BMP fields require. */
static void put32(uint8_t *at, uint32_t value) {
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
    at[2] = (uint8_t)(value >> 16);
    at[3] = (uint8_t)(value >> 24);
}

static void write_header(FILE *out, long width, long height) {
    uint8_t header[54] = {'B', 'M'};
    /* Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, stored as 16. */
    const uint32_t row = (uint32_t)((3 * width + 3) / 4 * 4);
    put32(header + 2, 54 + row * (uint32_t)height);
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, (uint32_t)width);
    put32(header + 22, (uint32_t)height);
    header[26] = 1;
    header[28] = 24;
    put32(header + 34, row * (uint32_t)height);
    put32(header + 38, 3780);
    put32(header + 42, 3780);
    fwrite(header, 1, sizeof header, out);
}

int main(int argc, char **argv) {
    if (argc != 6)
        return 2;
    const long width = atol(argv[1]), height = atol(argv[2]);
    FILE *in = fopen(argv[3], "rb");
    FILE *picture = fopen(argv[4], "wb");
    FILE *mask = fopen(argv[5], "wb");
    if (!in || !picture || !mask || width <= 0 || height <= 0)
        return 1;
    const size_t source_row = 2 * (size_t)width, target_row = (3 * (size_t)width + 3) / 4 * 4;
    uint8_t *source = malloc(source_row * band);
    /* Zeroed because the pixel loops never write the padding at the end of a row. */
    uint8_t *target = calloc(target_row, band);
    const size_t mask_bytes = ((size_t)width * (size_t)height + 7) / 8;
    /* Zeroed so that bits beyond a short read count as clear and come out white. */
    uint8_t *bits = calloc(mask_bytes, 1);
    if (!source || !target || !bits)
        return 1;

    write_header(picture, width, height);
    for (long end = height; end > 0;) {
        const long count = end < band ? end : band, first = end - count;
        fseek(in, (long)(first * source_row), SEEK_SET);
        if (fread(source, source_row, (size_t)count, in) != (size_t)count)
            return 1;
        for (long k = 0; k < count; ++k) {
            /* The band was read top-down, so k = 0 takes its last row. */
            const uint8_t *s = source + (size_t)(count - 1 - k) * source_row;
            uint8_t *t = target + (size_t)k * target_row;
            for (long x = 0; x < width; ++x) {
                const unsigned high = s[2 * x], low = s[2 * x + 1];
                t[3 * x] = (uint8_t)(low << 3);
                /* Green straddles both bytes: high 0x07 and low 0xE0 give 0xE0 | 0x1C = 0xFC. */
                t[3 * x + 1] = (uint8_t)((high << 5 | low >> 3) & 0xFC);
                t[3 * x + 2] = (uint8_t)(high & 0xF8);
            }
        }
        fwrite(target, target_row, (size_t)count, picture);
        end = first;
    }

    fseek(in, (long)(height * source_row), SEEK_SET);
    const size_t got = fread(bits, 1, mask_bytes, in);
    (void)got;
    write_header(mask, width, height);
    memset(target, 0, target_row * band);
    for (long end = height; end > 0;) {
        const long count = end < band ? end : band, first = end - count;
        for (long k = 0; k < count; ++k) {
            /* Mask bits run on from row to row without padding: at width 10, row 1 starts at bit
               10, which is byte 1, shift 5. */
            const uint64_t start = (uint64_t)(first + count - 1 - k) * (uint64_t)width;
            uint8_t *t = target + (size_t)k * target_row;
            for (long x = 0; x < width; ++x) {
                const uint64_t i = start + (uint64_t)x;
                memset(t + 3 * x, (bits[i / 8] >> (7 - i % 8) & 1) ? 0x00 : 0xFF, 3);
            }
        }
        fwrite(target, target_row, (size_t)count, mask);
        end = first;
    }
    free(source);
    free(target);
    free(bits);
    /* The non-short-circuit | closes all three files even when one close fails. */
    return fclose(picture) | fclose(mask) | fclose(in);
}
