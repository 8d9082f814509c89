/*
 * Checks how a list of paths and size texts is kept in a text file: its exact bytes after writes,
 * replacements and deletions, what happens when it cannot be written, and how often it is written.
 * Tables of cases drive parameterised tests that work in a temporary folder of their own, through
 * free functions taking the list file's path or through a ListFile object. That object gathers
 * changes until flush() or its destructor stores them; flush() raises on failure, the destructor
 * stays silent. Tests that count writes prepare the file before the watch starts, and tests that
 * take access rights away restore them before the file is read back and the folder removed.
 */
#include "ChildProcess.h"
#include "ListFile.h"
#include "PlacementWatch.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// File bytes show line ends and other control bytes as %XX.
void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toPercentEncoding(" ()[]=;/").toStdString() << '"';
}

namespace {

using pelmaro::ListEntries;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::PlacementWatch;
using testing_support::writeBytes;

const QString listName = QStringLiteral("~convertor.tmp");

// Test cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& test) {
    test.name;
}
// GoogleTest finds this by argument-dependent lookup, since the case types live in the same
// unnamed namespace. The constraint keeps the template from claiming types without a name member.
void PrintTo(const Case& test, std::ostream* out) {
    *out << test.name;
}

// Keeps order and repeated paths as given, which PathRepeatedInOneCommand relies on. The literals
// are decoded as UTF-8, so non-ASCII paths can be written directly in the tables.
ListEntries entries(std::initializer_list<std::pair<const char*, const char*>> list) {
    ListEntries result;
    for (const auto& [path, size] : list)
        result.emplace_back(QString::fromUtf8(path), QString::fromUtf8(size));
    return result;
}

// Writes the entries as the window's Add does: through one list-file object,
// flushed once.
void writeThroughOneObject(const QString& listFile, const ListEntries& entries) {
    pelmaro::ListFile file(listFile);
    for (const auto& [path, sizeText] : entries)
        file.write(path, sizeText);
    // Flushed explicitly so that a write failure reaches the caller; left to the destructor, it
    // would be swallowed.
    file.flush();
}

// Tells a missing file (nullopt) from an empty one, which a plain read of the bytes could not show
// in a comparison.
std::optional<QByteArray> bytesIfPresent(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readBytes(path);
}

// --- The bytes of the list file after each command ---------------------------

// One command on the list file.
struct Command {
    enum Kind { WriteAll, Write, Delete } kind;
    ListEntries entries; // WriteAll: all; Write and Delete: the first
};

Command writeAll(std::initializer_list<std::pair<const char*, const char*>> list) {
    return {Command::WriteAll, entries(list)};
}
Command write(const char* path, const char* size) {
    return {Command::Write, entries({{path, size}})};
}
Command remove(const char* path) {
    // The empty size text only fills the pair; a delete uses nothing but the path.
    return {Command::Delete, entries({{path, ""}})};
}

// The expected bytes and the expected entries are stated separately, so a writer and a reader that
// share the same mistake cannot hide it from the test.
struct BytesCase {
    const char* name;
    std::optional<QByteArray> before; // nullopt: no file
    std::vector<Command> commands;
    // Here nullopt means that the commands must not have created a file.
    std::optional<QByteArray> after;
    // What readListEntries() gives afterwards, in file order; empty also when there is no file.
    ListEntries reloaded;
};

class ListFileBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(ListFileBytes, AfterTheCommands) {
    const BytesCase& test = GetParam();
    const QTemporaryDir folder;
    const QString path = folder.filePath(listName);
    if (test.before)
        writeBytes(path, *test.before);
    // Only the path is handed from one command to the next, so a later command learns of earlier
    // ones from the stored file. AppendInTwoCommands and AppendInOneCommand therefore expect the
    // same bytes by different routes.
    for (const Command& command : test.commands) {
        switch (command.kind) {
        case Command::WriteAll:
            writeThroughOneObject(path, command.entries);
            break;
        case Command::Write:
            pelmaro::writeListEntry(path, command.entries[0].first, command.entries[0].second);
            break;
        case Command::Delete:
            pelmaro::deleteListEntry(path, command.entries[0].first);
            break;
        }
    }
    // An exact comparison, so line ends and a missing final line end count too.
    EXPECT_EQ(bytesIfPresent(path), test.after);
    EXPECT_EQ(pelmaro::readListEntries(path), test.reloaded);
}

// An equals sign in a path is stored doubled, and a single one ends the path: "/shots/end=" with
// "Unknown" becomes "/shots/end==" + "=" + "Unknown", three signs in a row. The size text is
// stored as it is, so "w=h" keeps its one sign. Paths compare by exact case. A replaced entry
// keeps its position, and a path repeated in one command keeps its first position with its last
// size. A change rewrites the whole file with CR LF ends, while deleting a missing entry leaves
// even bare LF ends alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, ListFileBytes,
    testing::Values(
        BytesCase{"NewFile",
                  std::nullopt,
                  {write("/shots/logo(176x220).raw", "176x220")},
                  "[Files]\r\n/shots/logo(176x220).raw=176x220\r\n",
                  entries({{"/shots/logo(176x220).raw", "176x220"}})},
        BytesCase{
            "AppendInOneCommand",
            std::nullopt,
            {writeAll({{"/shots/logo(176x220).raw", "176x220"}, {"/shots/intro.raw", "Unknown"}})},
            "[Files]\r\n/shots/logo(176x220).raw=176x220\r\n/shots/intro.raw=Unknown\r\n",
            entries({{"/shots/logo(176x220).raw", "176x220"}, {"/shots/intro.raw", "Unknown"}})},
        BytesCase{
            "AppendInTwoCommands",
            std::nullopt,
            {write("/shots/logo(176x220).raw", "176x220"), write("/shots/intro.raw", "Unknown")},
            "[Files]\r\n/shots/logo(176x220).raw=176x220\r\n/shots/intro.raw=Unknown\r\n",
            entries({{"/shots/logo(176x220).raw", "176x220"}, {"/shots/intro.raw", "Unknown"}})},
        BytesCase{"ReplaceInPlace",
                  std::nullopt,
                  {writeAll({{"/a.raw", "1"}, {"/b.raw", "2"}, {"/c.raw", "3"}}),
                   write("/b.raw", "176x220")},
                  "[Files]\r\n/a.raw=1\r\n/b.raw=176x220\r\n/c.raw=3\r\n",
                  entries({{"/a.raw", "1"}, {"/b.raw", "176x220"}, {"/c.raw", "3"}})},
        BytesCase{"PathRepeatedInOneCommand",
                  std::nullopt,
                  {writeAll({{"/a.raw", "1"}, {"/b.raw", "2"}, {"/a.raw", "3"}})},
                  "[Files]\r\n/a.raw=3\r\n/b.raw=2\r\n",
                  entries({{"/a.raw", "3"}, {"/b.raw", "2"}})},
        BytesCase{"PathsDifferingInCaseAreTwoEntries",
                  std::nullopt,
                  {write("/shots/Logo.raw", "1"), write("/shots/logo.raw", "2"),
                   write("/shots/Logo.raw", "3")},
                  "[Files]\r\n/shots/Logo.raw=3\r\n/shots/logo.raw=2\r\n",
                  entries({{"/shots/Logo.raw", "3"}, {"/shots/logo.raw", "2"}})},
        BytesCase{"DeleteAMiddleEntry",
                  std::nullopt,
                  {writeAll({{"/a.raw", "1"}, {"/b.raw", "2"}, {"/c.raw", "3"}}), remove("/b.raw")},
                  "[Files]\r\n/a.raw=1\r\n/c.raw=3\r\n",
                  entries({{"/a.raw", "1"}, {"/c.raw", "3"}})},
        BytesCase{"DeleteAMissingEntryLeavesTheFileAsItWas",
                  "[Files]\n/a.raw=1",
                  {remove("/b.raw"), remove("/A.raw")},
                  "[Files]\n/a.raw=1",
                  entries({{"/a.raw", "1"}})},
        BytesCase{
            "DeleteWithoutAFileCreatesNone", std::nullopt, {remove("/a.raw")}, std::nullopt, {}},
        BytesCase{"DeleteTheLastEntry",
                  std::nullopt,
                  {write("/a.raw", "1"), remove("/a.raw")},
                  "[Files]\r\n",
                  {}},
        BytesCase{"EqualsInPathsDoubled",
                  std::nullopt,
                  {writeAll({{"/shots/a=b.raw", "176x220"},
                             {"/shots/end=", "Unknown"},
                             {"/shots/x==y.raw", ""}})},
                  "[Files]\r\n/shots/a==b.raw=176x220\r\n/shots/end===Unknown\r\n"
                  "/shots/x====y.raw=\r\n",
                  entries({{"/shots/a=b.raw", "176x220"},
                           {"/shots/end=", "Unknown"},
                           {"/shots/x==y.raw", ""}})},
        BytesCase{"EqualsInAPathReplacedAndDeleted",
                  std::nullopt,
                  {writeAll({{"/a=b.raw", "1"}, {"/a.raw", "2"}, {"/a=b", "3"}}),
                   write("/a=b.raw", "4"), remove("/a=b")},
                  "[Files]\r\n/a==b.raw=4\r\n/a.raw=2\r\n",
                  entries({{"/a=b.raw", "4"}, {"/a.raw", "2"}})},
        BytesCase{"EmptySizeText",
                  std::nullopt,
                  {write("/shots/a.raw", "")},
                  "[Files]\r\n/shots/a.raw=\r\n",
                  entries({{"/shots/a.raw", ""}})},
        BytesCase{"AnySizeText",
                  std::nullopt,
                  {writeAll({{"/a.raw", " 176 x 220 "}, {"/b.raw", "w=h"}, {"/c.raw", "[x];"}})},
                  "[Files]\r\n/a.raw= 176 x 220 \r\n/b.raw=w=h\r\n/c.raw=[x];\r\n",
                  entries({{"/a.raw", " 176 x 220 "}, {"/b.raw", "w=h"}, {"/c.raw", "[x];"}})},
        BytesCase{"SemicolonAndBracketInsidePaths",
                  std::nullopt,
                  {writeAll({{"/shots/;a[1].raw", "1"}, {"/shots/[b];/c.raw", "Unknown"}})},
                  "[Files]\r\n/shots/;a[1].raw=1\r\n/shots/[b];/c.raw=Unknown\r\n",
                  entries({{"/shots/;a[1].raw", "1"}, {"/shots/[b];/c.raw", "Unknown"}})},
        BytesCase{"Utf8Paths",
                  std::nullopt,
                  {write("/shots/Ärger 日本.raw", "176x220")},
                  "[Files]\r\n/shots/\xC3\x84rger \xE6\x97\xA5\xE6\x9C\xAC.raw=176x220\r\n",
                  entries({{"/shots/Ärger 日本.raw", "176x220"}})},
        BytesCase{"HandEditedFileRewrittenWithCrLf",
                  "[Files]\n/a.raw=1\n",
                  {write("/b.raw", "2")},
                  "[Files]\r\n/a.raw=1\r\n/b.raw=2\r\n",
                  entries({{"/a.raw", "1"}, {"/b.raw", "2"}})}),
    [](const testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

// --- Failures ------------------------------------------------------------------

// Where the list file cannot be written. `prepare` returns the list file path
// or sets `skip` when the failure cannot be provoked here; `undo` gives the
// permissions back.
struct Place {
    const char* name;
    std::function<QString(const QString& folder, QString& skip)> prepare;
    // Does nothing by default; only places that change access rights have something to restore.
    std::function<void(const QString& folder)> undo = [](const QString&) {};
    bool sizeLimit = false;   // a file size limit below any new content is set around the command
    bool permissions = false; // provoked by access rights: run where permissions bind
};

// A command run against the failing places; it must have a real change to store wherever the
// earlier list exists, or no write would be tried.
struct Operation {
    const char* name;
    std::function<void(const QString& listFile)> run;
    // Whether the failure reaches the caller as an error. Deleting an entry keeps quiet about it.
    bool raises;
};

// The result of chmod() is not looked at; the callers below ask access() whether the new mode has
// any effect.
void setMode(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Holds /a.raw so that DeleteListEntry has something to remove, and lacks /b.raw and /c.raw so
// that the writes add something new.
const QByteArray earlier = "[Files]\r\n/a.raw=1\r\n";

const Place places[] = {
    {"MissingFolder", [](const QString& folder, QString&) { return folder + "/gone/" + listName; }},
    {"PathIsAFolder",
     [](const QString& folder, QString&) {
         // With a folder at the path itself, a finished file cannot be renamed onto it; the inner
         // folder also keeps it from being removed as an empty one.
         QDir(folder).mkpath(listName + "/inside");
         return folder + "/" + listName;
     }},
    {"ReadOnlyFolder",
     [](const QString& folder, QString& skip) {
         writeBytes(folder + "/" + listName, earlier);
         // The file has to be written before this. Mode 0555 stops entries of the folder from
         // being created, renamed or removed, but leaves the file's own mode alone, so the case
         // expects a failure even though the file itself was not made read-only.
         setMode(folder, 0555);
         // access() still grants writing to a user such as root, whom the mode does not bind; the
         // failure could not be provoked then.
         if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
             skip = "folder permissions do not bind this user";
         return folder + "/" + listName;
     },
     [](const QString& folder) { setMode(folder, 0755); }, false, true},
    // Rewriting a file that could not be read would lose its entries.
    {"UnreadableFile",
     [](const QString& folder, QString& skip) {
         writeBytes(folder + "/" + listName, earlier);
         // Write permission without read permission: the new content could be stored, but the
         // entries already there cannot be learned first.
         setMode(folder + "/" + listName, 0200);
         if (::access(QFile::encodeName(folder + "/" + listName).constData(), R_OK) == 0)
             skip = "file permissions do not bind this user";
         return folder + "/" + listName;
     },
     [](const QString& folder) { setMode(folder + "/" + listName, 0600); }, false, true},
    // Binds every user, so the failing delete is covered when running as root.
    {"FileSizeLimit",
     [](const QString& folder, QString&) {
         // Written before the limit is set, because these 19 bytes would not fit under it.
         writeBytes(folder + "/" + listName, earlier);
         return folder + "/" + listName;
     },
     [](const QString&) {}, true},
};

// The write operations add entries that the earlier list lacks, and the delete names the one it
// holds. Where the place has no readable list, the delete must still be silent.
const Operation operations[] = {
    {"WriteThroughOneObject",
     [](const QString& listFile) {
         writeThroughOneObject(listFile, entries({{"/b.raw", "2"}, {"/c.raw", "3"}}));
     },
     true},
    {"WriteListEntry",
     [](const QString& listFile) { pelmaro::writeListEntry(listFile, "/b.raw", "2"); }, true},
    {"DeleteListEntry",
     [](const QString& listFile) { pelmaro::deleteListEntry(listFile, "/a.raw"); }, false},
};

// Runs the five places against the three operations, 15 cases in total.
class ListFileFailures : public testing::TestWithParam<std::tuple<Place, Operation>> {};

TEST_P(ListFileFailures, WritesRaiseDeletesAreSilentTheFileStays) {
    const auto& [place, operation] = GetParam();
    if (place.permissions)
        PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
    if (place.sizeLimit)
        PELMARO_CONTINUE_IN_CHILD({.always = true});
    const QTemporaryDir folder;
    QString skip;
    const QString path = place.prepare(folder.path(), skip);
    if (!skip.isEmpty()) {
        // GTEST_SKIP() returns from the test at once, so the rights are restored first; otherwise
        // the temporary folder could not be emptied by its destructor.
        place.undo(folder.path());
        GTEST_SKIP() << skip.toStdString();
    }
    // Every place that leaves a file there leaves the earlier list.
    const std::optional<QByteArray> before =
        QFileInfo(path).isFile() ? std::optional(earlier) : std::nullopt;
    QString message;
    {
        // The limit, below any new content, binds only this child process.
        std::optional<fault_support::FileSizeLimit> limit;
        // The limit is 8 bytes and the header line "[Files]" with CR LF already takes 9, so even
        // the list left after deleting its only entry is too long. The optional ends with this
        // block, which keeps the limit away from the checks below.
        if (place.sizeLimit)
            limit.emplace(8);
        message = errorMessageOf([&] { operation.run(path); });
    }
    // Must come before readBytes(), which could not open the file of UnreadableFile, and before
    // the folder's destructor, which could not empty a read-only folder.
    place.undo(folder.path());
    // The message is the same for all the places, also when the cause is that the old file cannot
    // be read.
    EXPECT_EQ(message, operation.raises ? "Unable to write to " + path : "<no error>");
    // A missing folder or a folder at the path leaves nothing to compare. The expected bytes come
    // from the constant, because the file may have been unreadable when the command started.
    if (before) {
        EXPECT_EQ(readBytes(path), *before);
    }
}

INSTANTIATE_TEST_SUITE_P(PlacesAndOperations, ListFileFailures,
                         testing::Combine(testing::ValuesIn(places), testing::ValuesIn(operations)),
                         [](const auto& info) {
                             // Gives names such as ReadOnlyFolder_DeleteListEntry, so that a
                             // single pair can be picked with a test filter.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// --- Deleting the list file ----------------------------------------------------

struct DeleteCase {
    const char* name;
    std::function<QString(const QString& folder)> prepare; // returns the list file path
    // False only where something other than a file occupies the path and has to survive.
    bool gone;                                             // nothing is left at the path
};

class ListFileDeletion : public testing::TestWithParam<DeleteCase> {};

TEST_P(ListFileDeletion, RemovesTheFileAndIgnoresFailures) {
    const QTemporaryDir folder;
    const QString path = GetParam().prepare(folder.path());
    // Deleting is best effort: neither a missing file nor one that cannot be removed may raise.
    EXPECT_NO_THROW(pelmaro::deleteListFile(path));
    EXPECT_EQ(!QFileInfo::exists(path), GetParam().gone);
    // Reading a missing file, or a folder at the path, gives an empty list and no error.
    EXPECT_TRUE(pelmaro::readListEntries(path).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, ListFileDeletion,
    testing::Values(
        DeleteCase{"ExistingFile",
                   [](const QString& folder) {
                       writeBytes(folder + "/" + listName, earlier);
                       return folder + "/" + listName;
                   },
                   true},
        DeleteCase{"NoFile", [](const QString& folder) { return folder + "/" + listName; }, true},
        DeleteCase{"NoFolder", [](const QString& folder) { return folder + "/gone/" + listName; },
                   true},
        DeleteCase{"AFolderInItsPlace",
                   [](const QString& folder) {
                       // Not being empty, the folder resists a plain remove, so the path still
                       // exists afterwards.
                       QDir(folder).mkpath(listName + "/inside");
                       return folder + "/" + listName;
                   },
                   false}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// --- One write per command -------------------------------------------------------

struct WriteCountCase {
    const char* name;
    bool fileExists; // holding the entries /0.raw .. /499.raw, all "176x220"
    ListEntries entries;
    int writes;
};

// The paths depend only on the index, so two calls with the same count and different sizes give
// the same paths with changed size texts.
ListEntries numberedEntries(int count, const QString& size) {
    ListEntries result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(QStringLiteral("/%1.raw").arg(i), size);
    return result;
}

class ListFileWriteCount : public testing::TestWithParam<WriteCountCase> {};

TEST_P(ListFileWriteCount, OneObjectWritesTheFileAtMostOnce) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(listName);
    // Done before the watch starts, so that this write is not counted.
    if (GetParam().fileExists)
        writeThroughOneObject(path, numberedEntries(500, QStringLiteral("176x220")));
    PlacementWatch watch(path);
    if (!watch.valid())
        GTEST_SKIP() << "inotify is not available here";
    // The helper's flush and the object's destructor both run inside this call, so a second write
    // by the destructor would be counted too.
    writeThroughOneObject(path, GetParam().entries);
    EXPECT_EQ(watch.placements(), GetParam().writes);
}

// Writing 500 entries costs one write whether they are new or changed. Writing 500 that already
// hold the same size text costs none, and neither does an empty command, which leaves no file
// behind.
INSTANTIATE_TEST_SUITE_P(
    Commands, ListFileWriteCount,
    testing::Values(
        WriteCountCase{"ManyNewEntries", false, numberedEntries(500, QStringLiteral("176x220")), 1},
        WriteCountCase{"ManyChangedEntries", true, numberedEntries(500, QStringLiteral("Unknown")),
                       1},
        WriteCountCase{"NothingChanged", true, numberedEntries(500, QStringLiteral("176x220")), 0},
        WriteCountCase{"NoEntries", false, {}, 0}),
    [](const testing::TestParamInfo<WriteCountCase>& info) {
        return std::string(info.param.name);
    });

// --- One command's object ------------------------------------------------------

TEST(ListFileObject, PathsRoundTripWholeWithAnySizeTextNotBeginningWithEquals) {
    // Chosen around the doubling of equals signs: "/end==" with an empty size text is stored with
    // five signs, two doubled pairs and the separator. A size text that itself began with one
    // would be ambiguous, since "/a.raw" with "=x" would give "/a.raw==x", which reads as a
    // doubled sign within the path. Blanks at either end, a tab and paths differing only in case
    // must survive as well.
    const QStringList paths = {
        QStringLiteral("/plain.raw"),    QStringLiteral("/a=b.raw"),
        QStringLiteral("/a==b.raw"),     QStringLiteral("/end="),
        QStringLiteral("/end=="),        QStringLiteral("/="),
        QStringLiteral("/x=y=z"),        QStringLiteral("/==="),
        QStringLiteral(" /blank .raw "), QStringLiteral("/Ärger 日本"),
        QStringLiteral("/tab\there"),    QStringLiteral("/;[x]"),
        QStringLiteral("/A.raw"),        QStringLiteral("/a.raw"),
    };
    // QString() is a null string, yet it compares equal to the empty text read back.
    const QStringList sizeTexts = {QStringLiteral("176x220"), QString(),
                                   QStringLiteral("Unknown"), QStringLiteral("w=h"),
                                   QStringLiteral("x="),      QStringLiteral("a==b")};
    const QTemporaryDir folder;
    const QString path = folder.filePath(listName);
    for (const QString& sizeText : sizeTexts) {
        SCOPED_TRACE(sizeText.toStdString());
        // Starts each round without a file, so the entries are added anew and not replaced.
        QFile::remove(path);
        ListEntries written;
        for (const QString& listed : paths)
            written.emplace_back(listed, sizeText);
        writeThroughOneObject(path, written);
        // Compares the order as well as the pairs.
        EXPECT_EQ(pelmaro::readListEntries(path), written);
    }
}

struct FlushCase {
    const char* name;
    bool fileExists; // holding "[Files]\r\n/a.raw=1\r\n"
    // Receives the live object; whatever it leaves unflushed is up to the destructor.
    std::function<void(pelmaro::ListFile&)> command;
    // Counts writes by flush() and by the destructor together.
    int writes;
};

class ListFileFlushing : public testing::TestWithParam<FlushCase> {};

TEST_P(ListFileFlushing, WritesOnlyWhenSomethingChangedAndThenOnce) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(listName);
    // Placed ahead of the watch so that only the command's own writes are counted.
    if (GetParam().fileExists)
        writeBytes(path, "[Files]\r\n/a.raw=1\r\n");
    PlacementWatch watch(path);
    if (!watch.valid())
        GTEST_SKIP() << "inotify is not available here";
    {
        pelmaro::ListFile file(path);
        // The object is freed at the end of this block, before the count is taken, so a change
        // still pending is included.
        GetParam().command(file);
    }
    EXPECT_EQ(watch.placements(), GetParam().writes);
    // An object that changed nothing must not create a file.
    EXPECT_EQ(QFileInfo::exists(path), GetParam().fileExists || GetParam().writes > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ListFileFlushing,
    testing::Values(FlushCase{"ReadingOnly", true,
                              [](pelmaro::ListFile& file) { (void)file.entries(); }, 0},
                    FlushCase{"ChangeWrittenWhenFreed", true,
                              [](pelmaro::ListFile& file) { file.write("/b.raw", "2"); }, 1},
                    FlushCase{"FlushTwice", true,
                              [](pelmaro::ListFile& file) {
                                  file.write("/b.raw", "2");
                                  file.flush();
                                  // Finds nothing changed since the first flush and writes
                                  // nothing; the destructor does the same.
                                  file.flush();
                              },
                              1},
                    FlushCase{"ChangeAfterFlushWrittenWhenFreed", true,
                              [](pelmaro::ListFile& file) {
                                  file.write("/b.raw", "2");
                                  file.flush();
                                  // Marks the object as changed again, so the destructor makes the
                                  // second of the two writes expected.
                                  file.write("/c.raw", "3");
                              },
                              2},
                    FlushCase{"SameSizeText", true,
                              [](pelmaro::ListFile& file) { file.write("/a.raw", "1"); }, 0}),
    [](const testing::TestParamInfo<FlushCase>& info) { return std::string(info.param.name); });

// Mirrors a long series of changes in a plain list and compares the two, first from memory and
// then from disk.
TEST(ListFileObject, ChangesAreSeenBeforeAndAfterTheWrite) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(listName);
    ListEntries expected;
    {
        pelmaro::ListFile file(path);
        for (int i = 0; i < 10000; ++i) {
            const QString listed = QStringLiteral("/shots/%1.raw").arg(i);
            file.write(listed, QStringLiteral("176x220"));
            expected.emplace_back(listed, QStringLiteral("176x220"));
        }
        // Changes the entries at 0, 3, 6 and so on up to 9999, 3334 in all, without moving any of
        // them.
        for (int i = 0; i < 10000; i += 3) {
            file.write(expected[std::size_t(i)].first, QStringLiteral("Unknown"));
            expected[std::size_t(i)].second = QStringLiteral("Unknown");
        }
        // Removes 20 entries, at 9995, 9495 and so on down to 495. Going downwards matters:
        // erasing shifts only the later entries, so the lower indexes still match the numbers in
        // the paths.
        for (int i = 9995; i >= 0; i -= 500) {
            // The path is taken from the mirror, so this has to precede the erase.
            file.remove(expected[std::size_t(i)].first);
            expected.erase(expected.begin() + i);
        }
        // Finds an entry again after the removals. Index 2 lies below the lowest removed one, 495,
        // so it still stands for /shots/2.raw in the mirror; not being a multiple of 3, it still
        // had its first size text.
        file.write(QStringLiteral("/shots/2.raw"), QStringLiteral("1x1"));
        expected[2].second = QStringLiteral("1x1");
        // Nothing has been flushed yet, so this must show the pending changes.
        EXPECT_EQ(file.entries(), expected);
        file.flush();
    }
    // Reads through the path after the object is gone, so only what reached the disk counts.
    EXPECT_EQ(pelmaro::readListEntries(path), expected);
}

TEST(ListFileObject, FreeingSwallowsAWriteFailureAndAFailedFlushIsNotRetried) {
    const QTemporaryDir folder;
    // The folder "later" does not exist yet, so the first attempts to store must fail.
    const QString path = folder.filePath(QStringLiteral("later/") + listName);
    // The write is tried when the object is freed at the end of this block, and its failure must
    // not get out of the destructor.
    EXPECT_NO_THROW({
        pelmaro::ListFile file(path);
        file.write("/a.raw", "1");
    });
    {
        pelmaro::ListFile file(path);
        file.write("/a.raw", "1");
        EXPECT_EQ(errorMessageOf([&] { file.flush(); }), "Unable to write to " + path);
        // Created while the object is still alive, so that a second attempt by the destructor
        // would succeed and leave a file behind.
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("later")));
    }
    // No file means that the failed flush gave up its changes and the destructor did not try
    // again.
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
