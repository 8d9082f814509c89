// Where the program keeps its files: the help page beside the program and the
// list file, beside the program when that folder is writable, otherwise in the
// user's runtime folder (an installed program's folder belongs to root).
#pragma once

#include <QString>

namespace pelmaro {

// The help page "Help/help.html" beside the program.
QString helpPagePath();

// The list file "~convertor.tmp": beside the program when its folder may be
// written, else in "<runtime folder>/pelmaro/" (created on demand).
QString listFilePath();

// "<runtime folder>/pelmaro" (the temporary folder when the system names no
// runtime folder), without a trailing "/"; not created here. It holds the list
// file when the program's folder may not be written, and the list file of a
// window started while another window runs.
QString userListFolder();

} // namespace pelmaro
