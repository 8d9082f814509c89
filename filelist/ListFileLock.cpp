#include "ListFileLock.h"

#include "ListFile.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pelmaro {

namespace {

enum class LockOutcome { Taken, HeldByOther, Failed };

struct LockAttempt {
    LockOutcome outcome;
    int descriptor; // only when Taken
};

bool sameFile(int descriptor, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Takes the flock() of the lock file `path` without waiting. The lock file is
// opened read-only (flock() needs no write access, so a window of another user
// still sees the lock) and created when `create` is set.
LockAttempt tryLock(const QString& path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    // A holder that ends removes its lock file while still holding it; a file
    // opened just before that removal is locked in vain, so the lock only counts
    // when the name still leads to the locked file. A few rounds are plenty:
    // each lost round means another window ended in between.
    for (int round = 0; round < 8; ++round) {
        const int descriptor =
            ::open(name.constData(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (descriptor < 0)
            return {LockOutcome::Failed, -1};
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(descriptor);
            return {held ? LockOutcome::HeldByOther : LockOutcome::Failed, -1};
        }
        if (sameFile(descriptor, name))
            return {LockOutcome::Taken, descriptor};
        ::close(descriptor);
        if (!create)
            return {LockOutcome::Failed, -1};
    }
    return {LockOutcome::Failed, -1};
}

// Removes the lock file, which `descriptor` holds locked, then drops the lock.
void removeAndUnlock(const QString& lockPath, int descriptor) {
    const QByteArray name = QFile::encodeName(lockPath);
    if (sameFile(descriptor, name))
        ::unlink(name.constData());
    ::close(descriptor);
}

const QString privatePrefix = QStringLiteral("~convertor-");
const QString listSuffix = QStringLiteral(".tmp");
const QString lockSuffix = QStringLiteral(".lock");

// Deletes each private list file of `folder` whose lock nobody holds, with its
// lock file: the window that wrote it has ended without tidying up.
void deleteStalePrivateListFiles(const QString& folder) {
    const QDir dir(folder);
    const QStringList lockNames =
        dir.entryList({privatePrefix + QLatin1Char('*') + listSuffix + lockSuffix}, QDir::Files);
    for (const QString& lockName : lockNames) {
        const QString lockPath = dir.filePath(lockName);
        const LockAttempt attempt = tryLock(lockPath, false);
        if (attempt.outcome != LockOutcome::Taken)
            continue;
        deleteListFile(lockPath.chopped(lockSuffix.size()));
        removeAndUnlock(lockPath, attempt.descriptor);
    }
}

} // namespace

QString lockFilePathOf(const QString& listFilePath) { return listFilePath + lockSuffix; }

bool isListFileInUse(const QString& listFilePath) {
    const LockAttempt attempt = tryLock(lockFilePathOf(listFilePath), false);
    if (attempt.outcome == LockOutcome::Taken)
        ::close(attempt.descriptor);
    return attempt.outcome == LockOutcome::HeldByOther;
}

ListFileLock ListFileLock::take(const QString& sharedPath, const QString& privateFolder,
                                long long processId) {
    if (QFileInfo::exists(privateFolder))
        deleteStalePrivateListFiles(privateFolder);

    ListFileLock lock;
    const LockAttempt shared = tryLock(lockFilePathOf(sharedPath), true);
    if (shared.outcome == LockOutcome::Taken) {
        lock.listFilePath_ = sharedPath;
        lock.shared_ = true;
        lock.descriptor_ = shared.descriptor;
        return lock;
    }

    // Another window holds the shared file, or its lock cannot be taken at all
    // (a file system without flock()): a private file loses nothing either way.
    // The process id alone is unique among the running windows of one system;
    // the numbered names after it serve windows of another process-id space
    // that share the folder. Each name held stands for one more live window, so
    // the numbering ends.
    QDir().mkpath(privateFolder);
    const QString stem = QDir(privateFolder).filePath(privatePrefix + QString::number(processId));
    for (int number = 1;; ++number) {
        lock.listFilePath_ = number == 1 ? stem + listSuffix
                                         : stem + QLatin1Char('-') + QString::number(number) + listSuffix;
        const LockAttempt attempt = tryLock(lockFilePathOf(lock.listFilePath_), true);
        if (attempt.outcome == LockOutcome::Taken)
            lock.descriptor_ = attempt.descriptor;
        // Failed: no lock here either; the name, which no live window holds,
        // still keeps this window's list apart.
        if (attempt.outcome != LockOutcome::HeldByOther)
            return lock;
    }
}

ListFileLock ListFileLock::takeForThisRun() {
    return take(pelmaro::listFilePath(), userListFolder(), static_cast<long long>(::getpid()));
}

ListFileLock::ListFileLock(ListFileLock&& other) noexcept
    : listFilePath_(std::move(other.listFilePath_)), shared_(other.shared_),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

ListFileLock& ListFileLock::operator=(ListFileLock&& other) noexcept {
    if (this != &other) {
        release();
        listFilePath_ = std::move(other.listFilePath_);
        shared_ = other.shared_;
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

ListFileLock::~ListFileLock() { release(); }

void ListFileLock::release() {
    if (descriptor_ < 0)
        return;
    removeAndUnlock(lockFilePathOf(listFilePath_), descriptor_);
    descriptor_ = -1;
}

} // namespace pelmaro
