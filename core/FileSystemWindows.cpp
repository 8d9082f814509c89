// FileSystem.h's system calls on Windows (Win32; what every system shares is in
// FileSystem.cpp). Paths arrive as UTF-8 and go to the wide
// ("W") functions as UTF-16; the system's error codes are turned into the errno
// values the rest of the program knows, so that its texts are those of every
// other system.
//
// The command line's words are read from its wide form (CommandLineToArgvW,
// of shell32). Windows has no files without a name and cannot exchange two names at once:
// createUnnamed(), nameFile() and exchange() answer ENOTSUP, and the writers
// fall back on a named temporary file put in place by rename().
#include "FileSystem.h"

#include "FileSystemPlatform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace pelmaro::fs {

namespace {

HANDLE handleOf(const File& file) {
    return reinterpret_cast<HANDLE>(file.handle());
}

// The errno value of a system error code.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_NO_UNICODE_TRANSLATION:
        return EINVAL;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPERM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOTSUP;
    case ERROR_BROKEN_PIPE:
        return EPIPE;
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    default:
        return EIO;
    }
}

int lastError() {
    return errnoOf(::GetLastError());
}

// The UTF-16 form of a UTF-8 text; false when the text is not UTF-8.
bool widened(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty())
        return true;
    if (text.size() > std::size_t(std::numeric_limits<int>::max()))
        return false;
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             int(text.size()), nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(std::size_t(length));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()),
                                 wide.data(), length) == length;
}

std::string narrowed(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string text(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr,
                          nullptr);
    return text;
}

// The full path of `wide` (made absolute from the current folder, "/" as
// "\\", "." and ".." taken away); "" when the system cannot make it.
std::wstring fullPathOf(const std::wstring& wide) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    return full;
}

// From this length on, a path goes to the system as "\\?\C:\..." (or
// "\\?\UNC\server\share\..."), which lifts the limit of MAX_PATH characters;
// a folder's path must leave room for a file name of 8.3 characters below it.
constexpr std::size_t longPathLength = MAX_PATH - 12;

// The wide path, or EINVAL for a name that is not UTF-8 (or empty, which no
// file has: ENOENT, as POSIX answers).
int widePath(const std::string& path, std::wstring& wide) {
    if (path.empty())
        return ENOENT;
    if (!widened(path, wide))
        return EINVAL;
    if (wide.size() < longPathLength || wide.rfind(L"\\\\?\\", 0) == 0 ||
        wide.rfind(L"\\\\.\\", 0) == 0)
        return 0;
    const std::wstring full = fullPathOf(wide);
    if (full.rfind(L"\\\\", 0) == 0)
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    else if (!full.empty())
        wide = L"\\\\?\\" + full;
    return 0;
}

Status statusOfWide(const std::wstring& path);

// The errno value of the last failure on `path`. A name below a file is
// ENOTDIR, as on POSIX, where Windows says only that the path is not found.
int pathError(const std::string& path) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND)
        return errnoOf(error);
    std::wstring wide;
    if (!widened(path, wide))
        return ENOENT;
    // The nearest folder above that exists, or a file in its place.
    while (!wide.empty()) {
        const std::size_t separator = wide.find_last_of(L"/\\");
        if (separator == std::wstring::npos || separator == 0)
            break;
        wide.resize(separator);
        if (wide.back() == L':')
            break;
        const Status above = statusOfWide(wide);
        if (above.exists)
            return above.folder ? ENOENT : ENOTDIR;
    }
    return ENOENT;
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `path` (a folder too) for its attributes alone, its links followed.
HANDLE openForAttributes(const std::string& path) {
    std::wstring wide;
    if (widePath(path, wide) != 0)
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool informationOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle = openForAttributes(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
    ::CloseHandle(handle);
    return known;
}

// The permission bits shown for a file: read-only or not.
unsigned modeOf(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0777;
    return attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
}

} // namespace

using platform::isSeparator;

void File::close() {
    if (handle_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, -1)));
}

int openRegular(const std::string& path, File& file, bool* notRegular) {
    if (notRegular)
        *notRegular = false;
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    // A folder opens too (as on POSIX), to be refused as one.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return pathError(path);
    File opened(reinterpret_cast<std::intptr_t>(handle));
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        (::GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
        if (notRegular)
            *notRegular = true;
        return EACCES;
    }
    file = std::move(opened);
    return 0;
}

int lengthOf(const File& file, std::int64_t& length) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(file), &size))
        return lastError();
    length = size.QuadPart;
    return 0;
}

int readSome(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
             std::size_t& got) {
    got = 0;
    const DWORD length = DWORD(std::min<std::size_t>(bytes.size(), 0x40000000));
    DWORD done = 0;
    if (offset < 0) {
        if (!::ReadFile(handleOf(file), bytes.data(), length, &done, nullptr)) {
            const DWORD error = ::GetLastError();
            return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : errnoOf(error);
        }
        got = done;
        return 0;
    }
    // A read at an offset moves the file's position on Windows; pread does not,
    // so the position is put back.
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(handleOf(file), zero, &position, FILE_CURRENT))
        return lastError();
    OVERLAPPED at{};
    at.Offset = DWORD(std::uint64_t(offset) & 0xffffffffu);
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    const BOOL read = ::ReadFile(handleOf(file), bytes.data(), length, &done, &at);
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    ::SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN);
    if (!read)
        return error == ERROR_HANDLE_EOF ? 0 : errnoOf(error);
    got = done;
    return 0;
}

int writeAll(const File& file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD length = DWORD(std::min<std::size_t>(bytes.size() - done, 0x40000000));
        DWORD put = 0;
        if (!::WriteFile(handleOf(file), bytes.data() + done, length, &put, nullptr))
            return lastError();
        if (put == 0)
            return ENOSPC;
        done += put;
    }
    return 0;
}

namespace {

Status statusOfWide(const std::wstring& wide) {
    const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    if (!known) // a device: it exists, and is neither a folder nor a regular file
        return {true, false, false, 0, 0666};
    const bool folder = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::int64_t length =
        std::int64_t((std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    return {true, folder, disk && !folder, length, modeOf(information.dwFileAttributes)};
}

} // namespace

Status statusOf(const std::string& path, bool followLink) {
    std::wstring wide;
    if (widePath(path, wide) != 0)
        return {};
    if (followLink)
        return statusOfWide(wide);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return {};
    const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    const std::int64_t length =
        std::int64_t((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return {true, folder && !link, !folder && !link, length, modeOf(data.dwFileAttributes)};
}

int listFolder(const std::string& path, std::vector<std::string>& names) {
    const Status status = statusOf(path);
    if (!status.exists)
        return ENOENT;
    if (!status.folder)
        return ENOTDIR;
    std::wstring pattern;
    if (const int error = widePath(path, pattern))
        return error;
    if (!isSeparator(path.back()))
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? (names.clear(), 0) : lastError();
    names.clear();
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(narrowed(name));
    } while (::FindNextFileW(search, &entry));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : errnoOf(error);
}

std::string identityOf(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!informationOf(path, information))
        return {};
    return std::to_string(information.dwVolumeSerialNumber) + ':' +
           std::to_string((std::uint64_t(information.nFileIndexHigh) << 32) |
                          information.nFileIndexLow);
}

int canonicalPath(const std::string& path, std::string& canonical) {
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    const HANDLE handle = openForAttributes(path);
    if (handle == INVALID_HANDLE_VALUE)
        return pathError(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(handle, full.data(), DWORD(full.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length < full.size())
            break;
        full.resize(length + 1);
    }
    const DWORD failure = length == 0 ? ::GetLastError() : 0;
    ::CloseHandle(handle);
    if (failure == ERROR_MORE_DATA) {
        // Some systems (Wine) give no final path beyond MAX_PATH characters:
        // the full path of the name given stands in, its links not followed.
        full = fullPathOf(wide);
        length = DWORD(full.size());
    } else if (failure) {
        return errnoOf(failure);
    }
    full.resize(length);
    // "\\?\C:\..." is "C:/...", and "\\?\UNC\server\share" is "//server/share".
    std::string text = narrowed(full);
    if (text.rfind("\\\\?\\UNC\\", 0) == 0)
        text = "\\\\" + text.substr(8);
    else if (text.rfind("\\\\?\\", 0) == 0)
        text = text.substr(4);
    std::replace(text.begin(), text.end(), '\\', '/');
    canonical = text;
    return 0;
}

int checkWritable(const std::string& path) {
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return pathError(path);
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY)
               ? EACCES
               : 0;
}

int createUnnamed(const std::string&, unsigned, File&) {
    return ENOTSUP;
}

int createNew(const std::string& path, unsigned mode, File& file) {
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    // Shared for deleting, so that the file can be renamed while it is open.
    const HANDLE handle = ::CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, shareAll, nullptr, CREATE_NEW,
        (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return pathError(path);
    file = File(reinterpret_cast<std::intptr_t>(handle));
    return 0;
}

int nameFile(const File&, const std::string&) {
    return ENOTSUP;
}

int setMode(const File& file, unsigned mode) {
    FILE_BASIC_INFO information{};
    if (!::GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &information,
                                        sizeof information))
        return lastError();
    DWORD attributes = information.FileAttributes;
    attributes = (mode & 0200) ? attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)
                               : attributes | FILE_ATTRIBUTE_READONLY;
    if (attributes == information.FileAttributes)
        return 0;
    information.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(handleOf(file), FileBasicInfo, &information,
                                        sizeof information)
               ? 0
               : lastError();
}

int exchange(const std::string&, const std::string&) {
    return ENOTSUP;
}

namespace {

// Whether another program holds `path` open without sharing it for deleting,
// so that it can be neither renamed nor replaced until it lets it go.
bool heldOpen(const std::wstring& path) {
    const HANDLE handle = ::CreateFileW(path.c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace

int rename(const std::string& from, const std::string& to) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (const int error = widePath(from, wideFrom))
        return error;
    if (const int error = widePath(to, wideTo))
        return error;
    // A file held open by another program (an editor, a virus scanner, an
    // indexer) is often let go within moments: the rename is tried again for
    // about a second before it fails as EBUSY. Windows answers "access denied"
    // for a target held so; a target that may not be written is refused at once.
    constexpr int attempts = 20;
    constexpr DWORD pause = 50; // milliseconds
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD error = ::GetLastError();
        const bool held =
            error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
            (error == ERROR_ACCESS_DENIED && (heldOpen(wideTo) || heldOpen(wideFrom)));
        if (!held)
            return errnoOf(error);
        if (attempt == attempts)
            return EBUSY;
        ::Sleep(pause);
    }
}

int remove(const std::string& path) {
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    return ::DeleteFileW(wide.c_str()) ? 0 : pathError(path);
}

int tryLock(const std::string& path, File& lock) {
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return pathError(path);
    File file(reinterpret_cast<std::intptr_t>(handle));
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                          : errnoOf(error);
    }
    lock = std::move(file);
    return 0;
}

// Windows has no file size limit of a process: a write fails at the disk's end.
void failWritesBeyondSizeLimit() {}

bool namesIgnoreLetterCase() {
    return true;
}

long long processId() {
    return static_cast<long long>(::GetCurrentProcessId());
}

int processorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(std::uint64_t(process));
    SYSTEM_INFO information{};
    ::GetSystemInfo(&information);
    return information.dwNumberOfProcessors > 0 ? int(information.dwNumberOfProcessors) : 1;
}

std::vector<std::string> commandLineWords(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    // The engine splits paths at "/", which Windows takes as well as "\\": the
    // words after the program's name get "/" for "\\" (no option value of the
    // converter holds a "\\" of its own).
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i) {
        utf8.push_back(narrowed(words[i]));
        if (i > 0)
            std::replace(utf8.back().begin(), utf8.back().end(), '\\', '/');
    }
    ::LocalFree(words);
    return utf8;
}

void writeStandardOutputAsIs() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

// What setUpConsole() changed, to be given back: the console's output code page
// (0 when unchanged) and the modes of the console handles of standard output
// and standard error, in the order they were changed.
UINT earlierCodePage = 0;
struct EarlierMode {
    HANDLE console = nullptr;
    DWORD mode = 0;
};
EarlierMode earlierModes[2];

void restoreSettings() {
    if (earlierCodePage != 0)
        ::SetConsoleOutputCP(std::exchange(earlierCodePage, 0));
    for (int i = 2; i-- > 0;) {
        if (earlierModes[i].console != nullptr)
            ::SetConsoleMode(earlierModes[i].console, earlierModes[i].mode);
        earlierModes[i] = {};
    }
}

// Runs on a thread of its own: the streams are left to their owner.
BOOL WINAPI restoreOnBreak(DWORD) {
    restoreSettings();
    return FALSE; // the process ends as it would have
}

} // namespace

void setUpConsole() {
    bool console = false;
    const DWORD streams[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle = ::GetStdHandle(streams[i]);
        DWORD mode = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
            continue; // a file or a pipe
        console = true;
        // Standard output and error often share one console: the second sees
        // the first's change, and the changes are undone in reverse order.
        if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
            ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
            earlierModes[i] = {handle, mode};
    }
    if (!console)
        return;
    const UINT codePage = ::GetConsoleOutputCP();
    if (codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        earlierCodePage = codePage;
    static const bool registered = [] {
        std::atexit(restoreConsole);
        ::SetConsoleCtrlHandler(restoreOnBreak, TRUE);
        return true;
    }();
    (void)registered;
}

void restoreConsole() {
    std::fflush(nullptr); // what is still buffered is shown as UTF-8 too
    restoreSettings();
}

bool isTerminal(std::FILE* stream) {
    return ::_isatty(::_fileno(stream)) != 0;
}

int terminalColumns(std::FILE* stream) {
    const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(console, &information))
        return 0;
    return information.srWindow.Right - information.srWindow.Left + 1;
}

} // namespace pelmaro::fs

namespace pelmaro::fs::platform {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// "C:/" and "/" and "//server/share/" are roots; "C:" alone is a drive's
// current folder.
std::size_t rootLength(std::string_view path, bool& absolute) {
    absolute = false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        absolute = path.size() >= 3 && isSeparator(path[2]);
        return absolute ? 3 : 2;
    }
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        absolute = true;
        return 2;
    }
    if (!path.empty() && isSeparator(path[0])) {
        absolute = true;
        return 1;
    }
    return 0;
}

std::string fromCurrentFolder(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !widened(path, wide))
        return path;
    const std::wstring full = fullPathOf(wide);
    return full.empty() ? path : narrowed(full);
}

int makeFolder(const std::string& path) {
    std::wstring wide;
    if (const int error = widePath(path, wide))
        return error;
    return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : lastError();
}

int copyOfDescriptor(int descriptor) {
    return ::_dup(descriptor);
}

int openNullDevice() {
    return ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
}

} // namespace pelmaro::fs::platform
