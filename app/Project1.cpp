// The program's entry: the application object, the main window, the event loop.
// `pelmaro --help` and `--version` print and end before any window exists, so
// they need no display; FILE... are added once the window is shown. Without a
// display the window cannot start: that is said in one line, exit status 1,
// instead of the platform plugin's abort.
#include "Application.h"
#include "HandlerGuard.h"
#include "ProgramArguments.h"
#include "Unit1.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// While the application object connects to the display, Qt's messages are held
// back: when the connection fails, Qt ends the program through a fatal message,
// and our one line stands in for its several lines and its abort.
QtMessageHandler heldHandler = nullptr;
QList<std::pair<QtMsgType, QString>> heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("pelmaro: the window cannot start without a display "
                   "(no X11 or Wayland session could be opened); pelmaro-convert converts "
                   "without one\n",
                   stderr);
        std::_Exit(1);
    }
    heldMessages.append({type, message});
}

void openApplication(std::optional<pelmaro::Application>& application, int& argc, char** argv) {
    heldHandler = qInstallMessageHandler(holdMessage);
    application.emplace(argc, argv);
    qInstallMessageHandler(heldHandler);
    for (const auto& [type, message] : heldMessages)
        if (heldHandler)
            heldHandler(type, QMessageLogContext(), message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    heldMessages.clear();
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    using pelmaro::CommandAction;
    // Qt's own options (-platform, -display, ...) are still in argv here, and
    // read as unknown options. Without them, --help and --version are answered
    // before any window exists; the rest is read again once the application
    // object has taken Qt's options out.
    pelmaro::ProgramArguments arguments = pelmaro::readProgramArguments(argumentsOf(argc, argv));
    std::optional<pelmaro::Application> application;
    if (arguments.action == CommandAction::Run || arguments.action == CommandAction::UsageError) {
        openApplication(application, argc, argv);
        arguments = pelmaro::readProgramArguments(argumentsOf(argc, argv));
    }
    if (arguments.action == CommandAction::ShowHelp) {
        std::fputs(qPrintable(pelmaro::programHelpText()), stdout);
        return 0;
    }
    if (arguments.action == CommandAction::ShowVersion) {
        std::fputs(qPrintable(pelmaro::programVersionText()), stdout);
        return 0;
    }
    if (arguments.action == CommandAction::UsageError) {
        std::fprintf(stderr, "pelmaro: %s\nTry 'pelmaro --help'.\n", qPrintable(arguments.error));
        return 2;
    }
    TForm1 form;
    form.show();
    if (!arguments.files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files = arguments.files] {
            pelmaro::runGuarded([&] { form.openFiles(files); });
        });
    return application->exec();
}
