// The picture control: holds at most one picture and shows it at its own size
// from the control's top-left corner, cut at the control's edges, neither
// stretched nor centred. With no picture the control shows nothing.
//
// Pixels are read and set one at a time as colour values with red in bits 0-7,
// green in 8-15 and blue in 16-23. A position outside the held picture reads as
// 0xFFFFFFFF, and the first pixel access to a control without a picture gives it
// a new white picture of the control's size, which it keeps.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace pelmaro {

class PictureControl : public QWidget {
    Q_OBJECT
public:
    explicit PictureControl(QWidget* parent = nullptr);

    bool hasPicture() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    void clear();
    // Sets the control's width and height (the picture is not changed).
    void setControlSize(int width, int height);

    std::uint32_t pixel(int x, int y);
    void setPixel(int x, int y, std::uint32_t colour);

    // The drawing surface for whole-row work: the picture, created white at the
    // control's size when there is none. Paint between lock() and unlock().
    QImage& surface();
    void lock();
    void unlock();
    // Replaces the picture (the surface's content after a whole-picture paint).
    void setPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    int lockCount_ = 0;
};

} // namespace pelmaro
