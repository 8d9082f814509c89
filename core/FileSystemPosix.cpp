// FileSystem.h's system calls on POSIX systems (Linux: unnamed files and
// exchanged names; what every system shares is in FileSystem.cpp), and
// on Emscripten's WebAssembly, whose files are those of the system the program
// runs on (Node) or of memory (a page): it has neither unnamed files nor
// exchanged names, and its flock() locks nothing, so that the locks of
// tryLock() are kept here. There getpid() is the same for every process and
// isatty() says yes for standard output and error whatever they are: Node
// answers instead.
#include "FileSystem.h"

#include "FileSystemPlatform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sched.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <map>
#include <mutex>
#endif
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Linux's unnamed files (O_TMPFILE, named through /proc/self/fd). Emscripten's
// headers define O_TMPFILE, but its file systems make no such file.
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
#define PELMARO_UNNAMED_FILES 1
#endif

namespace pelmaro::fs {

namespace {

// A closed File holds -1, which stays -1 here, so that a system call on it fails with EBADF.
int fd(const File& file) {
    return static_cast<int>(file.handle());
}

// Takes the result of an open call directly, so that errno is read before another call can change
// it. On failure `file` keeps what it held.
int opened(int descriptor, File& file) {
    if (descriptor < 0)
        return errno;
    file = File(descriptor);
    return 0;
}

// off_t may be narrower than 64 bits. Negative values are refused first, since the unsigned
// comparison would see them as huge ones.
bool fitsOffset(std::int64_t value) {
    return value >= 0 && static_cast<std::uint64_t>(value) <=
                             static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

std::string selfLink(const File& file) {
    return "/proc/self/fd/" + std::to_string(fd(file));
}

#ifdef PELMARO_UNNAMED_FILES
// A file system without unnamed files answers O_TMPFILE with one of these.
int withoutUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EINVAL || error == EISDIR ? ENOTSUP : error;
}
#endif

#ifdef RENAME_EXCHANGE
// One that cannot exchange two names answers with one of these.
int withoutExchange(int error) {
    return error == EINVAL || error == ENOSYS ? ENOTSUP : error;
}
#endif

#ifdef __EMSCRIPTEN__
// Node's answers; a page, which has no process nor terminal, gets -1 and 0.
EM_JS(int, nodeProcessId, (), {
    return typeof process === 'object' && process.pid ? process.pid : -1;
});
// Whether the descriptor writes to a terminal, and its columns (0 when none).
// Under Node (NODERAWFS) each descriptor stands on one of Node's.
EM_JS(int, nodeTerminalColumns, (int descriptor, int columnsWanted), {
    if (typeof process !== 'object' || typeof require !== 'function')
        return 0;
    var stream = FS.getStream(descriptor);
    if (!stream || typeof stream.nfd !== 'number' || !require('tty').isatty(stream.nfd))
        return 0;
    if (!columnsWanted)
        return 1;
    var node = stream.nfd === 1 ? process.stdout : stream.nfd === 2 ? process.stderr : null;
    return node && node.columns > 0 ? node.columns : 0;
});

// The locks taken by tryLock(): the identity of each locked file, and the
// descriptor that holds its lock until it is closed. A lock holds against the
// other descriptors of this process only.
std::mutex lockTable;
// Callers hold lockTable while they use the map.
std::map<std::string, int>& heldLocks() {
    static std::map<std::string, int> held;
    return held;
}

// File::close() knows only the descriptor, so the table is searched by value. A file that was
// never locked has no entry and nothing is erased.
void dropLock(int descriptor) {
    const std::lock_guard guard(lockTable);
    std::erase_if(heldLocks(), [&](const auto& held) { return held.second == descriptor; });
}
#endif

} // namespace

void File::close() {
    if (handle_ == -1)
        return;
    const int descriptor = static_cast<int>(std::exchange(handle_, -1));
#ifdef __EMSCRIPTEN__
    // The entry goes before the descriptor is closed: once closed, its number can be given to
    // another file, whose new lock would then be erased here.
    dropLock(descriptor);
#endif
    ::close(descriptor);
}

int openRegular(const std::string& path, File& file, bool* notRegular) {
    if (notRegular)
        *notRegular = false;
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one. O_NOCTTY keeps a
    // terminal from becoming the process's controlling one. The flag is taken off again below,
    // once the file is known to be regular.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return errno;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? errno : EACCES;
        if (notRegular && !S_ISREG(status.st_mode))
            *notRegular = true;
        ::close(descriptor);
        return error;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    file = File(descriptor);
    return 0;
}

int lengthOf(const File& file, std::int64_t& length) {
    struct stat status {};
    if (::fstat(fd(file), &status) != 0)
        return errno;
    length = static_cast<std::int64_t>(status.st_size);
    return 0;
}

int readSome(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
             std::size_t& got) {
    got = 0;
    if (offset >= 0 && !fitsOffset(offset))
        return EOVERFLOW;
    // POSIX leaves a count above the largest ssize_t to the system. A shorter read is no error:
    // the caller learns the length from `got`.
    const std::size_t length =
        std::min<std::size_t>(bytes.size(), std::numeric_limits<ssize_t>::max());
    for (;;) {
        // read() moves the file's position on, pread() leaves it where it was.
        const ssize_t done = offset < 0 ? ::read(fd(file), bytes.data(), length)
                                        : ::pread(fd(file), bytes.data(), length, off_t(offset));
        if (done >= 0) {
            got = static_cast<std::size_t>(done);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

// A write may take fewer bytes than asked: of 10 bytes it takes 6, then the next turn offers the 4
// from index 6 on. After a failure, the bytes already taken stay in the file.
int writeAll(const File& file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t length =
            std::min<std::size_t>(bytes.size() - done, std::numeric_limits<ssize_t>::max());
        const ssize_t put = ::write(fd(file), bytes.data() + done, length);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Going on after 0 bytes could loop without end.
        if (put == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

Status statusOf(const std::string& path, bool followLink) {
    struct stat status {};
    // Every failure counts as "does not exist", also a folder on the way that may not be searched.
    // A link whose target is gone exists only when links are not followed.
    if ((followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return {};
    // The mask drops the file type from st_mode: 0100644 becomes 0644.
    return {true, S_ISDIR(status.st_mode), S_ISREG(status.st_mode),
            static_cast<std::int64_t>(status.st_size), unsigned(status.st_mode & 07777)};
}

std::string identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    // An inode number is unique only within its device, hence both. The ":" keeps device 1, inode
    // 23 ("1:23") apart from device 12, inode 3 ("12:3").
    return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
}

int canonicalPath(const std::string& path, std::string& canonical) {
    // Given no buffer, realpath() allocates one, which must be freed here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return errno;
    canonical = resolved;
    std::free(resolved);
    return 0;
}

int listFolder(const std::string& path, std::vector<std::string>& names) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
        return errno;
    names.clear();
    // readdir() returns null both at the end and on an error, and only errno tells them apart. It
    // is cleared before each call because adding a name may have set it.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    // Saved before closedir() can change it. After an error `names` holds the entries read so far.
    const int error = errno;
    ::closedir(folder);
    return error;
}

int checkWritable(const std::string& path) {
    // access() checks against the real user id, not the effective one.
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int createUnnamed(const std::string& folder, unsigned mode, File& file) {
#ifdef PELMARO_UNNAMED_FILES
    // O_EXCL is left out because it would forbid giving the file a name later, as nameFile() does.
    // The umask takes bits from `mode`.
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(mode));
    return descriptor < 0 ? withoutUnnamedFiles(errno) : opened(descriptor, file);
#else
    (void)folder, (void)mode, (void)file;
    return ENOTSUP;
#endif
}

int createNew(const std::string& path, unsigned mode, File& file) {
    // O_CREAT with O_EXCL checks and creates in one step, so two processes cannot both make
    // `path`. A link of that name is refused too, even when its target is missing.
    return opened(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode)), file);
}

int nameFile(const File& file, const std::string& path) {
    // AT_SYMLINK_FOLLOW makes the new name stand for the open file, not for the link in /proc.
    // linkat() does not replace an existing name.
    return ::linkat(AT_FDCWD, selfLink(file).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
                   0
               ? 0
               : errno;
}

int setMode(const File& file, unsigned mode) {
    // Unlike the mode given when a file is created, this one is not reduced by the umask.
    return ::fchmod(fd(file), mode_t(mode)) == 0 ? 0 : errno;
}

int exchange(const std::string& first, const std::string& second) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : withoutExchange(errno);
#else
    (void)first, (void)second;
    return ENOTSUP;
#endif
}

int rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int tryLock(const std::string& path, File& lock) {
    File file;
    if (const int error = opened(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666), file))
        return error;
#ifdef __EMSCRIPTEN__
    struct stat status {};
    if (::fstat(fd(file), &status) != 0)
        return errno;
    // Made as in identityOf(), but from the open descriptor, so that it describes the file opened
    // above even if `path` is renamed meanwhile.
    const std::string identity = std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
    // Declared after `file`, so that on a refusal the mutex is released before `file` closes and
    // dropLock() takes it again.
    const std::lock_guard guard(lockTable);
    // emplace() leaves an existing entry alone, so the holder keeps its lock.
    if (!heldLocks().emplace(identity, fd(file)).second)
        return EWOULDBLOCK;
#else
    // The lock belongs to this opening of the file: a second tryLock() in the same process is
    // refused as well.
    if (::flock(fd(file), LOCK_EX | LOCK_NB) != 0)
        return errno;
#endif
    // The descriptor keeps its number in the move, and the lock lasts until it is closed. The lock
    // file itself stays on disk.
    lock = std::move(file);
    return 0;
}

void failWritesBeyondSizeLimit() {
    // With the signal ignored, write() fails with EFBIG, which writeAll() returns.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool namesIgnoreLetterCase() {
    return false;
}

long long processId() {
#ifdef __EMSCRIPTEN__
    if (const int id = nodeProcessId(); id > 0)
        return id;
#endif
    return static_cast<long long>(::getpid());
}

int processorCount() {
#ifndef __EMSCRIPTEN__ // which has no affinity
    // The affinity counts only the processors allowed: a process bound to 2 of 8 gets 2. If the
    // call fails, the count of processors online stands in.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void writeStandardOutputAsIs() {}

void setUpConsole() {}
void restoreConsole() {}

bool isTerminal(std::FILE* stream) {
#ifdef __EMSCRIPTEN__
    return nodeTerminalColumns(::fileno(stream), 0) == 1;
#else
    return ::isatty(::fileno(stream)) == 1;
#endif
}

int terminalColumns(std::FILE* stream) {
#ifdef __EMSCRIPTEN__
    return nodeTerminalColumns(::fileno(stream), 1);
#else
    // A terminal that does not know its size reports 0 columns, the same answer as for no
    // terminal.
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 0;
#endif
}

} // namespace pelmaro::fs

namespace pelmaro::fs::platform {

bool isSeparator(char c) {
    return c == '/';
}

std::size_t rootLength(std::string_view path, bool& absolute) {
    // Only the first "/" is the root: in "//a" the second one leaves an empty part, which
    // cleanPath() drops.
    absolute = !path.empty() && path.front() == '/';
    return absolute ? 1 : 0;
}

std::string fromCurrentFolder(const std::string& path) {
    std::vector<char> folder(PATH_MAX);
    // ERANGE means that the buffer is too small, so it is doubled and the call repeated.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        folder.resize(folder.size() * 2);
    }
    // In the folder "/" this gives "//a" for "a", which absolutePathOf() cleans to "/a".
    return std::string(folder.data()) + '/' + path;
}

int makeFolder(const std::string& path) {
    // The umask takes bits from 0777. EEXIST for a folder already there is no failure to
    // makeFolders(), which then asks isFolder().
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int copyOfDescriptor(int descriptor) {
    // The copy gets the lowest free number from 3 on, so it cannot land on 0, 1 or 2 even when one
    // of them is closed.
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
}

int openNullDevice() {
    // takeStandardError() puts this on descriptor 2 with dup2(), whose copy does not carry
    // O_CLOEXEC: child processes still have a standard error.
    return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

} // namespace pelmaro::fs::platform
