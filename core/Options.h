// Reading a program's command line: the options every program has, and options
// whose value is one word of a few.
#pragma once

#include "Errors.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace pelmaro {

// What a command line asks for.
enum class CommandAction { Run, ShowHelp, ShowVersion, UsageError };

// Adds -h/--help and -v/--version to the parser's options and reads
// `arguments`, the program's name first; "-qj2" reads as "-q -j2". A usage
// error of the parser (an unknown option, a missing value) wins over --help,
// which wins over --version; parser.errorText() tells the error.
CommandAction readOptions(QCommandLineParser& parser, const QStringList& arguments);

// The value paired with the word of a choice option (its default when not
// given), matched in any letter case. Raises "bad --<option> "<word>": give a,
// b or c" for any other word.
template <typename T>
T readChoice(const QCommandLineParser& parser, const QCommandLineOption& option,
             std::initializer_list<std::pair<const char*, T>> choices) {
    const QString word = parser.value(option);
    QStringList words;
    for (const auto& [choiceWord, value] : choices) {
        if (word.toLower() == QLatin1String(choiceWord))
            return value;
        words.append(QLatin1String(choiceWord));
    }
    const QString last = words.takeLast();
    throw Error(QStringLiteral("bad --%1 \"%2\": give %3 or %4")
                    .arg(option.names().constLast(), word, words.join(QStringLiteral(", ")), last));
}

} // namespace pelmaro
