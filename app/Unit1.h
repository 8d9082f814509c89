// The main window: its controls, its lifecycle, the navigation of the file
// list, help and about. The handlers of the list commands live in
// ListCommands.cpp, the preview in Preview.cpp and conversion in
// Conversion.cpp; all are members of this one class.
//
// The controls come from Unit1.ui through the generated Ui::TForm1, except
// PopupMenu1 and OpenDialog1, which are made in code:
//   GroupBox2            the frame around the file list
//   ValueListEditor1     the file list: "Filename" and "Size" of each entry
//   PopupMenu1           the file list's context menu, of the four items below
//   Addfile1             menu item "Add file(s)...": adds files through OpenDialog1
//   Size1                menu item "Size...": asks for the entry's width and height
//   Removefilefromlist1  menu item "Remove": removes the selected entry
//   Clearlist1           menu item "Clear list": removes every entry
//   OpenDialog1          the settings of the chooser that Add opens
//   GroupBox1            the frame of the preview, below the list
//   Image1, Bevel1       the picture view and its sunken border
//   Image2, Bevel2       the mask view and its sunken border
//   Label1               "Mask [filename]_mask.bmp not found.", over the mask view
//   Label2, Label3       "Image:" and "Mask:", above the views
//   Label4, Label5       "Width  :" and the current width
//   Label6, Label7       "Height :" and the current height
//   Label8, Label9       "Type   :" and the list type
//   CheckBox1, Label10   "Get size from filename": RAW sizes from a (WxH) group
//   Button2              "Convert"
//   Button1              "Help": opens the help page
//   Button3              "About": shows the credits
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

#include "ui_Unit1.h"

// What the list holds: set by the extension of the first file added to the
// empty list; None when the list is empty.
enum class ListType { None, Raw, Bmp, Other };

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    // The list file lives at `listFilePath` (normally beside the program).
    explicit TForm1(const QString& listFilePath, QWidget* parent = nullptr);
    // The program's window: its list file is the one that ListFileLock gives
    // this run, held locked until the window has been destroyed.
    TForm1();
    ~TForm1() override;

    pelmaro::OpenFilesRequest OpenDialog1;
    QMenu* PopupMenu1;

    // Event handlers.
    void Button3Click();
    void Addfile1Click();
    void ValueListEditor1MouseMove(QPoint position);
    void Clearlist1Click();
    void Removefilefromlist1Click();
    void Size1Click();
    void PopupMenu1Popup();
    void ValueListEditor1Click();
    void Button2Click();
    void Button1Click();
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);
    void FormMouseWheelUp();
    void FormMouseWheelDown();

    // One Add of `files`, as the chooser's result gives it: the first file sets
    // the type of an empty list, all must have that extension, and the last is
    // selected.
    void addFiles(const QStringList& files);
    // Files given from outside the window, on the command line or dropped on
    // the list, as absolute paths: a folder gives the RAW and BMP files directly
    // inside it, in name order; the files are added as one Add, and those that
    // do not exist are then named in one error.
    void openFiles(const QStringList& paths);

signals:
    // The preview ran (directly or through the list's click event).
    void previewRan();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    explicit TForm1(pelmaro::ListFileLock lock);
    // The list file is deleted when the window is created (a list left by an
    // earlier run), when it is closed, and when it is destroyed.
    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();
    void DeleteListFile();

    QString ProbeImageSize(const QString& name, const QString& path);
    bool SameTypeAsList(const QStringList& files) const;
    void setListType(const QString& extension);
    void resetDisplay();
    void reloadList();
    void showContextMenu(QPoint position);

    void previewBmpEntry(const QString& path);
    void previewRawEntry(const QString& path);

    void convertRow(int row);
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
    bool awaitingFrame_ = true; // until the window is framed or on screen

    ListType listType_ = ListType::None;
    QString listExtension_; // the list's extension, upper case, without the dot
    // The current size: the selected entry's, as the preview read it (a BMP
    // header's while files are added), kept for Convert.
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    // The rows of the current size: a top-down bitmap stores a negative height.
    int pictureHeight() const;
};
