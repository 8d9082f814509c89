// Which list file each window takes when several run at once. flock() locks
// belong to an open file, so two locks taken in this one process stand for two
// windows; the end-to-end test runs the real program twice.
#include "ListFileLock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

using pelmaro::ListFileLock;
using testing_support::readBytes;
using testing_support::writeBytes;

const QByteArray someEntries = "[Files]\r\n/pictures/a(2x2).raw=2x2\r\n";

// Whether a window holds the lock of `listFile`: its lock file cannot be locked
// from a descriptor of its own.
bool isLocked(const QString& listFile) {
    const int descriptor =
        ::open(QFile::encodeName(listFile + QStringLiteral(".lock")).constData(), O_RDONLY);
    if (descriptor < 0)
        return false;
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

class ListFileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("program"))));
    }

    QString sharedPath() const { return folder.filePath(QStringLiteral("program/~convertor.tmp")); }
    QString privateFolder() const { return folder.filePath(QStringLiteral("runtime/pelmaro")); }
    QString privatePath(const QString& name) const {
        return privateFolder() + QLatin1Char('/') + name;
    }

    ListFileLock take(long long processId) {
        return ListFileLock::take(sharedPath(), privateFolder(), processId);
    }

    QTemporaryDir folder;
};

TEST_F(ListFileLockTest, TheOnlyWindowTakesTheSharedFileAndHoldsItsLock) {
    const ListFileLock first = take(100);
    EXPECT_EQ(first.listFilePath(), sharedPath());
    EXPECT_TRUE(isLocked(sharedPath()));
    EXPECT_FALSE(QFile::exists(privateFolder())) << "a lone window needs no private folder";
}

TEST_F(ListFileLockTest, AWindowStartedWhileAnotherRunsTakesAFileNamedAfterItsProcess) {
    const ListFileLock first = take(100);
    const ListFileLock second = take(200);
    EXPECT_EQ(second.listFilePath(), privatePath(QStringLiteral("~convertor-200.tmp")));
    EXPECT_TRUE(isLocked(second.listFilePath()));
    EXPECT_EQ(first.listFilePath(), sharedPath());
}

TEST_F(ListFileLockTest, AfterTheFirstWindowEndsANewWindowTakesTheSharedFileAgain) {
    std::optional<ListFileLock> first = take(100);
    const ListFileLock second = take(200);
    first.reset();
    EXPECT_TRUE(QFile::exists(sharedPath() + QStringLiteral(".lock")))
        << "the shared lock file stays";
    EXPECT_FALSE(isLocked(sharedPath()));

    const ListFileLock third = take(300);
    EXPECT_EQ(third.listFilePath(), sharedPath());
    EXPECT_TRUE(isLocked(sharedPath()));
    EXPECT_EQ(second.listFilePath(), privatePath(QStringLiteral("~convertor-200.tmp")));
}

TEST_F(ListFileLockTest, ALockFileThatNobodyHoldsIsTakenOver) {
    // What a window killed outright leaves: its list file and its lock file,
    // whose lock the kernel has dropped.
    writeBytes(sharedPath(), someEntries);
    writeBytes(sharedPath() + QStringLiteral(".lock"), {});
    EXPECT_FALSE(isLocked(sharedPath()));

    const ListFileLock lock = take(100);
    EXPECT_EQ(lock.listFilePath(), sharedPath());
    EXPECT_TRUE(isLocked(sharedPath()));
}

TEST_F(ListFileLockTest, TheLockNeverTouchesTheListFile) {
    writeBytes(sharedPath(), someEntries);
    {
        const ListFileLock first = take(100);
        const ListFileLock second = take(200);
        EXPECT_EQ(readBytes(sharedPath()), someEntries);
    }
    EXPECT_EQ(readBytes(sharedPath()), someEntries)
        << "deleting the list file is the window's part";
}

TEST_F(ListFileLockTest, StalePrivateFilesAreDeletedAndLiveOnesKept) {
    const ListFileLock first = take(100);
    const ListFileLock second = take(200);
    writeBytes(second.listFilePath(), someEntries);
    // A second window that was killed: its list file and its unheld lock.
    const QString stale = privatePath(QStringLiteral("~convertor-999.tmp"));
    writeBytes(stale, someEntries);
    writeBytes(stale + QStringLiteral(".lock"), {});
    // A second window that was closed: it deleted its list file, its lock file stays.
    const QString closed = privatePath(QStringLiteral("~convertor-997.tmp"));
    writeBytes(closed + QStringLiteral(".lock"), {});
    // A file of another name, and a private list file without a lock file,
    // whose owner cannot be told: both are left alone.
    const QString other = privatePath(QStringLiteral("notes.txt"));
    writeBytes(other, "x");
    const QString unlocked = privatePath(QStringLiteral("~convertor-998.tmp"));
    writeBytes(unlocked, someEntries);

    const ListFileLock third = take(300);
    EXPECT_EQ(third.listFilePath(), privatePath(QStringLiteral("~convertor-300.tmp")));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(stale + QStringLiteral(".lock")));
    EXPECT_FALSE(QFile::exists(closed + QStringLiteral(".lock")));
    EXPECT_EQ(readBytes(second.listFilePath()), someEntries);
    EXPECT_TRUE(isLocked(second.listFilePath()));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(unlocked));
}

TEST_F(ListFileLockTest, ALockThatCannotBeTakenFallsBackToAPrivateFile) {
    // open() refuses to create a lock file where a folder of its name stands.
    struct Case {
        const char* name;
        bool privateLockBlocked;
        bool held;
    };
    for (const Case& test :
         {Case{"shared lock blocked", false, true}, Case{"every lock blocked", true, false}}) {
        SCOPED_TRACE(test.name);
        QTemporaryDir caseFolder;
        const QString shared = caseFolder.filePath(QStringLiteral("~convertor.tmp"));
        const QString privateFiles = caseFolder.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral(".lock")));
        if (test.privateLockBlocked) {
            ASSERT_TRUE(QDir().mkpath(privateFiles + QStringLiteral("/~convertor-100.tmp.lock")));
        }

        const ListFileLock lock = ListFileLock::take(shared, privateFiles, 100);
        EXPECT_EQ(lock.listFilePath(), privateFiles + QStringLiteral("/~convertor-100.tmp"));
        EXPECT_EQ(isLocked(lock.listFilePath()), test.held);
    }
}

TEST_F(ListFileLockTest, ProgramsStartedByTheWindowDoNotInheritTheLock) {
    // A program started from the window (the help page's viewer) may outlive
    // it; holding the lock's descriptor, it would keep the lock alive.
    const ListFileLock lock = take(100);
    QProcess child;
    child.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("for f in /proc/$$/fd/*; do readlink \"$f\"; done")});
    ASSERT_TRUE(child.waitForFinished());
    const QString openFiles = QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_FALSE(openFiles.isEmpty());
    EXPECT_FALSE(openFiles.contains(QStringLiteral(".lock"))) << openFiles.toStdString();
}

TEST_F(ListFileLockTest, AMovedLockKeepsItsHoldUntilItsLastOwnerEnds) {
    std::optional<ListFileLock> moved;
    {
        ListFileLock lock = take(100);
        ListFileLock assigned; // as a window's member takes its lock over
        assigned = std::move(lock);
        moved.emplace(std::move(assigned));
    }
    EXPECT_TRUE(isLocked(sharedPath()));
    EXPECT_EQ(moved->listFilePath(), sharedPath());
    moved.reset();
    EXPECT_FALSE(isLocked(sharedPath()));
}

} // namespace
