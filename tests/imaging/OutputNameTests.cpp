// The names of a conversion's outputs and of the mask files it reads, shared
// by the window's Convert and the command-line converter.
#include "CSourceWriter.h"
#include "OutputNames.h"

#include <gtest/gtest.h>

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
    const QString output =
        pelmaro::outputPathOf(c.source, QString::fromUtf8(c.extension), c.outputFolder);
    EXPECT_EQ(output, QString::fromUtf8(c.output));
    EXPECT_EQ(pelmaro::maskOutputPathOf(output), QString::fromUtf8(c.mask));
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
                      NameCase{"/d/x.raw", "BMP", "", "/d/x.BMP", "/d/x_mask.BMP"}));

TEST(MaskInputNames, TakeMaskBeforeTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/logo.png", "/p/logo_mask.png"},
        {"/p/logo.BMP", "/p/logo_mask.BMP"},
        {"p.d/logo", "p.d/logo_mask"},
        {"a.b.gif", "a.b_mask.gif"},
    };
    for (const auto& [picture, mask] : cases)
        EXPECT_EQ(pelmaro::maskInputNameOf(QString::fromUtf8(picture)), QString::fromUtf8(mask))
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
    };
    for (const Case& c : cases) {
        const QString identifier = pelmaro::raw::cIdentifierOf(QString::fromUtf8(c.source));
        EXPECT_EQ(identifier, QString::fromUtf8(c.identifier)) << c.source;
        EXPECT_TRUE(pelmaro::raw::isCIdentifier(identifier)) << c.source;
    }
    EXPECT_EQ(pelmaro::headerOutputPathOf("art/logo(1x1).png", "logo"), "art/logo.h");
    EXPECT_EQ(pelmaro::headerOutputPathOf("art/logo.png", "splash", "build/assets"),
              "build/assets/splash.h");
    EXPECT_EQ(pelmaro::headerOutputPathOf("logo.png", "logo", "/b/"), "/b/logo.h");
}

TEST(HeaderNames, CIdentifiersAndSectionNames) {
    for (const char* good : {"logo", "Logo_2", "a1b2", "img_7", "x", "Int", "class_1"})
        EXPECT_TRUE(pelmaro::raw::isCIdentifier(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "_", "_7", "7seg", "my-logo", "a b", "logo.h", "a__b", "logo_",
                            "\u00e9t\u00e9", "a\n", "int", "auto", "char8_t", "and", "bool"})
        EXPECT_FALSE(pelmaro::raw::isCIdentifier(QString::fromUtf8(bad))) << bad;
    for (const char* good : {".assets", ".rodata.img", "ASSETS", "$x", "flash-1"})
        EXPECT_TRUE(pelmaro::raw::isSectionName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "a\"b", "a\\b", "a b", "a,b", "x)", ".a\n"})
        EXPECT_FALSE(pelmaro::raw::isSectionName(QString::fromUtf8(bad))) << bad;
}

TEST(MaskInputNames, OfABitmapEntryCutFourCharacters) {
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("/p/logo.BMP"), "/p/logo_mask.bmp");
    EXPECT_EQ(pelmaro::bitmapMaskNameOf("/p/logo.bmp"), "/p/logo_mask.bmp");
}

} // namespace
