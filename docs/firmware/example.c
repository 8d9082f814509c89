/* Draws art/icon.png three times over a checkerboard, through the header the
   converter makes of it (build/assets/icon.h), and writes the screen as a RAW
   file of big-endian words, which pelmaro-convert turns into a picture:

     pelmaro-convert -f c -o build/assets art/icon.png
     cc -std=c11 -Wall -Wextra -Ibuild/assets -o build/example example.c draw.c \
        build/assets/icon.c
     build/example 'build/screen(96x48).raw'
     pelmaro-convert -f png 'build/screen(96x48).raw'
*/
#include "draw.h"
#include "icon.h"

#include <stdio.h>

#define SCREEN_WIDTH 96
#define SCREEN_HEIGHT 48

static uint16_t screen[SCREEN_WIDTH * SCREEN_HEIGHT];

int main(int argc, char **argv) {
    FILE *file;
    int i;
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCREEN.raw\n", argv[0]);
        return 2;
    }
    for (i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) /* 8 x 8 squares of two blues */
        screen[i] = ((i % SCREEN_WIDTH / 8 + i / SCREEN_WIDTH / 8) % 2) ? 0x18E9 : 0x2A3F;
    draw_picture(screen, SCREEN_WIDTH, SCREEN_HEIGHT, 4, 12, &icon);
    draw_picture(screen, SCREEN_WIDTH, SCREEN_HEIGHT, 36, 4, &icon);
    draw_picture(screen, SCREEN_WIDTH, SCREEN_HEIGHT, 80, 30, &icon); /* partly off the screen */
    file = fopen(argv[1], "wb");
    if (file == NULL)
        return 1;
    for (i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        const unsigned char word[2] = {(unsigned char)(screen[i] >> 8), (unsigned char)screen[i]};
        fwrite(word, 1, 2, file);
    }
    return fclose(file) == 0 ? 0 : 1;
}
