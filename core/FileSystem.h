// The system's files, one function an operation. Everything the program asks
// of the file system goes through here. It has two implementations, one of
// which a build compiles: FileSystemPosix.cpp for POSIX systems and
// Emscripten's WebAssembly, FileSystemWindows.cpp for Windows; what is the same
// on both (paths by text, making folders, taking standard error) is written
// once in FileSystem.cpp, on the few calls of FileSystemPlatform.h.
//
// Paths are UTF-8. A function that can fail returns 0 or the errno value of the
// failure (ENOENT, EACCES, ENOSPC, ...), the same values on every system, so
// that the texts of Errors.h never depend on it. Offsets and lengths are 64-bit
// on every system; a value the system cannot address fails with EOVERFLOW.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pelmaro::fs {

// An open file, closed when the object goes (also when its owner's constructor
// fails after opening it). A move hands it over.
class File {
public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    ~File() { close(); }
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }

    bool isOpen() const { return handle_ != -1; }
    std::intptr_t handle() const { return handle_; }
    void close();

private:
    std::intptr_t handle_ = -1;
};

// Opens a regular file for reading without ever blocking: a pipe, device or
// socket fails at once with EACCES, as a folder does, and sets `notRegular`
// when given.
int openRegular(const std::string& path, File& file, bool* notRegular = nullptr);

// The length of an open file.
int lengthOf(const File& file, std::int64_t& length);

// Reads up to bytes.size() bytes at `offset`, or at the current position when
// `offset` is negative, in one call; `got` is 0 at the end of the file.
// Interrupted calls are repeated.
int readSome(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
             std::size_t& got);

// Writes every byte at the current position; ENOSPC when the system takes none.
int writeAll(const File& file, std::span<const std::uint8_t> bytes);

struct Status {
    bool exists = false;
    bool folder = false;
    bool regular = false;
    std::int64_t length = 0;
    unsigned mode = 0; // the permission bits
};
// What `path` is, its link followed (or not).
Status statusOf(const std::string& path, bool followLink = true);
bool isFolder(const std::string& path);
// The names in the folder `path`, every kind of entry, "." and ".." left out,
// in no particular order.
int listFolder(const std::string& path, std::vector<std::string>& names);

// The identity of the file `path` names, its link followed: two names of one
// file give the same text, other files other texts; "" when there is none.
std::string identityOf(const std::string& path);
// The absolute path of an existing `path`, without links, "." or ".."
// (realpath).
int canonicalPath(const std::string& path, std::string& canonical);
// `path` made absolute from the current folder when it is relative, and
// cleaned by text alone (cleanPath).
std::string absolutePathOf(const std::string& path);
// The path by text alone: runs of "/" as one, "." parts dropped, ".." taking
// away the part before it, no "/" at the end ("." for an empty result).
std::string cleanPath(const std::string& path);

// The folder holding `path` as written: "." for a bare name, the root kept
// whole ("/", "C:/"), so that it never names a drive's current folder ("C:").
std::string parentFolderOf(const std::string& path);
// Whether the system's file names are one name in any letter case (Windows).
bool namesIgnoreLetterCase();

// 0 when the existing `path` may be written.
int checkWritable(const std::string& path);

// Creates a file without a name in `folder`, to be given one by nameFile().
// ENOTSUP when the file system has no such files.
int createUnnamed(const std::string& folder, unsigned mode, File& file);
// Creates `path`, which must not exist (EEXIST).
int createNew(const std::string& path, unsigned mode, File& file);
// Gives the file made by createUnnamed() the name `path` (EEXIST when taken).
int nameFile(const File& file, const std::string& path);
int setMode(const File& file, unsigned mode);

// Exchanges the two names at once; ENOTSUP when the file system cannot.
int exchange(const std::string& first, const std::string& second);
// Puts `from` in place of `to`, replacing it. EBUSY when either is held open by
// another program that does not let it be renamed (Windows, after trying again
// for about a second).
int rename(const std::string& from, const std::string& to);
int remove(const std::string& path);
// Creates the folder and those above it that are missing.
int makeFolders(const std::string& path);

// Opens (creating it when missing) the lock file `path` read-only and takes
// its exclusive lock without waiting; EWOULDBLOCK while another holds it. On
// WebAssembly the lock holds within the process alone.
int tryLock(const std::string& path, File& lock);

// A write beyond the process's file size limit fails (as "Disk full") instead
// of ending the process.
void failWritesBeyondSizeLimit();

// The words of the program's command line in UTF-8, its name first: argv as
// it is on POSIX; on Windows the words of the wide command line (argv holds
// them in the ANSI code page, which cannot name every file), with "/" for the
// "\\" of paths.
std::vector<std::string> commandLineWords(int argc, char** argv);
// Makes standard output write its bytes as they are (on Windows no "\r" goes
// before each "\n"), so that what reads the program's lines reads the same
// bytes on every system.
void writeStandardOutputAsIs();

// On Windows, a console window that standard output or standard error writes to
// is set to show UTF-8 text (its output code page) and to act on the terminal's
// escape sequences (the "\r\033[K" of the progress line); restoreConsole() gives
// both back, by itself at exit and on Ctrl+C. Files and pipes get the bytes as
// they are. Nothing to do on POSIX, where a terminal takes UTF-8 and escapes.
void setUpConsole();
void restoreConsole();

// Whether `stream` writes to a terminal (a console window on Windows).
bool isTerminal(std::FILE* stream);
// The columns of the terminal `stream` writes to; 0 when it is none.
int terminalColumns(std::FILE* stream);
// Some image libraries print their complaints straight to standard error (the
// descriptor, not our stream). Returns a stream on a copy of standard error for
// our own lines and sends the original nowhere; stderr itself when no copy can
// be made.
std::FILE* takeStandardError();

// This process's id.
long long processId();

// The processors this process may run on (at least 1).
int processorCount();

} // namespace pelmaro::fs
