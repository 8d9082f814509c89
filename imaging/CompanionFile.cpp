#include "CompanionFile.h"

#include <QDir>
#include <QFileInfo>

namespace pelmaro {

namespace {

QStringList namesIn(const QDir& folder) {
    return folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDir::Name);
}

// The name with each code point folded as a case-insensitive comparison folds
// it, so that two names compare equal ignoring case exactly when their keys are
// equal (unpaired surrogates are kept as they are).
QString foldedKey(const QString& name) {
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar unit = name[i];
        if (unit.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t folded =
                QChar::toCaseFolded(QChar::surrogateToUcs4(unit, name[i + 1]));
            ++i;
            if (QChar::requiresSurrogates(folded)) {
                key += QChar(QChar::highSurrogate(folded));
                key += QChar(QChar::lowSurrogate(folded));
            } else {
                key += QChar(char16_t(folded));
            }
        } else {
            key += QChar(char16_t(QChar::toCaseFolded(char32_t(unit.unicode()))));
        }
    }
    return key;
}

} // namespace

QString findCompanionFile(const QString& exactPath) {
    const QFileInfo exact(exactPath);
    if (exact.exists())
        return exactPath;
    for (const QString& name : namesIn(exact.absoluteDir())) {
        if (name.compare(exact.fileName(), Qt::CaseInsensitive) == 0)
            return exact.path() + QLatin1Char('/') + name;
    }
    return QString();
}

QString CompanionFinder::find(const QString& exactPath) {
    const QFileInfo exact(exactPath);
    if (exact.exists())
        return exactPath;
    const QString folder = exact.absolutePath();
    auto listed = folders_.find(folder);
    if (listed == folders_.end()) {
        QHash<QString, QString> names;
        for (const QString& name : namesIn(exact.absoluteDir())) {
            const QString key = foldedKey(name);
            if (!names.contains(key)) // the first in name order stays
                names.insert(key, name);
        }
        listed = folders_.insert(folder, std::move(names));
    }
    const auto found = listed->constFind(foldedKey(exact.fileName()));
    return found == listed->cend() ? QString() : exact.path() + QLatin1Char('/') + *found;
}

} // namespace pelmaro
