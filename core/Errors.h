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

// A failed file operation of the run-time library, named by its code:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", 100 "Read beyond end of file", 101 "Disk full",
// 106 "Invalid numeric input", anything else "I/O error <code>".
class InOutError : public Error {
public:
    explicit InOutError(int code);
    // A code without a text of its own: "I/O error <code>".
    static InOutError withCode(int code);
    int code() const { return code_; }

private:
    InOutError(int code, const QString& text);
    int code_;
};

namespace InOutCode {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFilename = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidNumericInput = 106;
} // namespace InOutCode

QString inOutErrorText(int code);

// The run-time code for an errno value met while opening, creating or writing
// `path`, or minus the errno value when the run-time library has no code for
// it. A missing file whose folder is missing too is an invalid file name.
int inOutCodeFromErrno(int errnoValue, const QString& path);

[[noreturn]] void throwInOutError(int errnoValue, const QString& path);

// The system's own text for an errno value, as file streams append it.
QString systemErrorText(int errnoValue);

// Errors of file streams (pictures are read and written through streams).
[[noreturn]] void throwCannotCreateFile(const QString& path, int errnoValue);
[[noreturn]] void throwCannotOpenFile(const QString& path, int errnoValue);
[[noreturn]] void throwStreamReadError();
[[noreturn]] void throwStreamWriteError();

// The text shown for an error: its own message, or a plain description.
QString errorMessageOf(const std::exception_ptr& error);

} // namespace pelmaro
