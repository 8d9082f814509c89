// The size probe: the size text a file gets when it is added to the list.
//
// A name holding "(<text>)" gives that text when sizes are taken from file
// names; a bitmap always gives the size in its header.
#pragma once

#include "SizeText.h"

#include <optional>
#include <string>

namespace pelmaro {

struct ProbeResult {
    std::string sizeText;
    // For a bitmap: the width and height read from its header.
    std::optional<ImageSize> headerSize;
};

// Works out (UTF-8) the size text of the file `fullPath`, whose name without folder is
// `nameWithoutFolder`:
//  - no "(" in the name, or sizeFromFileName is off: "Unknown";
//  - otherwise the text between the first "(" and the first ")", as it stands,
//    or "" when there is no ")" after the "(" or nothing between them;
//  - a name ending in ".bmp" (any case of the ASCII letters) replaces that with
//    "<width>x<height>" from the bitmap header at offsets 18 and 22, read
//    without any check of the rest of the header, except that the 12-byte
//    header of OS/2 1.x bitmaps gives its 16-bit sides at 18 and 20.
// Only bitmaps are opened. Raises the I/O error when the bitmap cannot
// be opened, and an error naming the file when it is shorter than 26 bytes.
ProbeResult probeImageSize(const std::string& nameWithoutFolder, const std::string& fullPath,
                           bool sizeFromFileName);

} // namespace pelmaro
