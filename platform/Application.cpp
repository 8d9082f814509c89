#include "Application.h"

#include "Dialogs.h"
#include "Errors.h"

#include <QFileInfo>
#include <exception>

namespace pelmaro {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& error) {
        showError(error.message());
    } catch (const std::bad_alloc&) {
        showError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
    return true;
}

void Application::showError(const QString& message) {
    showMessageBox(QApplication::activeWindow(),
                   {QMessageBox::Critical, programTitle(QCoreApplication::applicationFilePath()),
                    errorBoxText(message)});
}

QString programTitle(const QString& programPath) {
    QString title = QFileInfo(programPath).fileName();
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
