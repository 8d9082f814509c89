// The system's files behind FileSystem.h, through that interface alone (the
// standard library makes the folder), so that the same tests run against every
// system's implementation: POSIX here, Win32 in the windows preset's build.
#include "FileSystem.h"
#include "FileSystemFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fs = pelmaro::fs;
using pelmaro::testfiles::bytesOf;
using pelmaro::testfiles::Folder;
using pelmaro::testfiles::readWhole;
using pelmaro::testfiles::writeFile;

TEST(FileSystem, OpensRegularFilesAndTellsWhatElseItMet) {
    Folder folder;
    writeFile(folder / "a.raw", "0123456789");
    fs::File file;
    bool notRegular = true;
    ASSERT_EQ(fs::openRegular(folder / "a.raw", file, &notRegular), 0);
    EXPECT_FALSE(notRegular);
    std::int64_t length = -1;
    EXPECT_EQ(fs::lengthOf(file, length), 0);
    EXPECT_EQ(length, 10);

    fs::File other;
    EXPECT_EQ(fs::openRegular(folder.path(), other, &notRegular), EACCES);
    EXPECT_TRUE(notRegular);
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(fs::openRegular(folder / "missing.raw", other, &notRegular), ENOENT);
    EXPECT_FALSE(notRegular);
    EXPECT_EQ(fs::createNew(folder / "a.raw", 0666, other), EEXIST);
    // A name below a file, and one in a missing folder.
    EXPECT_EQ(fs::openRegular(folder / "a.raw/b.raw", other), ENOTDIR);
    EXPECT_EQ(fs::createNew(folder / "a.raw/b.raw", 0666, other), ENOTDIR);
    EXPECT_EQ(fs::createNew(folder / "missing/b.raw", 0666, other), ENOENT);
    EXPECT_EQ(fs::remove(folder / "a.raw/b.raw"), ENOTDIR);
}

// A read at an offset leaves the position of the reads that follow it alone,
// as pread does (a reader mixes both on one file).
TEST(FileSystem, AReadAtAnOffsetKeepsThePosition) {
    Folder folder;
    writeFile(folder / "a.raw", "0123456789");
    fs::File file;
    ASSERT_EQ(fs::openRegular(folder / "a.raw", file), 0);
    std::vector<std::uint8_t> bytes(3);
    std::size_t got = 0;
    ASSERT_EQ(fs::readSome(file, -1, bytes, got), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "012");
    ASSERT_EQ(fs::readSome(file, 6, bytes, got), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "678");
    ASSERT_EQ(fs::readSome(file, -1, bytes, got), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "345");
    ASSERT_EQ(fs::readSome(file, 8, bytes, got), 0);
    EXPECT_EQ(got, 2u);
    ASSERT_EQ(fs::readSome(file, 10, bytes, got), 0);
    EXPECT_EQ(got, 0u);
}

TEST(FileSystem, StatusOfFilesFoldersAndMissingNames) {
    Folder folder;
    writeFile(folder / "a.raw", "12345");
    const fs::Status file = fs::statusOf(folder / "a.raw");
    EXPECT_TRUE(file.exists);
    EXPECT_TRUE(file.regular);
    EXPECT_FALSE(file.folder);
    EXPECT_EQ(file.length, 5);
    EXPECT_EQ(file.mode & 0200, 0200u);
    const fs::Status self = fs::statusOf(folder.path(), false);
    EXPECT_TRUE(self.exists && self.folder && !self.regular);
    EXPECT_FALSE(fs::statusOf(folder / "missing").exists);
    EXPECT_TRUE(fs::isFolder(folder.path()));
    EXPECT_FALSE(fs::isFolder(folder / "a.raw"));
    EXPECT_EQ(fs::checkWritable(folder / "a.raw"), 0);
    EXPECT_EQ(fs::checkWritable(folder / "missing"), ENOENT);
}

// Two names of one file have one identity; two files, two.
TEST(FileSystem, IdentityFollowsTheFileNotItsName) {
    Folder folder;
    writeFile(folder / "a.raw", "a");
    writeFile(folder / "b.raw", "a");
    ASSERT_EQ(fs::makeFolders(folder / "sub"), 0);
    const std::string identity = fs::identityOf(folder / "a.raw");
    EXPECT_FALSE(identity.empty());
    EXPECT_EQ(fs::identityOf(folder / "sub/../a.raw"), identity);
    EXPECT_EQ(fs::identityOf(folder / "./a.raw"), identity);
    EXPECT_NE(fs::identityOf(folder / "b.raw"), identity);
    EXPECT_NE(fs::identityOf(folder.path()), identity);
    EXPECT_EQ(fs::identityOf(folder / "missing.raw"), "");

    std::string first;
    std::string second;
    ASSERT_EQ(fs::canonicalPath(folder / "sub/../a.raw", first), 0);
    ASSERT_EQ(fs::canonicalPath(folder / "a.raw", second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(fs::canonicalPath(folder / "missing.raw", first), ENOENT);
}

// The writers rename their temporary file over the target while it is still
// open.
TEST(FileSystem, RenameReplacesATargetWithAFileStillOpen) {
    Folder folder;
    writeFile(folder / "target.bmp", "old");
    fs::File written;
    ASSERT_EQ(fs::createNew(folder / ".target.part", 0666, written), 0);
    ASSERT_EQ(fs::writeAll(written, bytesOf("new content")), 0);
    ASSERT_EQ(fs::rename(folder / ".target.part", folder / "target.bmp"), 0);
    written.close();
    EXPECT_EQ(readWhole(folder / "target.bmp"), "new content");
    EXPECT_FALSE(fs::statusOf(folder / ".target.part").exists);
    EXPECT_EQ(fs::rename(folder / ".target.part", folder / "target.bmp"), ENOENT);
    EXPECT_EQ(fs::remove(folder / "target.bmp"), 0);
    EXPECT_EQ(fs::remove(folder / "target.bmp"), ENOENT);
}

TEST(FileSystem, MakesFoldersAndListsThemWithUtf8Names) {
    Folder folder;
    const std::string deep = folder / "one/two/three";
    ASSERT_EQ(fs::makeFolders(deep), 0);
    EXPECT_TRUE(fs::isFolder(deep));
    EXPECT_EQ(fs::makeFolders(deep), 0);
    writeFile(folder / "one/file", "x");
    EXPECT_EQ(fs::makeFolders(folder / "one/file/below"), ENOTDIR);

    // "Grüße 日本.raw": names leave and come back as the same UTF-8.
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE6\x97\xA5\xE6\x9C\xAC.raw";
    writeFile(folder / ("one/" + name), "");
    EXPECT_TRUE(fs::statusOf(folder / ("one/" + name)).regular);
    std::vector<std::string> names;
    ASSERT_EQ(fs::listFolder(folder / "one", names), 0);
    std::vector<std::string> expected{"file", name, "two"};
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(fs::listFolder(folder / "one/missing", names), ENOENT);
    EXPECT_EQ(fs::listFolder(folder / "one/file", names), ENOTDIR);
}

// Paths far longer than Windows' 260 characters of MAX_PATH work as short ones.
TEST(FileSystem, PathsBeyond260CharactersWorkAsShortOnes) {
    Folder folder;
    std::string deep = folder.path();
    while (deep.size() < 300)
        deep += "/folder-of-a-long-path";
    ASSERT_EQ(fs::makeFolders(deep), 0) << deep;
    EXPECT_TRUE(fs::isFolder(deep));
    const std::string file = deep + "/picture(4x2).raw";
    writeFile(file, "0123456789abcdef");
    EXPECT_TRUE(fs::statusOf(file).regular);
    EXPECT_EQ(fs::checkWritable(file), 0);
    EXPECT_FALSE(fs::identityOf(file).empty());
    std::string canonical;
    ASSERT_EQ(fs::canonicalPath(file, canonical), 0);
    EXPECT_EQ(canonical.substr(canonical.size() - 17), "/picture(4x2).raw");
    EXPECT_EQ(fs::rename(file, deep + "/renamed.raw"), 0);
    std::vector<std::string> names;
    ASSERT_EQ(fs::listFolder(deep, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"renamed.raw"});
    EXPECT_EQ(readWhole(deep + "/renamed.raw"), "0123456789abcdef");
    EXPECT_EQ(fs::remove(deep + "/renamed.raw"), 0);
}

TEST(FileSystem, ALockIsHeldByOneAtATime) {
    Folder folder;
    fs::File first;
    ASSERT_EQ(fs::tryLock(folder / "list.lock", first), 0);
    EXPECT_TRUE(first.isOpen());
    fs::File second;
    EXPECT_EQ(fs::tryLock(folder / "list.lock", second), EWOULDBLOCK);
    EXPECT_FALSE(second.isOpen());
    first.close();
    EXPECT_EQ(fs::tryLock(folder / "list.lock", second), 0);
}

TEST(FileSystem, CleansPathsByTextAlone) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "."},
        {".", "."},
        {"a//b/./c/", "a/b/c"},
        {"a/../../b", "../b"},
        {"../a/..", ".."},
        {"/", "/"},
        {"/../a", "/a"},
        {"/a/b/../../..", "/"},
#ifdef _WIN32
        {"C:\\one\\..\\two\\", "C:/two"},
        {"c:/..", "c:/"},
        {"C:a\\..\\..\\b", "C:../b"},
        {"\\\\server\\share\\.\\x", "//server/share/x"},
#endif
    };
    for (const auto& [path, clean] : cases)
        EXPECT_EQ(fs::cleanPath(path), clean) << path;

    // A file's folder: a root stays whole, so that "C:/a.png" is never in the
    // drive's current folder "C:".
    const std::pair<std::string, std::string> folders[] = {
        {"a.png", "."},      {"sub/a.png", "sub"},
        {"/a.png", "/"},     {"/x/y/a.png", "/x/y"},
#ifdef _WIN32
        {"C:/a.png", "C:/"}, {"C:/x/a.png", "C:/x"},
        {"C:a.png", "C:"},   {"//server/share/a.png", "//server/share"},
#endif
    };
    for (const auto& [path, folder] : folders)
        EXPECT_EQ(fs::parentFolderOf(path), folder) << path;
    EXPECT_EQ(fs::absolutePathOf("/a/./b"), "/a/b");
    const std::string here = fs::absolutePathOf(".");
    EXPECT_EQ(fs::absolutePathOf("x/../y"), here + "/y");
    EXPECT_TRUE(fs::isFolder(here));
}

TEST(FileSystem, ProcessFacts) {
    EXPECT_GT(fs::processId(), 0);
    EXPECT_GE(fs::processorCount(), 1);
}

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// A console window that standard error writes to shows UTF-8 text and acts on
// escape sequences while the program runs, and gets its earlier code page and
// mode back after; standard output, a pipe here, is left alone. The test makes
// a console of its own; Wine without a display or terminal gives one whose
// handles answer nothing, and the test is skipped there.
TEST(FileSystem, AConsoleTakesUtf8AndEscapesUntilItIsGivenBack) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE) << ::GetLastError();
    constexpr DWORD escapes = 0x0004; // ENABLE_VIRTUAL_TERMINAL_PROCESSING
    DWORD mode = 0;
    if (!::GetConsoleMode(console, &mode)) {
        ::CloseHandle(console);
        ::FreeConsole();
        GTEST_SKIP() << "the console made here answers no request";
    }
    mode &= ~escapes;
    ASSERT_TRUE(::SetConsoleMode(console, mode));
    ASSERT_TRUE(::SetConsoleOutputCP(850));
    const HANDLE standardOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE standardError = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
    ::SetStdHandle(STD_ERROR_HANDLE, console);

    fs::setUpConsole();
    DWORD during = 0;
    EXPECT_TRUE(::GetConsoleMode(console, &during));
    EXPECT_EQ(during & escapes, escapes);
    EXPECT_EQ(::GetConsoleOutputCP(), UINT(CP_UTF8));
    fs::restoreConsole();
    DWORD after = 0;
    EXPECT_TRUE(::GetConsoleMode(console, &after));
    EXPECT_EQ(after, mode);
    EXPECT_EQ(::GetConsoleOutputCP(), 850u);

    ::SetStdHandle(STD_OUTPUT_HANDLE, standardOutput);
    ::SetStdHandle(STD_ERROR_HANDLE, standardError);
    ::CloseHandle(console);
    ::FreeConsole();
}
#endif
