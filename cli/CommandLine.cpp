#include "CommandLine.h"

#include "CSourceWriter.h"
#include "Errors.h"
#include "PelmaroVersion.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace pelmaro::cli {

namespace {

// Decimal only: "0x10" is a size of 0 x 10, never the number sixteen.
std::optional<int> positiveDecimal(const QString& digits) {
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ImageSize> readSizeOption(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)[xX]([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<int> width = positiveDecimal(match.captured(1));
    const std::optional<int> height = positiveDecimal(match.captured(2));
    if (!width || !height)
        return std::nullopt;
    try {
        raw::checkImageSize(*width, *height);
    } catch (const Error&) {
        return std::nullopt;
    }
    return ImageSize{*width, *height};
}

CommandLine parseCommandLine(const QStringList& arguments, int processors) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption size({"s", "size"}, {}, "WxH");
    const QCommandLineOption outputFolder({"o", "output-dir"}, {}, "dir");
    const QCommandLineOption format({"f", "format"}, {}, "bmp|png|c");
    const QCommandLineOption byteOrder({"b", "byte-order"}, {}, "big|little");
    const QCommandLineOption pixelFormat(QStringLiteral("pixel-format"), {}, "rgb565|bgr565");
    const QCommandLineOption dither(QStringLiteral("dither"));
    const QCommandLineOption name(QStringLiteral("name"), {}, "id");
    const QCommandLineOption section(QStringLiteral("section"), {}, "name");
    const QCommandLineOption noMask(QStringLiteral("no-mask"));
    const QCommandLineOption jobs({"j", "jobs"}, {}, "n");
    const QCommandLineOption quiet(QStringList{"q", "quiet"});
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOptions({size, outputFolder, format, byteOrder, pixelFormat, dither, name, section,
                       noMask, jobs, quiet, verbose, help, version});
    parser.addPositionalArgument("FILE", {}, "FILE...");

    CommandLine result;
    const auto refuse = [&result](const QString& error) {
        result.action = CommandLine::Action::UsageError;
        result.error = error;
        return result;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }

    ConvertOptions& options = result.options;
    if (parser.isSet(size)) {
        options.size = readSizeOption(parser.value(size));
        if (!options.size)
            return refuse(QStringLiteral("bad --size \"%1\": give two positive whole numbers as "
                                         "WxH, e.g. 176x220")
                              .arg(parser.value(size)));
    }
    options.outputFolder = parser.value(outputFolder);
    if (parser.isSet(outputFolder) && options.outputFolder.isEmpty())
        return refuse(QStringLiteral("bad --output-dir: the folder name is empty"));

    const QString formatName = parser.value(format).toLower();
    if (formatName == u"png")
        options.format = PictureFormat::Png;
    else if (formatName == u"c")
        options.format = PictureFormat::C;
    else if (parser.isSet(format) && formatName != u"bmp")
        return refuse(
            QStringLiteral("bad --format \"%1\": give bmp, png or c").arg(parser.value(format)));

    const QString orderName = parser.value(byteOrder).toLower();
    if (orderName == u"little")
        options.byteOrder = raw::ByteOrder::LittleEndian;
    else if (parser.isSet(byteOrder) && orderName != u"big")
        return refuse(QStringLiteral("bad --byte-order \"%1\": give big or little")
                          .arg(parser.value(byteOrder)));

    const QString layoutName = parser.value(pixelFormat).toLower();
    if (layoutName == u"bgr565")
        options.pixelLayout = raw::PixelLayout::Bgr565;
    else if (parser.isSet(pixelFormat) && layoutName != u"rgb565")
        return refuse(QStringLiteral("bad --pixel-format \"%1\": give rgb565 or bgr565")
                          .arg(parser.value(pixelFormat)));
    options.dither = parser.isSet(dither);

    if (parser.isSet(name)) {
        options.cName = parser.value(name);
        if (options.format != PictureFormat::C)
            return refuse(QStringLiteral("bad --name: it goes with --format c"));
        if (!raw::isCIdentifier(options.cName))
            return refuse(QStringLiteral("bad --name \"%1\": give a C identifier (a letter or "
                                         "\"_\", then letters, digits and \"_\")")
                              .arg(options.cName));
    }
    if (parser.isSet(section)) {
        options.section = parser.value(section);
        if (options.format != PictureFormat::C)
            return refuse(QStringLiteral("bad --section: it goes with --format c"));
        if (!raw::isSectionName(options.section))
            return refuse(QStringLiteral("bad --section \"%1\": give letters, digits and "
                                         "\"_\", \".\", \"$\" or \"-\"")
                              .arg(options.section));
    }

    options.jobs = std::max(processors, 1);
    if (parser.isSet(jobs)) {
        const std::optional<int> count = positiveDecimal(parser.value(jobs));
        if (!count)
            return refuse(QStringLiteral("bad --jobs \"%1\": give a positive whole number")
                              .arg(parser.value(jobs)));
        options.jobs = *count;
    }
    options.noMask = parser.isSet(noMask);
    options.quiet = parser.isSet(quiet);
    options.verbose = parser.isSet(verbose);

    result.files = parser.positionalArguments();
    if (result.files.isEmpty())
        return refuse(QStringLiteral("no FILE given"));
    if (parser.isSet(name) && result.files.size() > 1)
        return refuse(QStringLiteral("bad --name: it names a single FILE, %1 given")
                          .arg(result.files.size()));
    result.action = CommandLine::Action::Convert;
    return result;
}

QString helpText() {
    return QStringLiteral(
        "pelmaro-convert [options] FILE...\n"
        "  RAW inputs (extension .raw, any letter case) become pictures: <name less its last\n"
        "  3 characters> + \"BMP\" (or \"PNG\" with --format png), plus <that less 4 characters>\n"
        "  + \"_mask.BMP\" (or \"_mask.PNG\") when the file has a mask plane.\n"
        "  Every other input that can be read as a picture (BMP, PNG, JPEG, GIF, ...) becomes\n"
        "  <name less its last 3 characters> + \"RAW\"; its mask comes from the companion file\n"
        "  <path less its extension> + \"_mask\" + <extension> (matched ignoring letter case)\n"
        "  when present, else the mask plane is all 0xFF bytes.\n"
        "  With --format c every input becomes <name less its extension> + \".h\" instead: a C\n"
        "  header holding exactly the bytes of its RAW file, as the arrays <id>_pixels and\n"
        "  <id>_mask (none without a mask plane) and the macros <ID>_WIDTH and <ID>_HEIGHT;\n"
        "  <id> is the name less its extension, each character outside A-Z a-z 0-9 _ as \"_\",\n"
        "  with \"_\" before a leading digit.\n"
        "  -s, --size <WxH>            size of RAW inputs; default: the (WxH) group in the name\n"
        "  -o, --output-dir <dir>      write there instead of beside each source\n"
        "  -f, --format <bmp|png|c>    picture format written for RAW inputs (default bmp);\n"
        "                              c: a C header for every input\n"
        "  -b, --byte-order <big|little>  byte order of RAW pixel words (default big)\n"
        "      --pixel-format <rgb565|bgr565>  red (rgb565, the default) or blue in the high\n"
        "                              5 bits of RAW pixel words, both ways\n"
        "      --dither                pictures to RAW or C: Floyd-Steinberg error diffusion\n"
        "                              instead of dropping the low bits (masks never dithered)\n"
        "      --name <id>             --format c, one FILE: the identifier of its arrays\n"
        "      --section <name>        --format c: put both arrays in that linker section,\n"
        "                              aligned to 4 bytes\n"
        "      --no-mask               RAW inputs: no mask picture, no mask array in a header;\n"
        "                              pictures: an all-0xFF mask plane (in a header too)\n"
        "  -j, --jobs <n>              conversions in parallel (default: number of processors)\n"
        "  -q, --quiet                 no progress on standard error\n"
        "      --verbose               list each output written on standard output\n"
        "  -h, --help / -v, --version\n"
        "Exit status: 0 when every FILE was converted, 1 when any failed (each failure is\n"
        "reported as \"pelmaro-convert: <file>: <message>\" and the others are still\n"
        "converted), 2 for a usage error.\n"
        "Examples:\n"
        "  pelmaro-convert -o build/lcd logo.png menu.bmp   two pictures, with their mask files,\n"
        "                                                   to build/lcd/logo.RAW and menu.RAW\n"
        "  pelmaro-convert -s 176x220 -f png dump.raw       dump.PNG (and dump_mask.PNG)\n"
        "  pelmaro-convert -f c -o build/assets art/logo.png   build/assets/logo.h\n"
        "  pelmaro-convert -f c --name splash --section .assets art/boot.png   boot.h with\n"
        "                                                   splash_pixels and splash_mask\n"
        "  pelmaro-convert --dither sunset.png              sunset.RAW without banding\n"
        "  pelmaro-convert --pixel-format bgr565 -b little logo.png   for a blue-first panel\n");
}

QString versionText() {
    return QStringLiteral("pelmaro-convert " PELMARO_VERSION "\n");
}

} // namespace pelmaro::cli
