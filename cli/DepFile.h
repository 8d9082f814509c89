// --depfile: the dependency file of a call, in the syntax that make and Ninja
// read from a C compiler's -MD.
#pragma once

#include "Plan.h"

#include <string>
#include <vector>

namespace pelmaro::cli {

// One rule: every output of the call depends on each input and on the mask file
// used for it. A picture input read without --no-mask also depends on the folder
// that holds it, whose modification time changes when a file is added there or
// removed, so that a mask file that appears or disappears converts it again;
// not when an output or the dependency file goes into that folder, since writing
// them would make the rule always out of date. Every input and mask file also
// gets a rule of its own without prerequisites, so that make and Ninja take a
// deleted one as changed instead of failing. Spaces are escaped as "\ ", "#" as
// "\#" and "$" as "$$"; the colon of a drive as "\:" ("C\:/dir/a.png"), which
// make and Ninja on Windows read as the path's own.
std::string dependencyRules(const std::vector<InputPlan>& plans, const std::string& depFile);

// Writes dependencyRules() whole to `depFile`; raises the system's reason.
void writeDependencyFile(const std::vector<InputPlan>& plans, const std::string& depFile);

} // namespace pelmaro::cli
