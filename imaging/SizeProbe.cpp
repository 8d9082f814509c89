/*
 * Gives a file its size text, from a bitmap's header or from the parentheses in its name. The
 * extension is tested first, so a bitmap is read whatever sizeFromFileName says. Only that path
 * also returns a numeric size; text cut from a name is passed on unparsed.
 */
#include "SizeProbe.h"

#include "BmpFormat.h"
#include "Errors.h"
#include "FileNames.h"
#include "Files.h"

#include <array>
#include <cstdint>

namespace pelmaro {

namespace {

ImageSize readBitmapSize(const std::string& path) {
    std::array<std::uint8_t, bmp::sidesPrefixLength> header{};
    std::size_t got = 0;
    {
        InputFile file(path);
        got = file.readSome(header);
    }
    if (got < header.size())
        throw Error("Cannot read the size of \"" + path +
                    "\": the file is too short to be a bitmap");
    const bmp::BmpSides sides = bmp::sidesOf(header);
    return {static_cast<std::int32_t>(sides.width), static_cast<std::int32_t>(sides.height)};
}

std::string sizeTextFromName(const std::string& name) {
    const std::size_t open = name.find('(');
    if (open == std::string::npos)
        return "Unknown";
    const std::size_t close = name.find(')');
    if (close == std::string::npos || close <= open + 1)
        return {};
    // For "pic(128x160).raw" open is 3 and close is 11, so 7 characters from index 4 give
    // "128x160". The text need not be a size.
    return name.substr(open + 1, close - open - 1);
}

} // namespace

ProbeResult probeImageSize(const std::string& nameWithoutFolder, const std::string& fullPath,
                           bool sizeFromFileName) {
    if (hasExtension(nameWithoutFolder, ".BMP")) {
        const ImageSize size = readBitmapSize(fullPath);
        return {sizeTextOf(size.width, size.height), size};
    }
    if (!sizeFromFileName)
        return {"Unknown", std::nullopt};
    return {sizeTextFromName(nameWithoutFolder), std::nullopt};
}

} // namespace pelmaro
