/*
 * Turns the arguments of a call into a CommandLine: the action, the options, the files, or the
 * text of a usage error. A table of option rules drives the work: parseCommandLine() walks it to
 * check and read the options given, optionNames() draws from it what the splitting of the words
 * needs, and optionTexts() the texts that helpText() lays out. The readers named in the table
 * store into one shared ConvertOptions and throw Error for a bad value, which parseCommandLine()
 * catches. The table's order counts, because a rule is checked against what earlier rules have
 * already stored.
 */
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
    // The default of a rule. formatFits() accepts it whatever the format, so no message has to
    // exist for it.
    Any,
    COrH,   // "it goes with --format c or h"
    C,      // "it goes with --format c"
    // Tested against the --c-words flag and not against the format. Since --c-words itself needs c
    // or h, an option with this need passes only under one of those two formats.
    CWords, // "it goes with --c-words"
};

// The inputs an option needs among the FILEs.
enum class NeedsInputs {
    // The default of a rule; the check of the inputs in parseCommandLine() does not look at such
    // options.
    Any,
    OneFile,  // "it names a single FILE, <n> given"
    // One picture among the FILEs is enough: a call that mixes pictures and RAW files is accepted.
    Pictures, // "it goes with pictures, and every FILE is a RAW file"
    RawFiles, // "it goes with RAW files, and no FILE is one"
};

// Declared ahead because OptionRule holds a pointer to a function that takes a Reading&, while
// Reading itself is defined after it.
struct Reading;

// One option: its names (the short one, if any, then the long one that the
// messages use), its value (none for a switch), what it needs beside it, what
// it sets, and its texts (OptionText in CommandLine.h).
struct OptionRule {
    char shortName = 0; // 0: none
    // Also the key by which the words of the command line are asked for the option, so it has to
    // be unique in the table.
    const char* longName = "";
    // Shown in the help, and by being set it makes the option take a value. A choice leaves it
    // null; optionTexts() then builds the shown name from the words.
    const char* valueName = nullptr;       // nullptr: a switch, or a choice of `choices`
    // A view, not a copy: the arrays behind it live as long as the program. The order of the words
    // matters, as a reader gets the index of the word given.
    std::span<const char* const> choices = {}; // the words of a choice, in lower case
    ValueCompletion completion = ValueCompletion::Nothing;
    NeedsFormat format = NeedsFormat::Any;
    NeedsInputs inputs = NeedsInputs::Any;
    // Written for a switch that is absent too, as false, so the flag depends on the command line
    // alone.
    bool ConvertOptions::*flag = nullptr;                 // a switch sets it when given
    // Runs after the need for a format was checked, the flag set and the choice looked up. A
    // switch may have one as well, as --print-mask-names does to refuse a combination.
    void (*read)(const std::string&, Reading&) = nullptr; // a value is read by it when given
    // Anything but Run ends the parsing before option values are read.
    CommandAction action = CommandAction::Run;            // --help, --version: what they ask for
    const char* summary = "";
    const char* details = "";

    // Tells the splitting of the words whether a value belongs to the option. Both members are
    // tested because a choice has words but no valueName.
    bool takesValue() const { return valueName != nullptr || !choices.empty(); }
};

// What an option's reader sees.
struct Reading {
    // A reference into the result being built, so what one reader stores is seen by the rules
    // after it; --name, for instance, is checked against the format that --format has stored.
    ConvertOptions& options;
    // Whether the option of that long name was given.
    std::function<bool(std::string_view)> isSet;
    // A choice option: the place of the word given among its words.
    std::size_t choice = 0;
};

// Marked noreturn so that a function with a result, such as readChoice(), may end in this call,
// and so that code after a check can rely on the check having passed.
[[noreturn]] void refuse(const std::string& message) { throw Error(message); }

// The marks show where a value begins and ends in a message: an empty one appears as "" and stray
// blanks become visible.
std::string quoted(const std::string& text) { return '"' + text + '"'; }

// Decimal digits only, nothing before or after them: "0x10" is a size of
// 0 x 10, never the number sixteen, and " 2" or "+2" is no number at all.
std::optional<int> decimal(std::string_view digits) {
    // all_of() holds for an empty range, so empty text is turned away by its own test. The digit
    // test also keeps out "-5", which from_chars() would read as a number.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits alone can still be too many for an int: 99999999999 gives an out-of-range error here
    // and so counts as no number, instead of being cut or wrapped.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Zero is turned away in any spelling, "0" or "000". Leading zeros do no harm otherwise: "0176" is
// 176, as the base is ten.
std::optional<int> positiveDecimal(std::string_view digits) {
    const std::optional<int> value = decimal(digits);
    return value && *value > 0 ? value : std::nullopt;
}

// The place of `word` among the words of a choice option, matched in any
// letter case. Raises "bad --<option> "<word>": give a, b or c" for any other
// word.
std::size_t readChoice(const OptionRule& rule, const std::string& word) {
    // Works on a copy because the message has to show the word as it was typed.
    std::string lower = word;
    // Folds the ASCII letters by hand, so the result does not change with the locale. The words of
    // the table are in lower case already and are compared as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Grows while the search goes on. It is complete only when no word matched, which is the one
    // case that uses it.
    std::string words;
    for (std::size_t i = 0; i < rule.choices.size(); ++i) {
        if (lower == rule.choices[i])
            return i;
        // The separator goes before a word: none before the first, " or " before the last, ", "
        // between. Four words give "bmp, png, c or h", two give "big or little".
        words += (i == 0 ? "" : i + 1 == rule.choices.size() ? " or " : ", ") +
                 std::string(rule.choices[i]);
    }
    refuse("bad --" + std::string(rule.longName) + " " + quoted(word) + ": give " + words);
}

// --size: "<width>x<height>", two positive decimal numbers ("x" or "X" between
// them) of a size the RAW format can hold.
void readSize(const std::string& text, Reading& reading) {
    // Splits at the first x. In "10x20x30" the second part is then "20x30", which is no decimal
    // number, so the text is refused.
    const std::size_t x = text.find_first_of("xX");
    if (x != std::string::npos) {
        // For "176x220" the x is at 3, which leaves "176" and, from 4 on, "220". An x at the very
        // end gives an empty second part, which positiveDecimal() turns away.
        const std::optional<int> width = positiveDecimal(std::string_view(text).substr(0, x));
        const std::optional<int> height = positiveDecimal(std::string_view(text).substr(x + 1));
        // An Error about a size that the RAW format cannot hold is swallowed here on purpose:
        // control falls through to the refusal below, so one message serves every bad --size.
        try {
            if (width && height) {
                // Checked before storing, so the options do not take a size that failed.
                raw::checkImageSize(*width, *height);
                reading.options.size = ImageSize{*width, *height};
                return;
            }
        } catch (const Error&) {
        }
    }
    // Reached by a text without x, by a part that is no positive number and by a size that
    // checkImageSize() refused; a good size has returned above.
    refuse("bad --size " + quoted(text) + ": give two positive whole numbers as WxH, e.g. 176x220");
}

// An empty name, such as an unset shell variable in quotes gives, is refused instead of being
// taken as "no dependency file".
void readDepFile(const std::string& file, Reading& reading) {
    if (file.empty())
        refuse("bad --depfile: the file name is empty");
    // Stored before the check below, so that the name is in the result even when the option is
    // then refused for its company.
    reading.options.depFile = file;
    // The two printing switches stand later in the table, so their flags in the options are not
    // set yet at this point. isSet() asks the command line itself and does not depend on that
    // order.
    for (const char* printing : {"print-names", "print-mask-names"})
        if (reading.isSet(printing))
            refuse("bad --depfile: --" + std::string(printing) + " writes no file");
}

// A reader for the sake of its check: the value is ignored, and parseCommandLine() has set the
// flag through the rule before it calls this. It is this option, the later one in the table, that
// the message names when both are given.
void readPrintMaskNames(const std::string&, Reading& reading) {
    if (reading.isSet("print-names"))
        refuse("bad --print-mask-names: it goes without --print-names");
}

// Being given means naming a folder: empty text is an error here and not another way to ask for
// outputs beside the sources.
void readOutputFolder(const std::string& folder, Reading& reading) {
    if (folder.empty())
        refuse("bad --output-dir: the folder name is empty");
    reading.options.outputFolder = folder;
}

// The words of each choice option, in the order of the values its reader
// gives them.
constexpr const char* formatWords[] = {"bmp", "png", "c", "h"};
// Index 0 is "big" and index 1 "little"; readByteOrder() lists its values in the same order.
constexpr const char* byteOrderWords[] = {"big", "little"};
// Paired by index with the layouts in readPixelFormat(): "bgr565" is 1 and picks Bgr565.
constexpr const char* pixelFormatWords[] = {"rgb565", "bgr565"};

// The text is not needed, because readChoice() has already turned it into an index: "-f PNG" gives
// 1, and formats[1] is PictureFormat::Png.
void readFormat(const std::string&, Reading& reading) {
    constexpr PictureFormat formats[] = {PictureFormat::Bmp, PictureFormat::Png, PictureFormat::C,
                                         PictureFormat::Header};
    // Guards the length of the two lists but not their order. A new format needs its word and its
    // value at the same place, or the program compiles and picks another format than the one
    // named.
    static_assert(std::size(formats) == std::size(formatWords));
    reading.options.format = formats[reading.choice];
}

void readByteOrder(const std::string&, Reading& reading) {
    constexpr raw::ByteOrder orders[] = {raw::ByteOrder::BigEndian, raw::ByteOrder::LittleEndian};
    // Keeps the index within bounds: a word added without its value stops the build here instead
    // of reading past the array.
    static_assert(std::size(orders) == std::size(byteOrderWords));
    reading.options.byteOrder = orders[reading.choice];
}

void readPixelFormat(const std::string&, Reading& reading) {
    constexpr raw::PixelLayout layouts[] = {raw::PixelLayout::Rgb565, raw::PixelLayout::Bgr565};
    // Again the count alone is compared; whoever reorders pixelFormatWords has to reorder the
    // layouts above to match.
    static_assert(std::size(layouts) == std::size(pixelFormatWords));
    reading.options.pixelLayout = layouts[reading.choice];
}

void readName(const std::string& name, Reading& reading) {
    // Comes before the test of the spelling, so that a name failing both is told that it is taken,
    // which is the more useful reason.
    if (csource::isGeneratedName(name))
        refuse("bad --name " + quoted(name) + ": the generated files use that name themselves");
    if (!csource::isCIdentifier(name))
        refuse("bad --name " + quoted(name) +
               ": give a letter, then letters, digits and single \"_\" between them, not a C or "
               "C++ keyword");
    // Kept exactly as given, letter case included.
    reading.options.cName = name;
}

void readSection(const std::string& section, Reading& reading) {
    // The name ends up between quotes in a section attribute of the C output. The characters
    // listed in the message need no escaping there, whereas a quote mark would end the string
    // early.
    if (!csource::isSectionName(section))
        refuse("bad --section " + quoted(section) +
               ": give letters, digits and \"_\", \".\", \"$\" or \"-\"");
    reading.options.section = section;
}

// Replaces the default that parseCommandLine() has put into the options, which is the number of
// processors. Zero is refused, since no conversion could run with it.
void readJobs(const std::string& text, Reading& reading) {
    const std::optional<int> count = positiveDecimal(text);
    if (!count)
        refuse("bad --jobs " + quoted(text) + ": give a positive whole number");
    reading.options.jobs = *count;
}

void readAlphaThreshold(const std::string& text, Reading& reading) {
    // Uses decimal() and not positiveDecimal() because 0 is a valid threshold: every alpha is at
    // least 0, so it draws every pixel.
    const std::optional<int> threshold = decimal(text);
    // No test for a negative number is needed, as decimal() accepts no sign.
    if (!threshold || *threshold > 255)
        refuse("bad --alpha-threshold " + quoted(text) + ": give a whole number from 0 to 255");
    reading.options.alphaThreshold = *threshold;
}

void readBackground(const std::string& text, Reading& reading) {
    // Wants exactly six digits, so "fff" and "#000000" are refused. The characters are checked by
    // hand because stoul() alone would skip leading blanks, take a sign or "0x", and stop quietly
    // at the first character that does not fit.
    const bool colour = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                                   (c >= 'A' && c <= 'F');
                        });
    if (!colour)
        refuse("bad --background " + quoted(text) +
               ": give a colour as RRGGBB, e.g. 000000 for black");
    // Six hexadecimal digits fill at most the low 24 bits, so they do not touch the top byte, set
    // to FF here: "102030" gives 0xFF102030. After the check above stoul() has no reason to throw.
    reading.options.background = 0xFF000000u | Rgb(std::stoul(text, nullptr, 16));
}

// Every option, once, in the order of --help and the manual. Given options are
// read in this order, so that of two faults the earlier one here is told; the
// rules about the FILEs come after all of them. An option that needs another
// one (--name: --format c or h; --swap-bytes: --c-words) comes after it.
const OptionRule optionRules[] = {
    {.shortName = 's', .longName = "size", .valueName = "WxH", .inputs = NeedsInputs::RawFiles,
     .read = readSize,
     .summary = "size of RAW inputs; default: the (WxH) group in the name",
     .details = "Size of every RAW input, as two positive whole numbers (`176x220`), instead of "
                "the *(WxH)* group of the names."},
    {.shortName = 'o', .longName = "output-dir", .valueName = "dir",
     .completion = ValueCompletion::Folder, .read = readOutputFolder,
     .summary = "write there instead of beside each source",
     .details = "Write the outputs into *dir* (created when missing) instead of beside each "
                "source."},
    {.shortName = 'f', .longName = "format", .choices = formatWords,
     .completion = ValueCompletion::Choices, .read = readFormat,
     .summary = "picture format written for RAW inputs (default bmp); c: a C header and C file "
                "for every input, h: a header",
     .details = "Picture format written for RAW inputs: `bmp` (24-bit, the default) or `png`; "
                "`c` writes a C header and a C file for every input instead, `h` one "
                "self-contained C header."},
    {.shortName = 'b', .longName = "byte-order", .choices = byteOrderWords,
     .completion = ValueCompletion::Choices, .read = readByteOrder,
     .summary = "byte order of RAW pixel words (default big)",
     .details = "Byte order of the RAW pixel words, read and written (default `big`)."},
    {.longName = "pixel-format", .choices = pixelFormatWords,
     .completion = ValueCompletion::Choices, .read = readPixelFormat,
     .summary = "red (rgb565, the default) or blue in the high 5 bits of RAW pixel words, both "
                "ways",
     .details = "Layout of the RAW pixel words, read and written: `rgb565` (red in the high 5 "
                "bits, the default) or `bgr565` (blue in the high 5 bits, red in the low 5, for "
                "panels wired blue first). Under `bgr565`, the word `0xF800` is pure blue."},
    {.longName = "dither", .inputs = NeedsInputs::Pictures, .flag = &ConvertOptions::dither,
     .summary = "pictures to RAW or C: Floyd-Steinberg error diffusion instead of dropping the "
                "low bits (masks never dithered)",
     .details = "Pictures into RAW files or C headers: Floyd-Steinberg error diffusion in the "
                "5-6-5 space, rows alternating in direction, instead of dropping the low bits of "
                "each channel, so gradients do not band. A colour the words hold exactly stays "
                "itself; the mask plane is never dithered; the bytes are the same with any "
                "number of jobs."},
    {.longName = "name", .valueName = "id", .format = NeedsFormat::COrH,
     .inputs = NeedsInputs::OneFile, .read = readName,
     .summary = "--format c or h, one FILE: the identifier of its arrays",
     .details = "With `--format c` or `h` and a single *FILE*: the identifier of its outputs, "
                "arrays and macros, following the rules of the identifiers made of names "
                "(letters, digits and single `_` between them, no leading digit, no keyword, no "
                "name that the generated files use themselves such as `uint8_t`)."},
    {.longName = "section", .valueName = "name", .format = NeedsFormat::COrH,
     .read = readSection,
     .summary = "--format c or h: put both arrays in that linker section",
     .details = "With `--format c` or `h`: put both arrays into the linker section *name* "
                "(`__attribute__((section(\"`*name*`\")))`)."},
    {.longName = "c-words", .format = NeedsFormat::COrH, .flag = &ConvertOptions::cWords,
     .summary = "--format c or h: the pixel array as uint16_t words in the --pixel-format, "
                "stored in the target's own byte order (--byte-order does not apply to them)",
     .details = "With `--format c` or `h`: the pixel array as `uint16_t` words of the "
                "`--pixel-format` written as numbers (`0xF800`), which the compiler stores in "
                "the target's own byte order, for drawing calls that take words; `--byte-order` "
                "does not apply to them."},
    {.longName = "swap-bytes", .format = NeedsFormat::CWords, .flag = &ConvertOptions::swapBytes,
     .summary = "--c-words: each word with its two bytes exchanged, as SPI panels fed by DMA "
                "from a little-endian controller want",
     .details = "With `--c-words`: each word with its two bytes exchanged, as SPI panels fed by "
                "DMA from a little-endian controller want."},
    {.longName = "c-braces", .format = NeedsFormat::C, .flag = &ConvertOptions::cBraces,
     .summary = "--format c: brace lists instead of string literals in the C file, for "
                "compilers with short string literals (MSVC)",
     .details = "With `--format c`: brace lists instead of string literals in the C file, for "
                "compilers with a short limit on string literals (MSVC's is 64 KiB)."},
    {.longName = "no-mask", .flag = &ConvertOptions::noMask,
     .summary = "RAW inputs: no mask picture, no mask array in a header; pictures: no mask "
                "plane, no mask array (such a RAW file is the pixel plane alone and reads back "
                "without a mask)",
     .details = "RAW inputs: write no mask picture, and no mask array in C output. Pictures: no "
                "mask plane and no mask array, whatever mask file or alpha channel there is: the "
                "RAW file is the pixel plane alone (2 bytes a pixel), which reads back as a "
                "picture without a mask."},
    {.longName = "alpha-threshold", .valueName = "n", .inputs = NeedsInputs::Pictures,
     .read = readAlphaThreshold,
     .summary = "pictures with alpha: drawn where alpha >= n (0-255, default 128)",
     .details = "Pictures with an alpha channel and no mask file: a pixel whose alpha is at "
                "least *n* (0 to 255, default 128) is drawn, its mask bit set."},
    {.longName = "background", .valueName = "RRGGBB", .inputs = NeedsInputs::Pictures,
     .read = readBackground,
     .summary = "pictures with alpha: colours blended over this colour (fully transparent "
                "pixels take it); default: as stored",
     .details = "Pictures with an alpha channel: partly transparent pixels are blended over "
                "this colour (six hexadecimal digits, `000000` for black) before they are "
                "converted, and fully transparent ones take it. Without it the colours stay as "
                "stored."},
    {.longName = "mask-rows", .flag = &ConvertOptions::maskRows,
     .summary = "mask plane in rows that each start on a byte: (W + 7) / 8 bytes a row, first "
                "pixel in the top bit; RAW files and C written so, RAW inputs read so",
     .details = "The mask plane with each row starting on a byte: (*W* + 7) / 8 bytes a row, the "
                "first pixel of a row in the most significant bit, the unused low bits of a "
                "row's last byte 0. Without it the plane is continuous: pixel *i* is bit 7 - (*i* "
                "mod 8) of byte *i* div 8. Both ways: RAW files and C output are written so, and "
                "RAW inputs are read so, so that a RAW file written with it converts back, to "
                "pictures or to C output that holds its plane as it is, with it again."},
    {.longName = "depfile", .valueName = "file", .completion = ValueCompletion::File,
     .read = readDepFile,
     .summary = "after a successful run, write a make/Ninja rule there: every output depends on "
                "each input, the mask file used and the folder of each picture (so that a mask "
                "file added or deleted there converts it again; not when outputs go to that "
                "folder); a failed run removes it",
     .details = "After a successful run, write a dependency file for make and Ninja there, as C "
                "compilers write them: one rule in which every output of the call depends on "
                "each input and on the mask file used for it, then a rule without prerequisites "
                "for each of those files, so that a deleted one counts as changed. Spaces in "
                "paths are written as `\\ `, `#` as `\\#` and `$` as `$$`. A picture input "
                "(without `--no-mask`) also depends on the folder that holds it: adding or "
                "deleting a file there, a mask file that appears or disappears among them, "
                "converts the pictures of that folder again. The folder is left out when an "
                "output or the dependency file is written into it (writing them would change it "
                "on every run); then a mask file added later is not noticed. A failed run, or a "
                "refused command line, writes no dependency file and removes an earlier one. "
                "Make cannot handle file names with spaces in its own rules. An output that "
                "would get exactly the bytes its file already holds is left as it is, its time "
                "too, so that a build compiles nothing again because of it; make, which cannot "
                "see that, needs the rule to give the outputs the time of the run (or a stamp "
                "file as the rule's target). Not with `--print-names`, which writes no file."},
    {.longName = "print-names", .flag = &ConvertOptions::printNames,
     .summary = "convert nothing: for each FILE, print one line of tab-separated fields: the "
                "FILE, its identifier (--format c or h; else empty), its mask file (empty for "
                "none) and each output it would write; a FILE that would be refused (names that "
                "clash, ...) gets its error line",
     .details = "Convert nothing and read no picture: for each *FILE*, in order, print one line "
                "of fields separated by tabs: the *FILE*, its identifier (with `--format c` or "
                "`h`; else empty), the mask file it would take (empty for none) and each output "
                "it would write. A *FILE* that a conversion would refuse (an output or "
                "identifier that another input would get too, also in another letter case) gets "
                "its error line on standard error instead, and the exit status is 1. Build "
                "systems use it to learn the names before the build."},
    {.longName = "print-mask-names", .flag = &ConvertOptions::printMaskNames,
     .read = readPrintMaskNames,
     .summary = "convert nothing: for each FILE, print one line of tab-separated fields: the "
                "FILE, a glob pattern that the name of every mask file it could take matches "
                "(empty for a RAW FILE or with --no-mask), then the files there that it would "
                "take now, the one it takes first",
     .details = "Convert nothing and read no picture: for each *FILE*, in order, print one line "
                "of fields separated by tabs: the *FILE*, a glob pattern (`*`, `?` and `[...]`, "
                "matched byte by byte as shells and CMake's `file(GLOB)` match them) that the "
                "name of every file it could take as its mask file matches, in any letter case "
                "and whatever files come and go, then the files that it would take now, the one "
                "it takes first. Other names may match the pattern too: where the forms of a "
                "letter differ in length in UTF-8 (`s` and the long s) it holds a `*`. A RAW "
                "*FILE*, or any with `--no-mask`, takes no mask file: its pattern is empty. "
                "Build systems list the pattern's files before each build, to convert a picture "
                "again when one of its mask files appears or disappears."},
    {.shortName = 'j', .longName = "jobs", .valueName = "n",
     .completion = ValueCompletion::ProcessorCount, .read = readJobs,
     .summary = "conversions in parallel (default: number of processors)",
     .details = "Conversions at once (default: the number of processors)."},
    {.shortName = 'q', .longName = "quiet", .flag = &ConvertOptions::quiet,
     .summary = "no progress on standard error",
     .details = "No progress line on standard error."},
    {.longName = "verbose", .flag = &ConvertOptions::verbose,
     .summary = "list each output written on standard output, then the bytes each RAW file or C "
                "output puts into flash (C: arrays, descriptor and padding on a 32-bit target), "
                "and their total",
     .details = "List each output written on standard output, in the order of the inputs, then "
                "one line for each RAW file or C output with the bytes it puts into flash, and "
                "their total: `build/logo.RAW: 82280 bytes of flash (77440 pixels + 4840 mask)`, "
                "`total: 82280 bytes of flash`. A RAW file costs its length. A C output costs "
                "what the linker places on a target with 32-bit pointers: its arrays and its "
                "24-byte descriptor, each rounded up to a multiple of 4 bytes, as each starts on "
                "a 4-byte boundary (`arrow.c: 220 bytes of flash (182 pixels + 12 mask + 24 "
                "descriptor + 2 padding)`)."},
    {.shortName = 'h', .longName = "help", .action = CommandAction::ShowHelp,
     .summary = "print this help and exit",
     .details = "Print a summary of the options and exit."},
    {.shortName = 'v', .longName = "version", .action = CommandAction::ShowVersion,
     .summary = "print the version and exit",
     .details = "Print the version and exit."},
};

// The options' names, as the command line's words are read against them.
const std::vector<OptionName>& optionNames() {
    // Built on the first call and kept, so the reference returned stays valid until the program
    // ends. Initialising a local static is also safe when several threads call at once.
    static const std::vector<OptionName> names = [] {
        std::vector<OptionName> list;
        // Walks the whole table, so an option added there is known to the command line without a
        // change here.
        for (const OptionRule& rule : optionRules)
            list.push_back({rule.shortName, rule.longName, rule.takesValue()});
        return list;
    }();
    return names;
}

// The message of a usage error that the reading of the words found.
std::string wordsError(const CommandWords& words) {
    // The order of these tests decides which fault is told when there are several. Call it only
    // for refused words: with nothing wrong it would reach the last line and give a list without
    // names.
    if (!words.refusal.empty())
        return words.refusal;
    // The text holds the option whose value is missing; empty means that there was no such fault.
    if (!words.valueMissing.empty())
        return "Missing value after '" + words.valueMissing + "'.";
    if (!words.unexpected.empty())
        return "Unexpected value after '" + words.unexpected + "'.";
    // A single unknown option is quoted and told in the singular; several are listed without
    // quotes, as in "Unknown options: --foo, --bar."
    if (words.unknown.size() == 1)
        return "Unknown option '" + words.unknown.front() + "'.";
    std::string list;
    // The list being empty marks the first name, which gets no comma before it.
    for (const std::string& name : words.unknown)
        list += (list.empty() ? "" : ", ") + name;
    return "Unknown options: " + list + ".";
}

// Whether a need of the rule is met by the format.
bool formatFits(NeedsFormat needs, const ConvertOptions& options) {
    // Looks at what has been read so far, so it gives the right answer only after the option that
    // is needed has had its turn in the table.
    switch (needs) {
    case NeedsFormat::Any: return true;
    case NeedsFormat::COrH: return isCFormat(options.format);
    // Narrower than the case above: --format h does not meet it, since it writes no C file for the
    // option to act on.
    case NeedsFormat::C: return options.format == PictureFormat::C;
    // Already set by then, because --c-words stands before --swap-bytes in the table.
    case NeedsFormat::CWords: return options.cWords;
    }
    // Each enumerator returns inside the switch; this keeps a path without a result out of the
    // function. Leaving out a default lets compilers warn about an enumerator added later.
    return true;
}

// Gives the end of a message that parseCommandLine() begins with "bad --<option>: ". A new need
// has to be added both here and in formatFits().
std::string formatNeed(NeedsFormat needs) {
    switch (needs) {
    case NeedsFormat::COrH: return "it goes with --format c or h";
    case NeedsFormat::C: return "it goes with --format c";
    case NeedsFormat::CWords: return "it goes with --c-words";
    case NeedsFormat::Any: break;
    }
    // Not shown to users, because formatFits() refuses nothing for Any.
    return {};
}

// One line of --help for each option: its names and value in a column of
// their own, then its summary, wrapped to the width of the rest of the help.
std::string optionLines() {
    // Where the summaries start, counted in characters from the left edge; wrapped lines are
    // indented by as much.
    constexpr std::size_t column = 30;
    // The longest line allowed, indentation included.
    constexpr std::size_t width = 88;
    std::string lines;
    for (const OptionText& option : optionTexts()) {
        // Six blanks and two dashes, so that the long names line up with or without a short name.
        // The short one is written over places 2 to 4, which gives "  -s, --size".
        std::string line = "      --";
        if (option.shortName != 0) {
            line[2] = '-';
            line[3] = option.shortName;
            line[4] = ',';
        }
        line.append(option.longName);
        if (!option.valueName.empty())
            line.append(" <").append(option.valueName).append(">");
        // Pads up to the column, with at least two blanks. "  -s, --size <WxH>" has 18 characters
        // and gets 12; "      --pixel-format <rgb565|bgr565>" has 36 and gets 2, so its summary
        // begins at 38. The test also keeps the unsigned subtraction from going below zero.
        line.append(line.size() + 2 <= column ? column - line.size() : 2, ' ');
        // The first word follows the padding directly: no blank is put before it, and no break
        // either, even if it goes beyond the width.
        bool lineStart = true;
        std::string_view words = option.summary;
        while (!words.empty()) {
            // For the last word find() gives npos, and substr() then takes the whole rest.
            const std::size_t space = words.find(' ');
            const std::string_view word = words.substr(0, space);
            // The 1 is the blank before the word. With 80 characters on the line a word of 7 ends
            // exactly at 88 and stays, while one of 8 moves to the next line.
            if (!lineStart && line.size() + 1 + word.size() > width) {
                lines.append(line).append("\n");
                // The indentation stands in for the blank, so the word appended below needs none;
                // this is why the two branches exclude each other.
                line.assign(column, ' ');
            } else if (!lineStart) {
                line.push_back(' ');
            }
            line.append(word);
            lineStart = false;
            // The end needs its own case: npos + 1 wraps to 0, so substr() would return the same
            // text again and the loop would not end.
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        }
        // The loop writes a line out only when it breaks one, so the last line is still waiting
        // here.
        lines.append(line).append("\n");
    }
    return lines;
}

} // namespace

// Works in stages, any of which can end it: splitting the words, --help or --version, the options
// in table order, then the FILEs. After an error the options hold whatever was read before it, so
// look at the action and the error before using them.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, int processors) {
    CommandLine result;
    // Not const, because its list of files is moved into the result further down.
    CommandWords given = readCommandWords(optionNames(), arguments);
    // A refused command line removes the dependency file as a failed run does.
    result.options.depFile = given.valueAmongWords("depfile");
    if (given.refused()) {
        // The action is left as CommandLine initialises it; Run is set only once the words have
        // passed.
        result.error = wordsError(given);
        return result;
    }
    // A pass of its own, ahead of the values, so that "--jobs none --help" still shows the help.
    // When --help and --version are both given, the one earlier in the table wins.
    for (const OptionRule& rule : optionRules) {
        if (rule.action != CommandAction::Run && given.isSet(rule.longName)) {
            result.action = rule.action;
            return result;
        }
    }
    result.action = CommandAction::Run;
    // Covers the options and the FILEs, so a reader can refuse from any depth with a plain throw.
    try {
        ConvertOptions& options = result.options;
        // A count of 0, which the standard library reports when the number of processors is
        // unknown, becomes one job. Set before the loop so that --jobs can replace it.
        options.jobs = std::max(processors, 1);
        // Holds references to the options and to the words given; both outlive it, as all three
        // are local to this call.
        Reading reading{options, [&given](std::string_view name) { return given.isSet(name); }};
        for (const OptionRule& rule : optionRules) {
            // Stands before the test for absent options so that switches not given are written as
            // false. It also has to come before the reader and before later rules, which may look
            // at the flag.
            if (rule.flag != nullptr)
                options.*rule.flag = given.isSet(rule.longName);
            if (!given.isSet(rule.longName))
                continue;
            // The table puts --format before the options that need it, so its value is final here,
            // whatever order the user typed: "--name logo -f c" works like "-f c --name logo".
            if (!formatFits(rule.format, options))
                refuse("bad --" + std::string(rule.longName) + ": " + formatNeed(rule.format));
            // Overwritten by the next choice option and left stale by the others, so it means
            // something only to the reader called right below.
            if (!rule.choices.empty())
                reading.choice = readChoice(rule, given.value(rule.longName));
            // Null for plain switches, for which the flag has done everything.
            if (rule.read != nullptr)
                rule.read(given.value(rule.longName), reading);
        }

        // Moves the list of files out and nothing else: the checks below still ask the words with
        // isSet().
        result.files = std::move(given.files);
        // Comes after the options, so a call with a bad value and no FILE is told about the value.
        if (result.files.empty())
            refuse("no FILE given");
        // An option for one kind of input is refused when no input of that kind
        // is given, instead of doing nothing at all.
        const auto anyInput = [&](bool raw) {
            return std::any_of(result.files.cbegin(), result.files.cend(),
                               [raw](const std::string& file) {
                                   // Comparing with the flag lets one lambda answer both
                                   // questions: anyInput(true) looks for a RAW file,
                                   // anyInput(false) for anything else, which counts as a picture
                                   // here.
                                   return hasExtension(file, ".RAW") == raw;
                               });
        };
        // The kind of need ranks above the table's order. With two pictures and both --size and
        // --name given, the fault of --name is told, although --size stands earlier in the table.
        for (const NeedsInputs needs :
             {NeedsInputs::OneFile, NeedsInputs::Pictures, NeedsInputs::RawFiles}) {
            for (const OptionRule& rule : optionRules) {
                // Options that were not given are passed over too, since their needs bind nobody.
                if (rule.inputs != needs || !given.isSet(rule.longName))
                    continue;
                const std::string bad = "bad --" + std::string(rule.longName) + ": ";
                // The list is not empty at this point, so anything but more than one file means
                // exactly one.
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
        // Replaces the Run set before the try block. Exceptions of other types are not caught here
        // and go on to the caller.
        result.action = CommandAction::UsageError;
        result.error = error.message();
    }
    return result;
}

// The table as others may see it: texts and completion hints without the readers and flags. Built
// once, like the names, and returned by reference.
const std::vector<OptionText>& optionTexts() {
    static const std::vector<OptionText> texts = [] {
        std::vector<OptionText> list;
        for (const OptionRule& rule : optionRules) {
            // A std::string must not be made from a null pointer, so a rule without a value name
            // starts from an empty text.
            std::string valueName = rule.valueName != nullptr ? rule.valueName : "";
            // Joins the words of a choice with bars, so --format shows as <bmp|png|c|h>. Such
            // rules have no valueName, hence nothing stands before the first word.
            for (std::size_t i = 0; i < rule.choices.size(); ++i)
                valueName.append(i == 0 ? "" : "|").append(rule.choices[i]);
            // Designated initialisers have to follow the order in which OptionText declares its
            // members, so a member moved there has to be moved here as well.
            list.push_back({.shortName = rule.shortName,
                            .longName = rule.longName,
                            .valueName = std::move(valueName),
                            .choices = rule.choices,
                            .completion = rule.completion,
                            .endsCommand = rule.action != CommandAction::Run,
                            .summary = rule.summary,
                            .details = rule.details});
        }
        return list;
    }();
    return texts;
}

// The fixed text surrounds the lines that optionLines() makes from the table, so options added
// there appear by themselves. The rules for names, masks and exit statuses are written out by hand
// and have to be kept in step with the code that applies them.
const std::string& helpText() {
    static const std::string text =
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
        + optionLines() +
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
        "  pelmaro-convert --pixel-format bgr565 -b little logo.png   for a blue-first panel\n";
    return text;
}

// The literals around PELMARO_VERSION are joined by the compiler, which works only while the macro
// expands to a string literal and not to a bare number.
const std::string& versionText() {
    static const std::string text("pelmaro-convert " PELMARO_VERSION "\n");
    return text;
}

} // namespace pelmaro::cli
