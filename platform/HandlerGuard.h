// The boundary between Qt and the window's handlers. Qt's widget code is built
// without exception support, so no error may unwind through its frames. Every
// place where Qt calls into our code (connected signals, event overrides, event
// filters, queued calls) runs the handler through runGuarded(); every place where
// our code calls into Qt and Qt may call back into our handlers (emitting the
// list's click event, sending an event) goes through callThroughQt().
//
// An error ends the handler that raised it and every handler that called it:
//   - raised in a handler that Qt called from the event loop, it is shown in the
//     error box, once, and the loop goes on;
//   - raised in a handler that our code reached through Qt, the guard keeps it,
//     further handlers of the same call do not run, and callThroughQt() rethrows
//     it once Qt's call has returned, so it travels on through our own frames only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace pelmaro {

namespace guard_detail {
// One call into Qt, innermost first; it collects the error of a handler that
// Qt called back meanwhile.
class Frame {
public:
    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    int loopLevel;
    std::exception_ptr error;
    Frame* outer;
};
bool errorPending();
void handle(std::exception_ptr error);
} // namespace guard_detail

// Runs a handler that Qt called; never lets an error out.
template <typename Handler> void runGuarded(Handler&& handler) noexcept {
    if (guard_detail::errorPending())
        return;
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        guard_detail::handle(std::current_exception());
    }
}

// Calls into Qt; an error that a guarded handler raised meanwhile is rethrown here.
template <typename Call> void callThroughQt(Call&& call) {
    std::exception_ptr error;
    {
        guard_detail::Frame frame;
        std::forward<Call>(call)();
        error = frame.error;
    }
    if (error)
        std::rethrow_exception(error);
}

// connect() for a handler of `receiver`: the handler runs through runGuarded().
template <typename Sender, typename Signal, typename Receiver, typename... Args>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*handler)(Args...)) {
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        runGuarded([&] { (receiver->*handler)(args...); });
    });
}

// Errors that reached the application object's last-resort catch, that is,
// unwound through Qt's frames. Zero in a sound run; the tests check it.
int errorsPastTheGuard();
void countErrorPastTheGuard();

} // namespace pelmaro
