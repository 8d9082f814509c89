#include "CommandLine.h"

#include "CSourceWriter.h"
#include "CommandWords.h"
#include "Errors.h"
#include "FileNames.h"
#include "CommandAction.h"
#include "PelmaroVersion.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace pelmaro::cli {

namespace {

// --- the options --------------------------------------------------------------

// The output format an option needs.
enum class NeedsFormat {
    Any,
    COrH,   // "it goes with --format c or h"
    C,      // "it goes with --format c"
    CWords, // "it goes with --c-words"
};

// The inputs an option needs among the FILEs.
enum class NeedsInputs {
    Any,
    OneFile,  // "it names a single FILE, <n> given"
    Pictures, // "it goes with pictures, and every FILE is a RAW file"
    RawFiles, // "it goes with RAW files, and no FILE is one"
};

struct Reading;

// One option: its names (the short one, if any, then the long one that the
// messages use), the name of its value (none for a switch), what it needs
// beside it, and what it sets.
struct OptionRule {
    char shortName = 0; // 0: none
    const char* longName = "";
    const char* valueName = nullptr; // nullptr: a switch
    NeedsFormat format = NeedsFormat::Any;
    NeedsInputs inputs = NeedsInputs::Any;
    bool ConvertOptions::*flag = nullptr;                 // a switch sets it when given
    void (*read)(const std::string&, Reading&) = nullptr; // a value is read by it when given
};

// What an option's reader sees.
struct Reading {
    ConvertOptions& options;
    // Whether the option of that long name was given.
    std::function<bool(std::string_view)> isSet;
};

[[noreturn]] void refuse(const std::string& message) { throw Error(message); }

std::string quoted(const std::string& text) { return '"' + text + '"'; }

// Decimal digits only, nothing before or after them: "0x10" is a size of
// 0 x 10, never the number sixteen, and " 2" or "+2" is no number at all.
std::optional<int> decimal(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<int> positiveDecimal(std::string_view digits) {
    const std::optional<int> value = decimal(digits);
    return value && *value > 0 ? value : std::nullopt;
}

// The value paired with the word of a choice option, matched in any letter
// case. Raises "bad --<option> "<word>": give a, b or c" for any other word.
template <typename T>
T readChoice(const char* option, const std::string& word,
             std::initializer_list<std::pair<const char*, T>> choices) {
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    std::string words;
    std::size_t i = 0;
    for (const auto& [choiceWord, value] : choices) {
        if (lower == choiceWord)
            return value;
        words += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(choiceWord);
        ++i;
    }
    refuse("bad --" + std::string(option) + " " + quoted(word) + ": give " + words);
}

// --size: "<width>x<height>", two positive decimal numbers ("x" or "X" between
// them) of a size the RAW format can hold.
void readSize(const std::string& text, Reading& reading) {
    const std::size_t x = text.find_first_of("xX");
    if (x != std::string::npos) {
        const std::optional<int> width = positiveDecimal(std::string_view(text).substr(0, x));
        const std::optional<int> height = positiveDecimal(std::string_view(text).substr(x + 1));
        try {
            if (width && height) {
                raw::checkImageSize(*width, *height);
                reading.options.size = ImageSize{*width, *height};
                return;
            }
        } catch (const Error&) {
        }
    }
    refuse("bad --size " + quoted(text) + ": give two positive whole numbers as WxH, e.g. 176x220");
}

void readDepFile(const std::string& file, Reading& reading) {
    if (file.empty())
        refuse("bad --depfile: the file name is empty");
    reading.options.depFile = file;
    if (reading.isSet("print-names"))
        refuse("bad --depfile: --print-names writes no file");
}

void readOutputFolder(const std::string& folder, Reading& reading) {
    if (folder.empty())
        refuse("bad --output-dir: the folder name is empty");
    reading.options.outputFolder = folder;
}

void readFormat(const std::string& word, Reading& reading) {
    reading.options.format = readChoice<PictureFormat>("format", word,
                                                       {{"bmp", PictureFormat::Bmp},
                                                        {"png", PictureFormat::Png},
                                                        {"c", PictureFormat::C},
                                                        {"h", PictureFormat::Header}});
}

void readByteOrder(const std::string& word, Reading& reading) {
    reading.options.byteOrder = readChoice<raw::ByteOrder>(
        "byte-order", word,
        {{"big", raw::ByteOrder::BigEndian}, {"little", raw::ByteOrder::LittleEndian}});
}

void readPixelFormat(const std::string& word, Reading& reading) {
    reading.options.pixelLayout = readChoice<raw::PixelLayout>(
        "pixel-format", word,
        {{"rgb565", raw::PixelLayout::Rgb565}, {"bgr565", raw::PixelLayout::Bgr565}});
}

void readName(const std::string& name, Reading& reading) {
    if (csource::isGeneratedName(name))
        refuse("bad --name " + quoted(name) + ": the generated files use that name themselves");
    if (!csource::isCIdentifier(name))
        refuse("bad --name " + quoted(name) +
               ": give a letter, then letters, digits and single \"_\" between them, not a C or "
               "C++ keyword");
    reading.options.cName = name;
}

void readSection(const std::string& section, Reading& reading) {
    if (!csource::isSectionName(section))
        refuse("bad --section " + quoted(section) +
               ": give letters, digits and \"_\", \".\", \"$\" or \"-\"");
    reading.options.section = section;
}

void readJobs(const std::string& text, Reading& reading) {
    const std::optional<int> count = positiveDecimal(text);
    if (!count)
        refuse("bad --jobs " + quoted(text) + ": give a positive whole number");
    reading.options.jobs = *count;
}

void readAlphaThreshold(const std::string& text, Reading& reading) {
    const std::optional<int> threshold = decimal(text);
    if (!threshold || *threshold > 255)
        refuse("bad --alpha-threshold " + quoted(text) + ": give a whole number from 0 to 255");
    reading.options.alphaThreshold = *threshold;
}

void readBackground(const std::string& text, Reading& reading) {
    const bool colour = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                   (c >= 'A' && c <= 'F');
                        });
    if (!colour)
        refuse("bad --background " + quoted(text) +
               ": give a colour as RRGGBB, e.g. 000000 for black");
    reading.options.background = 0xFF000000u | Rgb(std::stoul(text, nullptr, 16));
}

// Every option, once. Given options are read in this order, so that of two
// faults the earlier one here is told; the rules about the FILEs come after
// all of them.
const OptionRule optionRules[] = {
    {.longName = "depfile", .valueName = "file", .read = readDepFile},
    {.longName = "print-names", .flag = &ConvertOptions::printNames},
    {.shortName = 's', .longName = "size", .valueName = "WxH", .inputs = NeedsInputs::RawFiles, .read = readSize},
    {.shortName = 'o', .longName = "output-dir", .valueName = "dir", .read = readOutputFolder},
    {.shortName = 'f', .longName = "format", .valueName = "bmp|png|c|h", .read = readFormat},
    {.shortName = 'b', .longName = "byte-order", .valueName = "big|little", .read = readByteOrder},
    {.longName = "pixel-format", .valueName = "rgb565|bgr565", .read = readPixelFormat},
    {.longName = "dither", .inputs = NeedsInputs::Pictures, .flag = &ConvertOptions::dither},
    {.longName = "name", .valueName = "id", .format = NeedsFormat::COrH, .inputs = NeedsInputs::OneFile, .read = readName},
    {.longName = "section", .valueName = "name", .format = NeedsFormat::COrH, .read = readSection},
    {.longName = "c-words", .format = NeedsFormat::COrH, .flag = &ConvertOptions::cWords},
    {.longName = "swap-bytes", .format = NeedsFormat::CWords, .flag = &ConvertOptions::swapBytes},
    {.longName = "c-braces", .format = NeedsFormat::C, .flag = &ConvertOptions::cBraces},
    {.shortName = 'j', .longName = "jobs", .valueName = "n", .read = readJobs},
    {.longName = "no-mask", .flag = &ConvertOptions::noMask},
    {.longName = "mask-rows", .flag = &ConvertOptions::maskRows},
    {.longName = "alpha-threshold", .valueName = "n", .inputs = NeedsInputs::Pictures, .read = readAlphaThreshold},
    {.longName = "background", .valueName = "RRGGBB", .inputs = NeedsInputs::Pictures, .read = readBackground},
    {.shortName = 'q', .longName = "quiet", .flag = &ConvertOptions::quiet},
    {.longName = "verbose", .flag = &ConvertOptions::verbose},
    {.shortName = 'h', .longName = "help"},
    {.shortName = 'v', .longName = "version"},
};

// The options' names, as the command line's words are read against them.
const std::vector<OptionName>& optionNames() {
    static const std::vector<OptionName> names = [] {
        std::vector<OptionName> list;
        for (const OptionRule& rule : optionRules)
            list.push_back({rule.shortName, rule.longName, rule.valueName != nullptr});
        return list;
    }();
    return names;
}

// The message of a usage error that the reading of the words found.
std::string wordsError(const CommandWords& words) {
    if (!words.refusal.empty())
        return words.refusal;
    if (!words.valueMissing.empty())
        return "Missing value after '" + words.valueMissing + "'.";
    if (!words.unexpected.empty())
        return "Unexpected value after '" + words.unexpected + "'.";
    if (words.unknown.size() == 1)
        return "Unknown option '" + words.unknown.front() + "'.";
    std::string list;
    for (const std::string& name : words.unknown)
        list += (list.empty() ? "" : ", ") + name;
    return "Unknown options: " + list + ".";
}

// Whether a need of the rule is met by the format.
bool formatFits(NeedsFormat needs, const ConvertOptions& options) {
    switch (needs) {
    case NeedsFormat::Any: return true;
    case NeedsFormat::COrH: return isCFormat(options.format);
    case NeedsFormat::C: return options.format == PictureFormat::C;
    case NeedsFormat::CWords: return options.cWords;
    }
    return true;
}

std::string formatNeed(NeedsFormat needs) {
    switch (needs) {
    case NeedsFormat::COrH: return "it goes with --format c or h";
    case NeedsFormat::C: return "it goes with --format c";
    case NeedsFormat::CWords: return "it goes with --c-words";
    case NeedsFormat::Any: break;
    }
    return {};
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments, int processors) {
    CommandLine result;
    CommandWords given = readCommandWords(optionNames(), arguments);
    // A refused command line removes the dependency file as a failed run does.
    result.options.depFile = given.valueAmongWords("depfile");
    if (given.refused()) {
        result.error = wordsError(given);
        return result;
    }
    if (given.isSet("help")) {
        result.action = CommandAction::ShowHelp;
        return result;
    }
    if (given.isSet("version")) {
        result.action = CommandAction::ShowVersion;
        return result;
    }
    result.action = CommandAction::Run;
    try {
        ConvertOptions& options = result.options;
        options.jobs = std::max(processors, 1);
        Reading reading{options, [&given](std::string_view name) { return given.isSet(name); }};
        for (const OptionRule& rule : optionRules) {
            if (rule.flag != nullptr)
                options.*rule.flag = given.isSet(rule.longName);
            if (!given.isSet(rule.longName))
                continue;
            if (!formatFits(rule.format, options))
                refuse("bad --" + std::string(rule.longName) + ": " + formatNeed(rule.format));
            if (rule.read != nullptr)
                rule.read(given.value(rule.longName), reading);
        }

        result.files = std::move(given.files);
        if (result.files.empty())
            refuse("no FILE given");
        // An option for one kind of input is refused when no input of that kind
        // is given, instead of doing nothing at all.
        const auto anyInput = [&](bool raw) {
            return std::any_of(result.files.cbegin(), result.files.cend(),
                               [raw](const std::string& file) {
                                   return hasExtension(file, ".RAW") == raw;
                               });
        };
        for (const NeedsInputs needs :
             {NeedsInputs::OneFile, NeedsInputs::Pictures, NeedsInputs::RawFiles}) {
            for (const OptionRule& rule : optionRules) {
                if (rule.inputs != needs || !given.isSet(rule.longName))
                    continue;
                const std::string bad = "bad --" + std::string(rule.longName) + ": ";
                if (needs == NeedsInputs::OneFile && result.files.size() > 1)
                    refuse(bad + "it names a single FILE, " + std::to_string(result.files.size()) +
                           " given");
                if (needs == NeedsInputs::Pictures && !anyInput(false))
                    refuse(bad + "it goes with pictures, and every FILE is a RAW file");
                if (needs == NeedsInputs::RawFiles && !anyInput(true))
                    refuse(bad + "it goes with RAW files, and no FILE is one");
            }
        }
    } catch (const Error& error) {
        result.action = CommandAction::UsageError;
        result.error = error.message();
    }
    return result;
}

const std::string& helpText() {
    static const std::string text(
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
    return text;
}

const std::string& versionText() {
    static const std::string text("pelmaro-convert " PELMARO_VERSION "\n");
    return text;
}

} // namespace pelmaro::cli
