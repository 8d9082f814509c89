// Mask files found ignoring letter case: the finder that lists each folder once
// gives what a look into the folder for each picture gives.
#include "CompanionFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <clocale>
#include <fnmatch.h>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(CompanionFinder, FindsWhatALookForEachPictureFinds) {
    QTemporaryDir folder;
    const QDir root(folder.path());
    ASSERT_TRUE(root.mkdir("sub"));
    for (const char* name : {"a_mask.png", "B_MASK.PNG", "b_Mask.png", "c_mask.BMP",
                             "\xC3\x84pfel_MASK.png", "\xF0\x9D\x90\x80_mask.png", "sub/d_MASK.bmp"})
        testing_support::writeBytes(root.filePath(QString::fromUtf8(name)), "x");
    ASSERT_TRUE(root.mkdir("e_MASK.png")); // a folder is found too, for its reader to refuse

    pelmaro::CompanionFinder finder;
    for (const char* wanted :
         {"a_mask.png", "A_MASK.png", "b_mask.png", "c_mask.bmp", "c_mask.BMP",
          "\xC3\xA4pfel_mask.png", "\xF0\x9D\x90\x80_MASK.PNG", "missing_mask.png",
          "sub/d_mask.bmp", "sub/a_mask.png", "e_mask.png"}) {
        const std::string path = root.filePath(QString::fromUtf8(wanted)).toStdString();
        EXPECT_EQ(finder.find(path), pelmaro::findCompanionFile(path)) << wanted;
    }
    // What that is: the exact name, else the first in name order, else nothing.
    const auto at = [&](const char* name) { return root.filePath(QString::fromUtf8(name)).toStdString(); };
    EXPECT_EQ(finder.find(at("b_mask.png")), at("B_MASK.PNG"));
    EXPECT_EQ(finder.find(at("\xC3\xA4pfel_mask.png")), at("\xC3\x84pfel_MASK.png"));
    EXPECT_EQ(finder.find(at("\xF0\x9D\x90\x80_MASK.PNG")), at("\xF0\x9D\x90\x80_mask.png"));
    EXPECT_EQ(finder.find(at("sub/D_mask.BMP")), at("sub/d_MASK.bmp"));
    EXPECT_EQ(finder.find(at("e_mask.png")), at("e_MASK.png"));
    EXPECT_EQ(finder.find(at("missing_mask.png")), "");
}

// Every file the finder could take, the one it takes first.
TEST(CompanionFinder, CandidatesAreTheNamesEqualIgnoringCase) {
    QTemporaryDir folder;
    const QDir root(folder.path());
    for (const char* name : {"b_MASK.png", "B_mask.png", "b_mask.png", "b_mask.bmp", "c_MASK.png"})
        testing_support::writeBytes(root.filePath(name), "x");
    const auto at = [&](const char* name) { return root.filePath(name).toStdString(); };
    EXPECT_EQ(pelmaro::companionCandidates(at("b_mask.png")),
              (std::vector<std::string>{at("b_mask.png"), at("B_mask.png"), at("b_MASK.png")}));
    EXPECT_EQ(pelmaro::companionCandidates(at("c_mask.png")),
              std::vector<std::string>{at("c_MASK.png")});
    EXPECT_EQ(pelmaro::companionCandidates(at("c_mask.png")).front(),
              pelmaro::findCompanionFile(at("c_mask.png")));
    EXPECT_TRUE(pelmaro::companionCandidates(at("d_mask.png")).empty());
}

// The pattern of a name: each character as any of its folding, byte by byte;
// "*" where the variants differ in length; the folder and the characters that
// globs read as patterns as they are.
TEST(CompanionGlob, MatchesEveryCaseOfTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"a_mask.png", "[Aa]_[Mm][Aa]*.[Pp][Nn][Gg]"},
        {"art/x1.bmp", "art/[Xx]1.[Bb][Mm][Pp]"},
        {"Art[1]/a*?.png", "Art[[]1[]]/[Aa][*][?].[Pp][Nn][Gg]"},
        {"d\\e.png", "[Dd][\\][Ee].[Pp][Nn][Gg]"},
        {"\xC3\xA9t\xC3\xA9", "\xC3[\x89\xA9][Tt]\xC3[\x89\xA9]"}, // été
        {"stra\xC3\x9F" "e", "*[Tt][Rr][Aa]*[Ee]"},                      // ß and its capital
        {"\xF0\x9D\x90\x80", "\xF0\x9D\x90\x80"},                     // bold A: no case
        {"a\xFF" "b", "[Aa]\xFF[Bb]"},                                      // a stray byte
    };
    for (const auto& [path, pattern] : cases)
        EXPECT_EQ(pelmaro::companionGlob(path), pattern) << path;
    // Byte by byte, as fnmatch reads it in the C locale (the test's
    // application may have set another).
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    const std::pair<const char*, std::vector<const char*>> matches[] = {
        {"d/\xC3\xA4pfel_mask.png", {"d/\xC3\x84PFEL_MASK.PNG", "d/\xC3\xA4pfel_ma\xC5\xBFk.png"}},
        {"d/kelvin_mask.png", {"d/\xE2\x84\xAA" "elvin_mask.png", "d/KELVIN_MASK.png"}},
    };
    for (const auto& [path, names] : matches)
        for (const char* name : names)
            EXPECT_EQ(fnmatch(pelmaro::companionGlob(path).c_str(), name, FNM_PATHNAME), 0) << name;
    std::setlocale(LC_CTYPE, locale.c_str());
}

} // namespace
