// One input of pelmaro-convert turned into its output files: RAW files into
// pictures, pictures into RAW files, under the names and with the bytes that
// the window's Convert gives them.
#pragma once

#include "CommandLine.h"
#include "OutputNames.h"
#include "SizeText.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelmaro::cli {

// Whether the name ends in ".raw", in any letter case.
bool isRawInput(const std::string& path);

// The output of an input (OutputNames.h): in the source's folder or the output
// folder, "BMP" or "PNG" for a RAW input, "RAW" for a picture. The source's
// dot stays: logo.raw gives logo.BMP, pic.png gives pic.RAW. With --format c or
// h, the identifier and ".h" for every input: logo(176x220).raw gives logo.h.
std::string outputPathOf(const std::string& source, const ConvertOptions& options);

// --format c: the C file beside the header of outputPathOf (logo.c beside
// logo.h); "" for every other format.
std::string cSourcePathOf(const std::string& source, const ConvertOptions& options);

// The C identifier of an input's header: --name, else made from its file name
// (CSourceWriter.h).
std::string cIdentifierOf(const std::string& path, const ConvertOptions& options);

// The size of a RAW input: --size, else the "(WxH)" group of its name read as
// the window reads it; raises "size unknown: ..." when neither gives two
// positive numbers.
ImageSize rawInputSize(const std::string& path, const ConvertOptions& options);

// What one input will read and write, known before anything is written
// (Plan.h).
struct InputPlan {
    std::string input;
    // A picture input's mask file, found when the call was planned; "" for none.
    std::string maskFile;
    // A picture input that looks for a mask file (not with --no-mask).
    bool looksForMask = false;
    // Every file the input writes.
    std::vector<std::string> outputs;
    // Why the input is not converted; "" to convert it.
    std::string refusal;
};

// What a RAW file or C output puts into flash: the bytes of its pixel plane
// and of its mask plane, and for C output the descriptor and the padding that
// the linker places too (CSourceWriter.h).
struct FlashCost {
    std::string output;
    std::size_t pixels = 0;
    std::size_t mask = 0;
    bool cOutput = false;
    std::size_t descriptor = 0;
    std::size_t padding = 0;

    std::size_t total() const { return pixels + mask + descriptor + padding; }
};

// Converts one planned input (Plan.h), with the mask file of its plan. Its
// outputs are written whole and then put in place together, or none of them
// is: a failure leaves every earlier file of their names as it was. An output
// whose file already holds exactly its bytes is left untouched. Raises the
// error of the failing step, with the window's message, or the system's reason
// for a write. Returns the flash cost of a RAW file or C header written.
std::optional<FlashCost> convertFile(const InputPlan& plan, const ConvertOptions& options);

} // namespace pelmaro::cli
