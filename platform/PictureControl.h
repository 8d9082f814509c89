// The picture control: holds at most one picture and shows it at its own size
// from the control's top-left corner, cut at the control's edges, neither
// stretched nor centred. With no picture the control shows nothing.
#pragma once

#include <QImage>
#include <QWidget>

namespace pelmaro {

class PictureControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    bool hasPicture() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    void clear();
    // Sets the control's width and height (the picture is not changed).
    void setControlSize(int width, int height);

    // Replaces the picture.
    void setPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace pelmaro
