// The ground: file errors and their texts, reading files, and replacing files
// whole or not at all.
#include "ChildProcess.h"
#include "Errors.h"
#include "Files.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmaro;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

TEST(InOutErrors, MapSystemCodesToTheRunTimeTexts) {
    QTemporaryDir folder;
    const QString inFolder = folder.filePath("a.raw");
    const QString inMissingFolder = folder.filePath("missing/a.raw");
    const std::vector<std::tuple<int, QString, QString>> cases = {
        {ENOENT, inFolder, "File not found"},
        {ENOENT, inMissingFolder, "Invalid filename"},
        {ENOTDIR, inFolder, "Invalid filename"},
        {EMFILE, inFolder, "Too many open files"},
        {EACCES, inFolder, "File access denied"},
        {EROFS, inFolder, "File access denied"},
        {ENOSPC, inFolder, "Disk full"},
        {EFBIG, inFolder, "Disk full"},
        {EIO, inFolder, QStringLiteral("I/O error %1").arg(EIO)},
    };
    for (const auto& [code, path, text] : cases)
        EXPECT_EQ(errorMessageOf([&, code = code, path = path] { throwInOutError(code, path); }),
                  text)
            << code;
    EXPECT_EQ(inOutErrorText(100), "Read beyond end of file");
    EXPECT_EQ(inOutErrorText(106), "Invalid numeric input");
}

TEST(InputFile, ReadsExactlyOrFailsBeyondTheEnd) {
    QTemporaryDir folder;
    const QString path = folder.filePath("five");
    writeBytes(path, "12345");
    InputFile file(path);
    EXPECT_EQ(file.length(), 5);
    std::array<std::uint8_t, 3> three{};
    file.read(three);
    EXPECT_EQ(errorMessageOf([&] { file.read(three); }), "Read beyond end of file");
    EXPECT_EQ(errorMessageOf([&] { InputFile missing(folder.filePath("none")); }),
              "File not found");
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyWhenCommitted) {
    QTemporaryDir folder;
    const QString path = folder.filePath("out.raw");
    writeBytes(path, "old");
    const std::array<std::uint8_t, 3> bytes{'n', 'e', 'w'};
    {
        AtomicFileWriter writer(path, WriteErrors::InOut);
        writer.write(bytes);
    } // abandoned: the old file stays and no temporary file is left
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.raw"});

    AtomicFileWriter writer(path, WriteErrors::InOut);
    writer.write(bytes);
    writer.commit();
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.raw"});
}

TEST(AtomicFileWriter, ReportsFailuresInTheStyleAsked) {
    QTemporaryDir folder;
    const QString missing = folder.filePath("none/out.bmp");
    EXPECT_EQ(errorMessageOf([&] { AtomicFileWriter(missing, WriteErrors::InOut); }),
              "Invalid filename");
    EXPECT_EQ(errorMessageOf([&] { AtomicFileWriter(missing, WriteErrors::Stream); }),
              QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(missing));
}

TEST(AtomicFileWriter, DiskFullLeavesTheEarlierFileIntact) {
    // A file-size limit, set in a child process, makes the write fail as a full
    // disk does.
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    QTemporaryDir folder;
    const QString path = folder.filePath("out.raw");
    writeBytes(path, QByteArray(10, 'o'));
    for (const WriteErrors style : {WriteErrors::InOut, WriteErrors::Stream}) {
        QString message;
        {
            const fault_support::FileSizeLimit limit(1000);
            message = errorMessageOf([&] {
                const std::vector<std::uint8_t> big(5000, 1);
                writeFileAtomically(path, {{std::span(big)}}, style);
            });
        }
        EXPECT_EQ(message, style == WriteErrors::InOut ? "Disk full" : "Stream write error");
        EXPECT_EQ(readBytes(path), QByteArray(10, 'o'));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"out.raw"});
    }
}

TEST(AtomicFileWriter, RefusesAReadOnlyTargetAndKeepsTheModeOfAWritableOne) {
    // Root may write a read-only file: the test runs where permissions bind.
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
    QTemporaryDir folder;
    const QString path = folder.filePath("out.raw");
    writeBytes(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const std::array<std::uint8_t, 1> byte{1};
    writeFileAtomically(path, {{std::span(byte)}}, WriteErrors::InOut);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0440), 0);
    EXPECT_EQ(
        errorMessageOf([&] { writeFileAtomically(path, {{std::span(byte)}}, WriteErrors::InOut); }),
        "File access denied");
    EXPECT_EQ(readBytes(path), QByteArray(1, 1));
}
