my\ pics/logo\#1.RAW \
 a$$b(13x7).BMP \
 a$$b(13x7)_mask.BMP \
 other/grey.RAW: \
 my\ pics/logo\#1.bmp \
 my\ pics/logo\#1_mask.bmp \
 a$$b(13x7).raw \
 other/grey.png

my\ pics/logo\#1.bmp:

my\ pics/logo\#1_mask.bmp:

a$$b(13x7).raw:

other/grey.png:
