/*
 * Turns failures into Error objects and Error objects into text. A system error value or a
 * run-time I/O code is first mapped to an ErrorCode, the Error constructor then has textOf build
 * the message from that code, and errorMessageOf reads the message back from a caught exception.
 * The two tables of words, one for errno values and one for codes, are constant, so the functions
 * share no changing state.
 */
#include "Errors.h"

#include "FileNames.h"
#include "FileSystem.h"

#include <cerrno>
#include <new>

namespace pelmaro {

namespace {

struct SystemText {
    int value;
    const char* text;
};

// The reasons of the errno values a file operation meets, worded as the GNU C
// library words them.
constexpr SystemText systemTexts[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "Read-only file system"},
    {EMLINK, "Too many links"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EOPNOTSUPP, "Operation not supported"},
#ifdef ESTALE
    {ESTALE, "Stale file handle"},
#endif
#ifdef EDQUOT
    {EDQUOT, "Disk quota exceeded"},
#endif
// Where these values are not those of others (Windows), they get the texts
// that others give them.
#if ENOTSUP != EOPNOTSUPP
    {ENOTSUP, "Operation not supported"},
#endif
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, "Resource temporarily unavailable"},
#endif
};

// Each code uses just the arguments its text needs and ignores the rest, so callers may pass an
// errno value or a file that the text won't show. The switch has no default; the line after it
// serves a value outside the enumeration.
std::string textOf(ErrorCode code, const std::string& file, int number, const std::string& detail) {
    switch (code) {
    case ErrorCode::Message: return detail;
    case ErrorCode::FileNotFound: return "File not found";
    case ErrorCode::InvalidFilename: return "Invalid filename";
    case ErrorCode::TooManyOpenFiles: return "Too many open files";
    case ErrorCode::AccessDenied: return "File access denied";
    case ErrorCode::ReadBeyondEnd: return "Read beyond end of file";
    case ErrorCode::DiskFull: return "Disk full";
    case ErrorCode::InOut: return "I/O error " + std::to_string(number);
    case ErrorCode::CannotCreateFile:
        return "Cannot create file \"" + file + "\". " + systemErrorText(number);
    case ErrorCode::CannotOpenFile:
        return "Cannot open file \"" + file + "\". " + systemErrorText(number);
    case ErrorCode::SystemReason: return systemErrorText(number);
    case ErrorCode::StreamRead: return "Stream read error";
    case ErrorCode::StreamWrite: return "Stream write error";
    case ErrorCode::BitmapNotValid: return "Bitmap image is not valid";
    case ErrorCode::PictureNotValid: return "Picture is not valid: " + detail;
    case ErrorCode::PictureTooLarge: return "Picture is too large: " + detail;
    case ErrorCode::OutOfMemory: return "Out of memory";
    }
    return "Unknown error";
}

} // namespace

// Searches the table from the top, and a value it lacks still gives a text with its number: 0
// gives "Unknown error 0".
std::string systemErrorText(int errnoValue) {
    for (const SystemText& known : systemTexts)
        if (known.value == errnoValue)
            return known.text;
    return "Unknown error " + std::to_string(errnoValue);
}

Error::Error(const std::string& message)
    : Error(ErrorCode::Message, {}, ErrorStep::None, 0, message) {}

// The text is built twice, for the base class so that what() returns it, and for message_, which
// message() hands out by reference. Both calls must get the same arguments, or the two texts would
// differ.
Error::Error(ErrorCode code, const std::string& file, ErrorStep step, int number,
             const std::string& detail)
    : std::runtime_error(textOf(code, file, number, detail)), code_(code), file_(file),
      step_(step), number_(number), message_(textOf(code, file, number, detail)) {}

// The reverse of inOutError: a code made from 101 gives 101 back, and InOut returns the number it
// was built with. The picture, stream and file-stream codes have no run-time number and fall to 0.
int Error::inOutCode() const {
    switch (code_) {
    case ErrorCode::FileNotFound: return InOutCode::FileNotFound;
    case ErrorCode::InvalidFilename: return InOutCode::InvalidFilename;
    case ErrorCode::TooManyOpenFiles: return InOutCode::TooManyOpenFiles;
    case ErrorCode::AccessDenied: return InOutCode::AccessDenied;
    case ErrorCode::ReadBeyondEnd: return InOutCode::ReadBeyondEnd;
    case ErrorCode::DiskFull: return InOutCode::DiskFull;
    case ErrorCode::InOut: return number_;
    default: return 0;
    }
}

Error Error::withNote(const std::string& note) const {
    // Built as Message because textOf then returns the joined text unchanged; with the original
    // code it would build the standard text again and lose the note.
    Error noted(ErrorCode::Message, file_, step_, number_, message_ + note);
    // Putting the code back keeps code() and inOutCode() as they were: "Disk full" with a note
    // still answers 101.
    noted.code_ = code_;
    return noted;
}

Error inOutError(int code) {
    switch (code) {
    case InOutCode::FileNotFound: return Error(ErrorCode::FileNotFound);
    case InOutCode::InvalidFilename: return Error(ErrorCode::InvalidFilename);
    case InOutCode::TooManyOpenFiles: return Error(ErrorCode::TooManyOpenFiles);
    case InOutCode::AccessDenied: return Error(ErrorCode::AccessDenied);
    case InOutCode::ReadBeyondEnd: return Error(ErrorCode::ReadBeyondEnd);
    case InOutCode::DiskFull: return Error(ErrorCode::DiskFull);
    // A code without a text of its own is kept as the number: 7 gives "I/O error 7", and
    // inOutCode() returns 7.
    default: return Error(ErrorCode::InOut, {}, ErrorStep::None, code);
    }
}

Error inOutErrorOf(int errnoValue, const std::string& path, ErrorStep step) {
    // Stores the errno value with every code, so number() still tells the cause where several
    // values share one text, such as EACCES and EROFS.
    const auto error = [&](ErrorCode code) { return Error(code, path, step, errnoValue); };
    switch (errnoValue) {
    case ENOENT: {
        const std::string folder = folderOf(path);
        // ENOENT alone doesn't tell whether the file or its folder is missing, so the folder is
        // looked up now, after the failure. A name without a folder is checked against the current
        // one. For "out/a.raw", an existing "out" gives FileNotFound and a missing one
        // InvalidFilename.
        return error(fs::isFolder(folder.empty() ? "." : folder) ? ErrorCode::FileNotFound
                                                                 : ErrorCode::InvalidFilename);
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL: return error(ErrorCode::InvalidFilename);
    case EMFILE:
    case ENFILE: return error(ErrorCode::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return error(ErrorCode::AccessDenied);
    case ENOSPC:
#ifdef EDQUOT
    // Not every system defines EDQUOT, hence the guard; a used-up quota counts as a full disk, as
    // does a file grown past the size limit.
    case EDQUOT:
#endif
    case EFBIG: return error(ErrorCode::DiskFull);
    default: return error(ErrorCode::InOut);
    }
}

void throwInOutError(int errnoValue, const std::string& path, ErrorStep step) {
    throw inOutErrorOf(errnoValue, path, step);
}

// Unlike the errors of inOutErrorOf, this one names the file and the system's reason in its text,
// and its inOutCode() is 0.
void throwCannotCreateFile(const std::string& path, int errnoValue) {
    throw Error(ErrorCode::CannotCreateFile, path, ErrorStep::Create, errnoValue);
}

void throwCannotOpenFile(const std::string& path, int errnoValue) {
    throw Error(ErrorCode::CannotOpenFile, path, ErrorStep::Open, errnoValue);
}

void throwStreamWriteError() {
    throw Error(ErrorCode::StreamWrite, {}, ErrorStep::Write);
}

// Rethrows the stored exception to learn its type, so the pointer must hold one: rethrowing a null
// exception_ptr is undefined. The handlers run from the special to the general; Error and
// bad_alloc both derive from std::exception and would be caught there if it came first.
std::string errorMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& raised) {
        return raised.message();
    } catch (const std::bad_alloc&) {
        // The what() text of bad_alloc differs between standard libraries, so the program's own
        // words are used.
        return textOf(ErrorCode::OutOfMemory, {}, 0, {});
    } catch (const std::exception& raised) {
        return raised.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace pelmaro
