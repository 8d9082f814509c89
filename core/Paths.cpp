/*
 * Works out where the program's own files lie: the help page in a folder beside the executable,
 * and the list file beside it too when that folder is writable, otherwise in a fallback folder
 * under the runtime or temporary location.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace pelmaro {

namespace {
const QString listFileName = QStringLiteral("~convertor.tmp");

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

QString programFolder() { return withSlash(QCoreApplication::applicationDirPath()); }

QString helpPagePath() { return programFolder() + QStringLiteral("Help/help.html"); }

QString listFilePathFor(const QString& programFolder, const QString& fallbackFolder) {
    if (::access(QFile::encodeName(programFolder).constData(), W_OK) == 0)
        return withSlash(programFolder) + listFileName;
    // Made only on fallback; a failure is not reported here.
    QDir().mkpath(fallbackFolder);
    return withSlash(fallbackFolder) + listFileName;
}

QString userListFolder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt returns an empty path when it can determine no runtime folder.
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return withSlash(runtime) + QStringLiteral("pelmaro");
}

QString listFilePath() {
    const QString folder = programFolder();
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return folder + listFileName;
    return listFilePathFor(folder, userListFolder());
}

} // namespace pelmaro
