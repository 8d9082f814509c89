#include "OutputNames.h"

namespace pelmaro {

namespace {

QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The name less its last `count` characters; nothing when it is not longer.
QString shortened(const QString& name, qsizetype count) {
    return name.size() > count ? name.chopped(count) : QString();
}

} // namespace

QString outputPathOf(const QString& source, const QString& extension, const QString& outputFolder) {
    QString folder = folderOf(source);
    if (!outputFolder.isEmpty())
        folder = outputFolder.endsWith(u'/') ? outputFolder : outputFolder + u'/';
    return folder + shortened(nameOf(source), 3) + extension;
}

QString headerOutputPathOf(const QString& source, const QString& outputFolder) {
    QString folder = folderOf(source);
    if (!outputFolder.isEmpty())
        folder = outputFolder.endsWith(u'/') ? outputFolder : outputFolder + u'/';
    QString name = nameOf(source);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + QStringLiteral(".h");
}

QString maskOutputPathOf(const QString& picturePath) {
    const QString name = nameOf(picturePath);
    return folderOf(picturePath) + shortened(name, 4) + QStringLiteral("_mask.") + name.right(3);
}

QString maskInputNameOf(const QString& picturePath) {
    const QString name = nameOf(picturePath);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return picturePath.chopped(extension.size()) + QStringLiteral("_mask") + extension;
}

QString bitmapMaskNameOf(const QString& bitmapPath) {
    return bitmapPath.left(bitmapPath.size() - 4) + QStringLiteral("_mask.bmp");
}

} // namespace pelmaro
