#include "ProgramArguments.h"

#include "PelmaroVersion.h"

#include <QCommandLineParser>
#include <QDir>

namespace pelmaro {

namespace {

// Adds -h/--help and -v/--version to the parser's options and reads
// `arguments`, the program's name first; "-qj2" reads as "-q -j2". A usage
// error of the parser (an unknown option, a missing value) wins over --help,
// which wins over --version; parser.errorText() tells the error.
CommandAction readOptions(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOptions({help, version});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    if (!parser.parse(arguments))
        return CommandAction::UsageError;
    if (parser.isSet(help))
        return CommandAction::ShowHelp;
    if (parser.isSet(version))
        return CommandAction::ShowVersion;
    return CommandAction::Run;
}

// Why the arguments are refused; empty when they are not.
QString refusalOf(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option %1%2")
            .arg(unknown[0].size() == 1 ? "-" : "--", unknown[0]);
    // A lone "-" is no file name, unless it follows "--".
    if (arguments.mid(0, arguments.indexOf(QStringLiteral("--"))).contains(QStringLiteral("-")))
        return QStringLiteral("unknown option -");
    if (parser.positionalArguments().contains(QString()))
        return QStringLiteral("an empty FILE name");
    return parser.errorText(); // empty without an error
}

} // namespace

ProgramArguments readProgramArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    ProgramArguments result;
    result.action = readOptions(parser, QStringList(QStringLiteral("pelmaro")) + arguments);
    result.error = refusalOf(parser, arguments);
    if (!result.error.isEmpty())
        result.action = CommandAction::UsageError;
    else if (result.action == CommandAction::Run)
        for (const QString& file : parser.positionalArguments())
            result.files.append(QDir::cleanPath(QDir::current().absoluteFilePath(file)));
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

QString programVersionText() { return QStringLiteral("pelmaro " PELMARO_VERSION "\n"); }

} // namespace pelmaro
