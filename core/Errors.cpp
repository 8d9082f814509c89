#include "Errors.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <new>

namespace pelmaro {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

QString inOutErrorText(int code) {
    switch (code) {
    case InOutCode::FileNotFound: return QStringLiteral("File not found");
    case InOutCode::InvalidFilename: return QStringLiteral("Invalid filename");
    case InOutCode::TooManyOpenFiles: return QStringLiteral("Too many open files");
    case InOutCode::AccessDenied: return QStringLiteral("File access denied");
    case InOutCode::ReadBeyondEnd: return QStringLiteral("Read beyond end of file");
    case InOutCode::DiskFull: return QStringLiteral("Disk full");
    default: return QStringLiteral("I/O error %1").arg(code);
    }
}

} // namespace

QString systemErrorText(int errnoValue) {
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

InOutError::InOutError(int code) : Error(inOutErrorText(code)), code_(code) {}

InOutError::InOutError(int code, const QString& text) : Error(text), code_(code) {}

void throwInOutError(int errnoValue, const QString& path) {
    switch (errnoValue) {
    case ENOENT: {
        const bool folderExists = QFileInfo(QFileInfo(path).absolutePath()).isDir();
        throw InOutError(folderExists ? InOutCode::FileNotFound : InOutCode::InvalidFilename);
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL: throw InOutError(InOutCode::InvalidFilename);
    case EMFILE:
    case ENFILE: throw InOutError(InOutCode::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: throw InOutError(InOutCode::AccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: throw InOutError(InOutCode::DiskFull);
    default: throw InOutError(errnoValue, QStringLiteral("I/O error %1").arg(errnoValue));
    }
}

void throwCannotCreateFile(const QString& path, int errnoValue) {
    throw Error(
        QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemErrorText(errnoValue)));
}

void throwCannotOpenFile(const QString& path, int errnoValue) {
    throw Error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemErrorText(errnoValue)));
}

void throwStreamWriteError() {
    throw Error(QStringLiteral("Stream write error"));
}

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
