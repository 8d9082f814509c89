// Runs the built pelmaro-convert as a build would: a child process with
// arguments, standard output and standard error captured, under a time limit.
#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace cli_testing {

struct CliRun {
    bool finished = false; // ended by itself within the time limit
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QStringList errorLines() const {
        return QString::fromLocal8Bit(err).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList outputLines() const {
        return QString::fromLocal8Bit(out).split(u'\n', Qt::SkipEmptyParts);
    }
};

// `prepare` runs in the child before the program starts (e.g. to give it a
// terminal as standard error).
inline CliRun runConvert(const QStringList& arguments, const QString& workingFolder,
                         const std::function<void()>& prepare = {}, int timeoutMs = 60000) {
    QProcess process;
    process.setProgram(QStringLiteral(PELMARO_CONVERT_PATH));
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (prepare)
        process.setChildProcessModifier(prepare);
    process.start();
    CliRun run;
    if (!process.waitForStarted(timeoutMs))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

using testing_support::bytesOf;

// A test folder; paths are given relative to it.
class CliFolder {
public:
    QString path(const QString& name) const { return folder_.filePath(name); }
    QString root() const { return folder_.path(); }
    void write(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        testing_support::writeBytes(path(name), bytes);
    }
    QByteArray read(const QString& name) const { return testing_support::readBytes(path(name)); }
    bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }
    // Every file below the folder, as relative paths, hidden ones included.
    QStringList files() const;
    CliRun run(const QStringList& arguments, const std::function<void()>& prepare = {}) const {
        return runConvert(arguments, root(), prepare);
    }

private:
    QTemporaryDir folder_;
};

inline QStringList CliFolder::files() const {
    QStringList names;
    const QDir base(root());
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        const QDir dir(folder);
        for (const QFileInfo& entry : dir.entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            if (entry.isDir())
                walk(entry.filePath());
            else
                names.append(base.relativeFilePath(entry.filePath()));
        }
    };
    walk(root());
    return names;
}

// Whether a run ended by itself with exit code 0 and nothing on stderr.
inline ::testing::AssertionResult succeeded(const CliRun& run) {
    if (run.finished && !run.crashed && run.exitCode == 0 && run.err.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "exit " << run.exitCode << (run.crashed ? " (signal)" : "")
           << ", stderr: " << run.err.toStdString();
}

} // namespace cli_testing
