#include "ListFileLock.h"

#include "ListFile.h"
#include "Paths.h"

#include <QDir>
#include <QFile>

namespace pelmaro {

namespace {

const QString lockSuffix = QStringLiteral(".lock");

// The lock of `listFilePath`, taken without waiting: the open lock file, created
// when missing; a closed descriptor while another window holds the lock, or
// when it cannot be taken. The file is opened read-only (flock() needs no write
// access), so the lock of a window of another user counts as well.
fs::File tryLock(const QString& listFilePath) {
    fs::File lock;
    fs::tryLock((listFilePath + lockSuffix).toStdString(), lock);
    return lock;
}

} // namespace

ListFileLock ListFileLock::take(const QString& sharedPath, const QString& privateFolder,
                                long long processId) {
    // A private lock that nobody holds belongs to a window that has ended. Its
    // name belongs to that window's process id, which no live window shares, so
    // only another window tidying up may have it open as well, and finds it
    // unlocked, or gone, just the same.
    const QDir folder(privateFolder);
    for (const QString& lockName :
         folder.entryList({QStringLiteral("~convertor-*.tmp") + lockSuffix}, QDir::Files)) {
        const QString listFile = folder.filePath(lockName.chopped(lockSuffix.size()));
        if (const fs::File stale = tryLock(listFile); stale.isOpen()) {
            deleteListFile(listFile);
            QFile::remove(listFile + lockSuffix);
        }
    }

    ListFileLock taken;
    taken.listFilePath_ = sharedPath;
    taken.lock_ = tryLock(sharedPath);
    if (taken.lock_.isOpen())
        return taken;
    // Another window holds the shared file, or its lock cannot be taken at all
    // (a file system without flock()): a private file loses nothing either way.
    QDir().mkpath(privateFolder);
    taken.listFilePath_ = folder.filePath(QStringLiteral("~convertor-%1.tmp").arg(processId));
    taken.lock_ = tryLock(taken.listFilePath_);
    return taken;
}

ListFileLock ListFileLock::takeForThisRun() {
    return take(pelmaro::listFilePath(), userListFolder(), fs::processId());
}

} // namespace pelmaro
