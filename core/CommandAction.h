// What a program's command line asks for.
#pragma once

namespace pelmaro {

enum class CommandAction { Run, ShowHelp, ShowVersion, UsageError };

} // namespace pelmaro
