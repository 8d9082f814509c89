// pelmaro-convert run as a program: the bytes it writes in both directions, its
// options, its error lines and its exit status.
#include "BmpWriter.h"
#include "CliHarness.h"
#include "PelmaroVersion.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "RawBytes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <random>

using cli_testing::bytesOf;
using cli_testing::CliFolder;
using cli_testing::CliRun;
using cli_testing::succeeded;
namespace raw = pelmaro::raw;

namespace {

using testing_support::randomBytes;

// Starts the built converter in a temporary folder and compares the files it leaves, its output
// lines and its exit status. The RAW files used here hold two bytes per pixel, top row first, and
// may go on with one mask bit per pixel, running across row ends without padding. A RAW file
// becomes a picture and a _mask picture; a picture and its mask file become one RAW file. Expected
// results are literal bytes, Qt's own output or those of a second run. The 54 is a BMP's 14-byte
// file header plus its 40-byte info header.
constexpr int bmpHeader = 54;

// Takes the bytes by value, so the caller keeps the original order. The bound i + 1 < size leaves
// a last odd byte where it is: F8 00 07 becomes 00 F8 07.
QByteArray swappedWords(QByteArray plane) {
    for (qsizetype i = 0; i + 1 < plane.size(); i += 2)
        std::swap(plane[i], plane[i + 1]);
    return plane;
}

// A BMP input made by Qt's writer from rows of (red, green, blue).
void writePicture(const CliFolder& folder, const QString& name,
                  const std::vector<std::vector<QRgb>>& rows, const char* format = "BMP") {
    // The width comes from the first row, so there must be a first row and the others must be at
    // least as long; rows[y][x] has no bounds check.
    QImage picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                   QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, rows[y][x]);
    // A failed ASSERT returns from this helper alone and the calling test goes on. The format
    // argument, not the name's ending, decides the content, which lets a test write a PNG under
    // the name photo.gif.
    ASSERT_TRUE(picture.save(folder.path(name), format));
}

// The bytes the converter must write for a RAW picture file: those of Qt's BMP
// writer for the picture the codec decodes, at 96 dots per inch.
QByteArray expectedBmp(QImage picture) {
    // The resolution is part of the BMP header, so both axes must carry the converter's value, or
    // the byte comparison would fail there although the pixels agree.
    picture.setDotsPerMeterX(pelmaro::bmp::dotsPerMeter);
    picture.setDotsPerMeterY(pelmaro::bmp::dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "BMP"));
    return bytes;
}

TEST(ConvertGolden, RawWithMaskBecomesKnownBmpFiles) {
    CliFolder folder;
    // 3 x 2: red, green, blue / white, grey, (16, 52, 80); mask bits 101 / 010.
    folder.write("logo(3x2).raw", bytesOf({0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF, 0x84,
                                           0x10, 0x11, 0xAA, 0b10101000}));
    ASSERT_TRUE(succeeded(folder.run({"logo(3x2).raw"})));
    // Both pictures are 3 x 2 with 24 bits, so one header fits both. A row is 3 * 3 = 9 bytes
    // padded to 12, two rows are 24 (18 hex), and the file is 54 + 24 = 78 bytes (4e hex). The
    // resolution c40e is little-endian 0x0EC4 = 3780 dots per metre, about 96 per inch.
    const QByteArray header = QByteArray::fromHex(
        "424d4e000000000000003600000028000000030000000200000001001800000000001800"
        "0000c40e0000c40e00000000000000000000");
    // BMP stores the bottom row first, and blue before green and red. White comes out as f8fcf8
    // because the 5- and 6-bit channels are shifted up with zero low bits: 31 gives 248, 63 gives
    // 252. Three padding bytes end the row.
    EXPECT_EQ(folder.read("logo(3x2).BMP").toHex(),
              (header + QByteArray::fromHex("f8fcf8808080503410000000"
                                            "0000f800fc00f80000000000"))
                  .toHex());
    // A set mask bit is black. The bottom row, bits 010, comes first as white, black, white; then
    // 101 follows as black, white, black.
    EXPECT_EQ(folder.read("logo(3x2)_mask.BMP").toHex(),
              (header + QByteArray::fromHex("ffffff000000ffffff000000"
                                            "000000ffffff000000000000"))
                  .toHex());
    EXPECT_EQ(folder.files(),
              QStringList({"logo(3x2).BMP", "logo(3x2).raw", "logo(3x2)_mask.BMP"}));
}

TEST(ConvertGolden, BmpWithMaskFileBecomesAKnownRawFile) {
    CliFolder folder;
    // The colours lose their low bits on the way to 5, 6 and 5 bits. (18, 52, 86) gives 18 / 8 =
    // 2, 52 / 4 = 13 and 86 / 8 = 10, so its word is 2 * 2048 + 13 * 32 + 10 = 0x11AA.
    writePicture(folder, "pic.bmp",
                 {{qRgb(255, 255, 255), qRgb(255, 128, 0), qRgb(18, 52, 86)},
                  {qRgb(1, 2, 3), qRgb(248, 0, 0), qRgb(0, 252, 0)},
                  {qRgb(0, 0, 248), qRgb(128, 128, 128), qRgb(0, 0, 0)}});
    // Only exactly black sets a bit: (1, 1, 1) in the middle does not.
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // The mask is found beside pic.bmp although its name is in another letter case and it is not
    // among the arguments.
    writePicture(folder, "PIC_Mask.BMP",
                 {{black, white, white}, {white, qRgb(1, 1, 1), white}, {white, white, black}});
    ASSERT_TRUE(succeeded(folder.run({"pic.bmp"})));
    // Nine words in reading order, then nine mask bits from the high bit down. The black first
    // pixel sets the top bit of the first mask byte and the black ninth one the top bit of the
    // second, hence 80 80. QByteArray::fromHex skips the spaces.
    EXPECT_EQ(folder.read("pic.RAW").toHex(),
              QByteArray::fromHex("ffff fc00 11aa 0000 f800 07e0 001f 8410 0000 8080").toHex());
}

TEST(ConvertGolden, BmpWithoutMaskFileGetsAnAllSetMaskPlane) {
    CliFolder folder;
    writePicture(folder, "pic.bmp",
                 {{qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
                  {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
                  {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)}});
    ASSERT_TRUE(succeeded(folder.run({"pic.bmp"})));
    // Nine pixels need two mask bytes. Without a mask file the plane is filled with whole 0xFF
    // bytes, so the seven spare bits are set too: ffff, not ff80.
    EXPECT_EQ(folder.read("pic.RAW").right(2).toHex(), "ffff");
    EXPECT_EQ(folder.read("pic.RAW").size(), 18 + 2);
}

struct WordExample {
    int high, low;        // stored bytes
    int red, green, blue; // colour shown
};

TEST(ConvertGolden, WorkedExamplesOfTheFormatHoldThroughTheProgram) {
    const WordExample examples[] = {{0xF8, 0x00, 248, 0, 0},     {0x07, 0xE0, 0, 252, 0},
                                    {0x00, 0x1F, 0, 0, 248},     {0xFF, 0xFF, 248, 252, 248},
                                    {0x84, 0x10, 128, 128, 128}, {0x11, 0xAA, 16, 52, 80},
                                    {0x00, 0x00, 0, 0, 0}};
    CliFolder folder;
    QStringList files;
    for (std::size_t i = 0; i < std::size(examples); ++i) {
        files << QStringLiteral("word%1(1x1).raw").arg(i);
        folder.write(files.last(), bytesOf({examples[i].high, examples[i].low}));
    }
    ASSERT_TRUE(succeeded(folder.run(files)));
    for (std::size_t i = 0; i < std::size(examples); ++i) {
        const WordExample& e = examples[i];
        const QByteArray bmp = folder.read(QStringLiteral("word%1(1x1).BMP").arg(i));
        // One pixel is three bytes, blue first, and the row is padded to four, hence the 0 at the
        // end.
        EXPECT_EQ(bmp.mid(bmpHeader).toHex(), bytesOf({e.blue, e.green, e.red, 0}).toHex())
            << "stored " << std::hex << e.high << " " << e.low;
    }

    // The other way: colours written as words.
    const std::pair<QRgb, QByteArray> colours[] = {{qRgb(255, 255, 255), bytesOf({0xFF, 0xFF})},
                                                   {qRgb(255, 128, 0), bytesOf({0xFC, 0x00})},
                                                   {qRgb(18, 52, 86), bytesOf({0x11, 0xAA})},
                                                   {qRgb(1, 2, 3), bytesOf({0x00, 0x00})}};
    files.clear();
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        files << QStringLiteral("colour%1.bmp").arg(i);
        writePicture(folder, files.last(), {{colours[i].first}});
    }
    ASSERT_TRUE(succeeded(folder.run(files)));
    for (std::size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(folder.read(QStringLiteral("colour%1.RAW").arg(i)).toHex(),
                  (colours[i].second + bytesOf({0xFF})).toHex())
            << "colour " << i;
}

// --- options ----------------------------------------------------------------

TEST(ConvertOptions, SizeOptionSizesEveryRawInputAndOverridesTheName) {
    CliFolder folder;
    // The same 24 bytes fit 4 x 3 as well as 3 x 4, so the shape of the result shows which size
    // was used, not merely that one was found.
    const QByteArray plane = randomBytes(2 * 4 * 3, 1);
    folder.write("plain.raw", plane);
    folder.write("named(3x4).raw", plane);
    // The place of the option does not matter: plain.raw comes before the second -s and
    // named(3x4).raw after it. The X may be a capital.
    ASSERT_TRUE(succeeded(folder.run({"--size", "4x3", "plain.raw", "-s4X3", "named(3x4).raw"})));
    const QImage expected = testing_support::pixelPictureOf(
        std::span(reinterpret_cast<const std::uint8_t*>(plane.constData()),
                  static_cast<std::size_t>(plane.size())),
        4, 3);
    EXPECT_EQ(folder.read("plain.BMP"), expectedBmp(expected));
    EXPECT_EQ(folder.read("named(3x4).BMP"), expectedBmp(expected));
    // Exactly 2N bytes: no mask plane, no mask picture.
    EXPECT_FALSE(folder.exists("plain_mask.BMP"));
}

TEST(ConvertOptions, OutputFolderIsCreatedAndTakesEveryOutput) {
    CliFolder folder;
    folder.write("in/a(2x2).raw", randomBytes(8 + 1, 2));
    writePicture(folder, "in/b.bmp", {{qRgb(1, 2, 3), qRgb(4, 5, 6)}});
    ASSERT_TRUE(succeeded(folder.run({"-o", "out/deeper", "in/a(2x2).raw", "in/b.bmp"})));
    // Missing parents of the output folder are made too, and the inputs' own folder in/ is not
    // repeated below it.
    EXPECT_EQ(folder.files(), QStringList({"in/a(2x2).raw", "in/b.bmp", "out/deeper/a(2x2).BMP",
                                           "out/deeper/a(2x2)_mask.BMP", "out/deeper/b.RAW"}));
}

TEST(ConvertOptions, PngFormatWritesTheDecodedPictures) {
    CliFolder folder;
    // 20 pixels take 40 bytes and their 20 mask bits 3 more, which is why the mask below is read
    // from offset 40.
    const QByteArray file = randomBytes(2 * 5 * 4 + 3, 3);
    folder.write("p(5x4).raw", file);
    ASSERT_TRUE(succeeded(folder.run({"--format", "png", "p(5x4).raw"})));
    const auto plane = std::span(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                 static_cast<std::size_t>(file.size()));
    const QImage picture = testing_support::pixelPictureOf(plane, 5, 4);
    const QImage mask = testing_support::maskPictureOf(plane.subspan(40), 5, 4);
    const QImage writtenPicture(folder.path("p(5x4).PNG"), "PNG");
    const QImage writtenMask(folder.path("p(5x4)_mask.PNG"), "PNG");
    // QImage's == also compares the pixel format, and the PNG reader picks its own, so the picture
    // is first brought to the format of the expected one.
    EXPECT_EQ(writtenPicture.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(writtenMask.convertToFormat(QImage::Format_RGB32), mask);
    EXPECT_EQ(writtenPicture.dotsPerMeterX(), pelmaro::bmp::dotsPerMeter);
    EXPECT_FALSE(folder.exists("p(5x4).BMP"));
    // Letter case of the value does not matter; bmp is the default.
    ASSERT_TRUE(succeeded(folder.run({"-f", "BMP", "p(5x4).raw"})));
    EXPECT_EQ(folder.read("p(5x4).BMP"), expectedBmp(picture));
}

TEST(ConvertOptions, LittleEndianWordsReadAndWriteSwapped) {
    CliFolder folder;
    const QByteArray big = randomBytes(2 * 6 * 5, 4);
    folder.write("big(6x5).raw", big);
    folder.write("little(6x5).raw", swappedWords(big));
    ASSERT_TRUE(succeeded(folder.run({"big(6x5).raw"})));
    ASSERT_TRUE(succeeded(folder.run({"-b", "little", "little(6x5).raw"})));
    EXPECT_EQ(folder.read("little(6x5).BMP"), folder.read("big(6x5).BMP"));

    writePicture(folder, "pic.bmp", {{qRgb(255, 128, 0), qRgb(18, 52, 86)}});
    ASSERT_TRUE(succeeded(folder.run({"--byte-order=little", "pic.bmp"})));
    // The words fc00 and 11aa are stored swapped, while the mask is a plane of single bytes and
    // stays as it is.
    EXPECT_EQ(folder.read("pic.RAW").toHex(), QByteArray::fromHex("00fc aa11 ff").toHex());
    ASSERT_TRUE(succeeded(folder.run({"--byte-order=BIG", "pic.bmp"})));
    EXPECT_EQ(folder.read("pic.RAW").toHex(), QByteArray::fromHex("fc00 11aa ff").toHex());
}

TEST(ConvertOptions, NoMaskDropsMasksInBothDirections) {
    CliFolder folder;
    folder.write("m(2x2).raw", randomBytes(8 + 1, 5));
    writePicture(folder, "pic.bmp", {{qRgb(0, 0, 0), qRgb(0, 0, 0)}});
    writePicture(folder, "pic_mask.bmp", {{qRgb(0, 0, 0), qRgb(0, 0, 0)}});
    ASSERT_TRUE(succeeded(folder.run({"--no-mask", "m(2x2).raw", "pic.bmp"})));
    EXPECT_TRUE(folder.exists("m(2x2).BMP"));
    EXPECT_FALSE(folder.exists("m(2x2)_mask.BMP"));
    EXPECT_EQ(folder.read("pic.RAW").toHex(), "00000000"); // the pixel plane alone
    // Without it the mask file counts.
    ASSERT_TRUE(succeeded(folder.run({"pic.bmp"})));
    // Two black mask pixels set the two top bits and leave the spare ones clear. The c0 differs
    // from the ff written when there is no mask file, and so shows that the file was read.
    EXPECT_EQ(folder.read("pic.RAW").toHex(), "00000000c0");
}

TEST(ConvertOptions, PicturesOfOtherFormatsFindTheirMaskIgnoringCase) {
    CliFolder folder;
    writePicture(folder, "icon.Png", {{qRgb(255, 0, 0), qRgb(0, 0, 255)}}, "PNG");
    writePicture(folder, "ICON_MASK.png", {{qRgb(0, 0, 0), qRgb(255, 255, 255)}}, "PNG");
    writePicture(folder, "photo.gif", {{qRgb(255, 255, 255)}},
                 "PNG"); // named wrong: content counts
    ASSERT_TRUE(succeeded(folder.run({"icon.Png", "photo.gif"})));
    // Red is f800 and blue 001f. The black mask pixel sets the first bit and the white one leaves
    // the second clear, hence 80.
    EXPECT_EQ(folder.read("icon.RAW").toHex(), "f800001f80");
    // White is ffff, and without a mask file the mask byte is ff.
    EXPECT_EQ(folder.read("photo.RAW").toHex(), "ffffff");
}

TEST(ConvertOptions, ParallelJobsWriteTheSameAndReportInFileOrder) {
    CliFolder folder;
    QStringList files;
    QStringList expectedOutputs;
    for (int i = 0; i < 40; ++i) {
        // Sizes differ so that jobs end out of order.
        const int side = 1 + (i * 37) % 97;
        files << QStringLiteral("f%1(%2x%2).raw").arg(i).arg(side);
        const bool withMask = i % 3 != 0;
        // (side * side + 7) / 8 rounds the mask bits up to whole bytes: side 38 has 1444 bits and
        // takes 181 bytes. Files 0, 3, 6 and so on get no mask plane and so write one output
        // instead of two.
        folder.write(files.last(),
                     randomBytes(2 * side * side + (withMask ? (side * side + 7) / 8 : 0),
                                 static_cast<unsigned>(i)));
        // Dropping 3 characters keeps the dot, dropping 4 removes it: f1(38x38).BMP and
        // f1(38x38)_mask.BMP. The picture has to come before its mask, because the list is later
        // compared with the output lines in order.
        expectedOutputs << files.last().chopped(3) + "BMP";
        if (withMask)
            expectedOutputs << files.last().chopped(4) + "_mask.BMP";
    }
    // Separate output folders keep the second run from overwriting the files of the first, which
    // are compared below.
    const CliRun serial = folder.run(QStringList{"-j", "1", "-o", "serial", "--verbose"} + files);
    const CliRun parallel =
        folder.run(QStringList{"--jobs=4", "-o", "parallel", "--verbose"} + files);
    ASSERT_TRUE(succeeded(serial));
    ASSERT_TRUE(succeeded(parallel));
    QStringList serialListed;
    QStringList parallelListed;
    for (const QString& output : expectedOutputs) {
        serialListed << "serial/" + output;
        parallelListed << "parallel/" + output;
        EXPECT_EQ(folder.read("serial/" + output), folder.read("parallel/" + output))
            << output.toStdString();
    }
    EXPECT_EQ(serial.outputLines(), serialListed);
    // With four jobs the lines must still come in argument order, so those of a file that is done
    // early have to wait for the files before it.
    EXPECT_EQ(parallel.outputLines(), parallelListed);
}

TEST(ConvertOptions, StandardOutputStaysEmptyWithoutVerbose) {
    CliFolder folder;
    folder.write("a(1x1).raw", bytesOf({1, 2, 0x80}));
    const CliRun quiet = folder.run({"-q", "a(1x1).raw"});
    ASSERT_TRUE(succeeded(quiet));
    EXPECT_TRUE(quiet.out.isEmpty());
    const CliRun verbose = folder.run({"--verbose", "a(1x1).raw"});
    ASSERT_TRUE(succeeded(verbose));
    EXPECT_EQ(verbose.outputLines(), QStringList({"a(1x1).BMP", "a(1x1)_mask.BMP"}));
}

TEST(ConvertOptions, HelpAndVersionGoToStandardOutput) {
    CliFolder folder;
    for (const char* option : {"-h", "--help"}) {
        const CliRun run = folder.run({option});
        // succeeded() also requires an empty standard error, so the text must have gone to
        // standard output alone.
        ASSERT_TRUE(succeeded(run)) << option;
        for (const char* expected :
             {"pelmaro-convert [options] FILE...", "-s, --size <WxH>", "-o, --output-dir <dir>",
              "-f, --format <bmp|png|c|h>", "-b, --byte-order <big|little>",
              "--pixel-format <rgb565|bgr565>", "--dither", "--name <id>", "--section <name>",
              "--c-words", "--swap-bytes", "--c-braces", "--no-mask", "--alpha-threshold <n>",
              "--background <RRGGBB>", "--mask-rows", "-j, --jobs <n>", "-q, --quiet",
              "--verbose", "-h, --help", "-v, --version", "_mask.BMP", "all 0xFF bytes",
              "1 = drawn", "0 = transparent"})
            EXPECT_TRUE(run.out.contains(expected)) << option << " lacks " << expected;
    }
    for (const char* option : {"-v", "--version"}) {
        const CliRun run = folder.run({option});
        ASSERT_TRUE(succeeded(run));
        // Adjacent string literals are joined, so PELMARO_VERSION has to be a string literal
        // itself. The whole output is compared, line end included.
        EXPECT_EQ(run.out, "pelmaro-convert " PELMARO_VERSION "\n");
    }
    EXPECT_TRUE(folder.files().isEmpty());
}

// --- usage errors -------------------------------------------------------------

struct UsageCase {
    // Plain pointers do here because the rows hold string literals, which live as long as the
    // program; a pointer into a temporary string would dangle by the time the case runs.
    std::vector<const char*> arguments;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << "[";
    for (const char* argument : c.arguments)
        *out << " '" << argument << "'";
    *out << " ]";
}

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitWithStatusTwoAndConvertNothing) {
    CliFolder folder;
    // A file that could be converted has to be there; otherwise finding no output would not show
    // that the usage error held the conversion back.
    folder.write("a(2x2).raw", randomBytes(8, 6));
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments << argument;
    const CliRun run = folder.run(arguments);
    ASSERT_TRUE(run.finished && !run.crashed);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    const QStringList lines = run.errorLines();
    // Fatal, because lines[0] and lines[1] below would index past the end of a shorter list.
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    EXPECT_EQ(lines[0], "pelmaro-convert: " + QString::fromUtf8(GetParam().message));
    EXPECT_EQ(lines[1], "Try \"pelmaro-convert --help\" for more information.");
    EXPECT_EQ(folder.files(), QStringList{"a(2x2).raw"});
}

// The text is pasted into the argument and, by the joining of adjacent literals, into the message,
// so it must be a string literal. BAD_SIZE("12") expects the error to start with bad --size "12".
#define BAD_SIZE(text)                                                                             \
    UsageCase {                                                                                    \
        {"--size", text, "a(2x2).raw"},                                                            \
            "bad --size \"" text "\": give two positive whole numbers as WxH, e.g. 176x220"        \
    }
// --name follows the rules of the identifiers made of file names.
#define BAD_NAME(text)                                                                             \
    UsageCase {                                                                                    \
        {"-f", "c", "--name", text, "a(2x2).raw"},                                                 \
            "bad --name \"" text "\": give a letter, then letters, digits and single \"_\" "     \
            "between them, not a C or C++ keyword"                                                 \
    }

// In 2147483647x2147483647 each half still fits a 32-bit int, so its refusal depends on the size
// as a whole, whereas 99999999999 is too long for one half. Rows may name files that are not in
// the folder, such as pic.png: they still end with status 2, because the command line is judged
// before the files. Whether a FILE counts as RAW goes by its ending, in either letter case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{{}, "no FILE given"}, UsageCase{{"-q", "--verbose"}, "no FILE given"},
        UsageCase{{"--colour", "a(2x2).raw"}, "Unknown option 'colour'."},
        UsageCase{{"--colour", "--help", "a(2x2).raw"}, "Unknown option 'colour'."},
        UsageCase{{"-v", "-x"}, "Unknown option 'x'."},
        UsageCase{{"-F", "BMP", "a(2x2).raw"}, "Unknown option 'F'."},
        UsageCase{{"-x", "a(2x2).raw"}, "Unknown option 'x'."},
        UsageCase{{"a(2x2).raw", "--size"}, "Missing value after '--size'."}, BAD_SIZE("0x5"),
        BAD_SIZE("5x0"), BAD_SIZE("12"), BAD_SIZE("axb"), BAD_SIZE("-3x4"), BAD_SIZE("3x-4"),
        BAD_SIZE("x5"), BAD_SIZE("5x"), BAD_SIZE("0x10"), BAD_SIZE("5 x 4"), BAD_SIZE("5x4x3"),
        BAD_SIZE("99999999999x2"), BAD_SIZE("2147483647x2147483647"), BAD_SIZE(""),
        UsageCase{{"-f", "gif", "a(2x2).raw"}, "bad --format \"gif\": give bmp, png, c or h"},
        UsageCase{{"--pixel-format", "rgb555", "a(2x2).raw"},
                  "bad --pixel-format \"rgb555\": give rgb565 or bgr565"},
        UsageCase{{"--pixel-format=", "a(2x2).raw"},
                  "bad --pixel-format \"\": give rgb565 or bgr565"},
        BAD_NAME("7up"), BAD_NAME("my-logo"), BAD_NAME("_logo"), BAD_NAME("logo_"),
        BAD_NAME("my__logo"), BAD_NAME("int"), BAD_NAME("class"), BAD_NAME(""),
        UsageCase{{"-f", "c", "--name", "logo", "a(2x2).raw", "b(2x2).raw"},
                  "bad --name: it names a single FILE, 2 given"},
        UsageCase{{"--name", "logo", "a(2x2).raw"}, "bad --name: it goes with --format c or h"},
        UsageCase{{"--section", ".assets", "a(2x2).raw"},
                  "bad --section: it goes with --format c or h"},
        UsageCase{{"--c-words", "a(2x2).raw"}, "bad --c-words: it goes with --format c or h"},
        UsageCase{{"-f", "c", "--swap-bytes", "a(2x2).raw"},
                  "bad --swap-bytes: it goes with --c-words"},
        UsageCase{{"-f", "h", "--c-braces", "a(2x2).raw"},
                  "bad --c-braces: it goes with --format c"},
        UsageCase{{"-f", "c", "--section", "a\"b", "a(2x2).raw"},
                  "bad --section \"a\"b\": give letters, digits and \"_\", \".\", \"$\" or "
                  "\"-\""},
        UsageCase{{"-f", "c", "--section=", "a(2x2).raw"},
                  "bad --section \"\": give letters, digits and \"_\", \".\", \"$\" or \"-\""},
        UsageCase{{"-b", "middle", "a(2x2).raw"},
                  "bad --byte-order \"middle\": give big or little"},
        UsageCase{{"-j", "0", "a(2x2).raw"}, "bad --jobs \"0\": give a positive whole number"},
        UsageCase{{"--jobs=many", "a(2x2).raw"},
                  "bad --jobs \"many\": give a positive whole number"},
        // Numbers are digits alone, as in --size: no sign, no space around them.
        UsageCase{{"-j", " 2", "a(2x2).raw"}, "bad --jobs \" 2\": give a positive whole number"},
        UsageCase{{"-j", "+2", "a(2x2).raw"}, "bad --jobs \"+2\": give a positive whole number"},
        UsageCase{{"--alpha-threshold", " 12 ", "a(2x2).raw"},
                  "bad --alpha-threshold \" 12 \": give a whole number from 0 to 255"},
        BAD_SIZE("+3x2"),
        UsageCase{{"-o", "", "a(2x2).raw"}, "bad --output-dir: the folder name is empty"},
        UsageCase{{"--alpha-threshold", "256", "a(2x2).raw"},
                  "bad --alpha-threshold \"256\": give a whole number from 0 to 255"},
        UsageCase{{"--alpha-threshold=-1", "a(2x2).raw"},
                  "bad --alpha-threshold \"-1\": give a whole number from 0 to 255"},
        UsageCase{{"--alpha-threshold=half", "a(2x2).raw"},
                  "bad --alpha-threshold \"half\": give a whole number from 0 to 255"},
        UsageCase{{"--background", "#102030", "a(2x2).raw"},
                  "bad --background \"#102030\": give a colour as RRGGBB, e.g. 000000 for black"},
        UsageCase{{"--background=fff", "a(2x2).raw"},
                  "bad --background \"fff\": give a colour as RRGGBB, e.g. 000000 for black"},
        // An option that applies to no input of the call does nothing: refused.
        UsageCase{{"--dither", "a(2x2).raw"},
                  "bad --dither: it goes with pictures, and every FILE is a RAW file"},
        UsageCase{{"--alpha-threshold", "12", "a(2x2).raw", "b(2x2).RAW"},
                  "bad --alpha-threshold: it goes with pictures, and every FILE is a RAW file"},
        UsageCase{{"--background", "102030", "a(2x2).raw"},
                  "bad --background: it goes with pictures, and every FILE is a RAW file"},
        UsageCase{{"--size", "2x2", "pic.png", "b.bmp"},
                  "bad --size: it goes with RAW files, and no FILE is one"}));

// --- failures of single files ---------------------------------------------------

TEST(ConvertFailures, EachFailingFileGetsOneLineAndTheOthersAreConverted) {
    CliFolder folder;
    folder.write("good(2x2).raw", randomBytes(8 + 1, 7));
    folder.write("short(4x4).raw", randomBytes(31, 8));
    folder.write("nosize.raw", randomBytes(8, 9));
    folder.write("huge(100000x100000).raw", randomBytes(8, 10)); // no memory for a size typed wrong
    folder.write("text.bmp", "not a bitmap at all");
    folder.write("words.png", "not a picture either");
    writePicture(folder, "png-as.bmp", {{qRgb(1, 2, 3)}}, "PNG"); // bitmaps load as bitmaps only
    writePicture(folder, "good.bmp", {{qRgb(255, 0, 0)}});
    writePicture(folder, "cut.png", {{qRgb(1, 2, 3), qRgb(4, 5, 6)}}, "PNG");
    // The picture is written whole and then loses its last 30 bytes, so it is still recognised as
    // a PNG and the failure comes with the image data.
    folder.write("cut.png", folder.read("cut.png").chopped(30)); // the image library complains
    writePicture(folder, "masked.bmp", {{qRgb(255, 0, 0)}});
    // The picture itself can be read. A mask that is there but broken must fail it rather than
    // count as no mask, so masked.RAW is expected to be missing.
    folder.write("masked_mask.bmp", "broken mask");
    QDir(folder.root()).mkdir("folder(2x2).raw");
    // This one is given as an absolute path. The expected message names it twice, and one arg()
    // call fills both %1.
    const QString missingPicture = folder.path("gone.png");

    const CliRun run =
        folder.run({"good(2x2).raw", "gone(2x2).raw", "short(4x4).raw", "nosize.raw",
                    "huge(100000x100000).raw", "folder(2x2).raw", "text.bmp", "words.png",
                    "png-as.bmp", missingPicture, "cut.png", "masked.bmp", "good.bmp"});
    ASSERT_TRUE(run.finished && !run.crashed);
    // Status 1 stands for failed files, as against 2 for usage errors, and the two files that do
    // convert do not turn it into 0.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    const QString unknownSize =
        "size unknown: give --size WxH or name the file like logo(176x220).raw";
    // 11 lines for 13 arguments, in the order of the arguments. The exact comparison also rules
    // out further lines printed by the image library itself.
    EXPECT_EQ(run.errorLines(),
              QStringList({
                  "pelmaro-convert: gone(2x2).raw: File not found",
                  "pelmaro-convert: short(4x4).raw: Read beyond end of file",
                  "pelmaro-convert: nosize.raw: " + unknownSize,
                  "pelmaro-convert: huge(100000x100000).raw: Read beyond end of file",
                  "pelmaro-convert: folder(2x2).raw: File access denied",
                  "pelmaro-convert: text.bmp: Bitmap image is not valid",
                  "pelmaro-convert: words.png: Picture is not valid: Unsupported image format",
                  "pelmaro-convert: png-as.bmp: Bitmap image is not valid",
                  QStringLiteral("pelmaro-convert: %1: Cannot open file \"%1\". No such file or "
                                 "directory")
                      .arg(missingPicture),
                  "pelmaro-convert: cut.png: Picture is not valid: Unable to read image data",
                  "pelmaro-convert: masked.bmp: mask masked_mask.bmp: Bitmap image is not valid",
              }));
    EXPECT_TRUE(folder.exists("good(2x2).BMP"));
    EXPECT_TRUE(folder.exists("good(2x2)_mask.BMP"));
    EXPECT_TRUE(folder.exists("good.RAW"));
    // files() lists hidden entries too, so a hidden file left over from writing would show up
    // here.
    for (const QString& file : folder.files())
        EXPECT_FALSE(file.startsWith(u'.')) << "left behind: " << file.toStdString();
    EXPECT_FALSE(folder.exists("short(4x4).BMP"));
    EXPECT_FALSE(folder.exists("masked.RAW"));
}

TEST(ConvertFailures, AllFailingGivesStatusOneAndWritesNothing) {
    CliFolder folder;
    // None of the three files exists, and c.RAW has no size either; still there is one line for
    // each, and no output.
    const CliRun run = folder.run({"-j", "3", "a(1x1).raw", "b.bmp", "c.RAW"});
    ASSERT_TRUE(run.finished && !run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorLines().size(), 3);
    EXPECT_TRUE(folder.files().isEmpty());
}

TEST(ConvertFailures, TwoFilesWritingOneOutputAreRefusedNotRaced) {
    CliFolder folder;
    folder.write("x/logo(1x1).raw", bytesOf({0xF8, 0x00}));
    folder.write("y/logo(1x1).raw", bytesOf({0x00, 0x1F}));
    writePicture(folder, "pic.bmp", {{qRgb(0, 0, 0)}});
    folder.write("pic.RAW", bytesOf({0x07, 0xE0})); // pic.bmp's output, and an input
    // With -o, pic.RAW and pic.bmp write out/pic.BMP and out/pic.RAW and do not clash. The two
    // logos do, because their folders x/ and y/ are dropped from the output path.
    const CliRun run = folder.run(
        {"-s", "1x1", "-o", "out", "x/logo(1x1).raw", "y/logo(1x1).raw", "pic.RAW", "pic.bmp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorLines(),
              QStringList({"pelmaro-convert: x/logo(1x1).raw: would write \"out/logo(1x1).BMP\", "
                           "which \"y/logo(1x1).raw\" writes too",
                           "pelmaro-convert: y/logo(1x1).raw: would write \"out/logo(1x1).BMP\", "
                           "which \"x/logo(1x1).raw\" writes too"}));
    EXPECT_FALSE(folder.exists("out/logo(1x1).BMP")); // neither wins, whatever the order

    // Beside the sources: pic.bmp would replace the input pic.RAW.
    const CliRun beside = folder.run({"pic.RAW", "pic.bmp"});
    EXPECT_EQ(beside.exitCode, 1);
    // pic.RAW fails for want of a size, as this run has no -s, yet it still counts as an input
    // that pic.bmp must not overwrite.
    EXPECT_EQ(beside.errorLines(), QStringList({"pelmaro-convert: pic.RAW: size unknown: give "
                                                "--size WxH or name the file like "
                                                "logo(176x220).raw",
                                                "pelmaro-convert: pic.bmp: would overwrite "
                                                "\"pic.RAW\", an input of this run"}));
    EXPECT_EQ(folder.read("pic.RAW").toHex(), "07e0");
}

TEST(ConvertFailures, PictureHeadersClaimingHugeSizesFailWithoutTakingTheMemory) {
    CliFolder folder;
    // A PNG signature, a header for 100000 x 100000 pixels and the start of the
    // pixel data: the header is all a reader gets.
    const auto chunk = [](const char* type, const QByteArray& data) {
        // A PNG chunk is a length, a type, the data and a CRC. The length counts the data alone,
        // but the CRC covers type and data, hence the joined body.
        const QByteArray body = QByteArray(type) + data;
        // The CRC-32 that PNG uses, worked out bit by bit with the reflected polynomial: it starts
        // with all bits set and is inverted at the end. With a wrong CRC the reader could reject
        // the header for that and not for its size.
        quint32 crc = 0xFFFFFFFFu;
        for (char c : body) {
            // Without the cast a negative char, such as the byte 86 in the size, would be
            // sign-extended to FFFFFF86 and upset the upper 24 bits.
            crc ^= static_cast<std::uint8_t>(c);
            for (int k = 0; k < 8; ++k)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        crc = ~crc;
        QByteArray bytes;
        // Both numbers go into one array, highest byte first. The return then puts the four length
        // bytes before the body and the four CRC bytes after it.
        for (const quint32 value : {static_cast<quint32>(data.size()), crc})
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.append(static_cast<char>(value >> shift & 0xFF));
        return bytes.left(4) + body + bytes.mid(4);
    };
    // 000186a0 is 100000, for the width and the height, followed by 8 bits per channel and colour
    // type 2, plain red, green and blue. At 4 bytes a pixel that would be 40 GB. The 7801 is the
    // two-byte start of a zlib stream with no pixels after it.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") +
                           chunk("IHDR", QByteArray::fromHex("000186a0000186a00802000000")) +
                           chunk("IDAT", QByteArray::fromHex("7801"));
    folder.write("huge.png", png);
    // A bitmap header for 50000 x 50000 pixels of 24 bits, then nothing.
    QByteArray bmp = QByteArray::fromHex("424d"
                                         "36000000"
                                         "00000000"
                                         "36000000"
                                         "28000000"
                                         "50c30000"
                                         "50c30000"
                                         "0100"
                                         "1800"
                                         "00000000"
                                         "00000000"
                                         "00000000"
                                         "00000000"
                                         "00000000"
                                         "00000000");
    // The header is little-endian: 50c30000 is 0xC350 = 50000. The pixels would need 50000 * 3 *
    // 50000 bytes, 7.5 GB, while the file ends after its 54 bytes.
    folder.write("vast.bmp", bmp);
    const CliRun run = folder.run({"huge.png", "vast.bmp"});
    ASSERT_TRUE(run.finished && !run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    // The limit is asked of Qt rather than written as a number, so the expected text follows the
    // library.
    EXPECT_EQ(run.errorLines(),
              QStringList({QStringLiteral("pelmaro-convert: huge.png: Picture is too large: 100000 "
                                          "x 100000 pixels need more than the %1 MiB a picture "
                                          "may take")
                               .arg(QImageReader::allocationLimit()),
                           "pelmaro-convert: vast.bmp: Bitmap image is not valid"}));
}

} // namespace
