// One input of pelmaro-convert turned into its output files: RAW files into
// pictures, pictures into RAW files, under the names and with the bytes that
// the window's Convert gives them.
#pragma once

#include "CommandLine.h"
#include "Plan.h"

#include <cstddef>
#include <optional>
#include <string>

namespace pelmaro::cli {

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

// Converts one planned input (Plan.h): writes the outputs of its plan, each
// under its name and of its kind, with the mask file of its plan, and names
// nothing itself. Its outputs are written whole and then put in place
// together, or none of them is: a failure leaves every earlier file of their
// names as it was. An output whose file already holds exactly its bytes is
// left untouched. Raises the error of the failing step, with the window's
// message, or the system's reason for a write. Returns the flash cost of a RAW
// file or C header written.
std::optional<FlashCost> convertFile(const InputPlan& plan, const ConvertOptions& options);

} // namespace pelmaro::cli
