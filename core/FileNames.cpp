/*
 * Cuts a path in two at nameStart(), the index just after the last "/", and looks for the
 * extension in the second half alone, so that folderOf() and fileNameOf() together give the path
 * back and "a.b/logo" has no extension.
 */
#include "FileNames.h"

namespace pelmaro {

namespace {
std::size_t nameStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}
} // namespace

std::string fileNameOf(std::string_view path) { return std::string(path.substr(nameStart(path))); }

std::string folderOf(std::string_view path) { return std::string(path.substr(0, nameStart(path))); }

std::string extensionOf(std::string_view path) {
    const std::string_view name = path.substr(nameStart(path));
    const std::size_t dot = name.rfind('.');
    // A name whose one dot comes first is all extension: ".raw" gives ".raw", and
    // withoutExtension() then leaves "".
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string withoutExtension(std::string_view path) {
    return std::string(path.substr(0, path.size() - extensionOf(path).size()));
}

bool hasExtension(std::string_view path, std::string_view extension) {
    return upperCaseAsciiLetters(extensionOf(path)) == upperCaseAsciiLetters(std::string(extension));
}

std::string upperCaseAsciiLetters(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - ('a' - 'A'));
    return text;
}

} // namespace pelmaro
