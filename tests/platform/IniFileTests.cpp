/*
 * Checks an ini file class by the entries it reads from given bytes and the bytes it leaves on
 * disk after writes and deletes. A test puts a list file, or none, into a temporary folder, drives
 * an IniFile, and compares the entries or the raw bytes. Changes wait in memory until flush() or
 * until the object is freed, so many tests end the writer in an inner scope before they look at
 * the disk. The later groups count renames to tell how often the file is written, and provoke
 * failures to show that the earlier file survives them.
 */
#include "Errors.h"
#include "IniFile.h"
#include "RenameWatch.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <random>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// File bytes show line ends and other control bytes as %XX.
void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toPercentEncoding(" []=;/").toStdString() << '"';
}

namespace {

using pelmaro::IniEntries;
using pelmaro::IniFile;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::RenameWatch;
using testing_support::writeBytes;
using namespace std::string_view_literals;

// Lives at namespace scope so that the captureless lambdas in the case tables can use it.
const QString files = QStringLiteral("Files");

// Test cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& test) {
    // The constraint keeps this template away from types without a name member, which then print
    // by their own means.
    test.name;
}
void PrintTo(const Case& test, std::ostream* out) {
    *out << test.name;
}

// Bytes from a literal that may hold NUL bytes.
QByteArray bytesOf(std::string_view text) {
    // The size is passed along because QByteArray would otherwise stop at the first NUL. Callers
    // need the sv suffix for the same reason: "a\0b"sv has three bytes, while the plain literal
    // converted to a view has one.
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The UTF-16 counterpart of bytesOf, for expected keys and values that hold a NUL. The cast works
// because QChar is a single 16-bit code unit, like char16_t.
QString textOf(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// Keeps the order of the list, and comparing two IniEntries compares that order as well, so a
// section read back in another order fails. Texts end at their first NUL here; use textOf for
// others.
IniEntries entries(std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    IniEntries result;
    for (const auto& [key, value] : list)
        result.emplace_back(QString::fromUtf16(key), QString::fromUtf16(value));
    return result;
}

// Keeps a missing file (nullopt) apart from an empty one, which gives an empty byte array.
std::optional<QByteArray> bytesIfPresent(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readBytes(path);
}

// Hidden and system entries are asked for too, since a temporary file with a leading dot would
// otherwise go unseen. Folders are not listed.
QStringList leftoverFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// --- Reading hand-edited and damaged files -----------------------------------

struct ReadCase {
    // Becomes part of the test name, so it must be unique within its table and made of letters,
    // digits and underscores.
    const char* name;
    QByteArray bytes;
    IniEntries expected; // the "Files" section
};

class IniReading : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReading, ReadsTheSectionEntries) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.ini"));
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(IniFile(path).readSection(files), GetParam().expected);
}

// LF and CR LF end a line, a lone CR does not. A key ends at the first lone "=", and a doubled "="
// before it stands for one in the key: "/d=====3" is two pairs and the separator, giving the key
// "/d==" and the value "3". With no lone "=" in the line, the first one separates. A semicolon
// starts a comment at the head of a line but is plain text inside a key. A line with an empty key
// is skipped, and the first of two equal keys is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Files, IniReading,
    testing::Values(
        ReadCase{"CrLf", "[Files]\r\n/a.raw=176x220\r\n/b.raw=Unknown\r\n",
                 entries({{u"/a.raw", u"176x220"}, {u"/b.raw", u"Unknown"}})},
        ReadCase{"LfOnly", "[Files]\n/a.raw=176x220\n/b.raw=Unknown\n",
                 entries({{u"/a.raw", u"176x220"}, {u"/b.raw", u"Unknown"}})},
        ReadCase{"NoFinalLineEnd", "[Files]\r\n/a.raw=1\r\n/b.raw=2",
                 entries({{u"/a.raw", u"1"}, {u"/b.raw", u"2"}})},
        ReadCase{"LoneCrStaysInTheValue", "[Files]\n/a.raw=x\ry\r\n",
                 entries({{u"/a.raw", u"x\ry"}})},
        ReadCase{"EmptyFile", "", {}}, ReadCase{"OnlyLineEnds", "\r\n\n\r\n", {}},
        ReadCase{"NoSectionLine", "/a.raw=1\r\n/b.raw=2\r\n", {}},
        ReadCase{"LinesBeforeTheSectionAreNotInIt", "/x.raw=1\r\n[Files]\r\n/a.raw=2\r\n",
                 entries({{u"/a.raw", u"2"}})},
        ReadCase{
            "BlankGarbageAndCommentLinesSkipped",
            "[Files]\r\n\r\ngarbage\r\n;/c.raw=3\r\n/a.raw=1\r\n   \r\n=no key\r\n/b.raw=2\r\n",
            entries({{u"/a.raw", u"1"}, {u"/b.raw", u"2"}})},
        ReadCase{"OtherSectionsAround",
                 "[Before]\r\n/x.raw=1\r\n[Files]\r\n/a.raw=1\r\n[After]\r\n/y.raw=2\r\n",
                 entries({{u"/a.raw", u"1"}})},
        ReadCase{
            "SectionNamesCompareExactly", "[files]\r\n/a.raw=1\r\n[FILES]\r\n/b.raw=2\r\n", {}},
        ReadCase{"RepeatedSectionJoinsTheFirst",
                 "[Files]\r\n/a.raw=1\r\n[Other]\r\n/x.raw=1\r\n[Files]\r\n/b.raw=2\r\n",
                 entries({{u"/a.raw", u"1"}, {u"/b.raw", u"2"}})},
        ReadCase{"RepeatedKeyFirstWins", "[Files]\r\n/a.raw=1\r\n/a.raw=2\r\n",
                 entries({{u"/a.raw", u"1"}})},
        ReadCase{"KeysDifferingInCaseAreTwo", "[Files]\r\n/A.raw=1\r\n/a.raw=2\r\n",
                 entries({{u"/A.raw", u"1"}, {u"/a.raw", u"2"}})},
        ReadCase{"NulBytes", bytesOf("[Files]\r\n/a\0b.raw=1\0\r\n\0\r\n"sv),
                 IniEntries{{textOf(u"/a\0b.raw"sv), textOf(u"1\0"sv)}}},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[Files]\r\n/a.raw=1\r\n",
                 entries({{u"/a.raw", u"1"}})},
        ReadCase{"TextAfterTheSectionName", "[Files] ; made by hand\r\n/a.raw=1\r\n",
                 entries({{u"/a.raw", u"1"}})},
        ReadCase{"SectionNameWithoutClosingBracket", "[Files\r\n/a.raw=1\r\n",
                 entries({{u"/a.raw", u"1"}})},
        ReadCase{"UndecodableBytes", "[Files]\r\n/a\xFF.raw=1\r\n",
                 entries({{u"/a\uFFFD.raw", u"1"}})},
        ReadCase{"EmptyValueAndValueHoldingEquals", "[Files]\r\n/a.raw=\r\n/b.raw=w=h\r\n",
                 entries({{u"/a.raw", u""}, {u"/b.raw", u"w=h"}})},
        ReadCase{"SemicolonAndBracketInsideKeys", "[Files]\r\n/x;y[1].raw=1\r\n/[z];=2\r\n",
                 entries({{u"/x;y[1].raw", u"1"}, {u"/[z];", u"2"}})},
        ReadCase{
            "DoubledEqualsInKeys", "[Files]\r\n/a==b.raw=1\r\n/c===2\r\n/d=====3\r\n/e==f==g=4\r\n",
            entries({{u"/a=b.raw", u"1"}, {u"/c=", u"2"}, {u"/d==", u"3"}, {u"/e=f=g", u"4"}})},
        // Lines a plain writer makes for values that begin with "=": the first
        // reads right (no lone "="), the second is the documented ambiguity.
        ReadCase{"ValueBeginningWithEquals", "[Files]\r\n/a.raw==x\r\n/b.raw===x\r\n",
                 entries({{u"/a.raw", u"=x"}, {u"/b.raw=", u"x"}})}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Whatever the file holds, reading it never fails, and writing a key changes
// that key only: every other entry of every section reads back as before.
TEST(IniFileRobustness, RandomBytesReadAndRewriteWithoutHarm) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.ini"));
    // Leans towards bytes with a meaning in the format, with line ends listed twice to make them
    // likelier. \xFF and \xC3 put broken UTF-8 into the mix. The space after \xC3 also ends the
    // escape, which would otherwise take in the hex digits "aAb".
    const QByteArray alphabet = bytesOf("[]=;\r\n\r\n\0\xFF\xC3 aAbFiles/"sv);
    // The last two differ in case alone, so mixing up "[a]" and "[A]" would show. Files must stay
    // first, because expected[0] is changed below.
    const QString sections[] = {files, QStringLiteral("a"), QStringLiteral("A")};
    // With a fixed seed and plain remainders instead of a library distribution, a run repeats the
    // same 200 files, so a failure can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes;
        // Counts pieces, not bytes: about one piece in eight is a whole "[Files]" line, since
        // random characters would rarely spell one.
        const int length = int(random() % 200);
        for (int i = 0; i < length; ++i) {
            if (random() % 8 == 0)
                bytes.append("[Files]\n");
            else
                bytes.append(alphabet[qsizetype(random() % alphabet.size())]);
        }
        SCOPED_TRACE(bytes.toPercentEncoding().toStdString());
        writeBytes(path, bytes);

        std::vector<IniEntries> expected;
        {
            // The sections are read before the write, which makes what this object read from the
            // damaged bytes the yardstick for the rewritten file.
            IniFile file(path);
            for (const QString& section : sections)
                expected.push_back(file.readSection(section));
            file.writeString(files, QStringLiteral("/new.raw"), QStringLiteral("176x220"));
            file.flush();
        }
        auto& listed = expected[0];
        // Repeats the write on the expected list: a key already there keeps its place and takes
        // the new value, another goes to the end.
        const auto same = std::find_if(listed.begin(), listed.end(),
                                       [](const auto& entry) { return entry.first == "/new.raw"; });
        if (same == listed.end())
            listed.emplace_back(QStringLiteral("/new.raw"), QStringLiteral("176x220"));
        else
            same->second = QStringLiteral("176x220");

        // A fresh object has to read from disk, so this checks the written bytes and not what the
        // writer held in memory.
        const IniFile reread(path);
        for (std::size_t i = 0; i < std::size(sections); ++i)
            EXPECT_EQ(reread.readSection(sections[i]), expected[i]) << sections[i].toStdString();
    }
}

// --- Rewriting: exact bytes after a command ----------------------------------

struct Operation {
    enum Kind { Write, Delete } kind;
    QString section;
    QString key;
    // Empty for Delete, which does not use it.
    QString value;
};

// Inside this namespace the name hides the POSIX write() from unistd.h, so calls in the tables
// reach this helper.
Operation write(const char* section, const char* key, const char* value) {
    return {Operation::Write, QString::fromUtf8(section), QString::fromUtf8(key),
            QString::fromUtf8(value)};
}
Operation remove(const char* section, const char* key) {
    return {Operation::Delete, QString::fromUtf8(section), QString::fromUtf8(key), {}};
}

struct RewriteCase {
    const char* name;
    std::optional<QByteArray> before; // nullopt: no file
    std::vector<Operation> operations;
    // With nullopt, the operations must not have created a file.
    std::optional<QByteArray> after;
};

class IniRewriting : public testing::TestWithParam<RewriteCase> {};

TEST_P(IniRewriting, LeavesTheExpectedBytes) {
    const RewriteCase& test = GetParam();
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.ini"));
    if (test.before)
        writeBytes(path, *test.before);
    IniFile file(path);
    // The operations share one object and one flush, so a key deleted and written again goes
    // through both steps in memory before anything reaches the disk.
    for (const Operation& operation : test.operations) {
        if (operation.kind == Operation::Write)
            file.writeString(operation.section, operation.key, operation.value);
        else
            file.deleteKey(operation.section, operation.key);
    }
    // The object is still alive when the bytes are checked, so the write cannot be left to its
    // destructor.
    file.flush();
    EXPECT_EQ(bytesIfPresent(path), test.after);
    // The list holds "list.ini" once or not at all, so a temporary file left beside it fails the
    // test as well.
    EXPECT_EQ(leftoverFiles(folder.path()), QStringList(test.after ? 1 : 0, "list.ini"));
}

// A rewrite gives every line a CR LF, the last one included, but a command that changes nothing
// leaves even bare LF and a missing final line end alone. Lines that are not entries keep their
// place, and a new key goes after them. A repeated section moves up into the first one. Of two
// equal keys the first is changed, the same one that reading reports. Undecodable bytes come back
// as they were, although reading shows \xFF as U+FFFD, so untouched lines must not be rebuilt from
// decoded text.
INSTANTIATE_TEST_SUITE_P(
    Files, IniRewriting,
    testing::Values(
        RewriteCase{
            "NewFile", std::nullopt, {write("Files", "/a.raw", "1")}, "[Files]\r\n/a.raw=1\r\n"},
        RewriteCase{"NewSectionGoesToTheEnd",
                    "[A]\r\nk=1\r\n",
                    {write("B", "x", "2")},
                    "[A]\r\nk=1\r\n[B]\r\nx=2\r\n"},
        RewriteCase{"NewKeyGoesToTheEndOfItsSection",
                    "[A]\r\nk=1\r\n[B]\r\nx=2\r\n",
                    {write("A", "m", "3")},
                    "[A]\r\nk=1\r\nm=3\r\n[B]\r\nx=2\r\n"},
        RewriteCase{"HandEditedContentKeptWithCrLf",
                    "; made by hand\n\n[Files]\n/a.raw=1\ngarbage\n[Other]\nz=9",
                    {write("Files", "/b.raw", "2")},
                    "; made by "
                    "hand\r\n\r\n[Files]\r\n/a.raw=1\r\ngarbage\r\n/b.raw=2\r\n[Other]\r\nz=9\r\n"},
        RewriteCase{"ReplacingKeepsThePlace",
                    "[Files]\n/a.raw=1\n;note\n/b.raw=2\n",
                    {write("Files", "/a.raw", "3")},
                    "[Files]\r\n/a.raw=3\r\n;note\r\n/b.raw=2\r\n"},
        RewriteCase{"RepeatedSectionMergedIntoTheFirst",
                    "[Files]\r\n/a.raw=1\r\n[O]\r\nz=1\r\n[Files]\r\n/b.raw=2\r\n",
                    {write("Files", "/c.raw", "3")},
                    "[Files]\r\n/a.raw=1\r\n/b.raw=2\r\n/c.raw=3\r\n[O]\r\nz=1\r\n"},
        RewriteCase{"RepeatedKeyOnlyTheFirstChanges",
                    "[Files]\r\n/a.raw=1\r\n/a.raw=2\r\n",
                    {write("Files", "/a.raw", "3")},
                    "[Files]\r\n/a.raw=3\r\n/a.raw=2\r\n"},
        RewriteCase{"DeletedKeyWrittenAgainGoesToTheEnd",
                    "[Files]\r\n/a.raw=1\r\n/b.raw=2\r\n",
                    {remove("Files", "/a.raw"), write("Files", "/a.raw", "3")},
                    "[Files]\r\n/b.raw=2\r\n/a.raw=3\r\n"},
        RewriteCase{"DeleteInAnotherSection",
                    "[A]\r\nk=1\r\n[Files]\r\n/a.raw=1\r\n",
                    {remove("A", "k")},
                    "[A]\r\n[Files]\r\n/a.raw=1\r\n"},
        RewriteCase{"OtherBytesSurviveByteForByte",
                    bytesOf("\xEF\xBB\xBF[Files]\r\n/a\xFF.raw=1\r\n\0junk\r\n"sv),
                    {write("Files", "/b.raw", "2")},
                    bytesOf("\xEF\xBB\xBF[Files]\r\n/a\xFF.raw=1\r\n\0junk\r\n/b.raw=2\r\n"sv)},
        RewriteCase{"SameValueWritesNothing",
                    "[Files]\n/a.raw=1",
                    {write("Files", "/a.raw", "1")},
                    "[Files]\n/a.raw=1"},
        RewriteCase{"DeletingAMissingKeyWritesNothing",
                    "[Files]\n/a.raw=1",
                    {remove("Files", "/b.raw"), remove("Other", "/a.raw")},
                    "[Files]\n/a.raw=1"},
        RewriteCase{"DeletingFromAMissingFileCreatesNone",
                    std::nullopt,
                    {remove("Files", "/a.raw")},
                    std::nullopt}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// --- Keys holding "=" -------------------------------------------------------

TEST(IniFileKeys, KeysRoundTripWholeWithAnyValueNotBeginningWithEquals) {
    // Keys ending in "=" are the hard ones: "/end=" with the value "a" has to be stored as
    // "/end===a", a pair for the key and then the separator. A value beginning with "=" would
    // lengthen that run and shift the split, which is why the values below have none. Blanks at
    // both ends of a key must survive, and keys differing in case stay two.
    const QStringList keys = {
        QStringLiteral("/plain.raw"),    QStringLiteral("/a=b.raw"),
        QStringLiteral("/a==b.raw"),     QStringLiteral("/end="),
        QStringLiteral("/end=="),        QStringLiteral("/="),
        QStringLiteral("/x=y=z"),        QStringLiteral("/==="),
        QStringLiteral(" /blank .raw "), QStringLiteral("/Ärger 日本"),
        QStringLiteral("/tab\there"),    QStringLiteral("/;[x]"),
        QStringLiteral("/A.raw"),        QStringLiteral("/a.raw"),
    };
    // QString() is null but equals an empty string, so the comparison holds when an empty value is
    // read back.
    const QStringList values = {QStringLiteral("176x220"), QString(),
                                QStringLiteral("Unknown"), QStringLiteral("w=h"),
                                QStringLiteral("x="),      QStringLiteral("a==b")};
    const QTemporaryDir folder;
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        const QString path = folder.filePath(QStringLiteral("list.ini"));
        // The rounds share one path. With the last round's file in place, the writes would replace
        // old entries instead of adding new ones.
        QFile::remove(path);
        IniEntries written;
        {
            IniFile file(path);
            for (const QString& key : keys) {
                file.writeString(files, key, value);
                written.emplace_back(key, value);
            }
            // Flushing here lets a write failure surface as an exception, whereas freeing the
            // object would swallow it.
            file.flush();
        }
        EXPECT_EQ(IniFile(path).readSection(files), written);
    }
}

// A value beginning with "=" after a key without "=" reads back as long as the
// line holds no lone "=" after it (see IniFile.h).
TEST(IniFileKeys, ValueBeginningWithEqualsAfterAPlainKey) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.ini"));
    const IniEntries written =
        entries({{u"/a.raw", u"="}, {u"/b.raw", u"=x"}, {u"/c.raw", u"=x==y"}});
    {
        IniFile file(path);
        for (const auto& [key, value] : written)
            file.writeString(files, key, value);
    }
    // In "/c.raw==x==y" both runs of "=" have length two, so no lone one exists and the first
    // separates: the value is "=x==y". The equals signs of a value are written as they are, while
    // those of a key are doubled.
    EXPECT_EQ(readBytes(path), QByteArray("[Files]\r\n/a.raw==\r\n/b.raw==x\r\n/c.raw==x==y\r\n"));
    EXPECT_EQ(IniFile(path).readSection(files), written);
}

// --- When the file is written -----------------------------------------------

struct FlushCase {
    const char* name;
    bool fileExists; // holding "[Files]\r\n/a.raw=1\r\n"
    std::function<void(IniFile&)> command;
    // Expected renames onto the list file, including one made when the object is freed.
    int writes;
};

class IniFlushing : public testing::TestWithParam<FlushCase> {};

TEST_P(IniFlushing, WritesOnlyWhenSomethingChangedAndThenOnce) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.ini"));
    if (GetParam().fileExists)
        writeBytes(path, "[Files]\r\n/a.raw=1\r\n");
    // Set up after the initial file is in place, so that creating it is not counted.
    RenameWatch watch(path);
    if (!watch.valid())
        GTEST_SKIP() << "inotify is not available here";
    {
        // The scope ends before the count is taken, so a write made by the destructor is included.
        IniFile file(path);
        GetParam().command(file);
    }
    EXPECT_EQ(watch.renames(), GetParam().writes);
    EXPECT_EQ(QFileInfo::exists(path), GetParam().fileExists || GetParam().writes > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniFlushing,
    testing::Values(
        FlushCase{"ReadingOnly", true, [](IniFile& file) { (void)file.readSection(files); }, 0},
        FlushCase{"ReadingAMissingFile", false,
                  [](IniFile& file) { (void)file.readSection(files); }, 0},
        FlushCase{"ChangeWrittenWhenFreed", true,
                  [](IniFile& file) { file.writeString(files, "/b.raw", "2"); }, 1},
        FlushCase{"ManyChangesOneWrite", false,
                  [](IniFile& file) {
                      // A thousand additions, a deletion and a flush add up to one write. Freeing
                      // the object afterwards adds none, as nothing is pending any more.
                      for (int i = 0; i < 1000; ++i)
                          file.writeString(files, QStringLiteral("/%1.raw").arg(i), "1");
                      file.deleteKey(files, "/7.raw");
                      file.flush();
                  },
                  1},
        FlushCase{"FlushTwice", true,
                  [](IniFile& file) {
                      file.writeString(files, "/b.raw", "2");
                      file.flush();
                      // The first flush left nothing to write, so this one must not touch the
                      // file.
                      file.flush();
                  },
                  1},
        FlushCase{"ChangeAfterFlushWrittenWhenFreed", true,
                  [](IniFile& file) {
                      file.writeString(files, "/b.raw", "2");
                      file.flush();
                      // Makes the object hold an unwritten change again; freeing it then causes
                      // the second of the two expected writes.
                      file.writeString(files, "/c.raw", "3");
                  },
                  2},
        FlushCase{"SameValue", true, [](IniFile& file) { file.writeString(files, "/a.raw", "1"); },
                  0},
        FlushCase{"DeletingAMissingKey", true,
                  [](IniFile& file) { file.deleteKey(files, "/b.raw"); }, 0},
        FlushCase{"DeletingAKey", true, [](IniFile& file) { file.deleteKey(files, "/a.raw"); }, 1}),
    [](const testing::TestParamInfo<FlushCase>& info) { return std::string(info.param.name); });

TEST(IniFileFlushing, ChangesAreReadBackBeforeAndAfterTheWrite) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.ini"));
    IniEntries expected;
    {
        IniFile file(path);
        for (int i = 0; i < 10000; ++i) {
            const QString key = QStringLiteral("/shots/%1.raw").arg(i);
            file.writeString(files, key, QStringLiteral("176x220"));
            expected.emplace_back(key, QStringLiteral("176x220"));
        }
        // Replaces every third value, from 0 to 9999, in the file and in the expected list alike.
        // Replaced entries must keep their place, or the comparison of the ordered lists fails.
        for (int i = 0; i < 10000; i += 3) {
            file.writeString(files, expected[std::size_t(i)].first, QStringLiteral("Unknown"));
            expected[std::size_t(i)].second = QStringLiteral("Unknown");
        }
        // Runs from the back because erasing shifts the entries behind it: with 9995 gone, entry
        // 9990 still sits at index 9990. Going forwards, the index would no longer match the key
        // number after the first deletion. 8000 entries remain.
        for (int i = 9995; i >= 0; i -= 5) {
            file.deleteKey(files, expected[std::size_t(i)].first);
            expected.erase(expected.begin() + i);
        }
        // Here the changes are still unwritten, so the section must be served from memory; the
        // check after the scope reads the same entries from disk.
        EXPECT_EQ(file.readSection(files), expected);
        file.flush();
    }
    EXPECT_EQ(IniFile(path).readSection(files), expected);
}

// --- Failed writes -----------------------------------------------------------

TEST(IniFileFailures, FreeingSwallowsAWriteFailure) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("missing/list.ini"));
    // The folder is never created, so the write on freeing is bound to fail. An exception leaving
    // a destructor would normally end the program, so the failure has to stay inside.
    EXPECT_NO_THROW({
        IniFile file(path);
        file.writeString(files, "/a.raw", "1");
    });
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(IniFileFailures, AFailedFlushIsNotRetriedWhenFreed) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("later/list.ini"));
    {
        IniFile file(path);
        file.writeString(files, "/a.raw", "1");
        EXPECT_EQ(errorMessageOf([&] { file.flush(); }), "Unable to write to " + path);
        // Once the folder exists, a second attempt could succeed, so a file still missing after
        // the scope shows that none was made. The assertion stops the test if the folder cannot be
        // created, since the file would then be missing for another reason.
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("later")));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A failing write. `prepare` makes the folder or file unwritable and returns
// the list file path, or sets `skip` when the failure cannot be provoked here;
// `undo` gives the permissions back so the file can be checked and removed.
struct FailureCase {
    const char* name;
    bool earlierFile; // "list.ini" exists before the command
    std::function<QString(const QString& folder, QString& skip)> prepare;
    // Does nothing by default, so a case that changes no permissions can leave it out.
    std::function<void(const QString& folder)> undo = [](const QString&) {};
    bool oversized = false; // the write exceeds a file size limit set around the flush
};

const QByteArray earlier = "[Files]\r\n/old.raw=1\r\n";

void setMode(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Asks the system instead of looking at the mode bits, because root may write to a folder with
// mode 0555. The cases use the answer to skip themselves where their permissions have no effect.
bool allowed(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

class IniFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(IniFailures, RaiseUnableToWriteAndKeepTheEarlierFile) {
    const FailureCase& test = GetParam();
    const QTemporaryDir folder;
    // Comes before prepare, which may take away the right to create or read this file.
    if (test.earlierFile)
        writeBytes(folder.filePath(QStringLiteral("list.ini")), earlier);
    QString skip;
    const QString path = test.prepare(folder.path(), skip);
    // Skipping returns from the test, so the permissions are given back first; otherwise the
    // temporary folder might not be removable.
    if (!skip.isEmpty()) {
        test.undo(folder.path());
        GTEST_SKIP() << skip.toStdString();
    }
    // Taken from the returned path because it may lie in a folder that does not exist. Listing
    // such a folder gives no names, both before and after.
    const QString parent = QFileInfo(path).absolutePath();
    const QStringList namesBefore = leftoverFiles(parent);

    QString message;
    {
        IniFile file(path);
        // The oversized value alone is 4096 bytes in the file, well past the 1024-byte limit set
        // below. The other cases fail whatever the size, so a short value will do.
        file.writeString(files, "/new.raw", test.oversized ? QString(4096, u'x') : "2");
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // The limit applies to the whole process, so it is lowered just for the flush and restored
        // straight after. Lowering only the soft limit keeps the way back open: raising it up to
        // the untouched hard limit needs no privilege.
        if (test.oversized) {
            rlimit small = saved;
            small.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        message = errorMessageOf([&] { file.flush(); });
        ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    // Follows the scope, so the object is freed while the failure still holds, and precedes the
    // checks, because a file with mode 0200 could not be read back for the comparison.
    test.undo(folder.path());
    EXPECT_EQ(message, "Unable to write to " + path);
    if (test.earlierFile) {
        EXPECT_EQ(readBytes(path), earlier);
    }
    EXPECT_EQ(leftoverFiles(parent), namesBefore); // no temporary file left behind
}

// FileSizeLimit spells out an undo that does nothing because the members are filled in order and
// oversized comes after it.
INSTANTIATE_TEST_SUITE_P(
    Files, IniFailures,
    testing::Values(
        FailureCase{"MissingFolder", false,
                    [](const QString& folder, QString&) { return folder + "/missing/list.ini"; }},
        FailureCase{"PathIsAFolder", false,
                    [](const QString& folder, QString&) {
                        // A rename cannot put a plain file in the place of a folder, so the write
                        // fails at the target itself although its parent folder is writable.
                        QDir(folder).mkdir("list.ini");
                        return folder + "/list.ini";
                    }},
        FailureCase{"ReadOnlyFolder", true,
                    [](const QString& folder, QString& skip) {
                        // The folder can still be listed and entered, but no name in it can be
                        // created or replaced. The list file keeps its own mode, so the refusal
                        // comes from the folder.
                        setMode(folder, 0555);
                        if (allowed(folder, W_OK))
                            skip = "folder permissions do not bind this user (root?)";
                        return folder + "/list.ini";
                    },
                    [](const QString& folder) { setMode(folder, 0755); }},
        // Rewriting a file that could not be read would lose its content.
        FailureCase{"UnreadableFile", true,
                    [](const QString& folder, QString& skip) {
                        // Leaves the owner write access alone. The folder still accepts new files,
                        // so replacing the list would be possible, and the unreadable content is
                        // what has to stop the flush.
                        setMode(folder + "/list.ini", 0200);
                        if (allowed(folder + "/list.ini", R_OK))
                            skip = "file permissions do not bind this user (root?)";
                        return folder + "/list.ini";
                    },
                    [](const QString& folder) { setMode(folder + "/list.ini", 0600); }},
        FailureCase{"FileSizeLimit", true,
                    [](const QString& folder, QString&) { return folder + "/list.ini"; },
                    [](const QString&) {}, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
