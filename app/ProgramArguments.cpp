/*
 * Turns the command line into one action and, for a normal run, the files to open. The words are
 * first split into options and files, then checked for a reason to refuse them, and the action is
 * chosen from the result. Nothing is printed or opened here, so the caller can read the arguments
 * both before and after the application object exists.
 */
#include "ProgramArguments.h"

#include "CommandWords.h"
#include "PelmaroVersion.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace pelmaro {

namespace {

const std::array<OptionName, 2> optionNames{{
    {'h', "help", false},
    {'v', "version", false},
}};

// Why the words are refused; empty when they are not.
QString refusalOf(const CommandWords& words, const std::vector<std::string>& arguments) {
    // The tests run in order and the first that fails gives the message. The dashes are put back
    // by length: "x" is reported as "-x", "foo" as "--foo".
    if (!words.unknown.empty())
        return QStringLiteral("unknown option %1%2")
            .arg(words.unknown[0].size() == 1 ? "-" : "--", QString::fromStdString(words.unknown[0]));
    // A lone "-" is no file name, unless it follows "--".
    const auto optionsEnd = std::find(arguments.begin(), arguments.end(), "--");
    // Without a "--" the search covers the whole list. "pelmaro -- -" passes, "pelmaro - --" is
    // refused.
    if (std::find(arguments.begin(), optionsEnd, "-") != optionsEnd)
        return QStringLiteral("unknown option -");
    // Made absolute, an empty name would become the current folder, and its pictures would be
    // added.
    if (std::find(words.files.begin(), words.files.end(), std::string()) != words.files.end())
        return QStringLiteral("an empty FILE name");
    if (!words.unexpected.empty())
        return QStringLiteral("Unexpected value after '%1'.").arg(QString::fromStdString(words.unexpected));
    return QString::fromStdString(words.refusal);
}

} // namespace

ProgramArguments readProgramArguments(const QStringList& arguments) {
    // The caller leaves out the program's name, so one is put in its place at the front, as in
    // argv.
    std::vector<std::string> list{"pelmaro"};
    for (const QString& argument : arguments)
        list.push_back(argument.toStdString());
    const CommandWords words = readCommandWords(optionNames, list);
    ProgramArguments result;
    result.error = refusalOf(words, list);
    // `files` is filled just for a normal run. In folder /home/u, "pics/../a.raw" becomes
    // "/home/u/a.raw".
    if (!result.error.isEmpty())
        result.action = CommandAction::UsageError;
    else if (words.isSet("help"))
        result.action = CommandAction::ShowHelp;
    else if (words.isSet("version"))
        result.action = CommandAction::ShowVersion;
    else
        for (const std::string& file : words.files)
            result.files.append(
                QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(file))));
    return result;
}

QString programHelpText() {
    return QStringLiteral(
        "pelmaro [FILE...]\n"
        "  Opens the window and adds the FILEs to its list as one \"Add file(s)...\" would:\n"
        "  all of one extension (RAW or BMP), a RAW file's size from the (WxH) group of\n"
        "  its name, the last one selected. A folder adds the RAW and BMP files directly\n"
        "  inside it, in name order. Files that do not exist are named in an error box.\n"
        "  -h, --help      print this help and exit\n"
        "  -v, --version   print the version and exit\n"
        "  --              the arguments after it are files, even when they begin with \"-\"\n"
        "See pelmaro-convert for converting without a window.\n");
}

// The text ends its own line, since fputs() adds no line break.
QString programVersionText() { return QStringLiteral("pelmaro " PELMARO_VERSION "\n"); }

} // namespace pelmaro
