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

// C headers: the name less its extension, and an identifier made of it.
TEST(HeaderNames, DropTheExtensionAndMakeACIdentifier) {
    struct Case {
        const char* source;
        const char* outputFolder;
        const char* header;
        const char* identifier;
    };
    const Case cases[] = {
        {"art/logo.png", "", "art/logo.h", "logo"},
        {"art/logo.png", "build/assets", "build/assets/logo.h", "logo"},
        {"art/logo.png", "/b/", "/b/logo.h", "logo"},
        {"logo(176x220).raw", "", "logo(176x220).h", "logo_176x220_"},
        {"a.b/my-icon.v2.bmp", "", "a.b/my-icon.v2.h", "my_icon_v2"},
        {"7seg.png", "", "7seg.h", "_7seg"},
        {"_x9.gif", "", "_x9.h", "_x9"},
        {"noext", "", "noext.h", "noext"},
        {"d/\u00e9t\u00e9 1.png", "", "d/\u00e9t\u00e9 1.h", "_t__1"},
        {".png", "", ".h", "_"},
    };
    for (const Case& c : cases) {
        const QString source = QString::fromUtf8(c.source);
        EXPECT_EQ(pelmaro::headerOutputPathOf(source, QString::fromUtf8(c.outputFolder)),
                  QString::fromUtf8(c.header))
            << c.source;
        const QString identifier = pelmaro::raw::cIdentifierOf(source);
        EXPECT_EQ(identifier, QString::fromUtf8(c.identifier)) << c.source;
        EXPECT_TRUE(pelmaro::raw::isCIdentifier(identifier)) << c.source;
    }
}

TEST(HeaderNames, CIdentifiersAndSectionNames) {
    for (const char* good : {"logo", "_", "_7", "Logo_2", "a1b2"})
        EXPECT_TRUE(pelmaro::raw::isCIdentifier(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "7seg", "my-logo", "a b", "logo.h", "\u00e9t\u00e9", "a\n"})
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
