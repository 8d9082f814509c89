#include "ListFile.h"

#include "Errors.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringView>
#include <cstdint>
#include <exception>
#include <span>

namespace pelmaro {

namespace {

constexpr QByteArrayView sectionLine = "[Files]";
constexpr QByteArrayView lineEnd = "\r\n";

QString escapedPath(const QString& path) {
    return path.contains(u'=') ? QString(path).replace(QStringLiteral("="), QStringLiteral("=="))
                               : path;
}

// The path (with its doubled "=" made single again) and the size text of an
// entry line; false when the line holds no "=". The separator is the first "="
// that is not part of a pair; a line whose every "=" is paired is split at its
// first "=", as a plain reader would.
bool splitEntry(QStringView line, QString& path, QString& sizeText) {
    const qsizetype first = line.indexOf(u'=');
    if (first < 0)
        return false;
    for (qsizetype i = first; i < line.size(); ++i) {
        if (line[i] != u'=')
            continue;
        if (i + 1 < line.size() && line[i + 1] == u'=') {
            ++i;
            continue;
        }
        path = line.first(i).toString().replace(QStringLiteral("=="), QStringLiteral("="));
        sizeText = line.sliced(i + 1).toString();
        return true;
    }
    path = line.first(first).toString();
    sizeText = line.sliced(first + 1).toString();
    return true;
}

// The entries of the file's lines, a repeated path as often as it is there.
ListEntries parse(const QByteArray& bytes) {
    ListEntries entries;
    bool inSection = false;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line(bytes.constData() + start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[')) {
            inSection = line == sectionLine;
            continue;
        }
        QString path;
        QString sizeText;
        // A byte order mark that starts a line stays in its path: dropped, the path
        // could start with "[" and be read back as a section line.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        if (inSection && splitEntry(QString(utf8.decode(line)), path, sizeText) && !path.isEmpty())
            entries.emplace_back(path, sizeText);
    }
    return entries;
}

QByteArray serialized(const ListEntries& entries) {
    QByteArray bytes(sectionLine.data(), sectionLine.size());
    bytes.append(lineEnd);
    for (const auto& [path, sizeText] : entries)
        bytes.append((escapedPath(path) + u'=' + sizeText).toUtf8()).append(lineEnd);
    return bytes;
}

} // namespace

ListFile::ListFile(const QString& path) : path_(path) {
    try {
        InputFile file(path.toStdString());
        QByteArray bytes(file.length(), Qt::Uninitialized);
        const std::size_t got = file.readSome(
            std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
        bytes.truncate(qsizetype(got));
        // A repeated path is ignored, as on writing.
        for (const auto& [path, sizeText] : parse(bytes)) {
            if (!indexOf_.contains(path)) {
                indexOf_.insert(path, entries_.size());
                entries_.emplace_back(path, sizeText);
            }
        }
    } catch (const Error& error) {
        // A missing file (or folder) is an empty list; anything else is a file
        // that may not be replaced, as that would lose what could not be read.
        unreadable_ = error.code() != ErrorCode::FileNotFound &&
                      error.code() != ErrorCode::InvalidFilename;
    }
}

ListFile::~ListFile() {
    if (!pending_)
        return;
    try {
        flush();
    } catch (...) {
        // A destructor may not throw; commands that need the error call flush().
    }
}

void ListFile::write(const QString& path, const QString& sizeText) {
    const auto listed = indexOf_.constFind(path);
    if (listed == indexOf_.cend()) {
        indexOf_.insert(path, entries_.size());
        entries_.emplace_back(path, sizeText);
    } else if (entries_[*listed].second != sizeText) {
        entries_[*listed].second = sizeText;
    } else {
        return;
    }
    pending_ = true;
}

void ListFile::remove(const QString& path) {
    const auto listed = indexOf_.constFind(path);
    if (listed == indexOf_.cend())
        return;
    const std::size_t index = *listed;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    indexOf_.erase(listed);
    for (auto& later : indexOf_)
        if (later > index)
            --later;
    pending_ = true;
}

void ListFile::flush() {
    if (!pending_)
        return;
    pending_ = false; // a failed flush is reported once, not retried when freed
    const auto unableToWrite = [this] {
        return Error(QStringLiteral("Unable to write to %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath()))
                         .toStdString());
    };
    if (unreadable_)
        throw unableToWrite();
    const QByteArray bytes = serialized(entries_);
    try {
        AtomicFileWriter writer(path_.toStdString(), WriteErrors::InOut);
        writer.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size())));
        writer.commit();
    } catch (const Error&) {
        throw unableToWrite();
    }
}

void writeListEntry(const QString& listFilePath, const QString& path, const QString& sizeText) {
    ListFile file(listFilePath);
    file.write(path, sizeText);
    file.flush();
}

void deleteListEntry(const QString& listFilePath, const QString& path) {
    try {
        ListFile file(listFilePath);
        file.remove(path);
        file.flush();
    } catch (const std::exception&) {
        // Removing an entry is tidying up: the picture is already gone from the
        // window, and a stale line only comes back on the next reload.
    }
}

ListEntries readListEntries(const QString& listFilePath) {
    return ListFile(listFilePath).entries();
}

void deleteListFile(const QString& listFilePath) {
    QFile::remove(listFilePath);
}

} // namespace pelmaro
