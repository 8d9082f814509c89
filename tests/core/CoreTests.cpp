// The ground: file errors and their texts, reading files, and replacing files
// whole or not at all.
#include "ChildProcess.h"
#include "Errors.h"
#include "FileNames.h"
#include "Files.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmaro;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

// One file written through the atomic writer and put in place.
void writeWhole(const QString& path, std::span<const std::uint8_t> bytes, WriteErrors style) {
    AtomicFileWriter writer(path, style);
    writer.write(bytes);
    writer.commit();
}

} // namespace

TEST(InOutErrors, MapSystemCodesToTheRunTimeTexts) {
    QTemporaryDir folder;
    const QString inFolder = folder.filePath("a.raw");
    const QString inMissingFolder = folder.filePath("missing/a.raw");
    const std::vector<std::tuple<int, QString, QString>> cases = {
        {ENOENT, inFolder, "File not found"},
        {ENOENT, inMissingFolder, "Invalid filename"},
        {ENOTDIR, inFolder, "Invalid filename"},
        {EMFILE, inFolder, "Too many open files"},
        {EACCES, inFolder, "File access denied"},
        {EROFS, inFolder, "File access denied"},
        {ENOSPC, inFolder, "Disk full"},
        {EFBIG, inFolder, "Disk full"},
        {EIO, inFolder, QStringLiteral("I/O error %1").arg(EIO)},
    };
    for (const auto& [code, path, text] : cases)
        EXPECT_EQ(errorMessageOf([&, code = code, path = path] { throwInOutError(code, path); }),
                  text)
            << code;
    EXPECT_EQ(InOutError(InOutCode::ReadBeyondEnd).message(), "Read beyond end of file");
    EXPECT_EQ(InOutError(InOutCode::DiskFull).message(), "Disk full");
    EXPECT_EQ(InOutError(77).message(), "I/O error 77");
}

TEST(InputFile, ReadsExactlyOrFailsBeyondTheEnd) {
    QTemporaryDir folder;
    const QString path = folder.filePath("five");
    writeBytes(path, "12345");
    InputFile file(path);
    EXPECT_EQ(file.length(), 5);
    std::array<std::uint8_t, 3> three{};
    file.readAt(2, three);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(three.data()), 3), "345");
    EXPECT_EQ(errorMessageOf([&] { file.readAt(3, three); }), "Read beyond end of file");
    std::array<std::uint8_t, 8> eight{};
    EXPECT_EQ(file.readSome(eight), 5u);
    EXPECT_EQ(errorMessageOf([&] { InputFile missing(folder.filePath("none")); }),
              "File not found");
    EXPECT_EQ(errorMessageOf([&] { InputFile directory(folder.path()); }), "File access denied");
}

// Paths are cut by text alone: "\\" and ":" are ordinary name characters, and
// only the file name holds an extension.
TEST(FileNames, CutAtTheLastSlashAndTheLastDotOfTheName) {
    const struct {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* extension;
    } cases[] = {
        {u"/home/me/logo(8x8).raw", u"/home/me/", u"logo(8x8).raw", u".raw"},
        {u"logo.raw", u"", u"logo.raw", u".raw"},
        {u"/logo.raw", u"/", u"logo.raw", u".raw"},
        {u"/home/me/", u"/home/me/", u"", u""},
        {u"", u"", u"", u""},
        {u"a\\b\\logo.raw", u"", u"a\\b\\logo.raw", u".raw"},
        {u"/x/C:\\pics\\logo", u"/x/", u"C:\\pics\\logo", u""},
        {u"d.x/pic", u"d.x/", u"pic", u""},
        {u"a.b.bmp", u"", u"a.b.bmp", u".bmp"},
        {u"logo.", u"", u"logo.", u"."},
        {u".bmp", u"", u".bmp", u".bmp"},
        {u"logo(1.5x2)", u"", u"logo(1.5x2)", u".5x2)"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(folderOf(path), QString::fromUtf16(c.folder)) << path.toStdString();
        EXPECT_EQ(fileNameOf(path), QString::fromUtf16(c.name)) << path.toStdString();
        EXPECT_EQ(extensionOf(path), QString::fromUtf16(c.extension)) << path.toStdString();
        EXPECT_EQ(withoutExtension(path) + extensionOf(path), path) << path.toStdString();
    }
}

TEST(FileNames, ExtensionsCompareIgnoringTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(hasExtension("pics/LOGO.Raw", u".RAW"));
    EXPECT_TRUE(hasExtension("logo.bmp", u".BMP"));
    EXPECT_FALSE(hasExtension("logo.bmp.raw", u".bmp"));
    EXPECT_FALSE(hasExtension("bmp", u".bmp"));
    EXPECT_FALSE(hasExtension("d.bmp/logo", u".bmp"));
    // fullwidth letters and the dotless i have capitals, but not in ASCII
    EXPECT_FALSE(hasExtension(QString::fromUtf16(u"a.\uFF42\uFF4D\uFF50"), u".BMP"));
    EXPECT_FALSE(hasExtension(QString::fromUtf16(u"a.b\u0131t"), u".BIT"));
    const struct {
        const char16_t* text;
        const char16_t* upper;
    } cases[] = {
        {u"abcxyzABCXYZ0189.-_ @[`{", u"ABCXYZABCXYZ0189.-_ @[`{"},
        {u"\u00DF", u"\u00DF"},               // sharp s (would become "SS")
        {u"\u00E9t\u00E9", u"\u00E9T\u00E9"}, // e acute
        {u"\u0131i", u"\u0131I"},             // dotless i (would become "I")
        {u"\u03B2", u"\u03B2"},               // Greek beta
    };
    for (const auto& c : cases)
        EXPECT_EQ(upperCaseAsciiLetters(QString::fromUtf16(c.text)), QString::fromUtf16(c.upper))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyWhenCommitted) {
    QTemporaryDir folder;
    const QString path = folder.filePath("out.raw");
    writeBytes(path, "old");
    const std::array<std::uint8_t, 3> bytes{'n', 'e', 'w'};
    {
        AtomicFileWriter writer(path, WriteErrors::InOut);
        writer.write(bytes);
    } // abandoned: the old file stays and no temporary file is left
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.raw"});

    AtomicFileWriter writer(path, WriteErrors::InOut);
    writer.write(bytes);
    writer.commit();
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.raw"});
}

TEST(AtomicFileWriter, ReportsFailuresInTheStyleAsked) {
    QTemporaryDir folder;
    const QString missing = folder.filePath("none/out.bmp");
    EXPECT_EQ(errorMessageOf([&] { AtomicFileWriter(missing, WriteErrors::InOut); }),
              "Invalid filename");
    EXPECT_EQ(errorMessageOf([&] { AtomicFileWriter(missing, WriteErrors::Stream); }),
              QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(missing));
}

TEST(AtomicFileWriter, DiskFullLeavesTheEarlierFileIntact) {
    // A file-size limit, set in a child process, makes the write fail as a full
    // disk does.
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    QTemporaryDir folder;
    const QString path = folder.filePath("out.raw");
    writeBytes(path, QByteArray(10, 'o'));
    const std::vector<std::pair<WriteErrors, QString>> styles = {
        {WriteErrors::InOut, "Disk full"},
        {WriteErrors::Stream, "Stream write error"},
        {WriteErrors::System, systemErrorText(EFBIG)},
    };
    for (const auto& [style, text] : styles) {
        QString message;
        {
            const fault_support::FileSizeLimit limit(1000);
            message = errorMessageOf([&, style_ = style] {
                const std::vector<std::uint8_t> big(5000, 1);
                writeWhole(path, big, style_);
            });
        }
        EXPECT_EQ(message, text);
        EXPECT_EQ(readBytes(path), QByteArray(10, 'o'));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"out.raw"});
    }
}

TEST(AtomicFileWriter, RefusesAReadOnlyTargetAndKeepsTheModeOfAWritableOne) {
    // Root may write a read-only file: the test runs where permissions bind.
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
    QTemporaryDir folder;
    const QString path = folder.filePath("out.raw");
    writeBytes(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const std::array<std::uint8_t, 1> byte{1};
    writeWhole(path, byte, WriteErrors::InOut);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0440), 0);
    EXPECT_EQ(
        errorMessageOf([&] { writeWhole(path, byte, WriteErrors::InOut); }),
        "File access denied");
    EXPECT_EQ(readBytes(path), QByteArray(1, 1));
}

TEST(InputFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    QTemporaryDir folder;
    const QString pipe = folder.filePath("pipe(4x4).raw");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, folder.path(), QStringLiteral("/dev/zero")})
        EXPECT_EQ(errorMessageOf([&] { InputFile file(path); }), "File access denied") << path.toStdString();
}

namespace {

void writeThrough(AtomicFileWriter& writer, const char* text) {
    writer.write(std::span(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)));
    writer.commit();
}

QStringList filesIn(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(OutputGroup, PlacesEveryOutputOrNone) {
    QTemporaryDir folder;
    const QString replaced = folder.filePath("a.BMP");
    const QString created = folder.filePath("a_mask.BMP");
    writeBytes(replaced, "old");
    {
        OutputGroup group;
        AtomicFileWriter first(replaced, WriteErrors::System, &group);
        AtomicFileWriter second(created, WriteErrors::System, &group);
        writeThrough(first, "new");
        writeThrough(second, "mask");
        EXPECT_EQ(readBytes(replaced), "old"); // nothing placed before the group is
        EXPECT_FALSE(QFile::exists(created));
        group.place();
    }
    EXPECT_EQ(readBytes(replaced), "new");
    EXPECT_EQ(readBytes(created), "mask");
    EXPECT_EQ(filesIn(folder), QStringList({"a.BMP", "a_mask.BMP"}));
}

TEST(OutputGroup, TakesBackWhatItPlacedWhenOneOutputCannotBePlaced) {
    QTemporaryDir folder;
    const QString replaced = folder.filePath("b.BMP");
    const QString created = folder.filePath("b.RAW");
    const QString blocked = folder.filePath("b_mask.BMP");
    writeBytes(replaced, "old");
    OutputGroup group;
    AtomicFileWriter first(replaced, WriteErrors::System, &group);
    AtomicFileWriter second(created, WriteErrors::System, &group);
    AtomicFileWriter third(blocked, WriteErrors::System, &group);
    writeThrough(first, "new");
    writeThrough(second, "raw");
    writeThrough(third, "mask");
    ASSERT_TRUE(QDir(folder.path()).mkdir("b_mask.BMP")); // the name is taken meanwhile
    EXPECT_EQ(errorMessageOf([&] { group.place(); }), systemErrorText(EISDIR));
    EXPECT_EQ(readBytes(replaced), "old");
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(filesIn(folder), QStringList({"b.BMP", "b_mask.BMP"}));
}

TEST(OutputGroup, AFolderMadeReadOnlyBeforePlacingLeavesNoTemporaryFile) {
    // Root may write into a read-only folder: the test runs without that privilege.
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
    QTemporaryDir folder;
    const QString replaced = folder.filePath("c.BMP");
    writeBytes(replaced, "old");
    OutputGroup group;
    AtomicFileWriter first(folder.filePath("c_mask.BMP"), WriteErrors::System, &group);
    AtomicFileWriter second(replaced, WriteErrors::System, &group);
    writeThrough(first, "mask");
    writeThrough(second, "new");
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    EXPECT_EQ(errorMessageOf([&] { group.place(); }), systemErrorText(EACCES));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    EXPECT_EQ(readBytes(replaced), "old");
    EXPECT_EQ(filesIn(folder), QStringList({"c.BMP"}));
}

namespace {

// A file as the file system holds it: a replaced file is another inode.
struct FileState {
    ino_t inode;
    struct timespec modified;
};

FileState stateOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return {status.st_ino, status.st_mtim};
}

bool sameFile(const FileState& a, const FileState& b) {
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

} // namespace

// SameContent::Keep: a target that already holds the new bytes is left as it
// is (same file, same time), the others of the group are placed; a target that
// differs in any byte or in length is replaced; the default replaces them all.
TEST(OutputGroup, KeepsTargetsThatHoldTheSameBytesWhenAsked) {
    QTemporaryDir folder;
    const QString same = folder.filePath("same.h");
    const QString changed = folder.filePath("changed.c");
    const QString longer = folder.filePath("longer.RAW");
    const QString created = folder.filePath("created.h");
    const QString big = folder.filePath("big.RAW"); // compared beyond one read
    const QByteArray bigBytes(200000, 'b');
    const auto writeAll = [&](SameContent mode, const QByteArray& bigNew) {
        OutputGroup group(WriteErrors::System, mode);
        AtomicFileWriter a(same, WriteErrors::System, &group);
        AtomicFileWriter b(changed, WriteErrors::System, &group);
        AtomicFileWriter c(longer, WriteErrors::System, &group);
        AtomicFileWriter d(created, WriteErrors::System, &group);
        AtomicFileWriter e(big, WriteErrors::System, &group);
        writeThrough(a, "same");
        writeThrough(b, "nEw");
        writeThrough(c, "abcd");
        writeThrough(d, "made");
        e.write(std::span(reinterpret_cast<const std::uint8_t*>(bigNew.constData()),
                          std::size_t(bigNew.size())));
        e.commit();
        group.place();
    };
    writeBytes(same, "same");
    writeBytes(changed, "new");
    writeBytes(longer, "abc");
    writeBytes(big, bigBytes);
    const FileState sameBefore = stateOf(same);
    const FileState changedBefore = stateOf(changed);
    const FileState longerBefore = stateOf(longer);
    const FileState bigBefore = stateOf(big);
    writeAll(SameContent::Keep, bigBytes);
    EXPECT_TRUE(sameFile(stateOf(same), sameBefore));
    EXPECT_TRUE(sameFile(stateOf(big), bigBefore));
    EXPECT_FALSE(sameFile(stateOf(changed), changedBefore));
    EXPECT_FALSE(sameFile(stateOf(longer), longerBefore));
    EXPECT_EQ(readBytes(changed), "nEw");
    EXPECT_EQ(readBytes(longer), "abcd");
    EXPECT_EQ(readBytes(created), "made");
    EXPECT_EQ(filesIn(folder),
              QStringList({"big.RAW", "changed.c", "created.h", "longer.RAW", "same.h"}));

    QByteArray lastByteDiffers = bigBytes;
    lastByteDiffers.back() = 'c';
    writeAll(SameContent::Keep, lastByteDiffers);
    EXPECT_FALSE(sameFile(stateOf(big), bigBefore));
    EXPECT_EQ(readBytes(big), lastByteDiffers);

    const FileState sameNow = stateOf(same);
    writeAll(SameContent::Replace, lastByteDiffers);
    EXPECT_FALSE(sameFile(stateOf(same), sameNow));
    EXPECT_EQ(readBytes(same), "same");
    EXPECT_EQ(filesIn(folder),
              QStringList({"big.RAW", "changed.c", "created.h", "longer.RAW", "same.h"}));
}
