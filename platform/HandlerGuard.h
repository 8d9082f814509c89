// The boundary between Qt and the window's handlers. Qt's widget code is built
// without exception support, so no error may unwind through its frames. Every
// place where Qt calls into our code (connected signals of Qt's widgets, event
// overrides, event filters, queued calls) runs the handler through runGuarded():
// an error ends that handler, with every handler of ours it was running, and is
// shown once in the error box; the event loop goes on. Our own controls call
// our handlers directly, so their errors travel through our own frames only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <exception>
#include <utility>

namespace pelmaro {

// Shows the error of a handler that Qt called in the error box.
void showHandlerError(std::exception_ptr error) noexcept;

// Runs a handler that Qt called; never lets an error out.
template <typename Handler> void runGuarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        showHandlerError(std::current_exception());
    }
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
