/*
 * Centres by the outer size; a window larger than `available` overhangs it on both sides.
 */
#include "WindowPlacement.h"

namespace pelmaro {

QPoint centredFramePosition(const QRect& available, const QSize& client, const QMargins& frame) {
    const QSize whole = client.grownBy(frame);
    // Width 1920 and a whole of 802 give an offset of 559.
    return {available.left() + (available.width() - whole.width()) / 2,
            available.top() + (available.height() - whole.height()) / 2};
}

} // namespace pelmaro
