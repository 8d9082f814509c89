/*
 * Turns a handler's caught exception into an error box, and keeps an atomic count of the errors
 * that Application::notify() catches.
 */
#include "HandlerGuard.h"

#include "Application.h"
#include "Errors.h"

#include <atomic>

namespace pelmaro {

namespace {
std::atomic<int> pastTheGuard{0};
}

void showHandlerError(std::exception_ptr error) noexcept {
    Application::showError(QString::fromStdString(errorMessageOf(error)));
}

int errorsPastTheGuard() {
    return pastTheGuard.load();
}

void countErrorPastTheGuard() {
    ++pastTheGuard;
}

} // namespace pelmaro
