#include "OutputNames.h"

#include "FileNames.h"

namespace pelmaro {

namespace {

// The folder an output of `source` goes to, with its trailing "/".
QString outputFolderOf(const QString& source, const QString& outputFolder) {
    if (outputFolder.isEmpty())
        return folderOf(source);
    return outputFolder.endsWith(u'/') ? outputFolder : outputFolder + u'/';
}

// The name less its last `count` characters; nothing when it is not longer.
QString shortened(const QString& name, qsizetype count) {
    return name.size() > count ? name.chopped(count) : QString();
}

} // namespace

QString outputPathOf(const QString& source, const QString& extension, const QString& outputFolder) {
    return outputFolderOf(source, outputFolder) + shortened(fileNameOf(source), 3) + extension;
}

QString headerOutputPathOf(const QString& source, const QString& identifier,
                           const QString& outputFolder) {
    return outputFolderOf(source, outputFolder) + identifier + QStringLiteral(".h");
}

QString maskOutputPathOf(const QString& picturePath) {
    const QString name = fileNameOf(picturePath);
    return folderOf(picturePath) + shortened(name, 4) + QStringLiteral("_mask.") + name.right(3);
}

QString maskInputNameOf(const QString& picturePath) {
    return withoutExtension(picturePath) + QStringLiteral("_mask") + extensionOf(picturePath);
}

QString bitmapMaskNameOf(const QString& bitmapPath) {
    return bitmapPath.left(bitmapPath.size() - 4) + QStringLiteral("_mask.bmp");
}

} // namespace pelmaro
