// The ground: file errors and their texts, reading files, and replacing files
// whole or not at all.
#include "ChildProcess.h"
#include "Errors.h"
#include "FileNames.h"
#include "Files.h"
#include "TestSupport.h"
#include "Utf8.h"

#include <array>
#include <cstring>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmaro;
using testing_support::namesIn;
using testing_support::TemporaryFolder;
using Names = std::vector<std::string>;

namespace {

// Takes the step as a callable so that even a constructor that throws, such as opening a missing
// file, runs inside the helper and its text can be compared in one expression.
std::string errorMessageOf(const std::function<void()>& action) {
    return testing_support::errorTextOf(action);
}
std::string readBytes(const std::string& path) { return testing_support::fileBytes(path); }
void writeBytes(const std::string& path, const std::string& bytes) {
    testing_support::writeFileBytes(path, bytes);
}

} // namespace

namespace {

// One file written through the atomic writer and put in place.
void writeWhole(const std::string& path, std::span<const std::uint8_t> bytes, WriteErrors style) {
    // Construct, write, commit is the whole life of a writer. A throw from write() or commit()
    // leaves this function through the writer's destructor, so callers can check the folder for
    // leftovers as soon as they have the message.
    AtomicFileWriter writer(path, style);
    writer.write(bytes);
    writer.commit();
}

} // namespace

TEST(InOutErrors, MapSystemCodesToTheRunTimeTexts) {
    // Only the temporary folder itself exists; neither "missing" nor any a.raw is made. ENOENT
    // therefore has two readings: with the folder present the file is what is absent, and with the
    // folder absent the path itself is wrong.
    TemporaryFolder folder;
    const std::string inFolder = folder.filePath("a.raw");
    const std::string inMissingFolder = folder.filePath("missing/a.raw");
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {ENOENT, inFolder, "File not found"},
        {ENOENT, inMissingFolder, "Invalid filename"},
        {ENOTDIR, inFolder, "Invalid filename"},
        {EMFILE, inFolder, "Too many open files"},
        {EACCES, inFolder, "File access denied"},
        {EROFS, inFolder, "File access denied"},
        {ENOSPC, inFolder, "Disk full"},
        {EFBIG, inFolder, "Disk full"},
        {EIO, inFolder, "I/O error " + std::to_string(EIO)},
    };
    // The structured bindings are copied under their own names in the capture list, because not
    // every compiler lets a lambda capture such a binding directly.
    for (const auto& [code, path, text] : cases)
        EXPECT_EQ(errorMessageOf([&, code = code, path = path] { throwInOutError(code, path); }),
                  text)
            << code;
    // inOutError() hands the error back instead of throwing it. A number without a text of its
    // own, here 77, falls back to "I/O error 77" and still keeps the number for inOutCode().
    EXPECT_EQ(inOutError(InOutCode::ReadBeyondEnd).message(), "Read beyond end of file");
    EXPECT_EQ(inOutError(InOutCode::DiskFull).message(), "Disk full");
    EXPECT_EQ(inOutError(77).message(), "I/O error 77");
    EXPECT_EQ(inOutError(77).inOutCode(), 77);
    // An error built from an ErrorCode alone must lead to the same in-out code as one built from
    // the number.
    EXPECT_EQ(Error(ErrorCode::ReadBeyondEnd).inOutCode(), InOutCode::ReadBeyondEnd);
}

// The reasons of the system's errors come from our own table, worded as the
// GNU C library words them, so that messages do not change with the system.
TEST(InOutErrors, SystemReasonsAreTheWordsOfTheGnuCLibrary) {
    // 9999 is no errno value of the system, so it exercises the fallback: the text must still not
    // be empty, and with glibc it must match strerror()'s wording for unknown numbers.
    const int values[] = {EPERM,  ENOENT, EIO,   EACCES, EBUSY,        EEXIST, ENOTDIR,
                          EISDIR, EINVAL, EMFILE, ENFILE, ETXTBSY,     EFBIG,  ENOSPC,
                          EROFS,  EDQUOT, ELOOP, EXDEV,  ENAMETOOLONG, ENOSYS, 9999};
    for (const int value : values) {
        const std::string text = systemErrorText(value);
        EXPECT_FALSE(text.empty()) << value;
#ifdef __GLIBC__
        EXPECT_EQ(text, std::strerror(value)) << value;
#endif
    }
    EXPECT_EQ(systemErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(systemErrorText(EACCES), "Permission denied");
    // The error keeps what went wrong, the file and the step besides its text.
    const Error created(ErrorCode::CannotCreateFile, "out/a.bmp", ErrorStep::Create, EROFS);
    // The text is put together from the parts given: the path in quotes, a full stop, then the
    // system's reason for EROFS.
    EXPECT_EQ(created.message(), "Cannot create file \"out/a.bmp\". Read-only file system");
    EXPECT_EQ(created.file(), "out/a.bmp");
    EXPECT_EQ(created.step(), ErrorStep::Create);
    // The note is joined on with nothing in between, so the caller supplies the separator "; "
    // itself. The code must survive the added note, since callers may still decide by it.
    EXPECT_EQ(created.withNote("; more").message(),
              "Cannot create file \"out/a.bmp\". Read-only file system; more");
    EXPECT_EQ(created.withNote("; more").code(), ErrorCode::CannotCreateFile);
}

TEST(InputFile, ReadsExactlyOrFailsBeyondTheEnd) {
    TemporaryFolder folder;
    const std::string path = folder.filePath("five");
    writeBytes(path, "12345");
    InputFile file(path);
    EXPECT_EQ(file.length(), 5);
    std::array<std::uint8_t, 3> three{};
    // Offset 2 plus 3 bytes ends exactly at length 5, the last position that still works. Offset 3
    // below would need byte 6 and must fail rather than return the two bytes that are there.
    file.readAt(2, three);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(three.data()), 3), "345");
    EXPECT_EQ(errorMessageOf([&] { file.readAt(3, three); }), "Read beyond end of file");
    std::array<std::uint8_t, 8> eight{};
    // Unlike readAt(), a short read is no error here: the 8-byte buffer gets 5 bytes and the count
    // says so. Getting all 5 also shows that the earlier readAt() calls did not move the position
    // this reads from.
    EXPECT_EQ(file.readSome(eight), 5u);
    // Both failures come from the constructor, before any read. A path that is absent and a path
    // that is a folder are told apart by their texts.
    EXPECT_EQ(errorMessageOf([&] { InputFile missing(folder.filePath("none")); }),
              "File not found");
    EXPECT_EQ(errorMessageOf([&] { InputFile directory(folder.path()); }), "File access denied");
}

// Paths are cut by text alone: "\\" and ":" are ordinary name characters, and
// only the file name holds an extension.
TEST(FileNames, CutAtTheLastSlashAndTheLastDotOfTheName) {
    // Each row gives a path and its three expected parts. The last dot wins even where it is no
    // real extension: "logo(1.5x2)" yields ".5x2)". A lone trailing dot counts as the extension
    // ".", and ".bmp" is all extension with nothing before it.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {
        {"/home/me/logo(8x8).raw", "/home/me/", "logo(8x8).raw", ".raw"},
        {"logo.raw", "", "logo.raw", ".raw"},
        {"/logo.raw", "/", "logo.raw", ".raw"},
        {"/home/me/", "/home/me/", "", ""},
        {"", "", "", ""},
        {"a\\b\\logo.raw", "", "a\\b\\logo.raw", ".raw"},
        {"/x/C:\\pics\\logo", "/x/", "C:\\pics\\logo", ""},
        {"d.x/pic", "d.x/", "pic", ""},
        {"a.b.bmp", "", "a.b.bmp", ".bmp"},
        {"logo.", "", "logo.", "."},
        {".bmp", "", ".bmp", ".bmp"},
        {"logo(1.5x2)", "", "logo(1.5x2)", ".5x2)"},
    };
    for (const auto& c : cases) {
        const std::string path = c.path;
        EXPECT_EQ(folderOf(path), c.folder) << path;
        EXPECT_EQ(fileNameOf(path), c.name) << path;
        EXPECT_EQ(extensionOf(path), c.extension) << path;
        // Cutting must lose nothing: the two parts joined again give the path, also when the
        // extension is empty or just a dot.
        EXPECT_EQ(withoutExtension(path) + extensionOf(path), path) << path;
    }
}

TEST(FileNames, ExtensionsCompareIgnoringTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(hasExtension("pics/LOGO.Raw", ".RAW"));
    EXPECT_TRUE(hasExtension("logo.bmp", ".BMP"));
    // Only the last extension counts, so "logo.bmp.raw" is not a .bmp file. The next two have no
    // extension at all: one has no dot, the other has its dot in the folder part.
    EXPECT_FALSE(hasExtension("logo.bmp.raw", ".bmp"));
    EXPECT_FALSE(hasExtension("bmp", ".bmp"));
    EXPECT_FALSE(hasExtension("d.bmp/logo", ".bmp"));
    // fullwidth letters and the dotless i have capitals, but not in ASCII
    EXPECT_FALSE(hasExtension("a.\uFF42\uFF4D\uFF50", ".BMP"));
    EXPECT_FALSE(hasExtension("a.b\u0131t", ".BIT"));
    // The characters @ [ ` { sit directly before A, after Z, before a and after z in ASCII. A
    // range check that is off by one at either end would change one of them.
    const struct {
        const char* text;
        const char* upper;
    } cases[] = {
        {"abcxyzABCXYZ0189.-_ @[`{", "ABCXYZABCXYZ0189.-_ @[`{"},
        {"\u00DF", "\u00DF"},               // sharp s (would become "SS")
        {"\u00E9t\u00E9", "\u00E9T\u00E9"}, // e acute
        {"\u0131i", "\u0131I"},             // dotless i (would become "I")
        {"\u03B2", "\u03B2"},               // Greek beta
    };
    for (const auto& c : cases)
        EXPECT_EQ(upperCaseAsciiLetters(c.text), c.upper) << c.text;
}

// The progress line shortens a name from the left without cutting a character.
TEST(Utf8, CountsAndKeepsWholeCharacters) {
    const struct {
        const char* text;
        std::size_t characters;
        std::size_t kept;
        const char* last;
    } cases[] = {
        {"", 0, 2, ""},
        {"logo.raw", 8, 3, "raw"},
        {"ab", 2, 5, "ab"},
        {"caf\u00E9s", 5, 2, "\u00E9s"},              // two bytes
        {"\u65E5\u672C\u8A9E", 3, 2, "\u672C\u8A9E"}, // three bytes each
        {"a\U0001F600b", 3, 2, "\U0001F600b"},        // four bytes
        {"\U0001F600\U0001F600", 2, 1, "\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.characters) << c.text;
        EXPECT_EQ(lastCharacters(c.text, c.kept), c.last) << c.text;
    }
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyWhenCommitted) {
    TemporaryFolder folder;
    const std::string path = folder.filePath("out.raw");
    writeBytes(path, "old");
    const std::array<std::uint8_t, 3> bytes{'n', 'e', 'w'};
    {
        // The inner block ends the writer's life without a commit(), which is how a write is
        // abandoned.
        AtomicFileWriter writer(path, WriteErrors::InOut);
        writer.write(bytes);
    } // abandoned: the old file stays and no temporary file is left
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(namesIn(folder.path(), true), Names{"out.raw"});

    // This writer is still alive during the checks below, so they show that commit() itself puts
    // the file in place and not the destructor.
    AtomicFileWriter writer(path, WriteErrors::InOut);
    writer.write(bytes);
    writer.commit();
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(namesIn(folder.path(), true), Names{"out.raw"});
}

TEST(AtomicFileWriter, ReportsFailuresInTheStyleAsked) {
    TemporaryFolder folder;
    const std::string missing = folder.filePath("none/out.bmp");
    // No write() is needed to see the failure: the folder "none" does not exist, so the
    // constructor throws already. InOut gives the short run-time text, the same as for ENOENT in a
    // missing folder, while Stream names the file and the system's reason.
    EXPECT_EQ(errorMessageOf([&] { AtomicFileWriter(missing, WriteErrors::InOut); }),
              "Invalid filename");
    EXPECT_EQ(errorMessageOf([&] { AtomicFileWriter(missing, WriteErrors::Stream); }),
              "Cannot create file \"" + missing + "\". No such file or directory");
}

TEST(AtomicFileWriter, DiskFullLeavesTheEarlierFileIntact) {
    // A file-size limit, set in a child process, makes the write fail as a full
    // disk does.
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    TemporaryFolder folder;
    const std::string path = folder.filePath("out.raw");
    writeBytes(path, std::string(10, 'o'));
    // One and the same failure is worded in three ways, depending only on the style the writer was
    // given. The system's code for passing the size limit is EFBIG, not ENOSPC, hence the text
    // expected in the last row.
    const std::vector<std::pair<WriteErrors, std::string>> styles = {
        {WriteErrors::InOut, "Disk full"},
        {WriteErrors::Stream, "Stream write error"},
        {WriteErrors::System, systemErrorText(EFBIG)},
    };
    for (const auto& [style, text] : styles) {
        std::string message;
        {
            // The 5000 bytes written below cannot fit under a limit of 1000. The limit object
            // belongs to this inner block and is gone before the checks, while the message is
            // declared outside so that it outlives the block.
            const fault_support::FileSizeLimit limit(1000);
            message = errorMessageOf([&, style_ = style] {
                const std::vector<std::uint8_t> big(5000, 1);
                writeWhole(path, big, style_);
            });
        }
        EXPECT_EQ(message, text);
        // The old 10 bytes must survive every round, since each style starts from the file the
        // round before left behind.
        EXPECT_EQ(readBytes(path), std::string(10, 'o'));
        EXPECT_EQ(namesIn(folder.path(), true),
                  Names{"out.raw"});
    }
}

TEST(AtomicFileWriter, RefusesAReadOnlyTargetAndKeepsTheModeOfAWritableOne) {
    // Root may write a read-only file: the test runs where permissions bind.
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
    TemporaryFolder folder;
    const std::string path = folder.filePath("out.raw");
    writeBytes(path, "old");
    // 0640 is neither the 0600 that mkstemp() gives nor the 0644 of a new file under the common
    // umask 022, so finding it afterwards shows that the mode was carried over from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::array<std::uint8_t, 1> byte{1};
    writeWhole(path, byte, WriteErrors::InOut);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // st_mode also holds the file type; the mask 07777 leaves just the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The folder stays writable, and renaming over a file needs permission on the folder only. The
    // refusal must therefore come from testing the target itself.
    ASSERT_EQ(::chmod(path.c_str(), 0440), 0);
    EXPECT_EQ(
        errorMessageOf([&] { writeWhole(path, byte, WriteErrors::InOut); }),
        "File access denied");
    // The file still holds the single byte of the first, successful write.
    EXPECT_EQ(readBytes(path), std::string(1, '\1'));
}

TEST(InputFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    TemporaryFolder folder;
    const std::string pipe = folder.filePath("pipe(4x4).raw");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so an open that waits would hang the test instead of failing it. /dev/zero is the
    // other trap: reading it never reaches an end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, folder.path(), std::string("/dev/zero")})
        EXPECT_EQ(errorMessageOf([&] { InputFile file(path); }), "File access denied") << path;
}

namespace {

// With a writer that belongs to a group, commit() only finishes the new content; the target
// changes when the group is placed. The length comes from strlen(), so the closing zero is not
// written: "new" gives 3 bytes.
void writeThrough(AtomicFileWriter& writer, const char* text) {
    writer.write(std::span(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)));
    writer.commit();
}

Names filesIn(const TemporaryFolder& folder) { return namesIn(folder.path()); }

} // namespace

TEST(OutputGroup, PlacesEveryOutputOrNone) {
    TemporaryFolder folder;
    const std::string replaced = folder.filePath("a.BMP");
    const std::string created = folder.filePath("a_mask.BMP");
    writeBytes(replaced, "old");
    {
        // The group is declared before its writers, so it is destroyed after them and the pointer
        // they were given stays valid for their whole life.
        OutputGroup group;
        AtomicFileWriter first(replaced, WriteErrors::System, &group);
        AtomicFileWriter second(created, WriteErrors::System, &group);
        writeThrough(first, "new");
        writeThrough(second, "mask");
        EXPECT_EQ(readBytes(replaced), "old"); // nothing placed before the group is
        EXPECT_FALSE(fs::statusOf(created).exists);
        group.place();
    }
    // Checked after the block, when the group and both writers are gone: their destructors must
    // not undo what was placed.
    EXPECT_EQ(readBytes(replaced), "new");
    EXPECT_EQ(readBytes(created), "mask");
    EXPECT_EQ(filesIn(folder), Names({"a.BMP", "a_mask.BMP"}));
}

TEST(OutputGroup, TakesBackWhatItPlacedWhenOneOutputCannotBePlaced) {
    TemporaryFolder folder;
    const std::string replaced = folder.filePath("b.BMP");
    const std::string created = folder.filePath("b.RAW");
    const std::string blocked = folder.filePath("b_mask.BMP");
    writeBytes(replaced, "old");
    OutputGroup group;
    // The three outputs cover the three cases of taking back: a target that had content, one that
    // did not exist, and one that cannot be placed.
    AtomicFileWriter first(replaced, WriteErrors::System, &group);
    AtomicFileWriter second(created, WriteErrors::System, &group);
    AtomicFileWriter third(blocked, WriteErrors::System, &group);
    writeThrough(first, "new");
    writeThrough(second, "raw");
    writeThrough(third, "mask");
    // The folder is made only after all three commits, so writing succeeds and the failure falls
    // within place(). A file cannot be renamed over a folder, which the system reports as EISDIR.
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0); // the name is taken meanwhile
    EXPECT_EQ(errorMessageOf([&] { group.place(); }), systemErrorText(EISDIR));
    EXPECT_EQ(readBytes(replaced), "old");
    EXPECT_TRUE(fs::isFolder(blocked));
    // b.RAW is missing from the list because a file that was not there before must be gone again,
    // whereas b.BMP is back with its old bytes. The folder in the way is left alone.
    EXPECT_EQ(filesIn(folder), Names({"b.BMP", "b_mask.BMP"}));
}

TEST(OutputGroup, AFolderMadeReadOnlyBeforePlacingLeavesNoTemporaryFile) {
    // Root may write into a read-only folder: the test runs without that privilege.
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
    TemporaryFolder folder;
    const std::string replaced = folder.filePath("c.BMP");
    writeBytes(replaced, "old");
    OutputGroup group;
    AtomicFileWriter first(folder.filePath("c_mask.BMP"), WriteErrors::System, &group);
    AtomicFileWriter second(replaced, WriteErrors::System, &group);
    writeThrough(first, "mask");
    writeThrough(second, "new");
    // Without write permission on the folder, no name in it can be added, replaced or removed, so
    // place() fails with EACCES although both outputs were written and committed.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    EXPECT_EQ(errorMessageOf([&] { group.place(); }), systemErrorText(EACCES));
    // Write permission is given back because deleting the folder's entries needs it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    EXPECT_EQ(readBytes(replaced), "old");
    // The group and both writers are still alive here, so the clean listing cannot be owed to
    // their destructors.
    EXPECT_EQ(filesIn(folder), Names({"c.BMP"}));
}

namespace {

// A file as the file system holds it: a replaced file is another inode.
struct FileState {
    // A rewrite in place would keep the inode but move the time, so both are recorded to notice
    // either kind of change.
    ino_t inode;
    struct timespec modified;
};

// If stat() fails, the test is marked as failed but goes on, and the zeroed status makes the
// returned state all zeros rather than garbage.
FileState stateOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_ino, status.st_mtim};
}

// Nanoseconds count too, since two writes in one test easily fall within the same second.
bool sameFile(const FileState& a, const FileState& b) {
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

} // namespace

// SameContent::Keep: a target that already holds the new bytes is left as it
// is (same file, same time), the others of the group are placed; a target that
// differs in any byte or in length is replaced; the default replaces them all.
TEST(OutputGroup, KeepsTargetsThatHoldTheSameBytesWhenAsked) {
    TemporaryFolder folder;
    const std::string same = folder.filePath("same.h");
    const std::string changed = folder.filePath("changed.c");
    const std::string longer = folder.filePath("longer.RAW");
    const std::string created = folder.filePath("created.h");
    const std::string big = folder.filePath("big.RAW"); // compared beyond one read
    const std::string bigBytes(200000, 'b');
    // Each call is a complete round with a new group and five new writers. The four small outputs
    // get the same bytes every time; only the mode and the content of big.RAW vary between rounds.
    const auto writeAll = [&](SameContent mode, const std::string& bigNew) {
        OutputGroup group(WriteErrors::System, mode);
        AtomicFileWriter a(same, WriteErrors::System, &group);
        AtomicFileWriter b(changed, WriteErrors::System, &group);
        AtomicFileWriter c(longer, WriteErrors::System, &group);
        AtomicFileWriter d(created, WriteErrors::System, &group);
        AtomicFileWriter e(big, WriteErrors::System, &group);
        writeThrough(a, "same");
        // "nEw" is as long as the old "new" and differs in the middle, so comparing lengths is not
        // enough. "abcd" below starts with the old "abc", so comparing only as far as the old file
        // reaches is not enough either.
        writeThrough(b, "nEw");
        writeThrough(c, "abcd");
        writeThrough(d, "made");
        e.write(std::span(reinterpret_cast<const std::uint8_t*>(bigNew.data()),
                          bigNew.size()));
        e.commit();
        group.place();
    };
    writeBytes(same, "same");
    writeBytes(changed, "new");
    writeBytes(longer, "abc");
    writeBytes(big, bigBytes);
    // The states are taken after the old files are written and before the first round, so any
    // difference later is the work of place().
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
              Names({"big.RAW", "changed.c", "created.h", "longer.RAW", "same.h"}));

    std::string lastByteDiffers = bigBytes;
    // The length stays 200000 and only the very last byte changes, so a comparison that stops
    // after its first block would wrongly keep the old file.
    lastByteDiffers.back() = 'c';
    writeAll(SameContent::Keep, lastByteDiffers);
    // bigBefore is still the right state to compare with, because the first round left big.RAW
    // untouched.
    EXPECT_FALSE(sameFile(stateOf(big), bigBefore));
    EXPECT_EQ(readBytes(big), lastByteDiffers);

    const FileState sameNow = stateOf(same);
    writeAll(SameContent::Replace, lastByteDiffers);
    // The bytes are equal again, yet without Keep the file must be a new one: the state changes
    // while the content stays "same".
    EXPECT_FALSE(sameFile(stateOf(same), sameNow));
    EXPECT_EQ(readBytes(same), "same");
    // After three rounds the folder holds the five targets and nothing else, so neither kept nor
    // replaced outputs leave a temporary file behind.
    EXPECT_EQ(filesIn(folder),
              Names({"big.RAW", "changed.c", "created.h", "longer.RAW", "same.h"}));
}
