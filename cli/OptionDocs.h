// The option table's texts (optionTexts() of CommandLine.h) as the files made
// from them at build time: the OPTIONS section of the manual page (roff), the
// bash completion's option names and values, and the table of the
// documentation (markdown). pelmaro_option_docs (OptionDocsMain.cpp) writes
// them; --help is made from the same table by the converter itself.
#pragma once

#include "CommandLine.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmaro::cli {

// A piece of an option's details: plain text, `literal` or *placeholder*.
struct MarkedText {
    enum Kind { Plain, Literal, Placeholder } kind;
    std::string text;

    bool operator==(const MarkedText&) const = default;
};

// The pieces of a details text; raises Error for a mark left open, an empty
// piece between marks, or a character outside printable ASCII.
std::vector<MarkedText> readMarks(std::string_view details);

// The manual page's OPTIONS section, without its .SH line: a .TP paragraph for
// each option.
std::string manualOptions(const std::vector<OptionText>& options);

// `manualTemplate` with its line kManualMarker replaced by the OPTIONS
// section; raises Error unless the line is there exactly once.
inline constexpr std::string_view kManualMarker =
    ".\\\" The build writes the options here, from the option table of cli/CommandLine.cpp.";
std::string fillManual(std::string_view manualTemplate, const std::vector<OptionText>& options);

// `completionTemplate` (a bash completion function) with its line
// "@OPTION_VALUES@" replaced by the arms of a `case $prev in` that complete
// each option's value, and "@OPTION_NAMES@" by every option's names; raises
// Error unless each is there exactly once.
std::string fillCompletion(std::string_view completionTemplate,
                           const std::vector<OptionText>& options);

// The documentation's table, columns "option" and "what", with a line break
// after each row.
std::string markdownTable(const std::vector<OptionText>& options);

// The lines of a markdown file between kTableBegin and kTableEnd (each a line
// of its own), with blank lines at either end left out; raises Error unless
// each marker is there once, the first before the second.
inline constexpr std::string_view kTableBegin = "<!-- options:begin -->";
inline constexpr std::string_view kTableEnd = "<!-- options:end -->";
std::string markedTable(std::string_view document);

// `document` with the text between its markers replaced by `table`.
std::string withMarkedTable(std::string_view document, std::string_view table);

} // namespace pelmaro::cli
