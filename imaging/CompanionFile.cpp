#include "CompanionFile.h"

#include <QDir>
#include <QFileInfo>

namespace pelmaro {

QString findCompanionFile(const QString& exactPath) {
    const QFileInfo exact(exactPath);
    if (exact.exists())
        return exactPath;
    const QDir folder = exact.absoluteDir();
    const QStringList names = folder.entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(exact.fileName(), Qt::CaseInsensitive) == 0)
            return exact.path() + QLatin1Char('/') + name;
    }
    return QString();
}

} // namespace pelmaro
