/*
 * Posts a key press, then its release, to one widget picked at the call, so a later focus change
 * does not redirect them.
 */
#include "KeyQueue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pelmaro {

void queueUpKeystroke(QWidget* fallback) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = fallback;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier));
}

} // namespace pelmaro
