#include "ProgramArguments.h"

#include "PelmaroVersion.h"

#include <QDir>

namespace pelmaro {

ProgramArguments readProgramArguments(const QStringList& arguments) {
    ProgramArguments result;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) {
            if (argument == u"--")
                optionsEnded = true;
            else if (argument == u"-h" || argument == u"--help")
                help = true;
            else if (argument == u"-v" || argument == u"--version")
                version = true;
            else if (result.error.isEmpty())
                result.error = QStringLiteral("unknown option %1").arg(argument);
            continue;
        }
        if (argument.isEmpty()) {
            if (result.error.isEmpty())
                result.error = QStringLiteral("an empty FILE name");
            continue;
        }
        result.files.append(QDir::cleanPath(QDir::current().absoluteFilePath(argument)));
    }
    if (help)
        result.action = ProgramArguments::Action::ShowHelp;
    else if (version)
        result.action = ProgramArguments::Action::ShowVersion;
    else if (!result.error.isEmpty())
        result.action = ProgramArguments::Action::UsageError;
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
