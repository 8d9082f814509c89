// Parts of a path, cut by text alone: the folder ends at the last "/" ("\" and
// ":" are ordinary name characters), the extension runs from the last "." of
// the file name on, the "." included ("" without one).
#pragma once

#include <QString>
#include <QStringView>

namespace pelmaro {

QString fileNameOf(const QString& path);       // "pics/logo.raw" gives "logo.raw"
QString folderOf(const QString& path);         // "pics/"; "" without a "/"
QString extensionOf(const QString& path);      // ".raw"
QString withoutExtension(const QString& path); // "pics/logo"

// Whether the extension equals `extension` when a-z count as A-Z.
bool hasExtension(const QString& path, QStringView extension);

// `text` with a-z made upper case; every other character stays as it is.
QString upperCaseAsciiLetters(QString text);

} // namespace pelmaro
