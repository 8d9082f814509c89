// A run of pelmaro-convert over its files: conversions in parallel, reports in
// the order of the files, and the exit status.
#pragma once

#include "CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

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
// Every input is planned before anything is written (Plan.h): inputs whose
// files meet are refused, so that the result depends neither on the order of
// the files nor on which job ends first.
int runBatch(const std::vector<std::string>& files, const ConvertOptions& options, const BatchStreams& streams);

// --print-names: plans the call as runBatch does and, for each file in order,
// puts on `out` one line of tab-separated fields: the file, its identifier
// (--format c or h; else empty), its mask file (empty for none) and each
// output. A file that would be refused gets runBatch's error line instead.
// Reads no picture and writes nothing. Returns 0 when every file would be
// converted, 1 otherwise.
int printPlannedNames(const std::vector<std::string>& files, const ConvertOptions& options,
                      const BatchStreams& streams);

// --print-mask-names: for each file in order, puts on `out` one line of
// tab-separated fields: the file, the glob pattern of the names of every mask
// file it could take (companionGlob(); empty for a RAW file or with --no-mask)
// and the files it would take now (companionCandidates()), the one it takes
// first. Reads no picture and writes nothing; returns 0.
int printMaskNames(const std::vector<std::string>& files, const ConvertOptions& options,
                   const BatchStreams& streams);

} // namespace pelmaro::cli
