// A profile file: a small INI text file of "[section]" lines followed by
// "key=value" lines, loaded once, changed in memory and written back once.
//
// Lifetime: one object serves one command. The constructor loads the file (a
// missing or unreadable file reads as empty); writeString and deleteKey change
// the memory copy only; flush() writes the whole file through a temporary file
// and a rename, and only when something changed. The owner calls flush() at the
// end of the command so that a failure reaches the user. Freeing the object
// flushes every change that no flush() has seen yet, silently: a destructor may
// not throw, so a write failure there is lost. A flush that failed is not
// retried on destruction (the user has already seen its error).
//
// Writing: lines end with CR LF, a new section goes to the end of the file, a
// new key to the end of its section, and writing a key already present replaces
// its value on its own line, the key keeping the text of its first writing.
// Lines this object did not change are written back byte for byte, so comments,
// blank lines and other sections of a hand-edited file survive (line ends
// become CR LF). A repeated section header is merged into the first section of
// that name, and a repeated key within a section is kept but ignored.
//
// Reading: a line that begins with "[" opens a section named by the text up to
// the first "]"; a line that begins with ";" is a comment; any other line with
// an "=" is an entry. A leading UTF-8 byte order mark (kept on rewriting),
// LF-only line ends, a missing final line end, NUL bytes and undecodable bytes
// are all accepted.
// Keys and section names compare as the file system compares names: exactly.
//
// Keys containing "=": the key ends at its first "=", so on writing every "="
// of a key is doubled, and on reading a key is scanned from the left taking
// "==" as a literal "=" and the first lone "=" as the separator. Keys without
// "=" are written unchanged. A line holding no lone "=" at all (e.g. "K==x")
// is split at its first "=", as a plain reader would.
// The one ambiguity left is a value that begins with "=": its leading "=" and
// the separator form one run that cannot be told apart from doubled "=" ending
// the key. Such a value reads back right only when the key holds no "=" and
// the line holds no lone "=" after the separator (key "K", value "=x" is
// "K==x"); otherwise part of the value moves into the key (key "K", value
// "==x" is "K===x", which reads as key "K=", value "x"). Removing it would need
// an escape in values too, which would change lines that are now written
// verbatim.
//
// Not representable: a key or value holding CR or LF, a key beginning with "["
// or ";", an empty key, a section name holding "]". Full paths and the size
// texts never do.
#pragma once

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace pelmaro {

using IniEntries = std::vector<std::pair<QString, QString>>;

// The form under which keys and section names are looked up: two names are the
// same when their forms are equal. On a file system that ignores letter case
// this would return name.toCaseFolded().
QString iniLookupForm(const QString& name);

class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile(); // flushes silently when changes are pending (see above)
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return path_; }

    // Sets key to value, creating the section and the key as needed.
    void writeString(const QString& section, const QString& key, const QString& value);
    // Removes the key; a missing section or key is not an error.
    void deleteKey(const QString& section, const QString& key);
    // The entries of the section in file order; empty when it is missing.
    IniEntries readSection(const QString& section) const;

    // Writes pending changes, if any. Raises "Unable to write to <full path>"
    // when the file cannot be written (the file on disk is then unchanged).
    void flush();

private:
    struct Model;

    QString path_;
    std::unique_ptr<Model> model_;
};

} // namespace pelmaro
