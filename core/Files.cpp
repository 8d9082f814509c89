#include "Files.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmaro {

namespace {

QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path);
}

// A write beyond RLIMIT_FSIZE must fail with EFBIG ("Disk full"), not kill us.
void ignoreFileSizeSignal() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

} // namespace

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

InputFile::InputFile(const QString& path) : path_(path) {
    descriptor_ = ::open(encodedPath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0)
        throwInOutError(errno, path);
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EACCES : errno;
        ::close(descriptor_);
        descriptor_ = -1;
        throwInOutError(error, path);
    }
    length_ = status.st_size;
}

InputFile::~InputFile() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::size_t InputFile::readSome(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(descriptor_, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwInOutError(errno, path_);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void InputFile::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
    readFileAt(descriptor_, offset, bytes, path_);
}

void readFileAt(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                const QString& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwInOutError(errno, path);
        }
        if (got == 0)
            throw InOutError(InOutCode::ReadBeyondEnd);
        done += static_cast<std::size_t>(got);
    }
}

void InputFile::read(std::span<std::uint8_t> bytes) {
    if (readSome(bytes) != bytes.size())
        throw InOutError(InOutCode::ReadBeyondEnd);
}

AtomicFileWriter::AtomicFileWriter(const QString& path, WriteErrors style)
    : path_(path), style_(style) {
    ignoreFileSizeSignal();
    const QByteArray target = encodedPath(path);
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
    const QFileInfo info(path);
    static std::random_device seed;
    static std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath_ =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".%1.part").arg(random() % 1000000000ULL, 9, 10, QChar('0'));
        descriptor_ = ::open(encodedPath(temporaryPath_).constData(),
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
        ::unlink(encodedPath(temporaryPath_).constData());
}

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, false);
        }
        if (put == 0)
            fail(ENOSPC, false);
        done += static_cast<std::size_t>(put);
    }
}

void AtomicFileWriter::commit() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        fail(errno, false);
    if (::rename(encodedPath(temporaryPath_).constData(), encodedPath(path_).constData()) != 0)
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
