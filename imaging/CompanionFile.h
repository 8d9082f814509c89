// Companion files (the mask picture beside a picture) on a file system whose
// names are case-sensitive: pictures written by this program carry "_mask.BMP",
// pictures made elsewhere usually "_mask.bmp".
#pragma once

#include <QString>

namespace pelmaro {

// `exactPath` when anything of that name exists; otherwise anything in the same
// folder whose name equals it ignoring letter case (the first in name order);
// otherwise "". A folder, pipe or device found so is returned too, for its
// reader to refuse rather than to be passed over.
QString findCompanionFile(const QString& exactPath);

} // namespace pelmaro
