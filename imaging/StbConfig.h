// How the third-party picture codecs (Debian's libstb-dev headers) are built
// here: from memory only (they never open a file themselves), and only the
// formats this program decodes. Every file that includes them includes this
// first, so that all see the same build.
#pragma once

#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_WRITE_NO_STDIO

// Every block the decoders take starts cleared: a damaged file that makes them
// read state no segment of it set then reads zeros, the same on every run,
// never what earlier pictures left in that memory.
#include <stdlib.h>
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(block, size) realloc(block, size)
#define STBI_FREE(block) free(block)
