// pelmaro_option_docs: the converter's option table written into the files
// made from it, run by the build (through the emulator of a cross build).
//
//   pelmaro_option_docs manual <template> <page>      the manual page
//   pelmaro_option_docs completion <template> <file>  the bash completion
//   pelmaro_option_docs table <file>                  the documentation's table
//   pelmaro_option_docs update-table <document>       the table between the
//       marker lines of a markdown document, rewritten when it differs
//   pelmaro_option_docs check-table <document>        exit 1 when the table
//       between the marker lines differs from the option table
//
// Files are written as LF bytes on every system.
#include "CommandLine.h"
#include "Errors.h"
#include "Files.h"
#include "OptionDocs.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using pelmaro::Error;

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whole or not at all, as every output is placed: a failed update leaves the
// document as it was.
void writeText(const std::string& path, const std::string& text) {
    pelmaro::AtomicFileWriter file(path, pelmaro::WriteErrors::Stream);
    file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.commit();
}

// The first line at which two texts differ, for the message of check-table.
std::string firstDifference(const std::string& found, const std::string& wanted) {
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < found.size() && i < wanted.size() && found[i] == wanted[i]; ++i)
        if (found[i] == '\n') {
            ++line;
            start = i + 1;
        }
    const auto lineAt = [start](const std::string& text) {
        if (start >= text.size())
            return std::string("(nothing)");
        return text.substr(start, text.find('\n', start) - start);
    };
    return "line " + std::to_string(line) + " of the table:\n  there: " + lineAt(found) +
           "\n  wanted: " + lineAt(wanted);
}

int run(const std::vector<std::string>& arguments) {
    using namespace pelmaro::cli;
    const std::vector<OptionText>& options = optionTexts();
    const std::string what = arguments.size() > 1 ? arguments[1] : "";
    if (what == "manual" && arguments.size() == 4) {
        writeText(arguments[3], fillManual(readText(arguments[2]), options));
    } else if (what == "completion" && arguments.size() == 4) {
        writeText(arguments[3], fillCompletion(readText(arguments[2]), options));
    } else if (what == "table" && arguments.size() == 3) {
        writeText(arguments[2], markdownTable(options));
    } else if (what == "update-table" && arguments.size() == 3) {
        const std::string document = readText(arguments[2]);
        const std::string updated = withMarkedTable(document, markdownTable(options));
        if (updated != document) {
            writeText(arguments[2], updated);
            std::printf("%s: the option table written\n", arguments[2].c_str());
        }
    } else if (what == "check-table" && arguments.size() == 3) {
        const std::string found = markedTable(readText(arguments[2]));
        const std::string wanted = markdownTable(options);
        if (found != wanted) {
            std::fprintf(stderr,
                         "%s: the table between \"%s\" and \"%s\" is not the converter's option "
                         "table, from %s\n(cmake --build <build> --target option-docs-table "
                         "writes it)\n",
                         arguments[2].c_str(), std::string(kTableBegin).c_str(),
                         std::string(kTableEnd).c_str(), firstDifference(found, wanted).c_str());
            return 1;
        }
        std::printf("%s: the option table is the converter's (%zu options)\n", arguments[2].c_str(),
                    options.size());
    } else {
        std::fputs("usage: pelmaro_option_docs manual <template> <page> | completion <template> "
                   "<file> | table <file> | update-table <document> | check-table <document>\n",
                   stderr);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv, argv + argc));
    } catch (const Error& error) {
        std::fprintf(stderr, "pelmaro_option_docs: %s\n", error.message().c_str());
        return 1;
    }
}
