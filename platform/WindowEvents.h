// The window's share of the application's events, seen before the control that
// has the focus:
//   - key preview: every key release (auto-repeat releases are not releases)
//     reaches the window's key-up handler once, whichever control has the focus;
//   - arrow keys on a focused button move the focus among the controls of the
//     same container, as between dialog controls;
//   - wheel notches (120 units each) anywhere in the window run the window's
//     wheel handlers, whichever control has the focus.
// The handlers run inside the guard (HandlerGuard.h).
#pragma once

#include <QObject>
#include <functional>

class QWheelEvent;
class QWidget;

namespace pelmaro {

struct WindowEventHandlers {
    std::function<void(int key, Qt::KeyboardModifiers shift)> keyUp;
    std::function<void()> wheelUp;
    std::function<void()> wheelDown;
};

class WindowEvents : public QObject {
public:
    // Watches the application's events for `window` until it is destroyed.
    WindowEvents(QWidget* window, WindowEventHandlers handlers);
    ~WindowEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInWindow(QObject* object) const;
    void routeWheel(QWheelEvent* event);
    void moveFocusAmongSiblings(QWidget* focused, bool forward);

    QWidget* window_;
    WindowEventHandlers handlers_;
    int wheelRemainder_ = 0;
};

} // namespace pelmaro
