// The dialogs the window shows: message boxes, the whole-number input box and
// the open-file dialog. Everything goes through one seam, so that tests answer
// the dialogs without showing anything and can see what would have been shown.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace pelmaro {

struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
};

struct WholeNumberRequest {
    QString caption;
    QString prompt;
};

struct OpenFilesRequest {
    // "Description|pattern|Description|pattern", as the program states it.
    QString filter;
    QString title;
};

// Answers the dialogs in place of the user (tests install one).
class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    virtual void showMessage(const MessageBoxRequest& request) = 0;
    // The number typed, or nothing when the box was cancelled or closed.
    virtual std::optional<int> askWholeNumber(const WholeNumberRequest& request) = 0;
    // The chosen files as full paths, empty when cancelled.
    virtual QStringList chooseFiles(const OpenFilesRequest& request) = 0;
};

// Installs a seam; nullptr brings back the real dialogs.
void setDialogSeam(DialogSeam* seam);

// A modal message box with one OK button, the default button.
void showMessageBox(QWidget* parent, const MessageBoxRequest& request);

// A whole-number input box: the field starts at 0 and takes the full signed
// 32-bit range. Cancel, or closing the box, gives 0.
int askWholeNumber(QWidget* parent, const WholeNumberRequest& request);

// The open-file dialog: several existing files may be chosen; resizable.
QStringList chooseFiles(QWidget* parent, const OpenFilesRequest& request);

// The name filters for the file dialog from a "Description|pattern|..." text.
QStringList nameFiltersOf(const QString& filter);

} // namespace pelmaro
