// Parts of a path, cut by text alone: the folder ends at the last "/" ("\" and
// ":" are ordinary name characters), the extension runs from the last "." of
// the file name on, the "." included ("" without one). Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace pelmaro {

std::string fileNameOf(std::string_view path);       // "pics/logo.raw" gives "logo.raw"
std::string folderOf(std::string_view path);         // "pics/"; "" without a "/"
std::string extensionOf(std::string_view path);      // ".raw"
std::string withoutExtension(std::string_view path); // "pics/logo"

// Whether the extension equals `extension` when a-z count as A-Z.
bool hasExtension(std::string_view path, std::string_view extension);

// `text` with a-z made upper case; every other character stays as it is.
std::string upperCaseAsciiLetters(std::string text);

} // namespace pelmaro
