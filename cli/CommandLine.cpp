#include "CommandLine.h"

#include "CSourceWriter.h"
#include "Errors.h"
#include "FileNames.h"
#include "Options.h"
#include "PelmaroVersion.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>

namespace pelmaro::cli {

namespace {

// Adds -h/--help and -v/--version to the parser's options and reads
// `arguments`, the program's name first; "-qj2" reads as "-q -j2". A usage
// error of the parser (an unknown option, a missing value) wins over --help,
// which wins over --version; parser.errorText() tells the error.
CommandAction readOptions(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOptions({help, version});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    if (!parser.parse(arguments))
        return CommandAction::UsageError;
    if (parser.isSet(help))
        return CommandAction::ShowHelp;
    if (parser.isSet(version))
        return CommandAction::ShowVersion;
    return CommandAction::Run;
}

// The value paired with the word of a choice option (its default when not
// given), matched in any letter case. Raises "bad --<option> "<word>": give a,
// b or c" for any other word.
template <typename T>
T readChoice(const QCommandLineParser& parser, const QCommandLineOption& option,
             std::initializer_list<std::pair<const char*, T>> choices) {
    const QString word = parser.value(option);
    QStringList words;
    for (const auto& [choiceWord, value] : choices) {
        if (word.toLower() == QLatin1String(choiceWord))
            return value;
        words.append(QLatin1String(choiceWord));
    }
    const QString last = words.takeLast();
    throw Error(QStringLiteral("bad --%1 \"%2\": give %3 or %4")
                    .arg(option.names().constLast(), word, words.join(QStringLiteral(", ")), last)
                    .toStdString());
}

// Decimal only: "0x10" is a size of 0 x 10, never the number sixteen.
std::optional<int> positiveDecimal(const QString& digits) {
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// --size: "<width>x<height>", two positive decimal numbers ("x" or "X" between
// them) of a size the RAW format can hold.
ImageSize readSizeOption(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)[xX]([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const std::optional<int> width = positiveDecimal(match.captured(1));
    const std::optional<int> height = positiveDecimal(match.captured(2));
    try {
        if (width && height) {
            raw::checkImageSize(*width, *height);
            return ImageSize{*width, *height};
        }
    } catch (const Error&) {
    }
    throw Error(
        QStringLiteral("bad --size \"%1\": give two positive whole numbers as WxH, e.g. 176x220")
            .arg(text).toStdString());
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments, int processors) {
    QCommandLineParser parser;
    const QCommandLineOption size({"s", "size"}, {}, "WxH");
    const QCommandLineOption outputFolder({"o", "output-dir"}, {}, "dir");
    const QCommandLineOption format({"f", "format"}, {}, "bmp|png|c|h", "bmp");
    const QCommandLineOption byteOrder({"b", "byte-order"}, {}, "big|little", "big");
    const QCommandLineOption pixelFormat(QStringLiteral("pixel-format"), {}, "rgb565|bgr565",
                                         "rgb565");
    const QCommandLineOption dither(QStringLiteral("dither"));
    const QCommandLineOption name(QStringLiteral("name"), {}, "id");
    const QCommandLineOption section(QStringLiteral("section"), {}, "name");
    const QCommandLineOption noMask(QStringLiteral("no-mask"));
    const QCommandLineOption cWords(QStringLiteral("c-words"));
    const QCommandLineOption swapBytes(QStringLiteral("swap-bytes"));
    const QCommandLineOption cBraces(QStringLiteral("c-braces"));
    const QCommandLineOption alphaThreshold(QStringLiteral("alpha-threshold"), {}, "n", "128");
    const QCommandLineOption background(QStringLiteral("background"), {}, "RRGGBB");
    const QCommandLineOption maskRows(QStringLiteral("mask-rows"));
    const QCommandLineOption jobs({"j", "jobs"}, {}, "n", QString::number(std::max(processors, 1)));
    const QCommandLineOption quiet(QStringList{"q", "quiet"});
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption depFile(QStringLiteral("depfile"), {}, "file");
    const QCommandLineOption printNames(QStringLiteral("print-names"));
    parser.addOptions({size, outputFolder, format, byteOrder, pixelFormat, dither, name, section,
                       noMask, alphaThreshold, background, maskRows, jobs, quiet, verbose, cWords,
                       swapBytes, cBraces, depFile, printNames});

    CommandLine result;
    result.action = readOptions(parser, arguments);
    result.error = parser.errorText();
    if (result.action != CommandAction::Run)
        return result;
    try {
        ConvertOptions& options = result.options;
        options.depFile = parser.value(depFile);
        if (parser.isSet(depFile) && options.depFile.isEmpty())
            throw Error(QStringLiteral("bad --depfile: the file name is empty").toStdString());
        options.printNames = parser.isSet(printNames);
        if (options.printNames && parser.isSet(depFile))
            throw Error(QStringLiteral("bad --depfile: --print-names writes no file").toStdString());
        if (parser.isSet(size))
            options.size = readSizeOption(parser.value(size));
        options.outputFolder = parser.value(outputFolder);
        if (parser.isSet(outputFolder) && options.outputFolder.isEmpty())
            throw Error(QStringLiteral("bad --output-dir: the folder name is empty").toStdString());
        options.format = readChoice<PictureFormat>(
            parser, format,
            {{"bmp", PictureFormat::Bmp},
             {"png", PictureFormat::Png},
             {"c", PictureFormat::C},
             {"h", PictureFormat::Header}});
        options.byteOrder = readChoice<raw::ByteOrder>(
            parser, byteOrder,
            {{"big", raw::ByteOrder::BigEndian}, {"little", raw::ByteOrder::LittleEndian}});
        options.pixelLayout = readChoice<raw::PixelLayout>(
            parser, pixelFormat,
            {{"rgb565", raw::PixelLayout::Rgb565}, {"bgr565", raw::PixelLayout::Bgr565}});
        options.dither = parser.isSet(dither);

        if (parser.isSet(name)) {
            options.cName = parser.value(name);
            if (!isCFormat(options.format))
                throw Error(QStringLiteral("bad --name: it goes with --format c or h").toStdString());
            if (!raw::isCIdentifier(options.cName.toStdString()))
                throw Error(QStringLiteral("bad --name \"%1\": give a letter, then letters, "
                                           "digits and single \"_\" between them, not a C or "
                                           "C++ keyword")
                                .arg(options.cName).toStdString());
        }
        if (parser.isSet(section)) {
            options.section = parser.value(section);
            if (!isCFormat(options.format))
                throw Error(QStringLiteral("bad --section: it goes with --format c or h").toStdString());
            if (!raw::isSectionName(options.section.toStdString()))
                throw Error(QStringLiteral("bad --section \"%1\": give letters, digits and "
                                           "\"_\", \".\", \"$\" or \"-\"")
                                .arg(options.section).toStdString());
        }

        options.cWords = parser.isSet(cWords);
        options.swapBytes = parser.isSet(swapBytes);
        options.cBraces = parser.isSet(cBraces);
        if (options.cWords && !isCFormat(options.format))
            throw Error(QStringLiteral("bad --c-words: it goes with --format c or h").toStdString());
        if (options.swapBytes && !options.cWords)
            throw Error(QStringLiteral("bad --swap-bytes: it goes with --c-words").toStdString());
        if (options.cBraces && options.format != PictureFormat::C)
            throw Error(QStringLiteral("bad --c-braces: it goes with --format c").toStdString());

        const std::optional<int> count = positiveDecimal(parser.value(jobs));
        if (!count)
            throw Error(QStringLiteral("bad --jobs \"%1\": give a positive whole number")
                            .arg(parser.value(jobs)).toStdString());
        options.jobs = *count;
        options.noMask = parser.isSet(noMask);
        options.maskRows = parser.isSet(maskRows);
        bool ok = false;
        options.alphaThreshold = parser.value(alphaThreshold).toInt(&ok, 10);
        if (!ok || options.alphaThreshold < 0 || options.alphaThreshold > 255)
            throw Error(QStringLiteral("bad --alpha-threshold \"%1\": give a whole number from 0 "
                                       "to 255")
                            .arg(parser.value(alphaThreshold)).toStdString());
        if (parser.isSet(background)) {
            static const QRegularExpression colour(
                QRegularExpression::anchoredPattern(u"[0-9A-Fa-f]{6}"));
            const QString text = parser.value(background);
            if (!colour.match(text).hasMatch())
                throw Error(QStringLiteral("bad --background \"%1\": give a colour as RRGGBB, "
                                           "e.g. 000000 for black")
                                .arg(text).toStdString());
            options.background = 0xFF000000u | text.toUInt(nullptr, 16);
        }
        options.quiet = parser.isSet(quiet);
        options.verbose = parser.isSet(verbose);

        result.files = parser.positionalArguments();
        if (result.files.isEmpty())
            throw Error(QStringLiteral("no FILE given").toStdString());
        if (parser.isSet(name) && result.files.size() > 1)
            throw Error(QStringLiteral("bad --name: it names a single FILE, %1 given")
                            .arg(result.files.size()).toStdString());
        // An option for one kind of input is refused when no input of that kind
        // is given, instead of doing nothing at all.
        const auto anyInput = [&](bool raw) {
            return std::any_of(result.files.cbegin(), result.files.cend(), [raw](const QString& file) {
                return hasExtension(file.toStdString(), ".RAW") == raw;
            });
        };
        for (const QCommandLineOption* pictureOption : {&dither, &alphaThreshold, &background})
            if (parser.isSet(*pictureOption) && !anyInput(false))
                throw Error(QStringLiteral("bad --%1: it goes with pictures, and every FILE is a "
                                           "RAW file")
                                .arg(pictureOption->names().constLast()).toStdString());
        if (parser.isSet(size) && !anyInput(true))
            throw Error(QStringLiteral("bad --size: it goes with RAW files, and no FILE is one").toStdString());
    } catch (const Error& error) {
        result.action = CommandAction::UsageError;
        result.error = QString::fromStdString(error.message());
    }
    return result;
}

QString helpText() {
    return QStringLiteral(
        "pelmaro-convert [options] FILE...\n"
        "  RAW inputs (extension .raw, any letter case) become pictures: <name less its last\n"
        "  3 characters> + \"BMP\" (or \"PNG\" with --format png), plus <that less 4 characters>\n"
        "  + \"_mask.BMP\" (or \"_mask.PNG\") when the file has a mask plane.\n"
        "  Every other input that can be read as a picture (BMP, PNG, JPEG, GIF, ...) becomes\n"
        "  <name less its last 3 characters> + \"RAW\". Its mask plane (1 bit a pixel: 1 = drawn,\n"
        "  opaque; 0 = transparent) comes from the mask file <path less its extension> +\n"
        "  \"_mask\" + <extension> (matched ignoring letter case; of the picture's size, where\n"
        "  black is drawn: exactly black in a BMP; in other pictures luminance\n"
        "  (11 R + 16 G + 5 B) / 32 below 128), else from the picture's alpha channel (not\n"
        "  for BMP files), else all 0xFF bytes.\n"
        "  With --format c every input becomes <id>.h and <id>.c instead: the header declares,\n"
        "  the C file defines (once, however many files include the header) the arrays\n"
        "  <id>_pixels and <id>_mask (none without a mask plane; 1 = drawn, 0 = transparent)\n"
        "  holding exactly the bytes of its RAW file, the descriptor pelmaro_image_t <id> and\n"
        "  the macros <ID>_WIDTH, <ID>_HEIGHT, <ID>_PIXELS_BYTES, <ID>_MASK_BYTES and\n"
        "  <ID>_MASK_STRIDE. Arrays are aligned to 4 bytes and carry PELMARO_ASSET_ATTRIBUTE\n"
        "  (define it for PROGMEM or a section; PELMARO_ASSET_INCLUDE names a header to\n"
        "  include for it, e.g. '<avr/pgmspace.h>'). --format h writes <id>.h alone, with\n"
        "  the data in it (static const): include it from one source file only.\n"
        "  <id> is the name less its extension and its (WxH) group, each run of characters\n"
        "  outside A-Z a-z 0-9 as one \"_\", no \"_\" at either end, with \"img_\" before an\n"
        "  empty name, a leading digit or a C/C++ keyword: 7-seg.png gives img_7_seg.\n"
        "  -s, --size <WxH>            size of RAW inputs; default: the (WxH) group in the name\n"
        "  -o, --output-dir <dir>      write there instead of beside each source\n"
        "  -f, --format <bmp|png|c|h>  picture format written for RAW inputs (default bmp);\n"
        "                              c: a C header and C file for every input, h: a header\n"
        "  -b, --byte-order <big|little>  byte order of RAW pixel words (default big)\n"
        "      --pixel-format <rgb565|bgr565>  red (rgb565, the default) or blue in the high\n"
        "                              5 bits of RAW pixel words, both ways\n"
        "      --dither                pictures to RAW or C: Floyd-Steinberg error diffusion\n"
        "                              instead of dropping the low bits (masks never dithered)\n"
        "      --name <id>             --format c or h, one FILE: the identifier of its arrays\n"
        "      --section <name>        --format c or h: put both arrays in that linker section\n"
        "      --c-words               --format c or h: the pixel array as uint16_t words in the\n"
        "                              --pixel-format, stored in the target's own byte order\n"
        "                              (--byte-order does not apply to them)\n"
        "      --swap-bytes            --c-words: each word with its two bytes exchanged, as SPI\n"
        "                              panels fed by DMA from a little-endian controller want\n"
        "      --c-braces              --format c: brace lists instead of string literals in the\n"
        "                              C file, for compilers with short string literals (MSVC)\n"
        "      --no-mask               RAW inputs: no mask picture, no mask array in a header;\n"
        "                              pictures: no mask plane, no mask array (such a RAW file\n"
        "                              is the pixel plane alone and reads back without a mask)\n"
        "      --alpha-threshold <n>   pictures with alpha: drawn where alpha >= n (0-255,\n"
        "                              default 128)\n"
        "      --background <RRGGBB>   pictures with alpha: colours blended over this colour\n"
        "                              (fully transparent pixels take it); default: as stored\n"
        "      --mask-rows             mask plane in rows that each start on a byte: (W + 7) / 8\n"
        "                              bytes a row, first pixel in the top bit; RAW files and C\n"
        "                              written so, RAW inputs read so\n"
        "      --depfile <file>        after a successful run, write a make/Ninja rule there:\n"
        "                              every output depends on each input, the mask file used\n"
        "                              and the folder of each picture (so that a mask file\n"
        "                              added or deleted there converts it again; not when\n"
        "                              outputs go to that folder); a failed run removes it\n"
        "      --print-names           convert nothing: for each FILE, print one line of tab-\n"
        "                              separated fields: the FILE, its identifier (--format c\n"
        "                              or h; else empty), its mask file (empty for none) and\n"
        "                              each output it would write; a FILE that would be\n"
        "                              refused (names that clash, ...) gets its error line\n"
        "  -j, --jobs <n>              conversions in parallel (default: number of processors)\n"
        "  -q, --quiet                 no progress on standard error\n"
        "      --verbose               list each output written on standard output, then the\n"
        "                              bytes each RAW file or C output puts into flash (C:\n"
        "                              arrays, descriptor and padding on a 32-bit target),\n"
        "                              and their total\n"
        "  -h, --help / -v, --version\n"
        "Exit status: 0 when every FILE was converted, 1 when any failed (each failure is\n"
        "reported as \"pelmaro-convert: <file>: <message>\" and the others are still\n"
        "converted), 2 for a usage error.\n"
        "Examples:\n"
        "  pelmaro-convert -o build/lcd logo.png menu.bmp   two pictures, with their mask files,\n"
        "                                                   to build/lcd/logo.RAW and menu.RAW\n"
        "  pelmaro-convert -s 176x220 -f png dump.raw       dump.PNG (and dump_mask.PNG)\n"
        "  pelmaro-convert -f c -o build/assets art/logo.png   build/assets/logo.h and logo.c\n"
        "  pelmaro-convert -f c --name splash --section .assets art/boot.png   splash.h and\n"
        "                                                   splash.c with splash_pixels\n"
        "  pelmaro-convert -f h --c-words --swap-bytes icon.png   icon.h with uint16_t words\n"
        "  pelmaro-convert -f c -o build/assets --depfile build/assets/logo.d art/logo.png\n"
        "                                                   the same, and the rule for make\n"
        "  pelmaro-convert --dither sunset.png              sunset.RAW without banding\n"
        "  pelmaro-convert --pixel-format bgr565 -b little logo.png   for a blue-first panel\n");
}

QString versionText() {
    return QStringLiteral("pelmaro-convert " PELMARO_VERSION "\n");
}

} // namespace pelmaro::cli
