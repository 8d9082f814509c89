// "Convert": writes the selected entry, or every entry in turn, in the other
// format beside its source. The output comes from what the preview put into the
// views; a batch selects each entry so that the preview loads it first.
#include "Unit1.h"

#include "Errors.h"
#include "KeyQueue.h"
#include "RawFile.h"
#include "RawFormat.h"

#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// <folder><file name less its last three characters><extension>
QString outputPathOf(const QString& source, const QString& extension) {
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = source.left(slash + 1);
    const QString name = source.mid(slash + 1);
    const QString base = name.size() > 3 ? name.chopped(3) : QString();
    return folder + base + extension;
}

// <output path less its last four characters>_mask.BMP, the four characters
// taken from the file name only: an output named after the direction alone
// ("BMP") keeps its mask in its own folder.
QString maskPathOf(const QString& output) {
    const qsizetype nameStart = output.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype cut = std::max(nameStart, output.size() - 4);
    return output.left(cut) + QStringLiteral("_mask.BMP");
}

int magnitude(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<int>::max()
                                                              : std::abs(value);
}

} // namespace

void TForm1::Button2Click() {
    if (ValueListEditor1->entryCount() == 0)
        return;
    const int rowCount = ValueListEditor1->gridRowCount();
    const QString listType = Label9->text();
    if (ValueListEditor1->entryCount() == 1) {
        convertRow(ValueListEditor1->row(), listType);
        return;
    }
    for (int row = 1; row < rowCount; ++row) {
        ValueListEditor1->setRow(row);
        convertRow(row, listType);
        // The keystrokes are handled after this command returns, walking the
        // selection back to the first entry.
        ValueListEditor1->setFocus(Qt::OtherFocusReason);
        pelmaro::queueUpKeystroke(ValueListEditor1);
    }
}

void TForm1::convertRow(int row, const QString& listType) {
    const QString source = ValueListEditor1->cell(0, row);
    const bool toRaw = listType == QLatin1String("BMP");
    // Without a size of its own the views may still hold another entry's picture:
    // writing them would give this entry's name to that picture.
    const bool sized = toRaw ? ImageWidth > 0 && ImageHeight != 0 : ImageWidth > 0 && ImageHeight > 0;
    if (!sized)
        throw pelmaro::Error(QStringLiteral("Cannot convert \"%1\": its size is unknown").arg(source));
    // A RAW or BMP entry's preview loads its picture; one that failed leaves the
    // image view empty, and writing it would give a blank picture, or nothing at
    // all, under this entry's name. Lists of other types never load a picture.
    const bool loadable = toRaw || listType == QLatin1String("RAW");
    if (loadable && !Image1->hasPicture())
        throw pelmaro::Error(
            QStringLiteral("Cannot convert \"%1\": its picture could not be loaded").arg(source));
    const bool withMask = Image2->hasPicture();
    if (toRaw)
        WriteRawFile(outputPathOf(source, QStringLiteral("RAW")), withMask);
    else
        WriteBmpFiles(outputPathOf(source, QStringLiteral("BMP")), withMask);
}

void TForm1::WriteBmpFiles(const QString& path, bool withMask) {
    Image1->saveBmpFile(path);
    if (withMask)
        Image2->saveBmpFile(maskPathOf(path));
}

void TForm1::WriteRawFile(const QString& path, bool withMask) {
    const int width = ImageWidth;
    const int height = magnitude(ImageHeight);
    pelmaro::raw::checkImageSize(width, height);
    const std::vector<std::uint8_t> pixels =
        pelmaro::raw::encodePixelPlane(Image1->surface(), width, height);
    const std::vector<std::uint8_t> mask =
        withMask ? pelmaro::raw::encodeMaskPlane(Image2->surface(), width, height)
                 : pelmaro::raw::unmaskedMaskPlane(width, height);
    pelmaro::raw::writeRawFile(path, pixels, mask);
}
