// The main window: its controls (from Unit1.ui), its lifecycle, the navigation
// of the file list, help and about. The handlers of the list commands live in
// ListCommands.cpp, the preview in Preview.cpp and conversion in
// Conversion.cpp; all are members of this one class.
#pragma once

#include "Dialogs.h"
#include "ListFileLock.h"
#include "PictureControl.h"
#include "ValueListGrid.h"
#include "WindowEvents.h"

#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui_Unit1.h"

// The components come from the stored layout (Unit1.ui) through the generated
// Ui::TForm1; the context menu and the chooser's settings are made in code.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    // The list file lives at `listFilePath` (normally beside the program).
    explicit TForm1(const QString& listFilePath, QWidget* parent = nullptr);
    // The program's window: its list file is the one that ListFileLock gives
    // this run, held locked until the window has been destroyed.
    TForm1();
    ~TForm1() override;

    // Components not in the stored layout.
    pelmaro::OpenFilesRequest OpenDialog1;
    QMenu* PopupMenu1;

    // Event handlers.
    void Button3Click();
    void Addfile1Click();
    void FormCloseQuery(bool& canClose);
    void FormCreate();
    void ValueListEditor1MouseMove(QPoint position);
    void Clearlist1Click();
    void Removefilefromlist1Click();
    void Size1Click();
    void PopupMenu1Popup();
    void FormDestroy();
    void ValueListEditor1Click();
    void Button2Click();
    void Button1Click();
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);
    void FormMouseWheelUp();
    void FormMouseWheelDown();

    // The current size and the last pixel plane read.
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::vector<std::uint8_t> PixelBuffer;

    // One Add of `files`, as the chooser's result gives it: the first file sets
    // the type of an empty list, all must have that extension, and the last is
    // selected.
    void addFiles(const QStringList& files);
    // Files given from outside the window, on the command line or dropped on
    // the list, as absolute paths: a folder gives the RAW and BMP files directly
    // inside it, in name order; the files are added as one Add, and those that
    // do not exist are then named in one error.
    void openFiles(const QStringList& paths);

    QString listFilePath() const { return listFilePath_; }

signals:
    // The preview ran (directly or through the list's click event).
    void previewRan();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    explicit TForm1(pelmaro::ListFileLock lock);
    void DeleteListFile();
    QString ProbeImageSize(const QString& name, const QString& path);
    bool SameTypeAsList(const QStringList& files, const QString& fileName) const;
    void resetDisplay();
    void reloadList();
    void showContextMenu(QPoint position);

    void previewBmpEntry(const QString& path);
    void previewRawEntry(const QString& path);

    void convertRow(int row, const QString& listType);
    void WriteBmpFiles(const QString& path, bool withMask);
    void WriteRawFile(const QString& path, bool withMask);

    // Places the window, frame included, in the middle of its screen.
    void centreOnScreen();
    void centreOnceFramed();

    // Released with the members, after ~TForm1 has run FormDestroy: the lock
    // outlives the deletion of the file it guards.
    pelmaro::ListFileLock listFileLock_;
    QString listFilePath_;
    std::unique_ptr<pelmaro::WindowEvents> events_;
    bool awaitingFrame_ = true; // until the window manager has framed the window
};
