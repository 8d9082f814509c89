// Letter case folding of UTF-8 names, and the listing of a folder.
#include "CaseFolding.h"
#include "FileSystem.h"
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(CaseFolding, FoldsOneCharacterForOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"LOGO_Mask.PNG", "logo_mask.png"},
        {"\xC3\x84pfel", "\xC3\xA4pfel"},                  // Ä: ä
        {"\xCE\xA3\xCE\x91\xCF\x82", "\xCF\x83\xCE\xB1\xCF\x83"}, // ΣΑς: σασ
        {"\xE1\xBA\x9E", "\xC3\x9F"},                      // capital sharp s: ß
        {"\xC3\x9F", "\xC3\x9F"},                          // ß stays (no "ss")
        {"\xC4\xB0", "\xC4\xB0"},                          // dotted capital I stays
        {"\xEA\xAD\xB0", "\xE1\x8E\xA0"},                  // Cherokee folds to the capital
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},          // Deseret, beyond U+FFFF
        {"\xF0\x9D\x90\x80", "\xF0\x9D\x90\x80"},          // bold A: no case
        {"A\xFF" "B\xC3", "a\xFF" "b\xC3"},                // stray bytes stay
        {"\xED\xA0\x80Z", "\xED\xA0\x80z"},                // an encoded surrogate is no character
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(pelmaro::caseFolded(text), folded) << text;
}

// The characters of one folding: what a name matched ignoring letter case may
// hold in each place.
TEST(CaseFolding, VariantsAreTheCharactersOfOneFolding) {
    const std::pair<char32_t, std::u32string> cases[] = {
        {U'k', U"Kk\u212A"},           // and the Kelvin sign
        {U'\u212A', U"Kk\u212A"},
        {U'S', U"Ss\u017F"},           // and the long s
        {U'\u00E9', U"\u00C9\u00E9"}, // e acute
        {U'\u00DF', U"\u00DF\u1E9E"}, // sharp s and its capital
        {U'\u0131', U"\u0131"},        // dotless i: none
        {U'1', U"1"},
        {U'\U0001D400', U"\U0001D400"}, // bold A: no case
    };
    for (const auto& [code, variants] : cases)
        EXPECT_EQ(pelmaro::caseVariants(code), variants) << std::hex << unsigned(code);
}

TEST(FileSystem, ListsEveryEntryOfAFolder) {
    testing_support::TemporaryFolder folder;
    testing_support::writeFileBytes(folder.filePath("b.raw"), "x");
    testing_support::writeFileBytes(folder.filePath(".hidden"), "");
    ASSERT_EQ(pelmaro::fs::makeFolders(folder.filePath("sub")), 0);

    std::vector<std::string> names{"left over"};
    ASSERT_EQ(pelmaro::fs::listFolder(folder.path(), names), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b.raw", "sub"}));
    EXPECT_EQ(pelmaro::fs::listFolder(folder.filePath("missing"), names), ENOENT);
    EXPECT_EQ(pelmaro::fs::listFolder(folder.filePath("b.raw"), names), ENOTDIR);
}

} // namespace
