// Errors of the program. Every failure is a C++ exception that carries what
// went wrong (a code), the file and the step it happened at; the text the user
// sees is made from them in one place (Errors.cpp), by one table of English
// texts, the same on every system. Each program shows that text in its own way
// (errorMessageOf).
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace pelmaro {

// What went wrong. The texts (Errors.cpp):
enum class ErrorCode {
    Message,          // a text given whole
    FileNotFound,     // "File not found"                (run-time I/O code 2)
    InvalidFilename,  // "Invalid filename"              (3)
    TooManyOpenFiles, // "Too many open files"           (4)
    AccessDenied,     // "File access denied"            (5)
    ReadBeyondEnd,    // "Read beyond end of file"       (100)
    DiskFull,         // "Disk full"                     (101)
    InOut,            // "I/O error <number>"            (the number)
    CannotCreateFile, // "Cannot create file "<file>". <system reason>"
    CannotOpenFile,   // "Cannot open file "<file>". <system reason>"
    SystemReason,     // "<system reason>" alone
    StreamRead,       // "Stream read error"
    StreamWrite,      // "Stream write error"
    BitmapNotValid,   // "Bitmap image is not valid"
    PictureNotValid,  // "Picture is not valid: <detail>"
    PictureTooLarge,  // "Picture is too large: <detail>"
    OutOfMemory,      // "Out of memory"
};

// The step a file failed at.
enum class ErrorStep { None, Open, Read, Create, Write, Place };

// The run-time I/O codes of the errors that have one (Error::inOutCode()).
namespace InOutCode {
enum : int {
    FileNotFound = 2, InvalidFilename = 3, TooManyOpenFiles = 4, AccessDenied = 5,
    ReadBeyondEnd = 100, DiskFull = 101
};
} // namespace InOutCode

class Error : public std::runtime_error {
public:
    // An error whose message is `message` as it stands.
    explicit Error(const std::string& message);
    // An error of `code`: `number` is the system's error value (errno) for the
    // texts that hold a system reason, or the number of "I/O error <number>";
    // `detail` completes the picture texts.
    explicit Error(ErrorCode code, const std::string& file = {}, ErrorStep step = ErrorStep::None,
                   int number = 0, const std::string& detail = {});

    ErrorCode code() const { return code_; }
    const std::string& file() const { return file_; }
    ErrorStep step() const { return step_; }
    int number() const { return number_; }
    // The run-time I/O code of the error (2 "File not found", ..., the number of
    // "I/O error <number>"); 0 for the other codes.
    int inOutCode() const;
    // The full text, UTF-8.
    const std::string& message() const { return message_; }
    // The same error with `note` added to its text.
    Error withNote(const std::string& note) const;

private:
    ErrorCode code_;
    std::string file_;
    ErrorStep step_;
    int number_;
    std::string message_;
};

// The error of a run-time I/O code (2, 3, 4, 5, 100, 101, or any other number
// as "I/O error <number>").
Error inOutError(int code);

// The I/O error of an errno value met while opening, creating or writing
// `path`: a missing file whose folder is missing too is an invalid file name,
// and a value without a code of its own gives "I/O error <errno value>".
Error inOutErrorOf(int errnoValue, const std::string& path, ErrorStep step = ErrorStep::Open);
[[noreturn]] void throwInOutError(int errnoValue, const std::string& path,
                                  ErrorStep step = ErrorStep::Open);

// Errors in the words of file streams, which picture files are read and
// written with; the reason is the system's text for the errno value.
[[noreturn]] void throwCannotCreateFile(const std::string& path, int errnoValue);
[[noreturn]] void throwCannotOpenFile(const std::string& path, int errnoValue);
[[noreturn]] void throwStreamWriteError();

// The system's text for an errno value ("No space left on device", ...), from
// our own table: the same words on every system.
std::string systemErrorText(int errnoValue);

// The text shown for an error: its own message, or a plain description.
std::string errorMessageOf(const std::exception_ptr& error);

} // namespace pelmaro
