// A run of pelmaro-convert over its files: conversions in parallel, reports in
// the order of the files, and the exit status.
#pragma once

#include "CommandLine.h"

#include <QStringList>
#include <cstdio>

namespace pelmaro::cli {

struct BatchStreams {
    std::FILE* out = stdout; // --verbose: one line per output written
    std::FILE* err = stderr; // error lines, and the progress line
    // The updating "[n/N] file" line; only for a terminal.
    bool progress = false;
};

// Converts every file; each failure gives one line "pelmaro-convert: <file>:
// <message>" and the others are still converted. Returns 0 when every file
// was converted, 1 otherwise.
//
// Two files that would write the same output, or a file whose output is
// another input, would make the result depend on which job ends first: the
// later file in the list is refused instead.
int runBatch(const QStringList& files, const ConvertOptions& options, const BatchStreams& streams);

} // namespace pelmaro::cli
