#include "HandlerGuard.h"

#include "Application.h"
#include "Errors.h"

#include <QThread>
#include <atomic>
#include <new>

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

QString errorMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& raised) {
        return raised.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& raised) {
        return QString::fromUtf8(raised.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

int errorsPastTheGuard() {
    return guard_detail::pastTheGuard.load();
}

void countErrorPastTheGuard() {
    ++guard_detail::pastTheGuard;
}

} // namespace pelmaro
