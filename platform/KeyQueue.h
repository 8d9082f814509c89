// Keystrokes queued for after the running handler: they are posted, so the
// event loop delivers them, in order, once the handler has returned.
#pragma once

class QWidget;

namespace pelmaro {

// Queues a press and a release of the Up arrow key for the widget that has the
// input focus now (or `fallback` when none has).
void queueUpKeystroke(QWidget* fallback);

} // namespace pelmaro
