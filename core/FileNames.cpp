#include "FileNames.h"

namespace pelmaro {

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString folderOf(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

QString extensionOf(const QString& path) {
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString withoutExtension(const QString& path) { return path.chopped(extensionOf(path).size()); }

bool hasExtension(const QString& path, QStringView extension) {
    return upperCaseAsciiLetters(extensionOf(path)) == upperCaseAsciiLetters(extension.toString());
}

QString upperCaseAsciiLetters(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

} // namespace pelmaro
