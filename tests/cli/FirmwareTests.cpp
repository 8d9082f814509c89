// pelmaro-convert for firmware builds: C headers that hold exactly the bytes of
// the RAW files, blue-first pixel words, and dithering.
#include "CliHarness.h"
#include "PelmaroVersion.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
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

// 13 x 7 pixels of any colour, and a mask picture beside it: the mask plane
// ends in a partial byte.
void writeMaskedPicture(const CliFolder& folder, const QString& name) {
    std::mt19937 random(1);
    QImage picture(13, 7, QImage::Format_RGB32);
    QImage mask(13, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            picture.setPixel(x, y, 0xFF000000u | (static_cast<QRgb>(random()) & 0xFFFFFFu));
            mask.setPixel(x, y, random() % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    savePicture(folder, name + ".png", picture);
    savePicture(folder, name + "_mask.png", mask);
}

// Compiles `header` with the system C compiler into a program that writes its
// pixel array, then its mask array when it has one, to a file, and prints
// the width and height macros; returns the file's bytes.
QByteArray arraysOfHeader(const CliFolder& folder, const QString& header, const QString& id,
                          bool withMask, QByteArray* printed) {
    const QString macro = id.toUpper();
    QString program = QStringLiteral("#include <stdio.h>\n#include \"%1\"\n"
                                     "int main(int argc, char **argv) {\n"
                                     "    FILE *f = fopen(argv[1], \"wb\");\n"
                                     "    fwrite(%2_pixels, 1, sizeof %2_pixels, f);\n")
                          .arg(folder.path(header), id);
    if (withMask)
        program += QStringLiteral("    fwrite(%1_mask, 1, sizeof %1_mask, f);\n").arg(id);
    program += QStringLiteral("    printf(\"%d x %d\", %1_WIDTH, %1_HEIGHT);\n"
                              "    return fclose(f) != 0;\n}\n")
                   .arg(macro);
    folder.write("main.c", program.toUtf8());
    QProcess compiler;
    compiler.start(
        "cc", {"-std=c99", "-Wall", "-Werror", "-o", folder.path("arrays"), folder.path("main.c")});
    if (!compiler.waitForFinished(60000) || compiler.exitCode() != 0) {
        ADD_FAILURE() << "cc failed: " << compiler.errorString().toStdString() << " "
                      << compiler.readAllStandardError().toStdString();
        return {};
    }
    QProcess arrays;
    arrays.start(folder.path("arrays"), {folder.path("arrays.bin")});
    if (!arrays.waitForFinished(60000) || arrays.exitCode() != 0) {
        ADD_FAILURE() << "the compiled program failed";
        return {};
    }
    *printed = arrays.readAllStandardOutput();
    return folder.read("arrays.bin");
}

// --- C headers ------------------------------------------------------------------

struct HeaderCase {
    const char* title;
    std::vector<const char*> options; // for both the RAW file and the header
    std::vector<const char*> headerOnly;
    const char* identifier;
    bool maskArray;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.title;
}

class PictureHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaders, CompiledArraysAreTheRawFileByteForByte) {
    const HeaderCase& c = GetParam();
    CliFolder folder;
    writeMaskedPicture(folder, "my-logo");
    QStringList options;
    for (const char* option : c.options)
        options << option;
    QStringList headerOptions = options;
    for (const char* option : c.headerOnly)
        headerOptions << option;
    ASSERT_TRUE(succeeded(folder.run(options + QStringList{"-o", "raw", "my-logo.png"})));
    ASSERT_TRUE(
        succeeded(folder.run(headerOptions + QStringList{"-f", "c", "-o", "c", "my-logo.png"})));
    ASSERT_TRUE(folder.exists("c/my-logo.h"));
    EXPECT_FALSE(folder.exists("c/my-logo.RAW"));

    const QByteArray expected = folder.read("raw/my-logo.RAW");
    ASSERT_EQ(expected.size(), 2 * 13 * 7 + (c.maskArray ? 12 : 0));
    QByteArray printed;
    EXPECT_EQ(arraysOfHeader(folder, "c/my-logo.h", c.identifier, c.maskArray, &printed).toHex(),
              expected.toHex());
    EXPECT_EQ(printed, "13 x 7");
    EXPECT_EQ(folder.read("c/my-logo.h").contains("_mask["), c.maskArray);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureHeaders,
    ::testing::Values(HeaderCase{"Default", {}, {}, "my_logo", true},
                      HeaderCase{"BlueFirstLittleEndian",
                                 {"--pixel-format", "bgr565", "-b", "little"},
                                 {},
                                 "my_logo",
                                 true},
                      HeaderCase{"Dithered", {"--dither"}, {}, "my_logo", true},
                      HeaderCase{"NamedInASection",
                                 {},
                                 {"--name", "splash", "--section", ".rodata.assets"},
                                 "splash",
                                 true},
                      // No mask plane in the RAW file, no mask array in the header.
                      HeaderCase{"NoMask", {"--no-mask"}, {}, "my_logo", false}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RawHeaders, HoldTheFileAsItIsWithAMaskPlaneOfTheWrittenLength) {
    // 3 x 3: a written mask plane is 2 bytes. Bytes beyond it are ignored;
    // bytes a short plane lacks read as clear bits.
    struct Case {
        const char* name;
        const char* identifier;
        qsizetype maskBytes;
        bool noMask;
        const char* mask; // in the header, hexadecimal; null: no mask array
    };
    const Case cases[] = {
        {"whole(3x3).raw", "whole_3x3_", 2, false, "a5c0"},
        {"none(3x3).raw", "none_3x3_", 0, false, nullptr},
        {"long(3x3).raw", "long_3x3_", 5, false, "a5c0"},
        {"short(3x3).raw", "short_3x3_", 1, false, "a500"},
        {"3(3x3).raw", "_3_3x3_", 2, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliFolder folder;
        const QByteArray pixels = randomBytes(18, 3);
        const QByteArray mask = QByteArray::fromHex("a5c0ffeedd").left(c.maskBytes);
        folder.write(c.name, pixels + mask);
        // The words are copied, not decoded: no option changes them.
        QStringList arguments{"-f", "c", "-b", "little", "--pixel-format", "bgr565", c.name};
        if (c.noMask)
            arguments.prepend("--no-mask");
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        const QString header = QString::fromUtf8(c.name).chopped(4) + ".h";
        QByteArray printed;
        const QByteArray arrays =
            arraysOfHeader(folder, header, c.identifier, c.mask != nullptr, &printed);
        EXPECT_EQ(arrays.toHex(), pixels.toHex() + (c.mask ? QByteArray(c.mask) : QByteArray()));
        EXPECT_EQ(printed, "3 x 3");
    }
}

TEST(RawHeaders, TextOfASmallHeader) {
    CliFolder folder;
    folder.write("icon(9x1).raw", QByteArray::fromHex("000102030405060708090a0b0c0d0e0f1011") +
                                      QByteArray::fromHex("8000"));
    ASSERT_TRUE(succeeded(folder.run({"-f", "c", "--section", ".assets", "icon(9x1).raw"})));
    EXPECT_EQ(
        QString::fromUtf8(folder.read("icon(9x1).h")).toStdString(),
        "/* icon(9x1).raw: 9 x 1, RGB565 big-endian, then the mask plane (1 bit a pixel, first "
        "pixel in the\n"
        "   most significant bit, 1 = black). Written by pelmaro-convert " PELMARO_VERSION ". */\n"
        "#pragma once\n"
        "#include <stdint.h>\n"
        "#define ICON_9X1__WIDTH 9\n"
        "#define ICON_9X1__HEIGHT 1\n"
        "static const uint8_t icon_9x1__pixels[18] __attribute__((section(\".assets\"), "
        "aligned(4))) = {\n"
        "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, "
        "0x0e, 0x0f,\n"
        "    0x10, 0x11,\n"
        "};\n"
        "static const uint8_t icon_9x1__mask[2] __attribute__((section(\".assets\"), "
        "aligned(4))) = {\n"
        "    0x80, 0x00,\n"
        "};\n");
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
    EXPECT_EQ(run.errorLines(),
              QStringList({"pelmaro-convert: b/logo(1x1).raw: would reuse the identifier "
                           "\"logo_1x1_\" of \"a/logo(1x1).raw\"",
                           "pelmaro-convert: logo_1x1.raw: would reuse the identifier "
                           "\"logo_1x1\" of \"logo-1x1.raw\""}));
    EXPECT_TRUE(folder.exists("a/logo(1x1).h"));
    EXPECT_FALSE(folder.exists("b/logo(1x1).h"));
    EXPECT_TRUE(folder.exists("logo-1x1.h"));
    EXPECT_FALSE(folder.exists("logo_1x1.h"));

    // Two headers of one name are colliding outputs first: both are refused.
    QImage picture(1, 1, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    savePicture(folder, "p.png", picture);
    ASSERT_TRUE(picture.save(folder.path("p.bmp"), "BMP"));
    const CliRun same = folder.run({"-f", "c", "p.png", "p.bmp"});
    EXPECT_EQ(same.errorLines(),
              QStringList({"pelmaro-convert: p.png: would write \"p.h\", which \"p.bmp\" writes too",
                           "pelmaro-convert: p.bmp: would write \"p.h\", which \"p.png\" writes too"}));
    EXPECT_FALSE(folder.exists("p.h"));
}

// The make rule of the firmware documentation, run as a firmware build runs it.
TEST(RawHeaders, TheDocumentedMakeRuleBuildsAHeaderPerPicture) {
    CliFolder folder;
    writeMaskedPicture(folder, "art/logo");
    QImage plain(2, 2, QImage::Format_RGB32);
    plain.fill(qRgb(10, 200, 30));
    savePicture(folder, "art/7-seg.png", plain);
    const auto make = [&folder] {
        QProcess process;
        process.setWorkingDirectory(folder.root());
        process.start("make",
                      {"-f", PELMARO_FIRMWARE_MAKEFILE, "PELMARO_CONVERT=" PELMARO_CONVERT_PATH});
        const bool ran = process.waitForFinished(60000) && process.exitCode() == 0;
        return ran ? process.readAllStandardOutput() : "failed: " + process.readAllStandardError();
    };
    const QByteArray first = make();
    EXPECT_FALSE(first.startsWith("failed")) << first.toStdString();
    EXPECT_EQ(folder.files(), QStringList({"art/7-seg.png", "art/logo.png", "art/logo_mask.png",
                                           "build/assets/7-seg.h", "build/assets/logo.h"}));
    EXPECT_TRUE(folder.read("build/assets/logo.h").contains("logo_mask[12]"));
    EXPECT_TRUE(folder.read("build/assets/7-seg.h").contains("_7_seg_pixels[8]"));
    EXPECT_TRUE(make().contains("Nothing to be done"));
    // A changed mask file makes its picture's header again, and only that one.
    folder.write("art/logo_mask.png", folder.read("art/logo_mask.png"));
    const QByteArray again = make();
    EXPECT_TRUE(again.contains("art/logo.png")) << again.toStdString();
    EXPECT_FALSE(again.contains("7-seg")) << again.toStdString();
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
