#include "Errors.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <new>

namespace pelmaro {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

InOutError::InOutError(int code) : Error(inOutErrorText(code)), code_(code) {}

InOutError::InOutError(int code, const QString& text) : Error(text), code_(code) {}

InOutError InOutError::withCode(int code) {
    return InOutError(code, QStringLiteral("I/O error %1").arg(code));
}

QString inOutErrorText(int code) {
    switch (code) {
    case InOutCode::FileNotFound: return QStringLiteral("File not found");
    case InOutCode::InvalidFilename: return QStringLiteral("Invalid filename");
    case InOutCode::TooManyOpenFiles: return QStringLiteral("Too many open files");
    case InOutCode::AccessDenied: return QStringLiteral("File access denied");
    case InOutCode::ReadBeyondEnd: return QStringLiteral("Read beyond end of file");
    case InOutCode::DiskFull: return QStringLiteral("Disk full");
    case InOutCode::InvalidNumericInput: return QStringLiteral("Invalid numeric input");
    default: return QStringLiteral("I/O error %1").arg(code);
    }
}

int inOutCodeFromErrno(int errnoValue, const QString& path) {
    switch (errnoValue) {
    case ENOENT: {
        const QString folder = QFileInfo(path).absolutePath();
        return QFileInfo(folder).isDir() ? InOutCode::FileNotFound : InOutCode::InvalidFilename;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL: return InOutCode::InvalidFilename;
    case EMFILE:
    case ENFILE: return InOutCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return InOutCode::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return InOutCode::DiskFull;
    default: return -errnoValue; // a system code without a run-time counterpart
    }
}

void throwInOutError(int errnoValue, const QString& path) {
    const int code = inOutCodeFromErrno(errnoValue, path);
    if (code < 0)
        throw InOutError::withCode(errnoValue);
    throw InOutError(code);
}

QString systemErrorText(int errnoValue) { return QString::fromLocal8Bit(std::strerror(errnoValue)); }

void throwCannotCreateFile(const QString& path, int errnoValue) {
    throw Error(QStringLiteral("Cannot create file \"%1\". %2")
                    .arg(QDir::toNativeSeparators(path), systemErrorText(errnoValue)));
}

void throwCannotOpenFile(const QString& path, int errnoValue) {
    throw Error(QStringLiteral("Cannot open file \"%1\". %2")
                    .arg(QDir::toNativeSeparators(path), systemErrorText(errnoValue)));
}

void throwStreamReadError() { throw Error(QStringLiteral("Stream read error")); }

void throwStreamWriteError() { throw Error(QStringLiteral("Stream write error")); }

QString errorMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& raised) {
        return raised.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& raised) {
        return QString::fromUtf8(raised.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace pelmaro
