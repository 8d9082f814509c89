#include "Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>
#include <limits>

namespace pelmaro {

namespace {

DialogSeam* installedSeam = nullptr;

// A message box sizes itself to its text alone, so a short message under a
// longer caption gets a title bar too narrow for it. A spacer as wide as the
// caption in the title font, with room for the title bar's icon and buttons,
// keeps the box from getting narrower.
void keepCaptionWhole(QMessageBox& box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    constexpr int titleBarButtonRoom = 5; // icon, three buttons, padding: a line height each
    const int width = title.horizontalAdvance(caption) + titleBarButtonRoom * title.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The open-file dialog returns the names typed into its file name field as they
// were typed, each resolved against the folder shown. The dialog itself would
// answer with the files it has selected in its list, which leaves out a typed
// name that the current filter hides.
class FileChooser : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QStringList chosenFiles() const {
        return typedPaths_.isEmpty() ? selectedFiles() : typedPaths_;
    }

    // The dialog disables "Open" for a typed name that its filter hides; every
    // named file must still reach the caller, so "Open" stays enabled for them.
    void keepOpenEnabledForTypedFiles() {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!edit || !open)
            return;
        connect(edit, &QLineEdit::textChanged, open, [this, open] {
            if (typedFilesExist())
                open->setEnabled(true);
        });
    }

    void accept() override {
        if (!typedFilesExist()) {
            // A folder to open or a name that does not exist: the dialog's own
            // handling (it opens the folder or says the file was not found).
            QFileDialog::accept();
            return;
        }
        typedPaths_ = typedPaths();
        QDialog::accept();
    }

private:
    bool typedFilesExist() const {
        const QStringList paths = typedPaths();
        return !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), [](const QString& path) {
            return QFileInfo(path).isFile();
        });
    }

    // The file name field holds one name, or several each in double quotes, as
    // the dialog writes them itself when several files are selected.
    QStringList typedPaths() const {
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return {};
        const QString text = edit->text();
        QStringList names;
        if (text.contains(QLatin1Char('"'))) {
            const QStringList parts = text.split(QLatin1Char('"'));
            for (qsizetype i = 1; i < parts.size(); i += 2)
                if (!parts[i].isEmpty())
                    names << parts[i];
        } else if (!text.trimmed().isEmpty()) {
            names << text;
        }
        const QDir folder = directory();
        QStringList paths;
        for (const QString& name : names)
            paths << QDir::cleanPath(folder.absoluteFilePath(name));
        return paths;
    }

    QStringList typedPaths_;
};

} // namespace

void setDialogSeam(DialogSeam* seam) { installedSeam = seam; }

void showMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    if (installedSeam) {
        installedSeam->showMessage(request);
        return;
    }
    QMessageBox box(request.icon, request.caption, request.text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    keepCaptionWhole(box, request.caption);
    box.exec();
}

int askWholeNumber(QWidget* parent, const WholeNumberRequest& request) {
    if (installedSeam)
        return installedSeam->askWholeNumber(request).value_or(0);
    bool accepted = false;
    const int value = QInputDialog::getInt(parent, request.caption, request.prompt, 0,
                                           std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max(), 1, &accepted);
    return accepted ? value : 0;
}

QStringList nameFiltersOf(const QString& filter) {
    // Each choice shows its description; the pattern in the description's
    // parentheses is the one the dialog matches, in either letter case.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = parts[i + 1];
        filters << (description.contains(QLatin1Char('(')) ? description
                                                           : description + " (" + pattern + ")");
    }
    return filters;
}

QStringList chooseFiles(QWidget* parent, const OpenFilesRequest& request) {
    if (installedSeam)
        return installedSeam->chooseFiles(request);
    FileChooser dialog(parent, request.title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(nameFiltersOf(request.filter));
    dialog.setSizeGripEnabled(true);
    dialog.keepOpenEnabledForTypedFiles();
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFiles();
}

} // namespace pelmaro
