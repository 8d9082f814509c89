#include "ListFile.h"

#include "IniFile.h"

#include <QFile>
#include <exception>

namespace pelmaro {

namespace {

const QString filesSection = QStringLiteral("Files");

} // namespace

void writeListEntries(const QString& listFilePath, const ListEntries& entries) {
    IniFile file(listFilePath);
    for (const auto& [path, sizeText] : entries)
        file.writeString(filesSection, path, sizeText);
    file.flush();
}

void writeListEntry(const QString& listFilePath, const QString& path, const QString& sizeText) {
    IniFile file(listFilePath);
    file.writeString(filesSection, path, sizeText);
    file.flush();
}

void deleteListEntry(const QString& listFilePath, const QString& path) {
    try {
        IniFile file(listFilePath);
        file.deleteKey(filesSection, path);
        file.flush();
    } catch (const std::exception&) {
        // Removing an entry is tidying up: the picture is already gone from the
        // window, and a stale line only comes back on the next reload.
    }
}

ListEntries readListEntries(const QString& listFilePath) {
    return IniFile(listFilePath).readSection(filesSection);
}

void deleteListFile(const QString& listFilePath) {
    QFile::remove(listFilePath);
}

} // namespace pelmaro
