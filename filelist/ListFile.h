// The list file: the program's list of pictures, kept between commands in the
// "[Files]" section of a small INI file ("~convertor.tmp"), one line per
// picture: "<full path>=<size text>", in the order the paths were first added.
//
// Each function is one command on the file: it loads it, makes its change and
// writes it back at most once (see IniFile.h for the format and its limits).
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace pelmaro {

using ListEntries = std::vector<std::pair<QString, QString>>; // full path, size text

// Writes every entry in order (a path already listed keeps its place and takes
// the new size text) and writes the file once at the end. Raises "Unable to
// write to <full path of the list file>" when the file cannot be written.
void writeListEntries(const QString& listFilePath, const ListEntries& entries);

// The same for one entry.
void writeListEntry(const QString& listFilePath, const QString& path, const QString& sizeText);

// Removes the entry of `path`. Silent on every failure: the entry may then stay.
void deleteListEntry(const QString& listFilePath, const QString& path);

// The entries in file order; empty when the file is missing or unreadable.
ListEntries readListEntries(const QString& listFilePath);

// Deletes the list file if it exists; a failure is ignored.
void deleteListFile(const QString& listFilePath);

} // namespace pelmaro
