// The names of a conversion's outputs and of the mask files it reads, shared
// by the window's Convert and the command-line converter.
#include "CSourceWriter.h"
#include "OutputNames.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

struct NameCase {
    const char* source;
    const char* extension;
    const char* outputFolder;
    const char* output;
    const char* mask; // the mask picture beside the output
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.source << " -> " << c.extension;
}

class OutputNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNames, CutThreeCharactersAndAddTheExtension) {
    const NameCase& c = GetParam();
    const std::string output = pelmaro::outputPathOf(c.source, c.extension, c.outputFolder);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(pelmaro::maskOutputPathOf(output), c.mask);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNames,
    ::testing::Values(NameCase{"/pics/logo(128x160).raw", "BMP", "", "/pics/logo(128x160).BMP",
                               "/pics/logo(128x160)_mask.BMP"},
                      NameCase{"logo.RaW", "BMP", "", "logo.BMP", "logo_mask.BMP"},
                      NameCase{"a/b/logo.raw", "PNG", "", "a/b/logo.PNG", "a/b/logo_mask.PNG"},
                      NameCase{"a/logo.raw", "BMP", "out", "out/logo.BMP", "out/logo_mask.BMP"},
                      NameCase{"a/logo.raw", "BMP", "/tmp/out/", "/tmp/out/logo.BMP",
                               "/tmp/out/logo_mask.BMP"},
                      NameCase{"photo.jpeg", "RAW", "", "photo.jRAW", "photo._mask.RAW"},
                      // A dot in a folder name is not the file's.
                      NameCase{"d.x/pic.PNG", "RAW", "", "d.x/pic.RAW", "d.x/pic_mask.RAW"},
                      // Names of three characters or fewer leave an empty base, and the mask
                      // of an output named after its extension alone stays in its folder.
                      NameCase{"/d/a.b", "BMP", "", "/d/BMP", "/d/_mask.BMP"},
                      NameCase{"/d/ab", "BMP", "", "/d/BMP", "/d/_mask.BMP"},
                      NameCase{".raw", "BMP", "", ".BMP", "_mask.BMP"},
                      NameCase{"/d/x.raw", "BMP", "", "/d/x.BMP", "/d/x_mask.BMP"},
                      // Characters count as UTF-16 units: one below U+10000, two above;
                      // a cut through a pair leaves "?" for the half kept.
                      NameCase{"d/\u00FC.raw", "BMP", "", "d/\u00FC.BMP", "d/\u00FC_mask.BMP"},
                      NameCase{"d/\U0001F600.raw", "BMP", "", "d/\U0001F600.BMP",
                               "d/\U0001F600_mask.BMP"},
                      NameCase{"d/x\U0001F600ab", "BMP", "", "d/x?BMP", "d/x_mask.BMP"},
                      NameCase{"d/ab\U0001F600", "BMP", "", "d/aBMP", "d/_mask.BMP"},
                      NameCase{"d/abc\U0001F600d", "BMP", "", "d/abcBMP", "d/ab_mask.BMP"},
                      NameCase{"\U0001F600", "BMP", "", "BMP", "_mask.BMP"}));

TEST(MaskOutputNames, CountUtf16UnitsAtBothEnds) {
    const std::pair<const char*, const char*> cases[] = {
        {"ab\U0001F600cd", "ab_mask.?cd"},          // the low half of the pair is kept
        {"abc\U0001F600d", "ab_mask.\U0001F600d"}, // the pair is kept whole
        {"p/\u00E9t\u00E9.PNG", "p/\u00E9t\u00E9_mask.PNG"},
        {"p/\u00E9", "p/_mask.\u00E9"},
    };
    for (const auto& [picture, mask] : cases)
        EXPECT_EQ(pelmaro::maskOutputPathOf(picture), mask) << picture;

    EXPECT_EQ(pelmaro::bitmapMaskNameOf("d/x\U0001F600ab"), "d/x_mask.bmp");
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("ab\U0001F600cd"), "ab_mask.bmp");
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("a\U0001F600"), "a\U0001F600_mask.bmp");
    // A byte that is no UTF-8 counts as one unit and stays as it is.
    EXPECT_EQ(pelmaro::outputPathOf("d/\xFFx.raw", "BMP"), "d/\xFFx.BMP");
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("d/\xFF.bmp"), "d/\xFF_mask.bmp");
}

TEST(MaskInputNames, TakeMaskBeforeTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/logo.png", "/p/logo_mask.png"},
        {"/p/logo.BMP", "/p/logo_mask.BMP"},
        {"p.d/logo", "p.d/logo_mask"},
        {"a.b.gif", "a.b_mask.gif"},
    };
    for (const auto& [picture, mask] : cases)
        EXPECT_EQ(pelmaro::maskInputNameOf(picture), mask)
            << picture;
}

// C output: an identifier made of the file name, never a reserved one, and the
// header named after it.
TEST(HeaderNames, AreTheIdentifierMadeOfTheFileName) {
    struct Case {
        const char* source;
        const char* identifier;
    };
    const Case cases[] = {
        {"art/logo.png", "logo"},
        {"logo(176x220).raw", "logo"},
        {"logo( 5x$10).raw", "logo_5x_10"}, // not a (WxH) group
        {"logo( 12 X\t34\v).png", "logo"}, // blanks around the parts of the group
        {"(1x2)a(3x4).png", "a_3x4"},        // the first group alone is dropped
        {"a\u00e9\u00e9-b.png", "a_b"},      // a run of other characters is one "_"
        {"a.b/my-icon.v2.bmp", "my_icon_v2"},
        {"7-seg.png", "img_7_seg"},
        {"_x9.gif", "x9"},
        {"_Upper.png", "Upper"},
        {"a__b_.png", "a_b"},
        {"noext", "noext"},
        {"d/\u00e9t\u00e9 1.png", "t_1"},
        {".png", "img"},
        {"(4x4).raw", "img"},
        {"int.png", "img_int"},
        {"class.bmp", "img_class"},
        {"Int.png", "Int"},
        // Names the generated files use themselves.
        {"uint8_t.png", "img_uint8_t"},
        {"NULL.bmp", "img_NULL"},
        {"pelmaro image t.png", "img_pelmaro_image_t"},
        {"PELMARO-WORDS.png", "img_PELMARO_WORDS"},
        {"Null.png", "Null"},
    };
    for (const Case& c : cases) {
        const std::string identifier = pelmaro::csource::cIdentifierOf(c.source);
        EXPECT_EQ(identifier, c.identifier) << c.source;
        EXPECT_TRUE(pelmaro::csource::isCIdentifier(identifier)) << c.source;
    }
    EXPECT_EQ(pelmaro::headerOutputPathOf("art/logo(1x1).png", "logo"), "art/logo.h");
    EXPECT_EQ(pelmaro::headerOutputPathOf("art/logo.png", "splash", "build/assets"),
              "build/assets/splash.h");
    EXPECT_EQ(pelmaro::headerOutputPathOf("logo.png", "logo", "/b/"), "/b/logo.h");
}

TEST(HeaderNames, MacrosAndGuardAreMadeOfTheIdentifierOrOfTheNameGiven) {
    struct Case {
        const char* path;
        const char* name;
        pelmaro::csource::CNames names;
    };
    const Case cases[] = {
        {"art/logo(176x220).raw", "", {"logo", "LOGO", "PELMARO_ASSET_LOGO_H"}},
        {"7-seg.png", "", {"img_7_seg", "IMG_7_SEG", "PELMARO_ASSET_IMG_7_SEG_H"}},
        {"art/logo.png", "Splash_2", {"Splash_2", "SPLASH_2", "PELMARO_ASSET_SPLASH_2_H"}},
        {"uint8_t.png", "", {"img_uint8_t", "IMG_UINT8_T", "PELMARO_ASSET_IMG_UINT8_T_H"}},
    };
    for (const Case& c : cases) {
        const pelmaro::csource::CNames names = pelmaro::csource::cNamesOf(c.path, c.name);
        EXPECT_EQ(names.identifier, c.names.identifier) << c.path;
        EXPECT_EQ(names.macroPrefix, c.names.macroPrefix) << c.path;
        EXPECT_EQ(names.includeGuard, c.names.includeGuard) << c.path;
    }
}

TEST(HeaderNames, CIdentifiersAndSectionNames) {
    for (const char* good : {"logo", "Logo_2", "a1b2", "img_7", "x", "Int", "class_1"})
        EXPECT_TRUE(pelmaro::csource::isCIdentifier(good)) << good;
    for (const char* bad : {"", "_", "_7", "7seg", "my-logo", "a b", "logo.h", "a__b", "logo_",
                            "\u00e9t\u00e9", "a\n", "int", "auto", "char8_t", "and", "bool", "uint8_t",
                            "NULL", "size_t", "pelmaro_image_t", "PELMARO_ALIGN4"})
        EXPECT_FALSE(pelmaro::csource::isCIdentifier(bad)) << bad;
    for (const char* good : {".assets", ".rodata.img", "ASSETS", "$x", "flash-1"})
        EXPECT_TRUE(pelmaro::csource::isSectionName(good)) << good;
    for (const char* bad : {"", "a\"b", "a\\b", "a b", "a,b", "x)", ".a\n"})
        EXPECT_FALSE(pelmaro::csource::isSectionName(bad)) << bad;
}

TEST(MaskInputNames, OfABitmapEntryCutFourCharacters) {
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("/p/logo.BMP"), "/p/logo_mask.bmp");
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("/p/logo.bmp"), "/p/logo_mask.bmp");
}

} // namespace
