// The names the converter gives its outputs and looks for mask files under, and
// the size it gives a RAW input.
#include "FileConversion.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using pelmaro::cli::ConvertOptions;
using pelmaro::cli::PictureFormat;
using testing_support::errorMessageOf;

namespace {

struct NameCase {
    const char* source;
    // Empty puts the outputs beside the source.
    const char* outputFolder;
    PictureFormat format;
    // The path expected for the main output, which is the header for the C formats and the RAW
    // file for a picture input.
    const char* picture;
    const char* mask; // the mask picture beside a RAW input's picture
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. A failure then reads "a/logo.raw bmp into out" instead of a dump of pointers.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.source
         << (c.format == PictureFormat::Png ? " png"
             : c.format == PictureFormat::C ? " c"
             : c.format == PictureFormat::Header ? " h"
                                            : " bmp");
    if (*c.outputFolder != '\0')
        *out << " into " << c.outputFolder;
}

class OutputNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNames, FollowTheWindowsRule) {
    const NameCase& c = GetParam();
    ConvertOptions options;
    options.outputFolder = c.outputFolder;
    options.format = c.format;
    // The mask's name below is made from this result, not from the source, so it follows the
    // output folder and the format: "out/logo.BMP" gives "out/logo_mask.BMP".
    const std::string picture = pelmaro::cli::outputPathForFormat(c.source, options);
    EXPECT_EQ(picture, c.picture);
    // An empty mask skips the check; it does not state that no mask is written.
    if (*c.mask != '\0') {
        EXPECT_EQ(pelmaro::maskOutputPathOf(picture), c.mask);
    }
}

// A RAW input, in any letter case, takes the extension of the format; a picture becomes RAW with
// Bmp and Png alike. Cutting three characters turns "photo.jpeg" into "photo.j", then
// "photo.jRAW". A C name drops the size group and must be an identifier, so "7-seg" becomes
// "img_7_seg"; the dot in the folder "d.x" is not taken for an extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNames,
    ::testing::Values(
        NameCase{"/pics/logo(128x160).raw", "", PictureFormat::Bmp, "/pics/logo(128x160).BMP",
                 "/pics/logo(128x160)_mask.BMP"},
        NameCase{"logo.RaW", "", PictureFormat::Bmp, "logo.BMP", "logo_mask.BMP"},
        NameCase{"a/b/logo.raw", "", PictureFormat::Png, "a/b/logo.PNG", "a/b/logo_mask.PNG"},
        NameCase{"a/logo.raw", "out", PictureFormat::Bmp, "out/logo.BMP", "out/logo_mask.BMP"},
        NameCase{"a/logo.raw", "/tmp/out/", PictureFormat::Bmp, "/tmp/out/logo.BMP", ""},
        // Exactly three characters go, whatever the extension.
        NameCase{"pic.bmp", "", PictureFormat::Bmp, "pic.RAW", ""},
        NameCase{"pic.bmp", "", PictureFormat::Png, "pic.RAW", ""},
        NameCase{"photo.jpeg", "", PictureFormat::Bmp, "photo.jRAW", ""},
        NameCase{"d.x/pic.PNG", "", PictureFormat::Bmp, "d.x/pic.RAW", ""},
        // Names of three characters or fewer leave an empty base.
        NameCase{"/d/a.b", "", PictureFormat::Bmp, "/d/RAW", ""},
        NameCase{".raw", "", PictureFormat::Bmp, ".BMP", "_mask.BMP"},
        // C headers: the identifier, for RAW inputs and pictures alike.
        NameCase{"a/logo(128x160).raw", "", PictureFormat::C, "a/logo.h", ""},
        NameCase{"a/logo.raw", "out", PictureFormat::C, "out/logo.h", ""},
        NameCase{"photo.jpeg", "", PictureFormat::Header, "photo.h", ""},
        NameCase{"d.x/7-seg", "", PictureFormat::C, "d.x/img_7_seg.h", ""}));

TEST(OutputNames, TheCFileIsBesideTheHeaderWithFormatCOnly) {
    ConvertOptions options;
    options.format = PictureFormat::C;
    options.outputFolder = "out";
    EXPECT_EQ(pelmaro::cli::cSourcePathOf("a/logo(1x1).raw", options), "out/logo.c");
    // A given name replaces the one derived from the input, for the header and the C file
    // together, so the pair keeps one base name.
    options.cName = "splash";
    EXPECT_EQ(pelmaro::cli::outputPathForFormat("a/logo.png", options), "out/splash.h");
    EXPECT_EQ(pelmaro::cli::cSourcePathOf("a/logo.png", options), "out/splash.c");
    options.format = PictureFormat::Header;
    // An empty path says that there is no C file to write with this format.
    EXPECT_EQ(pelmaro::cli::cSourcePathOf("a/logo.png", options), "");
}

TEST(RawInputSize, ComesFromTheOptionElseFromTheName) {
    ConvertOptions fromName;
    ConvertOptions given;
    given.size = pelmaro::ImageSize{12, 34};
    // The last text shows two habits of that reading: leading spaces are skipped, and "$" starts a
    // hexadecimal number, so "$10" is 16.
    const std::tuple<const char*, int, int> named[] = {
        {"/x/logo(176x220).raw", 176, 220},
        {"/x(9x9)/logo(176x220)(1x1).raw", 176, 220}, // the first group of the name only
        {"logo( 5x$10).raw", 5, 16},                  // read as the window reads size texts
    };
    for (const auto& [path, width, height] : named) {
        const auto size = pelmaro::cli::rawInputSize(path, fromName);
        // The inner parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the comma within the braces.
        EXPECT_EQ(size, (pelmaro::ImageSize{width, height})) << path;
        // The same names again, each with a size of its own, to show that the option wins over the
        // name.
        EXPECT_EQ(pelmaro::cli::rawInputSize(path, given),
                  (pelmaro::ImageSize{12, 34}));
    }
    const QString unknown = "size unknown: give --size WxH or name the file like logo(176x220).raw";
    // In turn: no group, an empty one, a zero, a negative number, a capital X, a third number, a
    // group left open, and a group in the folder's name only. They share one message, which tells
    // the user both ways out.
    for (const char* path :
         {"logo.raw", "logo().raw", "logo(0x5).raw", "logo(-3x4).raw", "logo(176X220).raw",
          "logo(12x34x56).raw", "logo(176x.raw", "/pics(3x3)/logo.raw"})
        EXPECT_EQ(
            errorMessageOf([&] { pelmaro::cli::rawInputSize(path, fromName); }),
            unknown)
            << path;
}

} // namespace
