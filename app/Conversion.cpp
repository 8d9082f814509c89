// "Convert": writes the selected entry, or every entry in turn, in the other
// format beside its source. The output comes from what the preview put into the
// views; a batch selects each entry so that the preview loads it first.
#include "Unit1.h"

#include "BmpWriter.h"
#include "Errors.h"
#include "OutputNames.h"
#include "QtPictures.h"
#include "RawFormat.h"
#include "RawWriter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Posts a press and a release of the Up arrow key to `target`, for the event
// loop to deliver after the running handler.
void queueUpKeystroke(QWidget* target) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(target, new QKeyEvent(type, Qt::Key_Up, Qt::NoModifier));
}

} // namespace

void TForm1::Button2Click() {
    if (ValueListEditor1->entryCount() == 0)
        return;
    const int rowCount = ValueListEditor1->gridRowCount();
    if (ValueListEditor1->entryCount() == 1) {
        convertRow(ValueListEditor1->row());
        return;
    }
    for (int row = 1; row < rowCount; ++row) {
        ValueListEditor1->setRow(row);
        convertRow(row);
        // One Up keystroke per entry, handled after this command has returned:
        // each press (the list's keys) and each release (the window's key-up)
        // moves the selection one row up, back to the first entry. The walk is
        // seen: it previews every entry it passes (entries 2 and 1 after a batch
        // of three), each preview's error shown on its own, which a single jump
        // to the first entry would not do.
        ValueListEditor1->setFocus(Qt::OtherFocusReason);
        queueUpKeystroke(ValueListEditor1);
    }
}

void TForm1::convertRow(int row) {
    const QString source = ValueListEditor1->cell(0, row);
    const bool toRaw = listType_ == ListType::Bmp;
    // Without a size of its own the views may still hold another entry's picture:
    // writing them would give this entry's name to that picture.
    const bool sized =
        toRaw ? ImageWidth > 0 && ImageHeight != 0 : ImageWidth > 0 && ImageHeight > 0;
    if (!sized)
        throw pelmaro::Error(
            QStringLiteral("Cannot convert \"%1\": its size is unknown").arg(source).toStdString());
    // A RAW or BMP entry's preview loads its picture; one that failed leaves the
    // image view empty, and writing it would give a blank picture, or nothing at
    // all, under this entry's name. Lists of other types never load a picture.
    const bool loadable = toRaw || listType_ == ListType::Raw;
    if (loadable && !Image1->hasPicture())
        throw pelmaro::Error(
            QStringLiteral("Cannot convert \"%1\": its picture could not be loaded").arg(source).toStdString());
    const bool withMask = Image2->hasPicture();
    if (toRaw)
        WriteRawFile(QString::fromStdString(pelmaro::outputPathOf(source.toStdString(), "RAW")),
                     withMask);
    else
        WriteBmpFiles(QString::fromStdString(pelmaro::outputPathOf(source.toStdString(), "BMP")),
                      withMask);
}

namespace {

// The picture a view shows, written as a BMP file; a view without a picture
// writes nothing.
void writeViewBmp(const pelmaro::PictureControl& view, const QString& path) {
    if (!view.hasPicture())
        return;
    const QImage& picture = view.picture();
    pelmaro::bmp::writeBmpFile(path.toStdString(), picture.width(), picture.height(),
                               pelmaro::pictureRows(picture, picture.width()));
}

} // namespace

void TForm1::WriteBmpFiles(const QString& path, bool withMask) {
    writeViewBmp(*Image1, path);
    if (withMask)
        writeViewBmp(*Image2,
                     QString::fromStdString(pelmaro::maskOutputPathOf(path.toStdString())));
}

void TForm1::WriteRawFile(const QString& path, bool withMask) {
    const int width = ImageWidth;
    const int height = pictureHeight();
    pelmaro::raw::checkImageSize(width, height);
    // convertRow() writes a RAW file only from a loaded picture, and a mask plane
    // only from a loaded mask.
    const pelmaro::RowSource pixels = pelmaro::pictureRows(Image1->picture(), width);
    const pelmaro::RowSource mask =
        withMask ? pelmaro::pictureRows(Image2->picture(), width) : pelmaro::RowSource();
    pelmaro::raw::writeRawFile(path.toStdString(), width, height, pixels, withMask ? &mask : nullptr);
}
