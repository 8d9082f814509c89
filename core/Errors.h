// Errors of the program. Every failure is a C++ exception that carries the exact
// text the user sees; the application object shows it in the error box and the
// event loop goes on. Nothing in the handlers catches them.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace pelmaro {

// An error whose message is shown as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    // The message as given: what() is cut at a NUL character and holds
    // unpaired surrogates as replacement characters.
    QString message() const { return message_; }

private:
    QString message_;
};

// A failed file operation, named by its code: 2 "File not found",
// 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
// 100 "Read beyond end of file", 101 "Disk full", anything else
// "I/O error <code>".
class InOutError : public Error {
public:
    explicit InOutError(int code);
    // A code shown with a text other than its own.
    InOutError(int code, const QString& text);
    int code() const { return code_; }

private:
    int code_;
};

namespace InOutCode {
enum : int {
    FileNotFound = 2, InvalidFilename = 3, TooManyOpenFiles = 4, AccessDenied = 5,
    ReadBeyondEnd = 100, DiskFull = 101
};
} // namespace InOutCode

// The I/O error of an errno value met while opening, creating or writing
// `path`: a missing file whose folder is missing too is an invalid file name,
// and a value without a code of its own gives "I/O error <errno value>".
[[noreturn]] void throwInOutError(int errnoValue, const QString& path);

// Errors of file streams (pictures are read and written through streams); the
// reason is the system's own text for the errno value.
[[noreturn]] void throwCannotCreateFile(const QString& path, int errnoValue);
[[noreturn]] void throwCannotOpenFile(const QString& path, int errnoValue);

// The system's own text for an errno value ("No space left on device", ...).
QString systemErrorText(int errnoValue);
[[noreturn]] void throwStreamWriteError();

// The text shown for an error: its own message, or a plain description.
QString errorMessageOf(const std::exception_ptr& error);

} // namespace pelmaro
