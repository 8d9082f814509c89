/*
 * Works out each path anew on every call, so the list file's place follows what checkWritable
 * reports at that moment.
 */
#include "Paths.h"

#include "FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace pelmaro {

namespace {
const QString listFileName = QStringLiteral("~convertor.tmp");

// Keeps joins to a single slash: "/opt/app" becomes "/opt/app/", while the root folder "/" stays
// as it is.
QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The folder of the running program, with a trailing "/".
QString programFolder() { return withSlash(QCoreApplication::applicationDirPath()); }
} // namespace

QString helpPagePath() { return programFolder() + QStringLiteral("Help/help.html"); }

QString userListFolder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return withSlash(runtime) + QStringLiteral("pelmaro");
}

QString listFilePath() {
    const QString folder = programFolder();
    if (fs::checkWritable(folder.toStdString()) == 0)
        return folder + listFileName;
    const QString fallback = userListFolder();
    // userListFolder only names the folder; mkpath makes missing parents too and accepts one that
    // already exists.
    QDir().mkpath(fallback);
    return fallback + QLatin1Char('/') + listFileName;
}

} // namespace pelmaro
