/*
 * Keeps one image and paints it unscaled; setting or clearing it schedules a repaint, and a
 * negative width or height is raised to zero.
 */
#include "PictureControl.h"

#include <QPainter>

namespace pelmaro {

void PictureControl::clear() {
    picture_ = QImage();
    update();
}

void PictureControl::setControlSize(int width, int height) {
    resize(std::max(width, 0), std::max(height, 0));
}

void PictureControl::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void PictureControl::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

} // namespace pelmaro
