#include "CommandWords.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace pelmaro {

namespace {

const OptionName* optionNamed(std::span<const OptionName> options, std::string_view name) {
    for (const OptionName& option : options)
        if (name == option.longName || (name.size() == 1 && option.shortName && name[0] == option.shortName))
            return &option;
    return nullptr;
}

// The arguments as the option reader takes them, each option a word of its
// own ("--" and its long name) and its value the next. Unknown options are
// taken out into `words.unknown`; a switch given a value sets
// `words.unexpected` to what came before the "=".
std::vector<std::string> splitWords(std::span<const OptionName> options,
                                    std::span<const std::string> arguments, CommandWords& words) {
    std::vector<std::string> split;
    const auto option = [&](const OptionName& name) { split.push_back("--" + std::string(name.longName)); };
    const auto value = [&](const OptionName& name, std::string text) {
        words.valuesAmongWords.emplace_back(name.longName, text);
        split.push_back(std::move(text));
    };
    bool positional = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto takeNext = [&](const OptionName& name) {
            if (i + 1 < arguments.size())
                value(name, arguments[++i]);
        };
        if (positional || argument.size() < 2 || argument[0] != '-') {
            split.push_back(argument);
        } else if (argument == "--") {
            positional = true;
            split.push_back(argument);
        } else if (argument[1] == '-') {
            const std::size_t assign = argument.find('=');
            const std::string name = argument.substr(2, assign == std::string::npos ? assign : assign - 2);
            const OptionName* known = optionNamed(options, name);
            if (known == nullptr) {
                words.unknown.push_back(name);
            } else if (assign != std::string::npos && !known->takesValue) {
                words.unexpected = argument.substr(0, assign);
            } else {
                option(*known);
                if (assign != std::string::npos)
                    value(*known, argument.substr(assign + 1));
                else if (known->takesValue)
                    takeNext(*known);
            }
        } else {
            // Single letters, each an option; the first that takes a value takes
            // the rest of the word ("=" after it dropped). A word that ends in
            // an option reads an "=" in it as that option's value: the next
            // argument for one that takes a value and has none, and an
            // unexpected value for a switch ("-q=1").
            const std::size_t assign = argument.find('=');
            const OptionName* last = nullptr;
            bool valueFound = false;
            for (std::size_t pos = 1; pos < argument.size(); ++pos) {
                last = optionNamed(options, std::string_view(argument).substr(pos, 1));
                if (last == nullptr) {
                    words.unknown.emplace_back(1, argument[pos]);
                    continue;
                }
                option(*last);
                if (last->takesValue) {
                    if (pos + 1 < argument.size()) {
                        value(*last, argument.substr(pos + 1 + (argument[pos + 1] == '=' ? 1 : 0)));
                        valueFound = true;
                    }
                    break;
                }
                if (pos + 1 < argument.size() && argument[pos + 1] == '=')
                    break;
            }
            if (last != nullptr && !valueFound) {
                if (!last->takesValue && assign != std::string::npos)
                    words.unexpected = argument.substr(0, assign);
                else if (last->takesValue && assign != std::string::npos)
                    value(*last, argument.substr(assign + 1));
                else if (last->takesValue)
                    takeNext(*last);
            }
        }
    }
    return split;
}

} // namespace

bool CommandWords::isSet(std::string_view longName) const {
    return std::any_of(given.begin(), given.end(),
                       [longName](const auto& option) { return option.first == longName; });
}

std::string CommandWords::value(std::string_view longName) const {
    for (const auto& [name, values] : given)
        if (name == longName && !values.empty())
            return values.back();
    return {};
}

std::string CommandWords::valueAmongWords(std::string_view longName) const {
    std::string last;
    for (const auto& [name, text] : valuesAmongWords)
        if (name == longName)
            last = text;
    return last;
}

CommandWords readCommandWords(std::span<const OptionName> options,
                              std::span<const std::string> arguments) {
    CommandWords words;
    std::vector<std::string> split = splitWords(options, arguments, words);

    CLI::App reader;
    reader.set_help_flag(); // help is an option like any other: a usage error wins over it
    reader.allow_extras(false);
    // "/name" is a path on every system, never an option (CLI11 reads it as
    // one on Windows unless told).
    reader.allow_windows_style_options(false);
    std::vector<std::pair<const OptionName*, CLI::Option*>> read;
    for (const OptionName& option : options) {
        std::string names = "--" + std::string(option.longName);
        if (option.shortName)
            names = std::string("-") + option.shortName + ",--" + option.shortName + "," + names;
        read.emplace_back(&option, option.takesValue ? reader.add_option(names)->expected(1)->take_all()
                                                     : reader.add_flag(names));
    }
    reader.add_option("FILE", words.files);
    std::reverse(split.begin(), split.end()); // the reader takes them last first
    try {
        reader.parse(split);
    } catch (const CLI::ArgumentMismatch&) {
        words.valueMissing = arguments.back(); // only the last argument can lack its value
        return words;
    } catch (const CLI::ParseError& error) {
        words.refusal = error.what();
        return words;
    }
    for (const auto& [option, given] : read)
        if (given->count() > 0)
            words.given.emplace_back(option->longName, given->results());
    return words;
}

} // namespace pelmaro
