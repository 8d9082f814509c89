// The four commands of the file list's context menu: Add file(s)..., Size...,
// Remove and Clear list. The list file is the master copy of the list; every
// command changes it and the list control in the same way.
#include "Unit1.h"

#include "Errors.h"
#include "FileNames.h"
#include "ListFile.h"
#include "SizeProbe.h"
#include "SizeText.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <algorithm>

void TForm1::PopupMenu1Popup() {
    const bool empty = ValueListEditor1->entryCount() == 0;
    // Size... stays disabled for a BMP list even when it has entries.
    Size1->setEnabled(!empty && listType_ != ListType::Bmp);
    Removefilefromlist1->setEnabled(!empty);
    Clearlist1->setEnabled(!empty);
}

// The list's menu opens with its entries enabled for the list as it is now.
void TForm1::showContextMenu(QPoint position) {
    PopupMenu1Popup();
    PopupMenu1->popup(ValueListEditor1->viewport()->mapToGlobal(position));
}

// Gives back the size as list text. The current size changes just when the probe read one from a
// header, so after several files it is that of the last such header, until the preview sets it
// again from the selected row.
QString TForm1::ProbeImageSize(const QString& name, const QString& path) {
    const pelmaro::ProbeResult result = pelmaro::probeImageSize(
        name.toStdString(), path.toStdString(), CheckBox1->isChecked());
    if (result.headerSize) {
        ImageWidth = result.headerSize->width;
        ImageHeight = result.headerSize->height;
    }
    return QString::fromStdString(result.sizeText);
}

bool TForm1::SameTypeAsList(const QStringList& files) const {
    // The type is kept without its dot, so a list of type "RAW" is compared with ".RAW".
    const QString wanted = QLatin1Char('.') + listExtension_;
    return std::all_of(files.begin(), files.end(),
                       [&wanted](const QString& file) { return pelmaro::hasExtension(file.toStdString(), wanted.toStdString()); });
}

void TForm1::Addfile1Click() {
    const QStringList files = pelmaro::chooseFiles(this, OpenDialog1);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    addFiles(files);
}

// Shared by the Add dialog, dropped files and the command line. `files` must not be empty: the
// first one decides the type of an empty list, "/a/pic.bmp" giving "BMP". One file of another type
// refuses the whole group before anything is probed or written.
void TForm1::addFiles(const QStringList& files) {
    if (ValueListEditor1->entryCount() == 0)
        setListType(QString::fromStdString(
            pelmaro::upperCaseAsciiLetters(pelmaro::extensionOf(files.first().toStdString()).erase(0, 1))));
    if (!SameTypeAsList(files)) {
        pelmaro::showMessageBox(this,
                                {QMessageBox::Critical, QStringLiteral("Error"),
                                 QStringLiteral("Cannot add files with different extensions!")});
        return;
    }
    {
        // One list-file object for the whole Add: the file is written once, when
        // it is flushed; a probe error leaves the entries before it written.
        pelmaro::ListFile listFile(listFilePath_);
        for (const QString& file : files)
            listFile.write(file, ProbeImageSize(QString::fromStdString(pelmaro::fileNameOf(file.toStdString())), file));
        listFile.flush();
    }
    // The control is filled from the file, so this must follow the flush. Entries start at grid
    // row 1: with three of them gridRowCount() is 4 and the last entry is row 3.
    reloadList();
    ValueListEditor1Click();
    ValueListEditor1->setRow(ValueListEditor1->gridRowCount() - 1);
}

// Sorts the paths into files to add and names that do not exist, keeping the order given; a
// folder's pictures take the folder's place.
void TForm1::openFiles(const QStringList& paths) {
    QStringList files;
    QStringList missing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Tested before exists(), which is true for a folder as well.
        if (info.isDir()) {
            // The pictures directly inside the folder, not those of its subfolders.
            const QDir folder(path);
            // QDir matches these patterns without regard to case, so "A.RAW" is found too. A
            // folder with both kinds yields a mixed group, which addFiles() refuses as a whole.
            for (const QString& name : folder.entryList(
                     {QStringLiteral("*.raw"), QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
                files.append(folder.filePath(name));
        } else if (info.exists()) {
            files.append(path);
        } else {
            missing.append(QLatin1Char('"') + path + QLatin1Char('"'));
        }
    }
    if (!files.isEmpty())
        addFiles(files);
    // Thrown last, so that one missing name does not keep the existing files out of the list.
    if (!missing.isEmpty()) {
        const QString reason = QString::fromStdString(pelmaro::Error(pelmaro::ErrorCode::FileNotFound).message());
        throw pelmaro::Error(
            QStringLiteral("Cannot add %1. %2").arg(missing.join(QStringLiteral(", ")), reason).toStdString());
    }
}

void TForm1::reloadList() {
    ValueListEditor1->setEntries(pelmaro::readListEntries(listFilePath_));
}

// Expects the extension in capitals and without its dot, as addFiles() passes it: "raw" or ".RAW"
// would count as Other.
void TForm1::setListType(const QString& extension) {
    listExtension_ = extension;
    listType_ = extension == QLatin1String("RAW")   ? ListType::Raw
                : extension == QLatin1String("BMP") ? ListType::Bmp
                                                    : ListType::Other;
    Label9->setText(extension);
}

void TForm1::resetDisplay() {
    listType_ = ListType::None;
    listExtension_.clear();
    Label9->setText(QStringLiteral("None"));
    Label5->setText(QStringLiteral("0"));
    Label7->setText(QStringLiteral("0"));
    Image1->clear();
    Image2->clear();
    Label1->hide();
}

void TForm1::Removefilefromlist1Click() {
    const int row = ValueListEditor1->row();
    // The row's name is the key of its entry in the list file, so it is read before the row goes
    // from the control.
    if (ValueListEditor1->entryCount() > 0) {
        pelmaro::deleteListEntry(listFilePath_, ValueListEditor1->cell(0, row));
        ValueListEditor1->deleteEntryRow(row);
    }
    // With entries left, the preview has to run again, because the views still show the removed
    // picture. Without any, the type is forgotten too, and the next Add may choose another.
    if (ValueListEditor1->entryCount() > 0) {
        ValueListEditor1Click();
        return;
    }
    resetDisplay();
    DeleteListFile();
}

void TForm1::Clearlist1Click() {
    // The file goes first: should its deletion throw, the control still lists the entries.
    DeleteListFile();
    resetDisplay();
    ValueListEditor1->clearEntries();
}

void TForm1::Size1Click() {
    if (ValueListEditor1->entryCount() == 0)
        return;
    const int row = ValueListEditor1->row();
    const pelmaro::ImageSize old = pelmaro::parseSizeTextStrictly(ValueListEditor1->cell(1, row).toStdString());
    const QString prompt = QStringLiteral("Old value:");
    // Braces evaluate their items from left to right, so the width is asked before the height; a
    // call with parentheses would not promise that order.
    pelmaro::ImageSize entered{
        pelmaro::askWholeNumber(
            this, {QStringLiteral("Enter width:"), prompt + QString::number(old.width)}),
        pelmaro::askWholeNumber(
            this, {QStringLiteral("Enter height:"), prompt + QString::number(old.height)})};
    // Zero for both keeps a usable old size: 240 x 320 stays after 0 and 0. A single zero is taken
    // as entered, so 0 and 320 replaces it.
    if (old.width > 0 && old.height > 0 && entered.width == 0 && entered.height == 0)
        entered = old;
    const QString sizeText =
        QString::fromStdString(pelmaro::sizeTextOf(entered.width, entered.height));
    ValueListEditor1->setCell(1, row, sizeText);
    // Without this the next reloadList() would bring the old size back into the control.
    pelmaro::writeListEntry(listFilePath_, ValueListEditor1->cell(0, row), sizeText);
}
