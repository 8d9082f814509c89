/*
 * Registers the two common options, parses once and maps the outcome to one action, leaving any
 * printing or exiting to the caller.
 */
#include "Options.h"

namespace pelmaro {

CommandAction readOptions(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOptions({help, version});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Unlike process(), parse() only returns false on an error.
    if (!parser.parse(arguments))
        return CommandAction::UsageError;
    if (parser.isSet(help))
        return CommandAction::ShowHelp;
    if (parser.isSet(version))
        return CommandAction::ShowVersion;
    return CommandAction::Run;
}

} // namespace pelmaro
