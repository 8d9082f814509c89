// The command line of pelmaro-convert: its options, their reading and its help.
#pragma once

#include "CommandAction.h"
#include "RawFormat.h"
#include "SizeText.h"

#include "Pixels.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmaro::cli {

// C: every input becomes a C header and a C file holding its RAW file's bytes;
// Header: a single self-contained header holding them.
enum class PictureFormat { Bmp, Png, C, Header };

inline bool isCFormat(PictureFormat format) {
    return format == PictureFormat::C || format == PictureFormat::Header;
}

struct ConvertOptions {
    // The size of every RAW input; without it each RAW input's name gives its own.
    std::optional<ImageSize> size;
    // Where outputs go; empty: beside each source.
    std::string outputFolder;
    PictureFormat format = PictureFormat::Bmp;
    raw::ByteOrder byteOrder = raw::ByteOrder::BigEndian;
    raw::PixelLayout pixelLayout = raw::PixelLayout::Rgb565;
    // Pictures into RAW files and C headers: error diffusion into 5-6-5 colours.
    bool dither = false;
    // --format c or h: the identifier of the single input (empty: from its name),
    // and the linker section of the arrays (empty: none).
    std::string cName;
    std::string section;
    // C output: a uint16_t pixel array (exchanging each word's bytes with
    // swapBytes); brace lists instead of string literals in the C file.
    bool cWords = false;
    bool swapBytes = false;
    bool cBraces = false;
    // RAW inputs write no mask picture; picture inputs get no mask plane.
    bool noMask = false;
    // Pictures: the alpha at and above which a pixel is drawn (its mask bit
    // set), and the colour their partly transparent pixels are blended over
    // (none: colours as stored).
    int alphaThreshold = 128;
    std::optional<Rgb> background;
    // Mask planes with each row starting on a byte (RawWriter.h).
    bool maskRows = false;
    // --depfile: the dependency file written after a successful run; "" for none.
    std::string depFile;
    // --print-names: tell what each input would be converted to, convert nothing.
    bool printNames = false;
    // --print-mask-names: tell the names of each input's mask files, convert nothing.
    bool printMaskNames = false;
    int jobs = 1;
    bool quiet = false;
    bool verbose = false;
};

struct CommandLine {
    CommandAction action = CommandAction::UsageError;
    ConvertOptions options;
    std::vector<std::string> files;
    // Why the command line is refused (CommandAction::UsageError).
    std::string error;
};

// Reads the arguments, the program's own name first. The number of jobs
// defaults to `processors`. A usage error (an unknown option, a missing value)
// wins over --help, which wins over --version; "-qj2" reads as "-q -j2".
CommandLine parseCommandLine(const std::vector<std::string>& arguments, int processors);

const std::string& helpText();
const std::string& versionText();

// What a shell offers as the value of an option.
enum class ValueCompletion {
    Nothing,       // a value of one's own: a size, a name, a number, a colour
    Choices,       // one of the option's words
    Folder,        // a folder's name
    File,          // a file's name
    ProcessorCount // a number from 1 to the number of processors
};

// The text of one option as --help, the manual page, the shell completion and
// the documentation give it, taken from the same table as its reading.
struct OptionText {
    char shortName = 0; // 0: none
    std::string_view longName;
    // The value's name in "--size <WxH>"; "" for a switch; for a choice its
    // words joined by "|".
    std::string valueName;
    // The words of a choice option, in lower case; none for other options.
    std::span<const char* const> choices = {};
    ValueCompletion completion = ValueCompletion::Nothing;
    // An option that ends the program at once (--help): nothing follows it.
    bool endsCommand = false;
    // One line of --help (wrapped), plain text.
    std::string_view summary;
    // The whole text: the manual page and the documentation. `literal` for
    // what is typed or printed as it stands, *placeholder* for what stands
    // for a value; ASCII only.
    std::string_view details;
};

// Every option in the order of --help and the manual.
const std::vector<OptionText>& optionTexts();

} // namespace pelmaro::cli
