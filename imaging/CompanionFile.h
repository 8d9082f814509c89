// Companion files (the mask picture beside a picture) on a file system whose
// names are case-sensitive: pictures written by this program carry "_mask.BMP",
// pictures made elsewhere usually "_mask.bmp". Paths are UTF-8.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace pelmaro {

// `exactPath` when anything of that name exists; otherwise anything in the same
// folder whose name equals it ignoring letter case (the first in name order),
// as the folder of `exactPath` ("." when it has none), "/" and the name;
// otherwise "". A folder, pipe or device found so is returned too, for its
// reader to refuse rather than to be passed over.
std::string findCompanionFile(const std::string& exactPath);

// Every file that findCompanionFile() could take now, the one it takes first:
// `exactPath` when anything of that name exists, then the others of its folder
// whose names equal it ignoring letter case, in name order.
std::vector<std::string> companionCandidates(const std::string& exactPath);

// A glob pattern ("*", "?" and "[...]", as shells and CMake's file(GLOB)
// read them, byte by byte) that every name findCompanionFile() could ever take
// for `exactPath` matches: the folder as it is, and in the name each character
// as any character of its folding. A character whose variants differ in length
// in UTF-8 ("s", "k", the long s, the Kelvin sign) becomes "*", so that other
// names may match too: the pattern tells a build system which files to watch,
// companionCandidates() which of them count.
std::string companionGlob(const std::string& exactPath);

// findCompanionFile() for many pictures in a row: each folder is listed once,
// at the first look into it, instead of once for every picture, so that a
// thousand pictures in one folder cost a thousand lookups, not a million.
class CompanionFinder {
public:
    std::string find(const std::string& exactPath);

private:
    // Folder -> case-folded name -> the first name in name order.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> folders_;
};

} // namespace pelmaro
