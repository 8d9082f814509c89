#include "OutputNames.h"

#include "FileNames.h"
#include "Utf8.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace pelmaro {

namespace {

// A character of a UTF-8 text: where its bytes start, and how many UTF-16
// units it counts as.
struct Character {
    std::size_t start;
    int units;
};

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> characters;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, at, code);
        characters.push_back({at, length == 4 ? 2 : 1});
        at += length == 0 ? 1 : length;
    }
    return characters;
}

std::size_t unitsOf(const std::vector<Character>& characters) {
    std::size_t units = 0;
    for (const Character& c : characters)
        units += static_cast<std::size_t>(c.units);
    return units;
}

// The text less its last `count` UTF-16 units.
std::string chopped(std::string_view text, std::size_t count) {
    const std::vector<Character> characters = charactersOf(text);
    std::size_t i = characters.size();
    while (count > 0 && i > 0) {
        --i;
        if (static_cast<std::size_t>(characters[i].units) > count) // the first half stays
            return std::string(text.substr(0, characters[i].start)) + '?';
        count -= static_cast<std::size_t>(characters[i].units);
    }
    return std::string(text.substr(0, i == characters.size() ? text.size() : characters[i].start));
}

// The last `count` UTF-16 units of the text.
std::string lastUnits(std::string_view text, std::size_t count) {
    const std::vector<Character> characters = charactersOf(text);
    std::size_t i = characters.size();
    while (count > 0 && i > 0) {
        --i;
        if (static_cast<std::size_t>(characters[i].units) > count) // the second half stays
            return '?' + std::string(text.substr(i + 1 < characters.size()
                                                     ? characters[i + 1].start
                                                     : text.size()));
        count -= static_cast<std::size_t>(characters[i].units);
    }
    return std::string(text.substr(i == characters.size() ? text.size() : characters[i].start));
}

// The folder an output of `source` goes to, with its trailing "/".
std::string outputFolderOf(const std::string& source, const std::string& outputFolder) {
    if (outputFolder.empty())
        return folderOf(source);
    return outputFolder.back() == '/' ? outputFolder : outputFolder + '/';
}

// The name less its last `count` characters; nothing when it is not longer.
std::string shortened(const std::string& name, std::size_t count) {
    return unitsOf(charactersOf(name)) > count ? chopped(name, count) : std::string();
}

} // namespace

std::string outputPathOf(const std::string& source, const std::string& extension,
                         const std::string& outputFolder) {
    return outputFolderOf(source, outputFolder) + shortened(fileNameOf(source), 3) + extension;
}

std::string headerOutputPathOf(const std::string& source, const std::string& identifier,
                               const std::string& outputFolder) {
    return outputFolderOf(source, outputFolder) + identifier + ".h";
}

std::string maskOutputPathOf(const std::string& picturePath) {
    const std::string name = fileNameOf(picturePath);
    return folderOf(picturePath) + shortened(name, 4) + "_mask." + lastUnits(name, 3);
}

std::string maskInputNameOf(const std::string& picturePath) {
    return withoutExtension(picturePath) + "_mask" + extensionOf(picturePath);
}

std::string bitmapMaskNameOf(const std::string& bitmapPath) {
    if (unitsOf(charactersOf(bitmapPath)) < 4)
        return bitmapPath + "_mask.bmp";
    return chopped(bitmapPath, 4) + "_mask.bmp";
}

} // namespace pelmaro
