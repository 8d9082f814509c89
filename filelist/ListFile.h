// The list file: the program's list of pictures, kept between commands in a
// small text file ("~convertor.tmp") that the program alone writes and deletes.
//
// Format: the line "[Files]", then one line per picture, "<full path>=<size
// text>", in the order the paths were first written; lines end with CR LF and
// the text is UTF-8. Writing a path that is listed already replaces its size
// text on its own line; paths compare exactly, as the file system compares
// names. A path ends at its first "=", so every "=" of a path is written doubled
// and read back as one; paths without "=" are written as they are. (A size text
// that begins with "=" after a path holding "=" cannot be told apart from the
// path's own "="; size texts never begin with one.) Lines outside the "[Files]"
// section, and lines without "=", are not entries. LF-only line ends and a
// missing last line end read as well.
#pragma once

#include <QHash>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

namespace pelmaro {

using ListEntries = std::vector<std::pair<QString, QString>>; // full path, size text

// One command's view of the list file: loaded when made, changed in memory, and
// written back whole, once, by flush(). Freeing it writes what no flush() has
// seen, silently (a destructor may not throw); a failed flush is not retried.
class ListFile {
public:
    explicit ListFile(const QString& path);
    ~ListFile();
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

    void write(const QString& path, const QString& sizeText);
    // A path that is not listed changes nothing.
    void remove(const QString& path);
    const ListEntries& entries() const { return entries_; }

    // Writes the changes, if any, through a temporary file and a rename. Raises
    // "Unable to write to <full path of the list file>"; the file on disk is then
    // unchanged.
    void flush();

private:
    QString path_;
    ListEntries entries_;
    QHash<QString, std::size_t> indexOf_; // path -> its entry
    bool pending_ = false;
    bool unreadable_ = false; // present but unreadable: never replaced
};

// Writes one entry (a path already listed keeps its place and takes the new
// size text). Raises "Unable to write to <full path of the list file>" when the
// file cannot be written.
void writeListEntry(const QString& listFilePath, const QString& path, const QString& sizeText);

// Removes the entry of `path`. Silent on every failure: the entry may then stay.
void deleteListEntry(const QString& listFilePath, const QString& path);

// The entries in file order; empty when the file is missing or unreadable.
ListEntries readListEntries(const QString& listFilePath);

// Deletes the list file if it exists; a failure is ignored.
void deleteListFile(const QString& listFilePath);

} // namespace pelmaro
