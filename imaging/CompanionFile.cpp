#include "CompanionFile.h"

#include "CaseFolding.h"
#include "FileSystem.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pelmaro {

namespace {

struct PathParts {
    std::string folder; // "." without one, the root whole ("/", "C:/")
    std::string name;
};

PathParts partsOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return {fs::parentFolderOf(path), slash == std::string::npos ? path : path.substr(slash + 1)};
}

// The order of two names as UTF-16 texts: by code point, except that
// characters beyond U+FFFF (two units from U+D800 on) come before U+E000 to
// U+FFFF. In UTF-8 those are the lead bytes F0-F4 against EE-EF.
bool nameBefore(const std::string& a, const std::string& b) {
    const auto key = [](unsigned char byte) -> unsigned {
        if (byte >= 0xF0)
            return byte - 0xF0 + 0xEE; // the pairs, before U+E000..U+FFFF
        if (byte == 0xEE || byte == 0xEF)
            return byte + 0x10;
        return byte;
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return key(x) < key(y);
    }
    return a.size() < b.size();
}

// The names in the folder, in name order; none when it cannot be listed.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::listFolder(folder, names) != 0)
        names.clear();
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

} // namespace

std::string findCompanionFile(const std::string& exactPath) {
    if (fs::statusOf(exactPath).exists)
        return exactPath;
    const PathParts parts = partsOf(exactPath);
    const std::string wanted = caseFolded(parts.name);
    for (const std::string& name : namesIn(parts.folder)) {
        if (caseFolded(name) == wanted)
            return joined(parts.folder, name);
    }
    return {};
}

std::string CompanionFinder::find(const std::string& exactPath) {
    if (fs::statusOf(exactPath).exists)
        return exactPath;
    const PathParts parts = partsOf(exactPath);
    auto listed = folders_.find(parts.folder);
    if (listed == folders_.end()) {
        std::unordered_map<std::string, std::string> names;
        for (const std::string& name : namesIn(parts.folder))
            names.emplace(caseFolded(name), name); // the first in name order stays
        listed = folders_.emplace(parts.folder, std::move(names)).first;
    }
    const auto found = listed->second.find(caseFolded(parts.name));
    return found == listed->second.end() ? std::string() : joined(parts.folder, found->second);
}

} // namespace pelmaro
