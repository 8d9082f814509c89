// The application object: runs the event loop and shows every error that
// escapes an event handler in the error box, after which the loop goes on.
#pragma once

#include <QApplication>

namespace pelmaro {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // Delivers the event. Handlers catch their own errors (HandlerGuard.h); one
    // that still arrives here is counted as a fault, then shown.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows `message` in the error box, over the active window.
    static void showError(const QString& message);
};

// The program's title: the program file's name without its folder, cut at its
// first ".", the first letter upper case and every other letter lower case.
QString programTitle(const QString& programPath);

// The text of the error box: a full stop is added when the message's last
// character sorts after ".".
QString errorBoxText(const QString& message);

} // namespace pelmaro
