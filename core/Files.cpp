#include "Files.h"

#include "Errors.h"
#include "FileNames.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmaro {

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

InputFile::InputFile(const QString& path)
    : path_(path), file_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
    if (!file_.isOpen())
        throwInOutError(errno, path);
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0)
        throwInOutError(errno, path);
    if (S_ISDIR(status.st_mode))
        throwInOutError(EACCES, path);
    length_ = status.st_size;
}

namespace {

// Reads up to bytes.size() bytes at `offset`, or at the current position when
// it is negative; returns how many were read before the file ended.
std::size_t readUpTo(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                     const QString& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::span<std::uint8_t> rest = bytes.subspan(done);
        const ssize_t got =
            offset < 0 ? ::read(descriptor, rest.data(), rest.size())
                       : ::pread(descriptor, rest.data(), rest.size(), off_t(offset + off_t(done)));
        if (got < 0 && errno != EINTR)
            throwInOutError(errno, path);
        if (got == 0)
            break;
        done += got > 0 ? std::size_t(got) : 0;
    }
    return done;
}

} // namespace

std::size_t InputFile::readSome(std::span<std::uint8_t> bytes) {
    return readUpTo(file_.get(), -1, bytes, path_);
}

void InputFile::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
    readFileAt(file_.get(), offset, bytes, path_);
}

void readFileAt(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                const QString& path) {
    if (readUpTo(descriptor, offset, bytes, path) != bytes.size())
        throw InOutError(InOutCode::ReadBeyondEnd);
}

AtomicFileWriter::AtomicFileWriter(const QString& path, WriteErrors style)
    : path_(path), style_(style) {
    std::signal(SIGXFSZ, SIG_IGN); // a write beyond RLIMIT_FSIZE fails as "Disk full"
    const QByteArray target = QFile::encodeName(path);
    mode_t mode = 0666;
    bool replacing = false;
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        replacing = true;
        if (S_ISDIR(existing.st_mode))
            fail(EISDIR, true);
        if (::access(target.constData(), W_OK) != 0)
            fail(errno, true);
        mode = existing.st_mode & 07777;
    }
    static std::random_device seed;
    static std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath_ =
            folderOf(path) + u'.' + fileNameOf(path) +
            QStringLiteral(".%1.part").arg(random() % 1000000000ULL, 9, 10, QChar('0'));
        descriptor_ = ::open(QFile::encodeName(temporaryPath_).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor_ >= 0 || errno != EEXIST)
            break;
    }
    if (descriptor_ < 0) {
        const int error = errno;
        temporaryPath_.clear();
        fail(error, true);
    }
    if (replacing)
        ::fchmod(descriptor_, mode); // the new file keeps the mode of the one it replaces
}

AtomicFileWriter::~AtomicFileWriter() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!temporaryPath_.isEmpty())
        ::unlink(QFile::encodeName(temporaryPath_).constData());
}

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            fail(put < 0 ? errno : ENOSPC, false);
        done += static_cast<std::size_t>(put);
    }
}

void AtomicFileWriter::commit() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        fail(errno, false);
    if (::rename(QFile::encodeName(temporaryPath_).constData(),
                 QFile::encodeName(path_).constData()) != 0)
        fail(errno, false);
    temporaryPath_.clear();
}

void AtomicFileWriter::fail(int errnoValue, bool creating) {
    if (style_ == WriteErrors::InOut)
        throwInOutError(errnoValue, path_);
    if (creating)
        throwCannotCreateFile(path_, errnoValue);
    throwStreamWriteError();
}

void writeFileAtomically(const QString& path, std::span<const std::span<const std::uint8_t>> parts,
                         WriteErrors style) {
    AtomicFileWriter writer(path, style);
    for (const auto& part : parts)
        writer.write(part);
    writer.commit();
}

} // namespace pelmaro
