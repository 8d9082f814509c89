build/rgba.h \
 build/rgba.c \
 build/pic.h \
 build/pic.c \
 build/masked.h \
 build/masked.c \
 build/art.h \
 build/art.c: \
 art/rgba.png \
 art/pic.bmp \
 art/pic_mask.bmp \
 art/masked.png \
 art/masked_mask.png \
 raw/art(13x7).raw \
 art

art/rgba.png:

art/pic.bmp:

art/pic_mask.bmp:

art/masked.png:

art/masked_mask.png:

raw/art(13x7).raw:
