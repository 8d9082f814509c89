// FileSystem.h's functions whose logic is the same on every system: cleaning
// and completing paths, their folders, making folders, and taking standard
// error. What differs (the separators, the roots, the system's calls) comes
// from the system's own file through FileSystemPlatform.h.
#include "FileSystem.h"

#include "FileSystemPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unistd.h> // close, dup2: MinGW's C library has them too
#include <vector>

namespace pelmaro::fs {

using platform::isSeparator;
using platform::rootLength;

std::string cleanPath(const std::string& path) {
    bool absolute = false;
    const std::size_t start = rootLength(path, absolute);
    std::string root = path.substr(0, start);
    std::replace(root.begin(), root.end(), '\\', '/');
    std::vector<std::string_view> parts;
    std::string_view rest = std::string_view(path).substr(start);
    while (!rest.empty()) {
        const auto separator = std::find_if(rest.begin(), rest.end(), isSeparator);
        const std::size_t end = std::size_t(separator - rest.begin());
        const std::string_view part = rest.substr(0, end);
        rest = end == rest.size() ? std::string_view() : rest.substr(end + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (part != ".." || !absolute)
            parts.push_back(part);
    }
    std::string clean = root;
    for (std::size_t i = 0; i < parts.size(); ++i)
        clean.append(i == 0 ? "" : "/").append(parts[i]);
    return clean.empty() ? "." : clean;
}

std::string absolutePathOf(const std::string& path) {
    bool absolute = false;
    rootLength(path, absolute);
    return cleanPath(absolute ? path : platform::fromCurrentFolder(path));
}

std::string parentFolderOf(const std::string& path) {
    bool absolute = false;
    const std::size_t root = rootLength(path, absolute);
    const auto last = std::find_if(path.rbegin(), path.rend(), isSeparator);
    const std::size_t slash =
        last == path.rend() ? std::string::npos : std::size_t(path.rend() - last) - 1;
    if (slash == std::string::npos || slash < root)
        return root > 0 ? path.substr(0, root) : std::string(".");
    return path.substr(0, std::max(slash, root));
}

bool isFolder(const std::string& path) {
    return statusOf(path).folder;
}

int makeFolders(const std::string& path) {
    bool absolute = false;
    const std::size_t root = rootLength(path, absolute);
    for (std::size_t end = std::max<std::size_t>(root, 1); end <= path.size(); ++end) {
        if (end < path.size() && !isSeparator(path[end]))
            continue;
        if (isSeparator(path[end - 1]))
            continue;
        const std::string part = path.substr(0, end);
        // A file on the way is ENOTDIR on every system (Windows says that the
        // path is not found).
        if (const int error = platform::makeFolder(part); error != 0 && !isFolder(part))
            return statusOf(part).exists ? ENOTDIR : error;
    }
    return isFolder(path) ? 0 : ENOTDIR;
}

std::FILE* takeStandardError() {
    const int copy = platform::copyOfDescriptor(2);
    const int nowhere = platform::openNullDevice();
    std::FILE* stream = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
    if (stream == nullptr || nowhere < 0) {
        if (copy >= 0 && stream == nullptr)
            ::close(copy);
        if (nowhere >= 0)
            ::close(nowhere);
        return stderr;
    }
    std::fflush(stderr);
    ::dup2(nowhere, 2);
    ::close(nowhere);
    return stream;
}

} // namespace pelmaro::fs
