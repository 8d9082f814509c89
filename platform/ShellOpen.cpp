/*
 * Hands a path to the installed replacement function when there is one, and otherwise to the
 * desktop as a file URL, ignoring the result.
 */
#include "ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace pelmaro {

namespace {
std::function<void(const QString&)>& seam() {
    static std::function<void(const QString&)> installed;
    return installed;
}
} // namespace

void setShellOpenSeam(std::function<void(const QString&)> replacement) {
    seam() = std::move(replacement);
}

void shellOpen(const QString& path) {
    if (seam()) {
        seam()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace pelmaro
