// pelmaro-convert for firmware builds: C output that holds exactly the bytes of
// the RAW files and links like code, blue-first pixel words, and dithering.
#include "CliHarness.h"
#include "PelmaroVersion.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstring>
#include <map>
#include <random>

using cli_testing::bytesOf;
using cli_testing::CliFolder;
using cli_testing::CliRun;
using cli_testing::succeeded;
using testing_support::randomBytes;

namespace {

void savePicture(const CliFolder& folder, const QString& name, const QImage& picture) {
    QDir().mkpath(QFileInfo(folder.path(name)).absolutePath());
    ASSERT_TRUE(picture.save(folder.path(name), "PNG")) << name.toStdString();
}

// 13 x 7 pixels (unless told) of any colour, and a mask picture beside it:
// the mask plane ends in a partial byte.
void writeMaskedPicture(const CliFolder& folder, const QString& name, int width = 13,
                        int height = 7) {
    std::mt19937 random(1);
    QImage picture(width, height, QImage::Format_RGB32);
    QImage mask(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, 0xFF000000u | (static_cast<QRgb>(random()) & 0xFFFFFFu));
            mask.setPixel(x, y, random() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    savePicture(folder, name + ".png", picture);
    savePicture(folder, name + "_mask.png", mask);
}

// Runs a tool of the build in `folder`; its failure is a test failure, with
// what it said.
bool tool(const CliFolder& folder, const QString& program, const QStringList& arguments,
          QByteArray* out = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder.root());
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return true;
}

enum class Callers { C, Cxx };

// Usual: C11 and C++17 with -Wall -Wextra -Werror. Pedantic: C99 and C++17
// with -Wpedantic as well, which holds C to its translation limits.
enum class Strictness { Usual, Pedantic };

// What a program linked from C output found.
struct Linked {
    QByteArray arrays;    // every picture's pixels and mask, through the descriptors
    QStringList lines;    // a line per picture: its descriptor
    int pixelSymbols = 0; // symbols named <first id>_pixels in the program
};

// Builds a program as a firmware build does, from the outputs of `ids` in the
// folder `dir` (--format c: <id>.h and <id>.c; `selfContained`: <id>.h
// alone), and runs it. Two callers include every header (one with a
// self-contained header, as its comment asks); the first walks a table of the
// descriptors and writes each picture's pixels and mask to a file, the second
// gives the arrays as it sees them and checks the size macros. The generated C
// files are compiled as C11, the callers as C11 or C++17; all warnings are
// errors (the `strictness` says which standards and warnings).
Linked buildAndRun(const CliFolder& folder, const QString& dir, const QStringList& ids,
                   Callers callers, bool selfContained = false,
                   Strictness strictness = Strictness::Usual) {
    QString includes;
    QString table;
    QString arrays;
    QString checks;
    for (const QString& id : ids) {
        includes += QStringLiteral("#include \"%1/%2.h\"\n").arg(dir, id);
        table += QStringLiteral(" &%1,").arg(id);
        arrays += QStringLiteral(" %1_pixels,").arg(id);
        checks +=
            QStringLiteral("typedef char %1_sizes[sizeof %1_pixels == %2_PIXELS_BYTES ? 1 : -1];\n")
                .arg(id, id.toUpper());
    }
    const QString other = QStringLiteral("%1const void *pixels_seen_by_other(unsigned i) {\n"
                                         "    static const void *const pixels[] = {%2 };\n"
                                         "    return pixels[i];\n}\n")
                              .arg(checks, arrays);
    const QString main =
        QStringLiteral(
            "#include <stdio.h>\n%1const void *pixels_seen_by_other(unsigned i);\n%2"
            "int main(int argc, char **argv) {\n"
            "    static const pelmaro_image_t *const table[] = {%3 };\n"
            "    FILE *f = fopen(argv[argc - 1], \"wb\");\n"
            "    unsigned i;\n"
            "    for (i = 0; i < sizeof table / sizeof table[0]; ++i) {\n"
            "        const pelmaro_image_t *t = table[i];\n"
            "        size_t maskBytes = t->mask_stride ? (size_t)t->mask_stride * t->height\n"
            "                                          : ((size_t)t->width * t->height + 7) / 8;\n"
            "        fwrite(t->pixels, 2, (size_t)t->width * t->height, f);\n"
            "        if (t->mask != NULL)\n"
            "            fwrite(t->mask, 1, maskBytes, f);\n"
            "        printf(\"%u x %u, stride %u, format %u, order %u, %s, %s\\n\",\n"
            "               (unsigned)t->width, (unsigned)t->height, (unsigned)t->mask_stride,\n"
            "               (unsigned)t->pixel_format, (unsigned)t->pixel_order,\n"
            "               t->mask != NULL ? \"mask\" : \"no mask\",\n"
            "               pixels_seen_by_other(i) == t->pixels ? \"one array\" : \"two\");\n"
            "    }\n"
            "    return fclose(f) != 0;\n}\n")
            .arg(includes, selfContained ? other : QString(), table);
    const QString extension = callers == Callers::C ? "c" : "cpp";
    const QString compiler = callers == Callers::C ? "cc" : "c++";
    QStringList cFlags{strictness == Strictness::Pedantic ? "-std=c99" : "-std=c11", "-Wall",
                       "-Wextra", "-Werror"};
    QStringList cxxFlags{"-std=c++17", "-Wall", "-Wextra", "-Werror"};
    if (strictness == Strictness::Pedantic) {
        cFlags << "-Wpedantic";
        cxxFlags << "-Wpedantic";
    }
    const QStringList standard =
        (callers == Callers::C ? cFlags : cxxFlags) + QStringList{"-I", folder.root(), "-c"};
    folder.write("main." + extension, main.toUtf8());
    Linked linked;
    QStringList objects{"main.o"};
    if (!tool(folder, compiler, standard + QStringList{"main." + extension}))
        return linked;
    if (!selfContained) {
        folder.write("other." + extension, (includes + other).toUtf8());
        objects << "other.o";
        if (!tool(folder, compiler, standard + QStringList{"other." + extension}))
            return linked;
        for (const QString& id : ids) {
            objects << id + ".o";
            if (!tool(folder, "cc",
                      cFlags + QStringList{"-c", dir + "/" + id + ".c", "-o", id + ".o"}))
                return linked;
        }
    }
    QByteArray printed;
    QByteArray symbols;
    if (!tool(folder, compiler, objects + QStringList{"-o", "program"}) ||
        !tool(folder, folder.path("program"), {folder.path("arrays.bin")}, &printed) ||
        !tool(folder, "nm", {"-C", "program"}, &symbols))
        return linked;
    linked.arrays = folder.read("arrays.bin");
    linked.lines = QString::fromUtf8(printed).split(u'\n', Qt::SkipEmptyParts);
    for (const QByteArray& line : symbols.split('\n'))
        linked.pixelSymbols += line.endsWith(" " + ids.first().toUtf8() + "_pixels");
    return linked;
}

// --- C output -------------------------------------------------------------------

struct HeaderCase {
    const char* title;
    std::vector<const char*> options; // for both the RAW file and the C output
    std::vector<const char*> cOnly;   // for the C output, "-f c" unless it says "-f h"
    const char* identifier;
    Callers callers;
    const char* descriptor; // what the program prints of it
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.title;
}

class PictureHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaders, LinkedArraysAreTheRawFileByteForByte) {
    const HeaderCase& c = GetParam();
    CliFolder folder;
    writeMaskedPicture(folder, "my-logo");
    QStringList options;
    for (const char* option : c.options)
        options << option;
    QStringList cOptions = options;
    for (const char* option : c.cOnly)
        cOptions << option;
    const bool selfContained = cOptions.contains("h");
    if (!selfContained)
        cOptions << "-f"
                 << "c";
    ASSERT_TRUE(succeeded(folder.run(options + QStringList{"-o", "raw", "my-logo.png"})));
    ASSERT_TRUE(succeeded(folder.run(cOptions + QStringList{"-o", "c", "my-logo.png"})));
    const QString id = QString::fromUtf8(c.identifier);
    EXPECT_EQ(folder.files().filter("c/"), selfContained
                                               ? QStringList{"c/" + id + ".h"}
                                               : QStringList({"c/" + id + ".c", "c/" + id + ".h"}));

    const QByteArray expected = folder.read("raw/my-logo.RAW");
    const Linked linked = buildAndRun(folder, "c", {id}, c.callers, selfContained);
    EXPECT_EQ(linked.arrays.toHex(), expected.toHex());
    EXPECT_EQ(linked.lines, QStringList{QString::fromUtf8(c.descriptor)});
    EXPECT_EQ(linked.pixelSymbols, 1);
    const QByteArray header = folder.read("c/" + id + ".h");
    EXPECT_EQ(header.contains("include it from one source file only"), selfContained);
    EXPECT_EQ(header.contains("static const uint8_t " + id.toUtf8() + "_pixels[182] = {"),
              selfContained);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureHeaders,
    ::testing::Values(HeaderCase{"Default",
                                 {},
                                 {},
                                 "my_logo",
                                 Callers::C,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"},
                      HeaderCase{"CallersInCxx",
                                 {},
                                 {},
                                 "my_logo",
                                 Callers::Cxx,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"},
                      HeaderCase{"BlueFirstLittleEndian",
                                 {"--pixel-format", "bgr565", "-b", "little"},
                                 {},
                                 "my_logo",
                                 Callers::C,
                                 "13 x 7, stride 0, format 1, order 1, mask, one array"},
                      HeaderCase{"Dithered",
                                 {"--dither"},
                                 {},
                                 "my_logo",
                                 Callers::Cxx,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"},
                      HeaderCase{"NamedInASection",
                                 {},
                                 {"--name", "splash", "--section", ".rodata.assets"},
                                 "splash",
                                 Callers::Cxx,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"},
                      // The same bytes from brace lists as from string literals.
                      HeaderCase{"Braces",
                                 {},
                                 {"--c-braces"},
                                 "my_logo",
                                 Callers::C,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"},
                      // Mask rows that each start on a byte: 2 bytes a row of 13 pixels.
                      HeaderCase{"MaskRows",
                                 {"--mask-rows"},
                                 {},
                                 "my_logo",
                                 Callers::C,
                                 "13 x 7, stride 2, format 0, order 0, mask, one array"},
                      // No mask plane in the RAW file, no mask array in the C output.
                      HeaderCase{"NoMask",
                                 {"--no-mask"},
                                 {},
                                 "my_logo",
                                 Callers::C,
                                 "13 x 7, stride 0, format 0, order 0, no mask, one array"},
                      HeaderCase{"SelfContained",
                                 {},
                                 {"-f", "h"},
                                 "my_logo",
                                 Callers::C,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"},
                      HeaderCase{"SelfContainedInCxxInASection",
                                 {},
                                 {"-f", "h", "--section", ".assets"},
                                 "my_logo",
                                 Callers::Cxx,
                                 "13 x 7, stride 0, format 0, order 0, mask, one array"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RawHeaders, HoldTheFileAsItIsWithAMaskPlaneOfTheWrittenLength) {
    // 3 x 3: a written mask plane is 2 bytes. Bytes beyond it are ignored;
    // bytes a short plane lacks read as clear bits.
    struct Case {
        const char* name;
        const char* identifier;
        qsizetype maskBytes;
        bool noMask;
        const char* mask; // in the C output, hexadecimal; null: no mask array
    };
    const Case cases[] = {
        {"whole(3x3).raw", "whole", 2, false, "a5c0"},
        {"none(3x3).raw", "none", 0, false, nullptr},
        {"lengthy(3x3).raw", "lengthy", 5, false, "a5c0"},
        {"brief(3x3).raw", "brief", 1, false, "a500"},
        {"3(3x3).raw", "img_3", 2, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliFolder folder;
        const QByteArray pixels = randomBytes(18, 3);
        const QByteArray mask = QByteArray::fromHex("a5c0ffeedd").left(c.maskBytes);
        const QString name = QString::fromUtf8(c.name);
        folder.write(name, pixels + mask);
        // The words are copied, not decoded: no option changes them.
        QStringList arguments{"-f", "c", "-b", "little", "--pixel-format", "bgr565", name};
        if (c.noMask)
            arguments.prepend("--no-mask");
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        const Linked linked =
            buildAndRun(folder, ".", {QString::fromUtf8(c.identifier)}, Callers::C);
        EXPECT_EQ(linked.arrays.toHex(),
                  pixels.toHex() + (c.mask ? QByteArray(c.mask) : QByteArray()));
        EXPECT_EQ(linked.lines,
                  QStringList{QStringLiteral("3 x 3, stride 0, format 1, order 1, %1, one array")
                                  .arg(c.mask ? "mask" : "no mask")});
    }
}

TEST(RawHeaders, TextOfASmallCFile) {
    CliFolder folder;
    folder.write("icon(9x1).raw", QByteArray::fromHex("000102030405060708090a0b0c0d0e0f1011") +
                                      QByteArray::fromHex("8000"));
    ASSERT_TRUE(succeeded(folder.run({"-f", "c", "--section", ".assets", "icon(9x1).raw"})));
    const std::string comment =
        "/* icon(9x1).raw: 9 x 1, RGB565 as big-endian bytes;\n"
        "   mask 1 bit a pixel, 1 = drawn, 0 = transparent, first pixel in the most significant "
        "bit, one continuous plane.\n"
        "   Written by pelmaro-convert " PELMARO_VERSION ". */\n";
    const std::string source = QString::fromUtf8(folder.read("icon.c")).toStdString();
    EXPECT_EQ(source.substr(0, comment.size() + 26), comment + "#include \"icon.h\"\n\n#ifndef");
    EXPECT_EQ(
        source.substr(source.find("#define PELMARO_NONSTRING\n#endif\n")),
        "#define PELMARO_NONSTRING\n#endif\n\n"
        "PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE __attribute__((section(\".assets\"))) const "
        "uint8_t icon_pixels[18] PELMARO_NONSTRING =\n"
        "    \"\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0a\\x0b\\x0c\\x0d\\x0e\\x0f"
        "\\x10\\x11\";\n"
        "PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE __attribute__((section(\".assets\"))) const "
        "uint8_t icon_mask[2] PELMARO_NONSTRING =\n"
        "    \"\\x80\\x00\";\n\n"
        "const pelmaro_image_t icon = {\n"
        "    ICON_WIDTH, ICON_HEIGHT, ICON_MASK_STRIDE, PELMARO_RGB565, "
        "PELMARO_BYTES_BIG_ENDIAN,\n"
        "    icon_pixels, icon_mask\n};\n");
    const QByteArray header = folder.read("icon.h");
    EXPECT_TRUE(
        header.startsWith(QByteArray::fromStdString(comment) + "#ifndef PELMARO_ASSET_ICON_H\n"));
    for (const char* line :
         {"#define ICON_WIDTH 9\n#define ICON_HEIGHT 1\n#define ICON_PIXELS_BYTES 18\n"
          "#define ICON_MASK_BYTES 2\n#define ICON_MASK_STRIDE 0\n",
          "extern \"C\" {\n#endif\nextern const uint8_t icon_pixels[18];\n"
          "extern const uint8_t icon_mask[2];\nextern const pelmaro_image_t icon;\n"})
        EXPECT_TRUE(header.contains(line)) << line;
    EXPECT_FALSE(header.contains("\\x")); // the data is in the C file only
}

// Every identifier made of a file name compiles, from C and C++, and the
// descriptors sit in one table.
TEST(RawHeaders, IdentifiersOfFileNamesAreNeverReserved) {
    const std::pair<const char*, const char*> names[] = {
        {"logo(2x1).png", "logo"}, {"7-seg.png", "img_7_seg"},
        {"_Upper.png", "Upper"},   {"my--icon.v2.png", "my_icon_v2"},
        {"int.png", "img_int"},    {"class.png", "img_class"},
        {".png", "img"},           {"\u00e9t\u00e9 1.png", "t_1"},
        // Names the generated files use themselves.
        {"uint8_t.png", "img_uint8_t"}, {"NULL.png", "img_NULL"},
        {"pelmaro_image_t.png", "img_pelmaro_image_t"}, {"PELMARO_WORDS.png", "img_PELMARO_WORDS"},
    };
    CliFolder folder;
    QStringList files;
    QStringList ids;
    QByteArray expected;
    int shade = 0;
    for (const auto& [name, id] : names) {
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.fill(qRgb(shade, 255 - shade, 7 * shade % 256));
        shade += 30;
        files << QString::fromUtf8(name);
        ids << QString::fromUtf8(id);
        savePicture(folder, "art/" + files.last(), picture);
    }
    // And a RAW file without a mask plane: its descriptor's mask is NULL.
    folder.write("art/plain(1x1).raw", bytesOf({0x12, 0x34}));
    files << "plain(1x1).raw";
    ids << "plain";
    for (QString& file : files)
        file.prepend("art/");
    ASSERT_TRUE(succeeded(folder.run(QStringList{"-o", "raw"} + files.mid(0, files.size() - 1))));
    for (const QString& file : files.mid(0, files.size() - 1))
        expected += folder.read("raw/" + QFileInfo(file).fileName().chopped(3) + "RAW");
    expected += bytesOf({0x12, 0x34});
    ASSERT_TRUE(succeeded(folder.run(QStringList{"-f", "c", "-o", "c"} + files)));
    for (const Callers callers : {Callers::C, Callers::Cxx}) {
        const Linked linked = buildAndRun(folder, "c", ids, callers);
        EXPECT_EQ(linked.arrays.toHex(), expected.toHex());
        ASSERT_EQ(linked.lines.size(), ids.size());
        EXPECT_EQ(linked.lines.first(), "2 x 1, stride 0, format 0, order 0, mask, one array");
        EXPECT_EQ(linked.lines.last(), "1 x 1, stride 0, format 0, order 0, no mask, one array");
    }
}

// --c-words: the words of the RAW file's pixel format as numbers, in the
// machine's own order, whatever --byte-order says.
TEST(CWords, AreThePixelWordsAsNumbersSwappedOnRequest) {
    CliFolder folder;
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0),     qRgb(0, 255, 0),  qRgb(0, 0, 255),
                            qRgb(255, 255, 255), qRgb(16, 32, 64), qRgb(200, 100, 50)};
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, colours[i]);
    savePicture(folder, "w.png", picture);
    struct Case {
        const char* pixelFormat;
        bool swap;
        const char* firstWord; // as written in the C file
    };
    const Case cases[] = {{"rgb565", false, "0xF800"},
                          {"rgb565", true, "0x00F8"},
                          {"bgr565", false, "0x001F"},
                          {"bgr565", true, "0x1F00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pixelFormat) + (c.swap ? " swapped" : ""));
        ASSERT_TRUE(succeeded(folder.run({"--pixel-format", c.pixelFormat, "-o", "raw", "w.png"})));
        QStringList arguments{"-f",     "c",  "--c-words", "--pixel-format", c.pixelFormat, "-b",
                              "little", "-o", "c",         "w.png"};
        if (c.swap)
            arguments.prepend("--swap-bytes");
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        const QByteArray source = folder.read("c/w.c");
        EXPECT_TRUE(source.contains("const uint16_t w_pixels[6] = {\n    " +
                                    QByteArray(c.firstWord) + ","));
        const QByteArray raw = folder.read("raw/w.RAW");
        const Linked linked = buildAndRun(folder, "c", {"w"}, Callers::C);
        ASSERT_EQ(linked.arrays.size(), raw.size());
        for (int i = 0; i < 6; ++i) {
            std::uint16_t word = 0;
            std::memcpy(&word, linked.arrays.constData() + 2 * i, 2);
            unsigned expected = (std::uint8_t(raw[2 * i]) << 8) | std::uint8_t(raw[2 * i + 1]);
            if (c.swap)
                expected = ((expected & 0xFF) << 8) | (expected >> 8);
            EXPECT_EQ(word, expected) << i;
        }
        EXPECT_EQ(linked.arrays.mid(12), raw.mid(12)); // the mask plane as it is
        EXPECT_EQ(
            linked.lines,
            QStringList{QStringLiteral("3 x 2, stride 0, format %1, order %2, mask, one array")
                            .arg(c.pixelFormat[0] == 'r' ? 0 : 1)
                            .arg(c.swap ? 3 : 2)});
    }
}

TEST(RawHeaders, SameIdentifierTwiceIsRefusedLikeCollidingOutputs) {
    CliFolder folder;
    folder.write("a/logo(1x1).raw", bytesOf({0xF8, 0x00}));
    folder.write("b/logo(1x1).raw", bytesOf({0x07, 0xE0}));
    folder.write("logo-1x1.raw", bytesOf({0x00, 0x1F}));
    folder.write("logo_1x1.raw", bytesOf({0x00, 0x1F}));
    const CliRun run = folder.run({"-f", "c", "-s", "1x1", "a/logo(1x1).raw", "b/logo(1x1).raw",
                                   "logo-1x1.raw", "logo_1x1.raw"});
    EXPECT_EQ(run.exitCode, 1);
    // Beside their sources, one identifier in two folders: both inputs are
    // refused, whatever their order. In one folder the outputs of one name
    // collide: both are refused too.
    EXPECT_EQ(run.errorLines(),
              QStringList({"pelmaro-convert: a/logo(1x1).raw: would reuse the identifier "
                           "\"logo\" of \"b/logo(1x1).raw\"",
                           "pelmaro-convert: b/logo(1x1).raw: would reuse the identifier "
                           "\"logo\" of \"a/logo(1x1).raw\"",
                           "pelmaro-convert: logo-1x1.raw: would write \"logo_1x1.h\", which "
                           "\"logo_1x1.raw\" writes too",
                           "pelmaro-convert: logo_1x1.raw: would write \"logo_1x1.h\", which "
                           "\"logo-1x1.raw\" writes too"}));
    EXPECT_EQ(folder.files(), QStringList({"a/logo(1x1).raw", "b/logo(1x1).raw", "logo-1x1.raw",
                                           "logo_1x1.raw"}));
}

// The C file is planned as every output is: here it would replace the mask file
// of another input (a picture named z.c takes z_mask.c as its mask).
TEST(RawHeaders, TheCFileIsCheckedLikeEveryOutput) {
    CliFolder folder;
    QImage picture(1, 1, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    savePicture(folder, "z_mask.png", picture);
    ASSERT_TRUE(picture.save(folder.path("z.c"), "PNG"));
    ASSERT_TRUE(picture.save(folder.path("z_mask.c"), "PNG"));
    const CliRun run = folder.run({"-f", "c", "z_mask.png", "z.c"});
    EXPECT_EQ(run.errorLines(), QStringList({"pelmaro-convert: z_mask.png: would overwrite "
                                             "\"z_mask.c\", the mask file of \"z.c\""}));
    EXPECT_FALSE(folder.exists("z_mask.h"));
    EXPECT_TRUE(folder.exists("z.h"));
}

// The make rules of the firmware documentation, run as a firmware build runs
// them: each change converts what it must and nothing else.
TEST(RawHeaders, TheDocumentedMakeRulesConvertWhatChanged) {
    CliFolder folder;
    writeMaskedPicture(folder, "art/logo");
    QImage plain(2, 2, QImage::Format_RGB32);
    plain.fill(qRgb(10, 200, 30));
    savePicture(folder, "art/seven_seg.png", plain);
    // The pictures that one make converts.
    const auto make = [&folder](const QStringList& variables = {}) {
        QProcess process;
        process.setWorkingDirectory(folder.root());
        process.start("make", QStringList{"-f", PELMARO_FIRMWARE_MAKEFILE,
                                          "PELMARO_CONVERT=" PELMARO_CONVERT_PATH} +
                                  variables);
        const bool ran = process.waitForFinished(60000) && process.exitCode() == 0;
        EXPECT_TRUE(ran) << process.readAllStandardError().toStdString();
        static const QRegularExpression converted(QStringLiteral(" art/(\\w+)\\.png$"));
        QStringList pictures;
        for (const QString& line : QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n'))
            if (const QRegularExpressionMatch match = converted.match(line); match.hasMatch())
                pictures << match.captured(1);
        pictures.sort();
        return pictures;
    };
    const QStringList both{"logo", "seven_seg"};
    EXPECT_EQ(make(), both);
    EXPECT_EQ(folder.files(),
              QStringList({"art/logo.png", "art/logo_mask.png", "art/seven_seg.png",
                           "build/assets/flags", "build/assets/logo.c", "build/assets/logo.d",
                           "build/assets/logo.h", "build/assets/seven_seg.c",
                           "build/assets/seven_seg.d", "build/assets/seven_seg.h"}));
    EXPECT_TRUE(folder.read("build/assets/logo.h").contains("logo_mask[12]"));
    EXPECT_TRUE(folder.read("build/assets/seven_seg.h").contains("seven_seg_pixels[8]"));
    EXPECT_EQ(make(), QStringList());

    const auto touch = [&folder](const QString& name) {
        QFile file(folder.path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime(),
                                     QFileDevice::FileModificationTime));
    };
    touch("art/seven_seg.png");
    EXPECT_EQ(make(), QStringList{"seven_seg"});
    touch("art/logo_mask.png");
    EXPECT_EQ(make(), QStringList{"logo"});
    // A mask file in another letter case, added: the folder changed, so both.
    // (File times follow a coarse clock: a pause keeps a change newer than the
    // outputs written just before it.)
    const QByteArray unmasked = folder.read("build/assets/seven_seg.c");
    QImage mask(2, 2, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.setPixel(1, 0, qRgb(255, 255, 255));
    QThread::msleep(20);
    savePicture(folder, "art/SEVEN_SEG_MASK.PNG", mask);
    EXPECT_EQ(make(), both);
    EXPECT_NE(folder.read("build/assets/seven_seg.c"), unmasked);
    touch("art/SEVEN_SEG_MASK.PNG");
    EXPECT_EQ(make(), QStringList{"seven_seg"});
    QThread::msleep(20);
    ASSERT_TRUE(QFile::remove(folder.path("art/SEVEN_SEG_MASK.PNG")));
    EXPECT_EQ(make(), both);
    EXPECT_EQ(folder.read("build/assets/seven_seg.c"), unmasked);
    // Other flags convert every picture, once.
    EXPECT_EQ(make({"PELMARO_FLAGS=--c-words"}), both);
    EXPECT_TRUE(folder.read("build/assets/logo.h").contains("uint16_t"));
    EXPECT_EQ(make({"PELMARO_FLAGS=--c-words"}), QStringList());
}

// --- compilers and targets ------------------------------------------------------

// The options of a case: `options` for the RAW file and the C output alike,
// `cOnly` for the C output ("-f c" unless they say "-f h").
QStringList cOutputOptions(const QStringList& options, const QStringList& cOnly) {
    QStringList all = options + cOnly;
    if (!all.contains("h"))
        all << "-f"
            << "c";
    return all;
}

// Arrays longer than C99's least limit of a string literal (4095 characters)
// compile under -Wpedantic, which holds C to that limit, in every form of the
// output; the data is still the RAW file's bytes.
TEST(PedanticC, LargePicturesCompileInEveryForm) {
    struct Case {
        const char* title;
        QStringList options;
        QStringList cOnly;
    };
    const Case cases[] = {
        {"strings", {}, {}},
        {"braces", {}, {"--c-braces"}},
        // Little-endian words as stored on this (little-endian) machine.
        {"words", {"-b", "little"}, {"--c-words"}},
        {"mask rows", {"--mask-rows"}, {}},
        {"no mask", {"--no-mask"}, {}},
        {"section", {}, {"--section", ".assets"}},
        {"header", {}, {"-f", "h"}},
        {"header of words with mask rows", {"-b", "little", "--mask-rows"}, {"-f", "h", "--c-words"}},
    };
    CliFolder folder;
    writeMaskedPicture(folder, "big", 181, 181); // 65522 pixel bytes, 4096 mask bytes
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString raw = QStringLiteral("raw%1").arg(index);
        const QString dir = QStringLiteral("c%1").arg(index++);
        const QStringList cOptions = cOutputOptions(c.options, c.cOnly);
        ASSERT_TRUE(succeeded(folder.run(c.options + QStringList{"-o", raw, "big.png"})));
        ASSERT_TRUE(succeeded(folder.run(cOptions + QStringList{"-o", dir, "big.png"})));
        const QByteArray expected = folder.read(raw + "/big.RAW");
        for (const Callers callers : {Callers::C, Callers::Cxx}) {
            const Linked linked = buildAndRun(folder, dir, {"big"}, callers, cOptions.contains("h"),
                                              Strictness::Pedantic);
            EXPECT_EQ(linked.arrays.size(), expected.size());
            EXPECT_TRUE(linked.arrays == expected);
        }
    }
}

// The part of `text` from `#ifndef PELMARO_IMAGE_T_DEFINED` to its `#endif`.
QByteArray imageTypeOf(const QByteArray& text) {
    const qsizetype start = text.indexOf("#ifndef PELMARO_IMAGE_T_DEFINED\n");
    const qsizetype end = text.indexOf("\n#endif\n", start);
    if (start < 0 || end < 0)
        return {};
    return text.mid(start, end + 8 - start);
}

// pelmaro_image.h, installed for drawing code that includes no picture's
// header, holds the type of the generated headers word for word under the
// same guard: it compiles alone and with a generated header in either order,
// from C and C++.
TEST(ImageHeader, GoesWithGeneratedHeadersInEitherOrder) {
    const QString installed = QStringLiteral(PELMARO_IMAGE_HEADER_DIR "/pelmaro_image.h");
    const QByteArray type = imageTypeOf(testing_support::readBytes(installed));
    ASSERT_TRUE(type.contains("} pelmaro_image_t;")) << installed.toStdString();
    CliFolder folder;
    writeMaskedPicture(folder, "my-logo");
    ASSERT_TRUE(succeeded(folder.run({"-f", "c", "-o", "c", "my-logo.png"})));
    ASSERT_TRUE(succeeded(folder.run({"-f", "h", "--c-words", "-o", "h", "my-logo.png"})));
    for (const char* generated : {"c/my_logo.h", "h/my_logo.h"}) {
        SCOPED_TRACE(generated);
        EXPECT_EQ(imageTypeOf(folder.read(generated)), type);
        const QString include = QStringLiteral("#include \"%1\"\n").arg(generated);
        const QString drawing = QStringLiteral("#include \"pelmaro_image.h\"\n");
        // Drawing code that knows the type alone, and code that names a picture.
        const QString draws =
            "unsigned words(const pelmaro_image_t *p) {\n"
            "    return p->pixel_order >= PELMARO_WORDS && p->pixel_format == PELMARO_RGB565;\n}\n";
        const QString names = "const pelmaro_image_t *picture(void) { return &my_logo; }\n";
        const QString sources[] = {drawing + draws, drawing + include + draws + names,
                                   include + drawing + draws + names};
        for (const QString& source : sources)
            for (const Callers callers : {Callers::C, Callers::Cxx}) {
                SCOPED_TRACE(source.toStdString());
                const bool c = callers == Callers::C;
                folder.write(c ? "draw.c" : "draw.cpp", source.toUtf8());
                tool(folder, c ? "cc" : "c++",
                     {c ? "-std=c99" : "-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                      "-I", PELMARO_IMAGE_HEADER_DIR, "-c", c ? "draw.c" : "draw.cpp"});
            }
    }
}

// The symbols of an object and the section each is in, by `objdump -t`.
std::map<QString, QString> sectionsOfSymbols(const CliFolder& folder, const QString& objdump,
                                             const QString& object) {
    QByteArray table;
    std::map<QString, QString> sections;
    if (!tool(folder, objdump, {"-t", object}, &table))
        return sections;
    static const QRegularExpression symbol(QStringLiteral(R"(^\S+\s.{7}\s(\S+)\s+\S+\s+(\S+)$)"));
    for (const QString& line : QString::fromUtf8(table).split(u'\n'))
        if (const QRegularExpressionMatch match = symbol.match(line); match.hasMatch())
            sections[match.captured(2)] = match.captured(1);
    return sections;
}

// The line for AVR flash in docs/firmware.md, PROGMEM from avr-libc's header
// named by PELMARO_ASSET_INCLUDE, compiles with avr-gcc and puts both arrays
// into program memory, in each form of the output.
TEST(AvrFlash, ProgmemAsTheFirmwarePageShowsItPutsTheArraysIntoProgramMemory) {
    const QStringList avr{"-mmcu=atmega328p",
                          "-Os",
                          "-Wall",
                          "-Wextra",
                          "-Werror",
                          "-DPELMARO_ASSET_ATTRIBUTE=PROGMEM",
                          "-DPELMARO_ASSET_INCLUDE=<avr/pgmspace.h>",
                          "-c"};
    const QStringList cases[] = {{"-f", "c"}, {"-f", "c", "--c-words"}, {"-f", "h"}};
    CliFolder folder;
    writeMaskedPicture(folder, "my-logo");
    int index = 0;
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const QString dir = QStringLiteral("avr%1").arg(index++);
        ASSERT_TRUE(succeeded(folder.run(options + QStringList{"-o", dir, "my-logo.png"})));
        QString source = dir + "/my_logo.c";
        if (options.contains("h")) {
            source = dir + "/user.c";
            folder.write(source, "#include \"my_logo.h\"\n"
                                 "const pelmaro_image_t *picture(void) { return &my_logo; }\n");
        }
        ASSERT_TRUE(tool(folder, "avr-gcc", avr + QStringList{source, "-o", dir + "/data.o"}));
        const std::map<QString, QString> sections =
            sectionsOfSymbols(folder, "avr-objdump", dir + "/data.o");
        for (const char* array : {"my_logo_pixels", "my_logo_mask"}) {
            ASSERT_TRUE(sections.count(array)) << array;
            EXPECT_EQ(sections.at(array), ".progmem.data") << array;
        }
    }
}

// The loaded data of an object as the linker places it: each allocated
// section that is not code (`objdump -h`), rounded up to 4 bytes.
qsizetype placedDataBytes(const CliFolder& folder, const QString& object) {
    QByteArray table;
    if (!tool(folder, "arm-none-eabi-objdump", {"-h", object}, &table))
        return -1;
    // "  3 .rodata       0000002e  00000000  00000000  00000034  2**2" and then
    // "                  CONTENTS, ALLOC, LOAD, RELOC, READONLY, DATA".
    static const QRegularExpression section(
        QStringLiteral(R"(^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+\S+\s+\S+\s+\S+\s+2\*\*(\d+)$)"));
    const QStringList lines = QString::fromUtf8(table).split(u'\n');
    qsizetype bytes = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch match = section.match(lines[i]);
        if (!match.hasMatch())
            continue;
        const QString flags = lines[i + 1];
        if (!flags.contains("ALLOC") || flags.contains("CODE"))
            continue;
        const qsizetype size = match.captured(2).toLongLong(nullptr, 16);
        EXPECT_LE(match.captured(3).toInt(), 2) << match.captured(1).toStdString();
        bytes += (size + 3) / 4 * 4;
    }
    return bytes;
}

// --verbose counts what a C output puts into flash, as the linker places it:
// the arrays and the descriptor, each from a 4-byte boundary. Compiled for a
// 32-bit target (a Cortex-M), with and without a section for each object, the
// object's data takes as many bytes as it says, per picture and in all.
TEST(FlashCost, CFilesCostWhatTheLinkerPlacesOnA32BitTarget) {
    CliFolder folder;
    writeMaskedPicture(folder, "my-logo");              // 182 + 12 bytes
    folder.write("d(3x3).raw", randomBytes(20, 7));     // 18 + 2 bytes
    folder.write("plain(5x1).raw", randomBytes(10, 8)); // 10 bytes, no mask
    const QStringList inputs{"my-logo.png", "d(3x3).raw", "plain(5x1).raw"};
    const QStringList cases[] = {{"-f", "c"},
                                 {"-f", "c", "--mask-rows"},
                                 {"-f", "c", "--c-words"},
                                 {"-f", "c", "--c-braces", "--section", ".assets"},
                                 {"-f", "h"}};
    const QStringList targets[] = {{"-O2"}, {"-O2", "-fdata-sections", "-ffunction-sections"}};
    int index = 0;
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const QString dir = QStringLiteral("arm%1").arg(index++);
        const CliRun run = folder.run(options + QStringList{"--verbose", "-o", dir} + inputs);
        ASSERT_TRUE(succeeded(run));
        static const QRegularExpression cost(
            QStringLiteral(R"(^(\S+)/(\w+)\.[ch]: (\d+) bytes of flash \(.*\)$)"));
        std::map<QString, qsizetype> said;
        qsizetype total = -1;
        for (const QString& line : run.outputLines()) {
            if (const QRegularExpressionMatch match = cost.match(line); match.hasMatch())
                said[match.captured(2)] = match.captured(3).toLongLong();
            else if (line.startsWith("total: "))
                total = line.split(u' ').at(1).toLongLong();
        }
        ASSERT_EQ(said.size(), 3u) << run.out.toStdString();
        for (const QStringList& target : targets) {
            SCOPED_TRACE(target.join(u' ').toStdString());
            qsizetype sum = 0;
            for (const auto& [id, bytes] : said) {
                QString source = dir + "/" + id + ".c";
                if (options.contains("h")) {
                    source = dir + "/use_" + id + ".c";
                    folder.write(source, QStringLiteral("#include \"%1.h\"\nconst pelmaro_image_t "
                                                        "*picture(void) { return &%1; }\n")
                                             .arg(id)
                                             .toUtf8());
                }
                const QString object = dir + "/" + id + ".o";
                ASSERT_TRUE(tool(folder, "arm-none-eabi-gcc",
                                 target + QStringList{"-mcpu=cortex-m4", "-mthumb", "-std=c11",
                                                      "-ffreestanding", "-Wall", "-Wextra",
                                                      "-Werror", "-c", source, "-o", object}));
                const qsizetype placed = placedDataBytes(folder, object);
                EXPECT_EQ(placed, bytes) << id.toStdString();
                sum += placed;
            }
            EXPECT_EQ(sum, total);
        }
    }
    // The parts of one figure.
    const CliRun run = folder.run({"--verbose", "-f", "c", "-o", "parts", "d(3x3).raw"});
    ASSERT_TRUE(succeeded(run));
    EXPECT_TRUE(run.outputLines().contains(
        "parts/d.c: 48 bytes of flash (18 pixels + 2 mask + 24 descriptor + 4 padding)"))
        << run.out.toStdString();
}

// --- blue-first words -----------------------------------------------------------

TEST(PixelLayout, TheRedWordOfRgb565IsPureBlueUnderBgr565) {
    CliFolder folder;
    folder.write("w(1x1).raw", bytesOf({0xF8, 0x00}));
    folder.write("le(1x1).raw", bytesOf({0x00, 0xF8}));
    ASSERT_TRUE(succeeded(folder.run({"--pixel-format", "bgr565", "-f", "png", "w(1x1).raw"})));
    ASSERT_TRUE(succeeded(
        folder.run({"--pixel-format=BGR565", "-b", "little", "-f", "png", "le(1x1).raw"})));
    for (const char* output : {"w(1x1).PNG", "le(1x1).PNG"}) {
        const QImage decoded(folder.path(output));
        ASSERT_FALSE(decoded.isNull()) << output;
        EXPECT_EQ(decoded.pixel(0, 0), qRgb(0, 0, 248)) << output;
    }
    // The BMP path decodes a band at a time: the same colour.
    ASSERT_TRUE(succeeded(folder.run({"--pixel-format", "bgr565", "w(1x1).raw"})));
    EXPECT_EQ(folder.read("w(1x1).BMP").mid(54, 3).toHex(), "f80000"); // blue, green, red

    // And back: pure blue and pure red trade words.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(0, 0, 255));
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    savePicture(folder, "p.png", picture);
    ASSERT_TRUE(succeeded(folder.run({"--pixel-format", "bgr565", "p.png"})));
    EXPECT_EQ(folder.read("p.RAW").toHex(), "f800001fff");
    ASSERT_TRUE(succeeded(folder.run({"--pixel-format", "bgr565", "-b", "little", "p.png"})));
    EXPECT_EQ(folder.read("p.RAW").toHex(), "00f81f00ff");
    ASSERT_TRUE(succeeded(folder.run({"p.png"})));
    EXPECT_EQ(folder.read("p.RAW").toHex(), "001ff800ff");
}

// --- dithering ------------------------------------------------------------------

TEST(Dithering, LeavesFiveSixFivePicturesAsTheyAre) {
    CliFolder folder;
    std::mt19937 random(5);
    QImage picture(31, 17, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, 0xFF000000u | (static_cast<QRgb>(random()) & 0xF8FCF8u));
    savePicture(folder, "p.png", picture);
    ASSERT_TRUE(succeeded(folder.run({"-o", "exact", "p.png"})));
    ASSERT_TRUE(succeeded(folder.run({"--dither", "-o", "dithered", "p.png"})));
    EXPECT_EQ(folder.read("dithered/p.RAW"), folder.read("exact/p.RAW"));
}

TEST(Dithering, GivesTheSameBytesWithAnyNumberOfJobs) {
    CliFolder folder;
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        // Gradients of different sizes, so that jobs end out of order.
        QImage picture(40 + 23 * i, 30 + 7 * i, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x + y + i) % 256));
        files << QStringLiteral("g%1.png").arg(i);
        savePicture(folder, files.last(), picture);
    }
    ASSERT_TRUE(succeeded(folder.run(QStringList{"--dither", "-j", "1", "-o", "one"} + files)));
    ASSERT_TRUE(succeeded(folder.run(QStringList{"--dither", "-j", "4", "-o", "four"} + files)));
    ASSERT_TRUE(succeeded(folder.run(QStringList{"-o", "exact"} + files)));
    for (const QString& file : files) {
        const QString raw = file.chopped(3) + "RAW";
        EXPECT_EQ(folder.read("one/" + raw), folder.read("four/" + raw)) << raw.toStdString();
        EXPECT_NE(folder.read("one/" + raw), folder.read("exact/" + raw)) << raw.toStdString();
    }
}

} // namespace
