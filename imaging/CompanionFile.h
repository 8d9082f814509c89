// Companion files (the mask picture beside a picture) on a file system whose
// names are case-sensitive: pictures written by this program carry "_mask.BMP",
// pictures made elsewhere usually "_mask.bmp".
#pragma once

#include <QHash>
#include <QString>

namespace pelmaro {

// `exactPath` when anything of that name exists; otherwise anything in the same
// folder whose name equals it ignoring letter case (the first in name order);
// otherwise "". A folder, pipe or device found so is returned too, for its
// reader to refuse rather than to be passed over.
QString findCompanionFile(const QString& exactPath);

// findCompanionFile() for many pictures in a row: each folder is listed once,
// at the first look into it, instead of once for every picture, so that a
// thousand pictures in one folder cost a thousand lookups, not a million.
class CompanionFinder {
public:
    QString find(const QString& exactPath);

private:
    // Absolute folder -> case-folded name -> the first name in name order.
    QHash<QString, QHash<QString, QString>> folders_;
};

} // namespace pelmaro
