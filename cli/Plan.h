// What one call of pelmaro-convert will read and write, known before anything
// is written. An input whose outputs meet another input's files is refused as a
// whole, so that the result never depends on the order of the inputs or on
// which job ends first.
#pragma once

#include "FileConversion.h"

#include <string>
#include <vector>

namespace pelmaro::cli {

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
