#include "Application.h"

#include "Dialogs.h"
#include "Errors.h"
#include "FileNames.h"
#include "HandlerGuard.h"

#include <exception>

namespace pelmaro {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // The last resort: handlers run inside their own guard, so an error that
    // arrives here has unwound through Qt's frames. It is counted, and shown.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        countErrorPastTheGuard();
        showError(QString::fromStdString(errorMessageOf(std::current_exception())));
    }
    return true;
}

void Application::showError(const QString& message) {
    showMessageBox(QApplication::activeWindow(),
                   {QMessageBox::Critical, programTitle(QCoreApplication::applicationFilePath()),
                    errorBoxText(message)});
}

QString programTitle(const QString& programPath) {
    QString title = QString::fromStdString(fileNameOf(programPath.toStdString()));
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    title = title.toLower();
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title;
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace pelmaro
