// The preview: shows the entry in the list's current row. Conversion writes
// from what it leaves in the current size and the two views.
#include "Unit1.h"

#include "CompanionFile.h"
#include "OutputNames.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "RawFileReader.h"
#include "SizeText.h"

#include <QLabel>
#include <cstdlib>
#include <limits>
#include <sys/mman.h>

namespace {

// Memory of a large picture, given back when the last QImage using it goes.
struct PictureMemory {
    void* start;
    std::size_t length;
};

void releasePictureMemory(void* info) {
    auto* memory = static_cast<PictureMemory*>(info);
    ::munmap(memory->start, memory->length);
    delete memory;
}

// A width x height RGB32 picture whose every pixel is about to be painted.
// Pictures of a huge page or more get memory of their own, backed by huge pages
// where the kernel allows and faulted in by one call: touched page by page,
// fresh memory costs a page fault per 4 KiB, which on a virtual machine
// outweighs the decoding itself.
QImage newPicture(int width, int height) {
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    const std::size_t length = std::size_t(width) * std::size_t(height) * 4;
    if (length >= hugePage) {
        void* start =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(start, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
            ::madvise(start, length, MADV_POPULATE_WRITE);
#endif
            return QImage(static_cast<uchar*>(start), width, height, qsizetype(width) * 4,
                          QImage::Format_RGB32, releasePictureMemory,
                          new PictureMemory{start, length});
        }
    }
    return QImage(width, height, QImage::Format_RGB32);
}

// `picture` when it can be painted over as a width x height picture, else a new one.
QImage pictureToPaint(QImage picture, int width, int height) {
    if (picture.width() == width && picture.height() == height &&
        picture.format() == QImage::Format_RGB32)
        return picture;
    return newPicture(width, height);
}

} // namespace

void TForm1::ValueListEditor1Click() {
    emit previewRan();
    if (ValueListEditor1->entryCount() == 0)
        return;
    const int row = ValueListEditor1->row();
    const QString path = ValueListEditor1->cell(0, row);
    const pelmaro::ImageSize size = pelmaro::parseSizeTextLeniently(ValueListEditor1->cell(1, row).toStdString());
    ImageWidth = size.width;
    ImageHeight = size.height;
    Label5->setText(QString::number(ImageWidth));
    Label7->setText(QString::number(ImageHeight));
    if (ImageWidth == 0 || ImageHeight == 0)
        return;
    if (listType_ == ListType::Bmp)
        previewBmpEntry(path);
    else if (listType_ == ListType::Raw)
        previewRawEntry(path);
}

int TForm1::pictureHeight() const {
    return ImageHeight == std::numeric_limits<std::int32_t>::min()
               ? std::numeric_limits<std::int32_t>::max()
               : std::abs(ImageHeight);
}

void TForm1::previewBmpEntry(const QString& path) {
    // A negative width describes no picture.
    if (ImageWidth < 0)
        return;
    const int height = pictureHeight();
    Image1->clear();
    Image2->clear();
    Image1->setControlSize(ImageWidth, height);
    Image2->setControlSize(ImageWidth, height);
    Image1->setPicture(pelmaro::toImage(pelmaro::loadBmpPicture(path.toStdString())));
    const QString maskFile = QString::fromStdString(
        pelmaro::findCompanionFile(pelmaro::bitmapMaskNameOf(path.toStdString())));
    if (!maskFile.isEmpty()) {
        Label1->hide();
        Image2->setPicture(pelmaro::toImage(pelmaro::loadBmpPicture(maskFile.toStdString())));
    } else {
        Label1->show();
    }
}

void TForm1::previewRawEntry(const QString& path) {
    // The format is defined for positive sizes only; other sizes load nothing.
    if (ImageWidth < 0 || ImageHeight < 0)
        return;
    // The pictures the views held are painted over when the new ones have the
    // same size: stepping through pictures of one size touches no fresh memory.
    QImage picture = Image1->picture();
    QImage mask = Image2->picture();
    Image1->clear();
    Image2->clear();
    pelmaro::raw::RawFileReader file(path.toStdString(), ImageWidth, ImageHeight);
    Image1->setControlSize(ImageWidth, ImageHeight);
    Image2->setControlSize(ImageWidth, ImageHeight);

    picture = pictureToPaint(std::move(picture), ImageWidth, ImageHeight);
    pelmaro::readRawPicture(file, picture);
    Image1->setPicture(std::move(picture));

    if (file.hasMask()) {
        mask = pictureToPaint(std::move(mask), ImageWidth, ImageHeight);
        pelmaro::readRawMaskPicture(file, mask);
        Image2->setPicture(std::move(mask));
    }
}
