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
// The lock is an exclusive flock() on an empty file beside the list file,
// "<list file>.lock". The kernel drops a flock() when the holder's descriptor
// closes, so the lock ends with its window however the window ends, SIGKILL
// included; the descriptor is close-on-exec, so a program started from the
// window (the help page's viewer) does not keep it. The lock file itself stays:
// the shared one is never deleted, and a private one is deleted by the next
// window that finds it unlocked, with its list file.
#pragma once

#include "FileSystem.h"

#include <QString>

namespace pelmaro {

class ListFileLock {
public:
    // Takes `sharedPath` when no live window holds it; otherwise, and when its
    // lock cannot be taken at all, a private list file in `privateFolder`
    // named after `processId` (created on demand; used unlocked when even its
    // lock cannot be taken). Before that, deletes the private list files of
    // `privateFolder` whose windows have ended.
    static ListFileLock take(const QString& sharedPath, const QString& privateFolder,
                             long long processId);

    // The same for this run: listFilePath(), userListFolder(), this process.
    static ListFileLock takeForThisRun();

    // The list file this window uses.
    QString listFilePath() const { return listFilePath_; }

private:
    QString listFilePath_;
    fs::File lock_; // holds the lock; closed when no lock could be taken
};

} // namespace pelmaro
