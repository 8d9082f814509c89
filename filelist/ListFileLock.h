// Which list file a window uses when several windows run at once, and the lock
// that tells the others so.
//
// The first window keeps the usual list file ("~convertor.tmp" beside the
// program, or in the user's folder when the program's folder may not be
// written). A window started while another one holds that file gets a list file
// of its own, "<user folder>/~convertor-<process id>.tmp", and never reads,
// writes or deletes the other window's file. A list file left by a window that
// no longer runs is still deleted when the next window takes it over.
//
// The lock is an exclusive flock() on a separate, empty file beside the list
// file, "<list file>.lock"; the list file itself carries nothing of it. The
// kernel drops a flock() when the last descriptor of the holder closes, so the
// lock dies with its process however the process ends, SIGKILL included, and a
// live holder is told from a stale file by trying the lock. The descriptor is
// opened close-on-exec, so that a program started from the window (the help
// page's viewer) does not keep the lock alive after the window has ended.
#pragma once

#include <QString>

namespace pelmaro {

class ListFileLock {
public:
    // Takes `sharedPath` when no live window holds it; otherwise, and when its
    // lock cannot be taken at all, a private list file in `privateFolder`
    // named after `processId` (created on demand). Before that, deletes the
    // private list files of `privateFolder` whose windows have ended.
    static ListFileLock take(const QString& sharedPath, const QString& privateFolder,
                             long long processId);

    // The same for this run: listFilePath(), userListFolder(), this process.
    static ListFileLock takeForThisRun();

    ListFileLock() = default;
    ListFileLock(ListFileLock&& other) noexcept;
    ListFileLock& operator=(ListFileLock&& other) noexcept;
    ListFileLock(const ListFileLock&) = delete;
    ListFileLock& operator=(const ListFileLock&) = delete;
    ~ListFileLock();

    // The list file this window uses.
    QString listFilePath() const { return listFilePath_; }
    // Whether it is the shared list file rather than a private one.
    bool isShared() const { return shared_; }
    // Whether the lock is held (false only when no lock could be taken).
    bool isHeld() const { return descriptor_ >= 0; }

    // Removes the lock file and drops the lock. Call it after the list file has
    // been deleted for the last time: another window may take it over at once.
    void release();

private:
    QString listFilePath_;
    bool shared_ = false;
    int descriptor_ = -1;
};

// "<list file>.lock", the file whose flock() marks the list file as in use.
QString lockFilePathOf(const QString& listFilePath);

// Whether a live process holds the lock of `listFilePath`.
bool isListFileInUse(const QString& listFilePath);

} // namespace pelmaro
