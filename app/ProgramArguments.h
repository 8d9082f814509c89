// The window program's command line: FILE... to add to the list, and the two
// options that print and exit without a window.
#pragma once

#include "CommandAction.h"

#include <QString>
#include <QStringList>

namespace pelmaro {

struct ProgramArguments {
    CommandAction action = CommandAction::Run;
    // The files to add, made absolute against the current folder and cleaned of
    // "." and ".." parts, in the order given.
    QStringList files;
    // Why the command line is refused (CommandAction::UsageError).
    QString error;
};

// Reads the arguments that follow the program's name. A usage error (an
// unknown option, a lone "-", an empty name) wins over -h/--help, which wins
// over -v/--version; "--" ends the options, so that a file may be named
// "--help".
ProgramArguments readProgramArguments(const QStringList& arguments);

QString programHelpText();
QString programVersionText();

} // namespace pelmaro
