// The one translation unit that holds the third-party picture codecs' code.
// Built without our warning flags: it is not our code.
#include "StbConfig.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
