#include "HandlerGuard.h"

#include "Application.h"
#include "Errors.h"

#include <QThread>
#include <atomic>

namespace pelmaro::guard_detail {

namespace {
// The innermost call into Qt that our code made on this thread.
thread_local Frame* innermost = nullptr;
std::atomic<int> pastTheGuard{0};

int currentLoopLevel() {
    return QThread::currentThread()->loopLevel();
}

// The call into Qt that encloses the running handler: a modal loop opened since
// that call started runs its handlers as the event loop's own.
Frame* enclosingFrame() {
    return innermost && innermost->loopLevel == currentLoopLevel() ? innermost : nullptr;
}

} // namespace

Frame::Frame() : loopLevel(currentLoopLevel()), outer(innermost) {
    innermost = this;
}

Frame::~Frame() {
    innermost = outer;
}

bool errorPending() {
    const Frame* frame = enclosingFrame();
    return frame && frame->error;
}

void handle(std::exception_ptr error) {
    if (Frame* frame = enclosingFrame()) {
        if (!frame->error)
            frame->error = std::move(error);
        return;
    }
    Application::showError(errorMessageOf(error));
}

} // namespace pelmaro::guard_detail

namespace pelmaro {

int errorsPastTheGuard() {
    return guard_detail::pastTheGuard.load();
}

void countErrorPastTheGuard() {
    ++guard_detail::pastTheGuard;
}

} // namespace pelmaro
