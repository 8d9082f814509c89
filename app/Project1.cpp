// The program's entry: the application object, the main window, the event loop.
// `pelmaro --help` and `--version` print and end before any window exists, so
// they need no display; FILE... are added once the window is shown.
#include "Application.h"
#include "HandlerGuard.h"
#include "ProgramArguments.h"
#include "Unit1.h"

#include <QTimer>
#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    using pelmaro::ProgramArguments;
    // Qt's own options (-platform, -display, ...) are still in argv here; the
    // application object takes them out, and only what is left is read as files.
    const ProgramArguments::Action early =
        pelmaro::readProgramArguments(argumentsOf(argc, argv)).action;
    if (early == ProgramArguments::Action::ShowHelp) {
        std::fputs(qPrintable(pelmaro::programHelpText()), stdout);
        return 0;
    }
    if (early == ProgramArguments::Action::ShowVersion) {
        std::fputs(qPrintable(pelmaro::programVersionText()), stdout);
        return 0;
    }

    pelmaro::Application application(argc, argv);
    const ProgramArguments arguments = pelmaro::readProgramArguments(argumentsOf(argc, argv));
    if (arguments.action == ProgramArguments::Action::UsageError) {
        std::fprintf(stderr, "pelmaro: %s\nTry 'pelmaro --help'.\n", qPrintable(arguments.error));
        return 2;
    }
    TForm1 form;
    form.show();
    if (!arguments.files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files = arguments.files] {
            pelmaro::runGuarded([&] { form.openFiles(files); });
        });
    return application.exec();
}
