#include "IniFile.h"

#include "Errors.h"
#include "Files.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringView>
#include <cstdint>
#include <span>

namespace pelmaro {

QString iniLookupForm(const QString& name) {
    return name;
}

namespace {

enum class LineKind : std::uint8_t { Other, Entry, Removed };

struct Line {
    QByteArray text; // as written to the file, without the line end
    QString key;     // entries only
    QString value;   // entries only
    LineKind kind = LineKind::Other;
};

struct Section {
    QByteArray header; // the "[name]" line; empty for the lines before the first section
    std::vector<Line> lines;
    QHash<QString, std::size_t> entryIndex; // lookup form of a key -> its line
};

constexpr QByteArrayView lineEnd = "\r\n";
constexpr QByteArrayView utf8ByteOrderMark = "\xEF\xBB\xBF";

QString escapedKey(const QString& key) {
    if (!key.contains(u'='))
        return key;
    return QString(key).replace(QStringLiteral("="), QStringLiteral("=="));
}

QByteArray entryText(const QString& key, const QString& value) {
    return (escapedKey(key) + u'=' + value).toUtf8();
}

// Splits an entry line into its unescaped key and its value; false when the
// line holds no "=".
bool splitEntry(QStringView line, QString& key, QString& value) {
    const qsizetype first = line.indexOf(u'=');
    if (first < 0)
        return false;
    if (first + 1 == line.size() || line[first + 1] != u'=') {
        key = line.first(first).toString();
        value = line.sliced(first + 1).toString();
        return true;
    }
    QString unescaped;
    unescaped.reserve(line.size());
    qsizetype copied = 0; // start of the text not yet moved into `unescaped`
    for (qsizetype i = first; i < line.size(); ++i) {
        if (line[i] != u'=')
            continue;
        if (i + 1 < line.size() && line[i + 1] == u'=') {
            unescaped += line.sliced(copied, i + 1 - copied); // keeps one "=" of the pair
            copied = i + 2;
            ++i;
            continue;
        }
        unescaped += line.sliced(copied, i - copied);
        key = unescaped;
        value = line.sliced(i + 1).toString();
        return true;
    }
    // Only doubled "=": written by a plain writer for a value that begins with "=".
    key = line.first(first).toString();
    value = line.sliced(first + 1).toString();
    return true;
}

} // namespace

struct IniFile::Model {
    std::vector<Section> sections; // [0] holds the lines before the first section header
    QHash<QString, std::size_t> sectionIndex;
    bool byteOrderMark = false; // written back when the file began with one
    bool pending = false;       // changed since the last flush
    bool unreadable = false;    // the file exists but could not be read: never overwrite it

    Model() : sections(1) {}

    void load(const QByteArray& bytes);
    void addLoadedLine(std::size_t& current, QByteArray text);
    Section* find(const QString& name);
    Section& findOrAdd(const QString& name);
    QByteArray serialized() const;
};

void IniFile::Model::load(const QByteArray& bytes) {
    std::size_t current = 0;
    byteOrderMark = bytes.startsWith(utf8ByteOrderMark);
    qsizetype start = byteOrderMark ? utf8ByteOrderMark.size() : 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        addLoadedLine(current, bytes.sliced(start, stop - start));
        start = end + 1;
    }
}

void IniFile::Model::addLoadedLine(std::size_t& current, QByteArray text) {
    if (text.startsWith('[')) {
        qsizetype close = text.indexOf(']');
        if (close < 0)
            close = text.size();
        const QString name = QString::fromUtf8(text.sliced(1, close - 1));
        const QString form = iniLookupForm(name);
        const auto found = sectionIndex.constFind(form);
        if (found != sectionIndex.cend()) {
            current = *found; // a repeated header: its lines join the first section
            return;
        }
        current = sections.size();
        sectionIndex.insert(form, current);
        sections.push_back(Section{std::move(text), {}, {}});
        return;
    }
    Section& section = sections[current];
    Line line{std::move(text), {}, {}, LineKind::Other};
    if (current != 0 && !line.text.startsWith(';') &&
        splitEntry(QString::fromUtf8(line.text), line.key, line.value) && !line.key.isEmpty()) {
        const QString form = iniLookupForm(line.key);
        if (!section.entryIndex.contains(form)) {
            section.entryIndex.insert(form, section.lines.size());
            line.kind = LineKind::Entry;
        }
    }
    if (line.kind == LineKind::Other) {
        line.key.clear();
        line.value.clear();
    }
    section.lines.push_back(std::move(line));
}

Section* IniFile::Model::find(const QString& name) {
    const auto found = sectionIndex.constFind(iniLookupForm(name));
    return found == sectionIndex.cend() ? nullptr : &sections[*found];
}

Section& IniFile::Model::findOrAdd(const QString& name) {
    if (Section* section = find(name))
        return *section;
    sectionIndex.insert(iniLookupForm(name), sections.size());
    sections.push_back(Section{(u'[' + name + u']').toUtf8(), {}, {}});
    return sections.back();
}

QByteArray IniFile::Model::serialized() const {
    qsizetype size = byteOrderMark ? utf8ByteOrderMark.size() : 0;
    for (const Section& section : sections) {
        size += section.header.size() + lineEnd.size();
        for (const Line& line : section.lines)
            size += line.text.size() + lineEnd.size();
    }
    QByteArray bytes;
    bytes.reserve(size);
    if (byteOrderMark)
        bytes.append(utf8ByteOrderMark);
    for (const Section& section : sections) {
        if (!section.header.isEmpty())
            bytes.append(section.header).append(lineEnd);
        for (const Line& line : section.lines) {
            if (line.kind != LineKind::Removed)
                bytes.append(line.text).append(lineEnd);
        }
    }
    return bytes;
}

IniFile::IniFile(const QString& path) : path_(path), model_(std::make_unique<Model>()) {
    QByteArray bytes;
    try {
        InputFile file(path);
        bytes.resize(file.length());
        const std::size_t got = file.readSome(
            std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
        bytes.truncate(qsizetype(got));
    } catch (const InOutError& error) {
        // A missing file (or folder) is an empty one; anything else is a file we
        // may not replace, as that would lose what we could not read.
        bytes.clear();
        model_->unreadable =
            error.code() != InOutCode::FileNotFound && error.code() != InOutCode::InvalidFilename;
    }
    model_->load(bytes);
}

IniFile::~IniFile() {
    if (!model_->pending)
        return;
    try {
        flush();
    } catch (...) {
        // A destructor may not throw; owners that need the error call flush().
    }
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section& target = model_->findOrAdd(section);
    const QString form = iniLookupForm(key);
    const auto found = target.entryIndex.constFind(form);
    if (found != target.entryIndex.cend()) {
        Line& line = target.lines[*found];
        if (line.value == value)
            return;
        line.value = value;
        line.text = entryText(line.key, value);
    } else {
        target.entryIndex.insert(form, target.lines.size());
        target.lines.push_back(Line{entryText(key, value), key, value, LineKind::Entry});
    }
    model_->pending = true;
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* target = model_->find(section);
    if (target == nullptr)
        return;
    const auto found = target->entryIndex.constFind(iniLookupForm(key));
    if (found == target->entryIndex.cend())
        return;
    // Left in place as a gap, so the other lines keep their indexes.
    target->lines[*found] = Line{{}, {}, {}, LineKind::Removed};
    target->entryIndex.erase(found);
    model_->pending = true;
}

IniEntries IniFile::readSection(const QString& section) const {
    IniEntries entries;
    const Section* source = model_->find(section);
    if (source == nullptr)
        return entries;
    entries.reserve(std::size_t(source->entryIndex.size()));
    for (const Line& line : source->lines) {
        if (line.kind == LineKind::Entry)
            entries.emplace_back(line.key, line.value);
    }
    return entries;
}

void IniFile::flush() {
    if (!model_->pending)
        return;
    model_->pending = false; // a failed flush is reported once, not retried on destruction
    const auto unableToWrite = [this] {
        return Error(QStringLiteral("Unable to write to %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath())));
    };
    if (model_->unreadable)
        throw unableToWrite();
    const QByteArray bytes = model_->serialized();
    try {
        AtomicFileWriter writer(path_, WriteErrors::InOut);
        writer.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size())));
        writer.commit();
    } catch (const Error&) {
        throw unableToWrite();
    }
}

} // namespace pelmaro
