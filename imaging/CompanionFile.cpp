#include "CompanionFile.h"

#include "CaseFolding.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "Utf8.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string_view>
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

// A byte of the pattern that stands for itself: the characters that globs
// read as patterns in brackets.
void appendLiteral(char byte, std::string& pattern) {
    if (std::string_view("*?[]\\").find(byte) != std::string_view::npos)
        pattern.append(1, '[').append(1, byte).append(1, ']');
    else
        pattern += byte;
}

// The names of the folder that equal the name ignoring letter case, in name
// order.
std::vector<std::string> sameNamesIgnoringCase(const PathParts& parts) {
    const std::string wanted = caseFolded(parts.name);
    std::vector<std::string> names = namesIn(parts.folder);
    std::erase_if(names, [&](const std::string& name) { return caseFolded(name) != wanted; });
    return names;
}

} // namespace

std::string findCompanionFile(const std::string& exactPath) {
    if (fs::statusOf(exactPath).exists)
        return exactPath;
    const PathParts parts = partsOf(exactPath);
    const std::vector<std::string> names = sameNamesIgnoringCase(parts);
    return names.empty() ? std::string() : joined(parts.folder, names.front());
}

std::vector<std::string> companionCandidates(const std::string& exactPath) {
    std::vector<std::string> candidates;
    if (fs::statusOf(exactPath).exists)
        candidates.push_back(exactPath);
    const PathParts parts = partsOf(exactPath);
    for (const std::string& name : sameNamesIgnoringCase(parts)) {
        if (name != parts.name)
            candidates.push_back(joined(parts.folder, name));
    }
    return candidates;
}

std::string companionGlob(const std::string& exactPath) {
    std::string pattern;
    for (const char byte : folderOf(exactPath))
        appendLiteral(byte, pattern);
    const std::string name = fileNameOf(exactPath);
    for (std::size_t at = 0; at < name.size();) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(name, at, code);
        if (length == 0) {
            appendLiteral(name[at++], pattern);
            continue;
        }
        at += length;
        std::vector<std::string> forms;
        for (const char32_t variant : caseVariants(code))
            appendUtf8(variant, forms.emplace_back());
        const bool oneLength = std::all_of(forms.begin(), forms.end(), [&](const std::string& form) {
            return form.size() == forms.front().size();
        });
        if (!oneLength) {
            if (pattern.empty() || pattern.back() != '*') // an escaped "*" ends in "]"
                pattern += '*';
            continue;
        }
        // Byte by byte: the bytes that each place of the forms holds.
        for (std::size_t i = 0; i < forms.front().size(); ++i) {
            std::set<unsigned char> bytes;
            for (const std::string& form : forms)
                bytes.insert(static_cast<unsigned char>(form[i]));
            if (bytes.size() == 1) {
                appendLiteral(forms.front()[i], pattern);
                continue;
            }
            pattern += '[';
            for (const unsigned char byte : bytes)
                pattern += static_cast<char>(byte);
            pattern += ']';
        }
    }
    return pattern;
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
