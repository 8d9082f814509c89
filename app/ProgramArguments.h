// The window program's command line: FILE... to add to the list, and the two
// options that print and exit without a window.
#pragma once

#include <QString>
#include <QStringList>

namespace pelmaro {

struct ProgramArguments {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, UsageError };
    Action action = Action::OpenWindow;
    // The files to add, made absolute against the current folder and cleaned of
    // "." and ".." parts, in the order given.
    QStringList files;
    // Why the command line is refused (Action::UsageError).
    QString error;
};

// Reads the arguments that follow the program's name. -h/--help wins over
// -v/--version, which wins over an unknown option; "--" ends the options, so
// that a file may be named "--help".
ProgramArguments readProgramArguments(const QStringList& arguments);

QString programHelpText();
QString programVersionText();

} // namespace pelmaro
