// What one call of pelmaro-convert will read and write, known before anything
// is written: for each input, every output with its name and kind, the C
// names and the mask file. The conversion writes what its plan says and names
// nothing itself. An input whose outputs meet another input's files is refused
// as a whole, so that the result never depends on the order of the inputs or
// on which job ends first.
#pragma once

#include "CSourceWriter.h"
#include "CommandLine.h"
#include "OutputNames.h"
#include "SizeText.h"

#include <string>
#include <vector>

namespace pelmaro::cli {

// Whether the name ends in ".raw", in any letter case.
bool isRawInput(const std::string& path);

// The output of an input with the extension that the input's kind and
// --format call for (OutputNames.h's outputPathOf takes the extension it is
// given): in the source's folder or the output folder, "BMP" or "PNG" for a
// RAW input, "RAW" for a picture. The source's dot stays: logo.raw gives
// logo.BMP, pic.png gives pic.RAW. With --format c or h, the identifier and
// ".h" for every input: logo(176x220).raw gives logo.h.
std::string outputPathForFormat(const std::string& source, const ConvertOptions& options);

// --format c: the C file beside the header of outputPathForFormat (logo.c beside
// logo.h); "" for every other format.
std::string cSourcePathOf(const std::string& source, const ConvertOptions& options);

// The size of a RAW input: --size, else the "(WxH)" group of its name read as
// the window reads it; raises "size unknown: ..." when neither gives two
// positive numbers.
ImageSize rawInputSize(const std::string& path, const ConvertOptions& options);

// What a file written for an input holds.
enum class OutputKind {
    Raw,         // a picture input's RAW file
    Bmp,         // a RAW input's picture
    Png,
    BmpMask,     // a RAW input's mask plane as a picture, beside its picture
    PngMask,
    CHeader,     // --format h: the whole output; c: the declarations
    CSource,     // --format c: the definitions, beside the header
};

struct PlannedOutput {
    OutputKind kind;
    std::string path;
};

// What one input will read and write.
struct InputPlan {
    std::string input;
    // A picture input's mask file, found when the call was planned; "" for none.
    std::string maskFile;
    // A picture input that looks for a mask file (not with --no-mask).
    bool looksForMask = false;
    // --format c or h: the names of the arrays, macros and guard; else empty.
    csource::CNames cNames;
    // Every file the input writes, in the order of --verbose.
    std::vector<PlannedOutput> outputs;
    // Why the input is not converted; "" to convert it.
    std::string refusal;

    // The output of that kind; "" when none is planned.
    std::string pathOf(OutputKind kind) const;
};

// Plans every input of a call. Two inputs that would write one file are both
// refused; an input that would write a file another input reads (that input,
// its mask file, or a file whose name it would take as its mask file) is
// refused. An input may write over itself. Paths are compared as the file
// system compares them: two names of one file are one file.
std::vector<InputPlan> planCall(const std::vector<std::string>& files,
                                const ConvertOptions& options);

// The file of the plans (an input, a mask file or an output) that `path` names
// as the file system compares names; "" when it names none of them.
std::string fileOfPlans(const std::vector<InputPlan>& plans, const std::string& path);

} // namespace pelmaro::cli
