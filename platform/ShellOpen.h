// Opens a local file with the desktop's default program (the help page).
#pragma once

#include <QString>
#include <functional>

namespace pelmaro {

// Asks the desktop to open the file; the outcome is not reported.
void shellOpen(const QString& path);

// Replaces the desktop for tests; an empty function brings it back.
void setShellOpenSeam(std::function<void(const QString&)> seam);

} // namespace pelmaro
