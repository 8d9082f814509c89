/*
 * Filters the events of the whole application before their receivers see them. A key release is
 * reported and then travels on to its control, while wheel events inside the window, and arrow
 * keys on a focused button, are consumed here. Wheel movement gathers in `wheelRemainder_` across
 * events until it makes whole notches.
 */
#include "WindowEvents.h"

#include "HandlerGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace pelmaro {

namespace {
constexpr int wheelNotch = 120;
}

WindowEvents::WindowEvents(QWidget* window, WindowEventHandlers handlers)
    : window_(window), handlers_(std::move(handlers)) {
    qApp->installEventFilter(this);
}

WindowEvents::~WindowEvents() {
    qApp->removeEventFilter(this);
}

// Objects that are not widgets give false, and so do widgets in another top-level window, such as
// a dialog, because window() then returns that one.
bool WindowEvents::isInWindow(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == window_;
}

void WindowEvents::routeWheel(QWheelEvent* event) {
    // Fine-grained wheels send parts of a notch: three events of 50 add up to 150, which runs
    // wheelUp once and leaves 30. A single -250 runs wheelDown twice and leaves -10.
    wheelRemainder_ += event->angleDelta().y();
    while (wheelRemainder_ >= wheelNotch || wheelRemainder_ <= -wheelNotch) {
        const bool down = wheelRemainder_ < 0;
        // Taken off before the handler runs, so a handler that throws does not leave its notch to
        // be counted again.
        wheelRemainder_ += down ? wheelNotch : -wheelNotch;
        if (down)
            handlers_.wheelDown();
        else
            handlers_.wheelUp();
    }
}

void WindowEvents::moveFocusAmongSiblings(QWidget* focused, bool forward) {
    // A control alone in its container keeps the focus.
    QWidget* container = focused->parentWidget();
    QWidget* candidate = focused;
    // The focus chain is a ring, so the walk ends back at `focused` when no sibling qualifies.
    do {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate != focused && candidate->parentWidget() == container &&
            candidate->isVisibleTo(window_) && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
    } while (candidate != focused);
}

bool WindowEvents::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focused = QApplication::focusWidget();
        // Qt offers an ignored key event to the parent widgets in turn, and the filter sees each
        // of these deliveries; counting only the first receiver reports the release once.
        const bool firstReceiver = focused ? watched == focused : watched == window_;
        if (!key->isAutoRepeat() && firstReceiver && isInWindow(watched))
            runGuarded([&] { handlers_.keyUp(key->key(), key->modifiers()); });
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                           key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        if (arrow && button && button == QApplication::focusWidget() && isInWindow(button)) {
            moveFocusAmongSiblings(button,
                                   key->key() == Qt::Key_Down || key->key() == Qt::Key_Right);
            // Consumed even when no sibling took the focus, so the button never acts on the arrow
            // itself.
            return true;
        }
        break;
    }
    case QEvent::Wheel:
        if (isInWindow(watched)) {
            runGuarded([&] { routeWheel(static_cast<QWheelEvent*>(event)); });
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelmaro
