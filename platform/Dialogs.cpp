#include "Dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <limits>

namespace pelmaro {

namespace {
DialogSeam* installedSeam = nullptr;
}

void setDialogSeam(DialogSeam* seam) { installedSeam = seam; }

void showMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    if (installedSeam) {
        installedSeam->showMessage(request);
        return;
    }
    QMessageBox box(request.icon, request.caption, request.text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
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
    QFileDialog dialog(parent, request.title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(nameFiltersOf(request.filter));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace pelmaro
