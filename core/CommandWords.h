// The words of a command line read against a program's options, the way both
// programs read theirs: "-qj2" as "-q -j2", "--size=2x2" and "-j=2" as an
// option and its value, a value given as the next argument taken whatever it
// looks like ("--name --help" names "--help"), "--" ending the options. What
// the words get wrong is kept apart, for each program to tell in its words.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmaro {

// One option: its letter (0: none), its long name, whether it takes a value.
struct OptionName {
    char shortName = 0;
    std::string_view longName;
    bool takesValue = false;
};

struct CommandWords {
    // Names of unknown options, in order: "x" of "-x", "bogus" of "--bogus".
    std::vector<std::string> unknown;
    // A switch given a value: "--quiet" of "--quiet=1", "-q" of "-q=1".
    std::string unexpected;
    // The last argument, when it is an option that lacks its value.
    std::string valueMissing;
    // Any other refusal, in the option reader's words.
    std::string refusal;
    // The arguments that are no option, in order.
    std::vector<std::string> files;

    bool refused() const {
        return !unknown.empty() || !unexpected.empty() || !valueMissing.empty() || !refusal.empty();
    }
    bool isSet(std::string_view longName) const;
    // The last value given to the option; "" when none.
    std::string value(std::string_view longName) const;
    // The last value given to the option among the words, read even when the
    // words are refused: "--depfile d.d --bogus" gives "d.d".
    std::string valueAmongWords(std::string_view longName) const;

    // Each option given, by long name, with its values in order (none for a
    // switch), as the option reader took them.
    std::vector<std::pair<std::string, std::vector<std::string>>> given;
    // Each value met among the words, by the long name of its option.
    std::vector<std::pair<std::string, std::string>> valuesAmongWords;
};

// Reads `arguments`, the program's name first.
CommandWords readCommandWords(std::span<const OptionName> options,
                              std::span<const std::string> arguments);

} // namespace pelmaro
