// Where a top-level window goes on the screen.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace pelmaro {

// The top-left corner of the window's frame (the position QWidget::move takes
// for a window) that centres the whole frame, title bar and borders included,
// on `available`, for a client area of `client` inside a frame of `frame`.
QPoint centredFramePosition(const QRect& available, const QSize& client, const QMargins& frame);

} // namespace pelmaro
