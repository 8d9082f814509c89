#include "Files.h"

#include "Errors.h"
#include "FileNames.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmaro {

namespace {

QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path);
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

int openRegularFile(const QString& path) {
    const int descriptor =
        ::open(encodedPath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? errno : EACCES;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

InputFile::InputFile(const QString& path) : path_(path), file_(openRegularFile(path)) {
    if (!file_.isOpen())
        throwInOutError(errno, path);
    struct stat status {};
    ::fstat(file_.get(), &status);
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

namespace {

QString randomTemporaryName(const QString& path) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    return folderOf(path) + u'.' + fileNameOf(path) +
           QStringLiteral(".%1.part").arg(random() % 1000000000ULL, 9, 10, QChar('0'));
}

bool exists(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

} // namespace

// A file written whole and not yet in place: an unnamed file open in the
// target's folder, or a named temporary file.
struct AtomicFileWriter::Pending {
    QString path;
    WriteErrors style;
    int descriptor = -1;
    QString temporaryPath; // empty while the file has no name
    // Set once placed: where the target's old content waits until the whole
    // group is in place ("" when there was none to keep).
    QString oldContent;
    bool placed = false;

    ~Pending() {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!temporaryPath.isEmpty())
            ::unlink(encodedPath(temporaryPath).constData());
    }

    // Removes the named temporary file, if any; a note naming it when it stays.
    QString discard() {
        if (temporaryPath.isEmpty() || ::unlink(encodedPath(temporaryPath).constData()) == 0 ||
            errno == ENOENT) {
            temporaryPath.clear();
            return {};
        }
        const QString left = temporaryPath;
        temporaryPath.clear();
        return QStringLiteral(" (the temporary file %1 could not be removed)").arg(left);
    }

    [[noreturn]] void raise(int errnoValue, bool creating) const {
        if (style == WriteErrors::System)
            throw Error(systemErrorText(errnoValue));
        if (style == WriteErrors::InOut)
            throwInOutError(errnoValue, path);
        if (creating)
            throwCannotCreateFile(path, errnoValue);
        throwStreamWriteError();
    }

    [[noreturn]] void fail(int errnoValue, bool creating) {
        const QString left = discard();
        if (left.isEmpty())
            raise(errnoValue, creating);
        try {
            raise(errnoValue, creating);
        } catch (const Error& error) {
            throw Error(error.message() + left);
        }
    }

    // Gives the unnamed file a temporary name in its folder.
    void name() {
        if (!temporaryPath.isEmpty())
            return;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = randomTemporaryName(path);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encodedPath(candidate).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                temporaryPath = candidate;
                return;
            }
            if (errno != EEXIST)
                fail(errno, false);
        }
        fail(EEXIST, false);
    }

    // Puts the file in place of its target. With `keepOld`, an existing target's
    // content is kept under the temporary name until release() or takeBack().
    void place(bool keepOld) {
        const QByteArray target = encodedPath(path);
        struct stat status {};
        if (::stat(target.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            fail(EISDIR, false);
        if (temporaryPath.isEmpty() && !exists(target)) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                placed = true;
                return;
            }
            if (errno != EEXIST)
                fail(errno, false);
        }
        name();
        const QByteArray temporary = encodedPath(temporaryPath);
        if (keepOld && exists(target)) {
            if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                            RENAME_EXCHANGE) == 0) {
                oldContent = temporaryPath;
                temporaryPath.clear();
                placed = true;
                return;
            }
            if (errno != EINVAL && errno != ENOSYS)
                fail(errno, false);
            // The file system cannot exchange two names: the old content is replaced.
        }
        if (::rename(temporary.constData(), target.constData()) != 0)
            fail(errno, false);
        temporaryPath.clear();
        placed = true;
    }

    // Undoes place(): the old content returns, or the new file goes. A note
    // naming the target when it cannot be undone.
    QString takeBack() {
        if (!placed)
            return {};
        placed = false;
        const QByteArray target = encodedPath(path);
        if (!oldContent.isEmpty()) {
            const QByteArray old = encodedPath(oldContent);
            if (::renameat2(AT_FDCWD, old.constData(), AT_FDCWD, target.constData(),
                            RENAME_EXCHANGE) == 0) {
                ::unlink(old.constData());
                oldContent.clear();
                return {};
            }
            return QStringLiteral("; %1 was replaced, its earlier content is in %2")
                .arg(path, oldContent);
        }
        if (::unlink(target.constData()) == 0)
            return {};
        return QStringLiteral("; %1 was written and could not be removed").arg(path);
    }

    // Whether the target is a regular file that holds exactly the bytes written.
    bool sameAsTarget() const {
        struct stat target {};
        struct stat written {};
        if (::lstat(encodedPath(path).constData(), &target) != 0 || !S_ISREG(target.st_mode) ||
            ::fstat(descriptor, &written) != 0 || target.st_size != written.st_size)
            return false;
        const FileDescriptor old(openRegularFile(path));
        if (!old.isOpen())
            return false;
        std::vector<std::uint8_t> ours(65536);
        std::vector<std::uint8_t> theirs(ours.size());
        for (off_t offset = 0; offset < written.st_size;) {
            const std::size_t length =
                std::size_t(std::min<off_t>(off_t(ours.size()), written.st_size - offset));
            if (::pread(descriptor, ours.data(), length, offset) != ssize_t(length) ||
                ::pread(old.get(), theirs.data(), length, offset) != ssize_t(length) ||
                std::memcmp(ours.data(), theirs.data(), length) != 0)
                return false;
            offset += off_t(length);
        }
        return true;
    }

    // Drops the old content kept by place(keepOld = true).
    void release() {
        if (!oldContent.isEmpty())
            ::unlink(encodedPath(oldContent).constData());
        oldContent.clear();
    }
};

AtomicFileWriter::AtomicFileWriter(const QString& path, WriteErrors style, OutputGroup* group)
    : pending_(std::make_unique<Pending>()), group_(group) {
    std::signal(SIGXFSZ, SIG_IGN); // a write beyond RLIMIT_FSIZE fails as "Disk full"
    pending_->path = path;
    pending_->style = group ? group->style_ : style;
    const QByteArray target = encodedPath(path);
    mode_t mode = 0666;
    bool replacing = false;
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        replacing = true;
        if (S_ISDIR(existing.st_mode))
            pending_->fail(EISDIR, true);
        if (::access(target.constData(), W_OK) != 0)
            pending_->fail(errno, true);
        mode = existing.st_mode & 07777;
    }
    int& descriptor = pending_->descriptor;
    const QString folder = folderOf(path);
    descriptor = ::open(encodedPath(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                        O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files here: a named temporary file stands in.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = randomTemporaryName(path);
            descriptor = ::open(encodedPath(candidate).constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (descriptor >= 0)
                pending_->temporaryPath = candidate;
            if (descriptor >= 0 || errno != EEXIST)
                break;
        }
    }
    if (descriptor < 0)
        pending_->fail(errno, true);
    if (replacing)
        ::fchmod(descriptor, mode); // the new file keeps the mode of the one it replaces
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::write(pending_->descriptor, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            pending_->fail(errno, false);
        }
        if (put == 0)
            pending_->fail(ENOSPC, false);
        done += static_cast<std::size_t>(put);
    }
}

void AtomicFileWriter::commit() {
    if (group_) {
        group_->committed_.push_back(std::move(pending_));
        return;
    }
    pending_->place(false);
    pending_.reset();
}

OutputGroup::OutputGroup(WriteErrors style, SameContent same) : style_(style), same_(same) {}

OutputGroup::~OutputGroup() = default;

void OutputGroup::place() {
    if (same_ == SameContent::Keep)
        std::erase_if(committed_, [](const auto& file) { return file->sameAsTarget(); });
    for (std::size_t index = 0; index < committed_.size(); ++index) {
        try {
            committed_[index]->place(true);
        } catch (const Error& error) {
            QString left;
            for (std::size_t back = index; back-- > 0;)
                left += committed_[back]->takeBack();
            committed_.clear();
            if (left.isEmpty())
                throw;
            throw Error(error.message() + left);
        }
    }
    for (auto& file : committed_)
        file->release();
    committed_.clear();
}

} // namespace pelmaro
