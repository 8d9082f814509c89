// pelmaro-convert: converts RAW files into pictures and pictures into RAW files
// from the command line, for builds without a desktop.
#include "Batch.h"
#include "CommandLine.h"
#include "FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Each job decodes its pictures into buffers of a few hundred KiB that the
// decoder allocates and frees for every file. By default the allocator hands
// such blocks back to the system at once and the next file faults every page
// in again, a third of the converter's time on small pictures; kept, they are
// reused. The memory of a run is not given back before it ends.
void keepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024); // within the limit of 32-bit targets too
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

// Whether the two names are one file: the same text, or the same file once
// links, "." and ".." are resolved.
bool sameFile(const std::string& first, const std::string& second) {
    if (first == second)
        return true;
    std::string firstFile;
    std::string secondFile;
    return pelmaro::fs::canonicalPath(first, firstFile) == 0 &&
           pelmaro::fs::canonicalPath(second, secondFile) == 0 && firstFile == secondFile;
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemory();
    pelmaro::fs::writeStandardOutputAsIs();
    pelmaro::fs::setUpConsole(); // UTF-8 names and the progress line in a console window
    const std::vector<std::string> arguments = pelmaro::fs::commandLineWords(argc, argv);
    using pelmaro::CommandAction;
    const pelmaro::cli::CommandLine commandLine =
        pelmaro::cli::parseCommandLine(arguments, pelmaro::fs::processorCount());
    switch (commandLine.action) {
    case CommandAction::ShowHelp:
        std::fputs(pelmaro::cli::helpText().c_str(), stdout);
        return 0;
    case CommandAction::ShowVersion:
        std::fputs(pelmaro::cli::versionText().c_str(), stdout);
        return 0;
    case CommandAction::UsageError:
        // A stale dependency file would let the build pass; a file named on the
        // command line as the dependency file by mistake stays.
        if (const std::string& depFile = commandLine.options.depFile; !depFile.empty()) {
            bool named = false;
            for (std::size_t i = 1; i < arguments.size(); ++i)
                named = named || (arguments[i - 1] != "--depfile" && sameFile(arguments[i], depFile));
            if (!named)
                pelmaro::fs::remove(depFile);
        }
        std::fprintf(stderr,
                     "pelmaro-convert: %s\nTry \"pelmaro-convert --help\" for more information.\n",
                     commandLine.error.c_str());
        return 2;
    case CommandAction::Run:
        break;
    }
    if (commandLine.options.printNames)
        return pelmaro::cli::printPlannedNames(commandLine.files, commandLine.options, {});
    if (commandLine.options.printMaskNames)
        return pelmaro::cli::printMaskNames(commandLine.files, commandLine.options, {});
    const bool progress =
        !commandLine.options.quiet && commandLine.files.size() > 1 && pelmaro::fs::isTerminal(stderr);
    // Some image libraries print their complaints straight to standard error
    // (libpng does, for a damaged file): our own lines go to a copy of it.
    std::FILE* const errorStream = pelmaro::fs::takeStandardError();
    const int status = pelmaro::cli::runBatch(commandLine.files, commandLine.options,
                                              {stdout, errorStream, progress});
    std::fflush(errorStream);
    return status;
}
