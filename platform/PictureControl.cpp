#include "PictureControl.h"

#include <QPainter>

namespace pelmaro {

namespace {

std::uint32_t colourOf(QRgb rgb) {
    return static_cast<std::uint32_t>(qBlue(rgb)) << 16 |
           static_cast<std::uint32_t>(qGreen(rgb)) << 8 | static_cast<std::uint32_t>(qRed(rgb));
}

QRgb rgbOf(std::uint32_t colour) {
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureControl::clear() {
    picture_ = QImage();
    update();
}

void PictureControl::setControlSize(int width, int height) {
    resize(std::max(width, 0), std::max(height, 0));
}

QImage& PictureControl::surface() {
    if (picture_.isNull()) {
        picture_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    return picture_;
}

std::uint32_t PictureControl::pixel(int x, int y) {
    const QImage& image = surface();
    if (!image.valid(x, y))
        return 0xFFFFFFFFu;
    return colourOf(image.pixel(x, y));
}

void PictureControl::setPixel(int x, int y, std::uint32_t colour) {
    QImage& image = surface();
    if (image.valid(x, y))
        image.setPixel(x, y, rgbOf(colour));
    if (lockCount_ == 0)
        update();
}

void PictureControl::lock() { ++lockCount_; }

void PictureControl::unlock() {
    if (lockCount_ > 0 && --lockCount_ == 0)
        update();
}

void PictureControl::setPicture(QImage picture) {
    picture_ = std::move(picture);
    if (lockCount_ == 0)
        update();
}

void PictureControl::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

} // namespace pelmaro
