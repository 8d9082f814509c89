#include "DepFile.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace pelmaro::cli {

namespace {

QByteArray escaped(const QString& path) {
    QByteArray text;
    for (const char c : QFile::encodeName(path)) {
        if (c == ' ' || c == '#')
            text += '\\';
        else if (c == '$')
            text += '$';
        text += c;
    }
    return text;
}

QString folderOf(const QString& path) {
    return QFileInfo(path).path();
}

// The folder as the file system sees it, for comparing two names of it.
QString canonicalFolderOf(const QString& path) {
    const QString folder = QFileInfo(folderOf(path)).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(QFileInfo(folderOf(path)).absoluteFilePath())
                            : folder;
}

void addOnce(QStringList& list, const QString& path) {
    if (!list.contains(path))
        list << path;
}

} // namespace

QByteArray dependencyRules(const std::vector<InputPlan>& plans, const QString& depFile) {
    QStringList outputs;
    QSet<QString> writtenFolders{canonicalFolderOf(depFile)};
    for (const InputPlan& plan : plans) {
        for (const QString& output : plan.outputs) {
            addOnce(outputs, output);
            writtenFolders.insert(canonicalFolderOf(output));
        }
    }
    QStringList files; // inputs and mask files
    QStringList folders;
    for (const InputPlan& plan : plans) {
        addOnce(files, plan.input);
        if (!plan.maskFile.isEmpty())
            addOnce(files, plan.maskFile);
        if (plan.looksForMask && !writtenFolders.contains(canonicalFolderOf(plan.input)))
            addOnce(folders, folderOf(plan.input));
    }

    QByteArray text;
    for (const QString& output : outputs)
        text += (text.isEmpty() ? "" : " \\\n ") + escaped(output);
    text += ':';
    for (const QString& prerequisite : files + folders)
        text += " \\\n " + escaped(prerequisite);
    text += '\n';
    for (const QString& file : files)
        text += '\n' + escaped(file) + ":\n";
    return text;
}

void writeDependencyFile(const std::vector<InputPlan>& plans, const QString& depFile) {
    const QByteArray text = dependencyRules(plans, depFile);
    AtomicFileWriter writer(depFile.toStdString(), WriteErrors::System);
    writer.write({reinterpret_cast<const std::uint8_t*>(text.constData()),
                  static_cast<std::size_t>(text.size())});
    writer.commit();
}

} // namespace pelmaro::cli
