#include "OptionDocs.h"

#include "Errors.h"

#include <algorithm>
#include <cstddef>

namespace pelmaro::cli {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Error(message); }

// The lines of a text, each without its line break.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// `text` with its one line `marker` replaced by `replacement` (which ends in a
// line break, as the line did).
std::string replaceLine(std::string_view text, std::string_view marker, std::string_view replacement,
                        std::string_view what) {
    std::string result;
    int found = 0;
    for (const std::string_view line : linesOf(text)) {
        if (line == marker) {
            ++found;
            result += replacement;
        } else {
            result.append(line).push_back('\n');
        }
    }
    if (found != 1)
        refuse(std::string(what) + ": the line \"" + std::string(marker) + "\" is there " +
               std::to_string(found) + " times, not once");
    return result;
}

// --- roff ---------------------------------------------------------------------

// Text as roff prints it: "\" and "-" escaped (a "-" of roff's own is a hyphen,
// not the minus of an option).
std::string roffEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string roffBold(std::string_view text) { return "\\fB" + roffEscaped(text) + "\\fR"; }
std::string roffItalic(std::string_view text) { return "\\fI" + roffEscaped(text) + "\\fR"; }

// The tag of an option's paragraph: its names and its value.
std::string roffTag(const OptionText& option) {
    std::string tag;
    if (option.shortName != 0)
        tag += roffBold(std::string("-") + option.shortName) + ", ";
    tag += roffBold("--" + std::string(option.longName));
    if (!option.choices.empty()) {
        tag += ' ';
        for (std::size_t i = 0; i < option.choices.size(); ++i)
            tag.append(i == 0 ? "" : "|").append(roffBold(option.choices[i]));
    } else if (!option.valueName.empty()) {
        tag += ' ' + roffItalic(option.valueName);
    }
    return tag;
}

// The details as roff text lines: each sentence on a line of its own (roff
// ends a sentence at the end of a line), lines wrapped at spaces, none
// starting with a control character.
std::string roffDetails(std::string_view details) {
    std::string text;
    for (const MarkedText& piece : readMarks(details)) {
        if (piece.kind == MarkedText::Literal) {
            text += roffBold(piece.text);
            continue;
        }
        if (piece.kind == MarkedText::Placeholder) {
            text += roffItalic(piece.text);
            continue;
        }
        const std::string escaped = roffEscaped(piece.text);
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            const bool sentenceEnd = escaped[i] == ' ' && i > 0 && escaped[i - 1] == '.' &&
                                     i + 1 < escaped.size() && escaped[i + 1] >= 'A' &&
                                     escaped[i + 1] <= 'Z';
            text += sentenceEnd ? '\n' : escaped[i];
        }
    }
    constexpr std::size_t width = 80;
    std::string out;
    for (const std::string_view sentence : linesOf(text)) {
        std::string line;
        std::string_view words = sentence;
        while (!words.empty()) {
            const std::size_t space = words.find(' ');
            const std::string_view word = words.substr(0, space);
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                out += line + '\n';
                line.clear();
            }
            if (line.empty() && (word.front() == '.' || word.front() == '\''))
                line = "\\&";
            else if (!line.empty())
                line += ' ';
            line += word;
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        }
        out += line + '\n';
    }
    return out;
}

// --- markdown -------------------------------------------------------------------

// Plain text in a table cell: the characters that markdown would read as marks
// escaped.
std::string markdownEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\`*_|<>[]").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// A code span in a table cell, where "|" would end the cell.
std::string markdownCode(std::string_view text) {
    std::string out = "`";
    for (const char c : text) {
        if (c == '|')
            out += '\\';
        out += c;
    }
    return out + '`';
}

std::string markdownNames(const OptionText& option) {
    std::string names;
    if (option.shortName != 0)
        names += markdownCode(std::string("-") + option.shortName) + ", ";
    std::string longName = "--" + std::string(option.longName);
    if (!option.valueName.empty())
        longName += " <" + option.valueName + ">";
    return names + markdownCode(longName);
}

std::string markdownDetails(std::string_view details) {
    std::string out;
    for (const MarkedText& piece : readMarks(details)) {
        switch (piece.kind) {
        case MarkedText::Plain: out += markdownEscaped(piece.text); break;
        case MarkedText::Literal: out += markdownCode(piece.text); break;
        case MarkedText::Placeholder: out += '*' + markdownEscaped(piece.text) + '*'; break;
        }
    }
    return out;
}

// --- bash -----------------------------------------------------------------------

// What bash runs when the word before the cursor is the option: nothing to
// offer, its words, file or folder names, or numbers of jobs.
std::string completionBody(const OptionText& option) {
    if (option.endsCommand)
        return "            # Nothing follows it.\n"
               "            return\n";
    switch (option.completion) {
    case ValueCompletion::Nothing:
        return "            # A value of one's own: nothing to choose from.\n"
               "            return\n";
    case ValueCompletion::Choices: {
        std::string words;
        for (const char* word : option.choices) {
            if (std::string_view(word).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") !=
                std::string_view::npos)
                refuse("--" + std::string(option.longName) + ": the word \"" + word +
                       "\" would need quoting in the completion");
            words.append(words.empty() ? "" : " ").append(word);
        }
        return "            COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))\n"
               "            return\n";
    }
    case ValueCompletion::Folder:
        return "            _filedir -d\n"
               "            return\n";
    case ValueCompletion::File:
        return "            _filedir\n"
               "            return\n";
    case ValueCompletion::ProcessorCount:
        return "            COMPREPLY=($(compgen -W \"$(seq 1 \"$(nproc 2>/dev/null || echo 1)\")\" "
               "-- \"$cur\"))\n"
               "            return\n";
    }
    return {};
}

// The words that name the option on a command line.
std::vector<std::string> namesOf(const OptionText& option) {
    std::vector<std::string> names;
    if (option.shortName != 0)
        names.push_back(std::string("-") + option.shortName);
    names.push_back("--" + std::string(option.longName));
    return names;
}

// One arm for the options of each body, in the order of their first option.
std::string completionArms(const std::vector<OptionText>& options) {
    std::vector<std::pair<std::string, std::vector<std::string>>> arms; // body, names
    for (const OptionText& option : options) {
        if (option.valueName.empty() && !option.endsCommand)
            continue; // a switch: what follows it is completed as anywhere
        const std::string body = completionBody(option);
        auto arm = std::find_if(arms.begin(), arms.end(),
                                [&body](const auto& known) { return known.first == body; });
        if (arm == arms.end())
            arm = arms.insert(arms.end(), {body, {}});
        for (std::string& name : namesOf(option))
            arm->second.push_back(std::move(name));
    }
    std::string text;
    for (const auto& [body, names] : arms) {
        std::string pattern;
        for (const std::string& name : names)
            pattern.append(pattern.empty() ? "" : " | ").append(name);
        text += "        " + pattern + ")\n" + body + "            ;;\n";
    }
    return text;
}

// Every option's names for compgen -W, wrapped as the template indents them:
// the first line after "        COMPREPLY=($(compgen -W '", the others after
// 12 spaces.
std::string completionNames(const std::vector<OptionText>& options) {
    constexpr std::size_t width = 88;
    std::string text;
    std::size_t lineStart = 0;
    std::size_t room = width - 34;
    for (const OptionText& option : options) {
        for (const std::string& name : namesOf(option)) {
            if (!text.empty() && text.size() - lineStart + 1 + name.size() > room) {
                room = width - 12;
                text += "\n            ";
                lineStart = text.size();
            } else if (!text.empty()) {
                text += ' ';
            }
            text += name;
        }
    }
    return text;
}

} // namespace

std::vector<MarkedText> readMarks(std::string_view details) {
    std::vector<MarkedText> pieces;
    MarkedText piece{MarkedText::Plain, {}};
    const auto close = [&](MarkedText::Kind next) {
        if (piece.text.empty() && piece.kind != MarkedText::Plain)
            refuse("an empty mark in \"" + std::string(details) + "\"");
        if (!piece.text.empty())
            pieces.push_back(piece);
        piece = {next, {}};
    };
    for (const char c : details) {
        if (c < ' ' || c > '~')
            refuse("a character outside printable ASCII in \"" + std::string(details) + "\"");
        if (c == '`' && piece.kind != MarkedText::Placeholder)
            close(piece.kind == MarkedText::Literal ? MarkedText::Plain : MarkedText::Literal);
        else if (c == '*' && piece.kind != MarkedText::Literal)
            close(piece.kind == MarkedText::Placeholder ? MarkedText::Plain : MarkedText::Placeholder);
        else if (c == '`')
            refuse("a \"`\" inside a *placeholder* in \"" + std::string(details) + "\"");
        else
            piece.text += c;
    }
    if (piece.kind != MarkedText::Plain)
        refuse("a mark left open in \"" + std::string(details) + "\"");
    close(MarkedText::Plain);
    return pieces;
}

std::string manualOptions(const std::vector<OptionText>& options) {
    std::string section;
    for (const OptionText& option : options)
        section += ".TP\n" + roffTag(option) + '\n' + roffDetails(option.details);
    return section;
}

std::string fillManual(std::string_view manualTemplate, const std::vector<OptionText>& options) {
    return replaceLine(manualTemplate, kManualMarker, manualOptions(options), "the manual page");
}

std::string fillCompletion(std::string_view completionTemplate,
                           const std::vector<OptionText>& options) {
    const std::string arms = replaceLine(completionTemplate, "@OPTION_VALUES@",
                                         completionArms(options), "the completion");
    const std::size_t at = arms.find("@OPTION_NAMES@");
    if (at == std::string::npos || arms.find("@OPTION_NAMES@", at + 1) != std::string::npos)
        refuse("the completion: \"@OPTION_NAMES@\" is not there once");
    return arms.substr(0, at) + completionNames(options) +
           arms.substr(at + std::string_view("@OPTION_NAMES@").size());
}

std::string markdownTable(const std::vector<OptionText>& options) {
    std::string table = "| option | what |\n|---|---|\n";
    for (const OptionText& option : options)
        table += "| " + markdownNames(option) + " | " + markdownDetails(option.details) + " |\n";
    return table;
}

namespace {

// The places of the marker lines: the line after the first, the line of the
// second.
std::pair<std::size_t, std::size_t> markedLines(const std::vector<std::string_view>& lines) {
    const auto place = [&lines](std::string_view marker) {
        std::size_t found = lines.size();
        int count = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line == marker) {
                found = i;
                ++count;
            }
        }
        if (count != 1)
            refuse("the line \"" + std::string(marker) + "\" is there " + std::to_string(count) +
                   " times, not once");
        return found;
    };
    const std::size_t begin = place(kTableBegin);
    const std::size_t end = place(kTableEnd);
    if (end < begin)
        refuse("\"" + std::string(kTableEnd) + "\" comes before \"" + std::string(kTableBegin) + "\"");
    return {begin + 1, end};
}

} // namespace

std::string markedTable(std::string_view document) {
    const std::vector<std::string_view> lines = linesOf(document);
    auto [first, last] = markedLines(lines);
    const auto blank = [&lines](std::size_t i) {
        return lines[i].find_first_not_of(" \t\r") == std::string_view::npos;
    };
    while (first < last && blank(first))
        ++first;
    while (last > first && blank(last - 1))
        --last;
    std::string table;
    for (std::size_t i = first; i < last; ++i)
        table.append(lines[i]).push_back('\n');
    return table;
}

std::string withMarkedTable(std::string_view document, std::string_view table) {
    const std::vector<std::string_view> lines = linesOf(document);
    const auto [first, last] = markedLines(lines);
    std::string result;
    for (std::size_t i = 0; i < first; ++i)
        result.append(lines[i]).push_back('\n');
    result += table;
    for (std::size_t i = last; i < lines.size(); ++i)
        result.append(lines[i]).push_back('\n');
    return result;
}

} // namespace pelmaro::cli
