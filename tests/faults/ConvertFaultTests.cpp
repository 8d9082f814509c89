// pelmaro-convert against failing files, as a build runs it: a missing or
// unreadable source, an output folder that is read-only or cannot exist, a full
// disk, an output that may not be replaced. Each time: exit status 1, one line
// "pelmaro-convert: <file>: <message>" with the window's message, no partial or
// temporary file, no earlier file lost, the other files still converted, and a
// run after the cause is gone that converts.
#include "ChildProcess.h"
#include "CliHarness.h"
#include "FaultFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/resource.h>

using cli_testing::CliRun;
using fault_support::filesIn;
using fault_support::Kind;
using fault_support::namesOf;
using fault_support::PermissionGuard;
using fault_support::Source;
using fault_support::uncreatableOutputMessage;
using fault_support::unopenableSourceMessage;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

class ConvertFaultTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pics"))); }

    QString pics() const { return folder.filePath(QStringLiteral("pics")); }
    Source source(const QString& stem, int width = 4, int height = 2) const {
        return fault_support::makeSource(GetParam(), pics(), stem, width, height);
    }

    CliRun convert(const QStringList& arguments, const std::function<void()>& inChild = {}) const {
        CliRun run = cli_testing::runConvert(QStringList{QStringLiteral("-q")} + arguments,
                                             folder.path(), inChild);
        EXPECT_TRUE(run.finished && !run.crashed) << run.err.toStdString();
        return run;
    }
    // One failing file among good ones: exit status 1 and its line alone.
    void expectOneFailure(const CliRun& run, const QString& file, const QString& message) const {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorLines(),
                  QStringList{QStringLiteral("pelmaro-convert: %1: %2").arg(file, message)});
    }
    void expectSuccess(const CliRun& run) const {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errorLines(), QStringList());
    }

    QTemporaryDir folder;
};

// The outputs of `made` when they go to `outputFolder`.
Source writtenTo(Source made, const QString& outputFolder) {
    for (QString& output : made.outputs)
        output = outputFolder + QLatin1Char('/') + QFileInfo(output).fileName();
    return made;
}

TEST_P(ConvertFaultTest, MissingSourceIsReportedAndTheOthersConvert) {
    const Source present = source(QStringLiteral("present"));
    const Source missing = source(QStringLiteral("missing"));
    ASSERT_TRUE(QFile::remove(missing.path));

    expectOneFailure(convert({missing.path, present.path}), missing.path,
                     unopenableSourceMessage(GetParam(), missing.path, ENOENT, "File not found"));
    fault_support::expectConverted(GetParam(), present);
    EXPECT_EQ(filesIn(pics()), namesOf({present.path}, present.outputs));
}

TEST_P(ConvertFaultTest, UnreadableSourceIsReportedAndTheOthersConvert) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const Source present = source(QStringLiteral("present"));
    const Source locked = source(QStringLiteral("locked"));
    {
        const PermissionGuard unreadable(locked.path, 0);
        expectOneFailure(
            convert({locked.path, present.path}), locked.path,
            unopenableSourceMessage(GetParam(), locked.path, EACCES, "File access denied"));
        fault_support::expectConverted(GetParam(), present);
        EXPECT_EQ(filesIn(pics()), namesOf({present.path, locked.path}, present.outputs));
    }
    expectSuccess(convert({locked.path}));
    fault_support::expectConverted(GetParam(), locked);
}

TEST_P(ConvertFaultTest, ReadOnlySourceFolderKeepsTheEarlierOutput) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const Source made = source(QStringLiteral("pic"));
    fault_support::putEarlierOutputs(made);
    {
        const PermissionGuard readOnly(pics(), 0555);
        expectOneFailure(convert({made.path}), made.path,
                         uncreatableOutputMessage(GetParam(), made.outputs.first(), EACCES,
                                                  "File access denied"));
        fault_support::expectEarlierOutputs(made);
        EXPECT_EQ(filesIn(pics()), namesOf({made.path}, made.outputs));
    }
    expectSuccess(convert({made.path}));
    fault_support::expectConverted(GetParam(), made);
}

TEST_P(ConvertFaultTest, ReadOnlyOutputFolderKeepsTheEarlierOutput) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const QString out = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(out));
    const Source made = writtenTo(source(QStringLiteral("pic")), out);
    fault_support::putEarlierOutputs(made);
    {
        const PermissionGuard readOnly(out, 0555);
        expectOneFailure(convert({QStringLiteral("-o"), out, made.path}), made.path,
                         uncreatableOutputMessage(GetParam(), made.outputs.first(), EACCES,
                                                  "File access denied"));
        fault_support::expectEarlierOutputs(made);
        EXPECT_EQ(filesIn(out), namesOf(made.outputs));
    }
    expectSuccess(convert({QStringLiteral("-o"), out, made.path}));
    fault_support::expectConverted(GetParam(), made);
}

TEST_P(ConvertFaultTest, ReadOnlyOutputIsNotReplaced) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const Source made = source(QStringLiteral("pic"));
    fault_support::putEarlierOutputs(made);
    {
        const PermissionGuard readOnly(made.outputs.first(), 0444);
        expectOneFailure(convert({made.path}), made.path,
                         uncreatableOutputMessage(GetParam(), made.outputs.first(), EACCES,
                                                  "File access denied"));
        fault_support::expectEarlierOutputs(made);
        EXPECT_EQ(filesIn(pics()), namesOf({made.path}, made.outputs));
    }
    expectSuccess(convert({made.path}));
    fault_support::expectConverted(GetParam(), made);
}

// The converter makes a missing output folder; one under a plain file cannot be.
TEST_P(ConvertFaultTest, OutputFolderThatCannotExistIsReported) {
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    writeBytes(blocker, "a file where a folder would go");
    const QString out = blocker + QStringLiteral("/out");
    const Source made = writtenTo(source(QStringLiteral("pic")), out);

    expectOneFailure(
        convert({QStringLiteral("-o"), out, made.path}), made.path,
        uncreatableOutputMessage(GetParam(), made.outputs.first(), ENOTDIR, "Invalid filename"));
    EXPECT_EQ(readBytes(blocker), "a file where a folder would go");
    EXPECT_EQ(filesIn(folder.path()),
              (QStringList{QStringLiteral("blocker"), QStringLiteral("pics")}));
    EXPECT_EQ(filesIn(pics()), namesOf({made.path}));
}

// A file-size limit set in the converter's process stands in for a full disk.
TEST_P(ConvertFaultTest, FullDiskKeepsTheEarlierOutput) {
    // 64 x 64 pixels: a 12,342-byte BMP output, an 8,704-byte RAW output.
    const Source made = source(QStringLiteral("pic"), 64, 64);
    fault_support::putEarlierOutputs(made);
    const auto fullAfter4KiB = [] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    expectOneFailure(convert({made.path}, fullAfter4KiB), made.path,
                     GetParam() == Kind::Raw ? QStringLiteral("Stream write error")
                                             : QStringLiteral("Disk full"));
    fault_support::expectEarlierOutputs(made);
    EXPECT_EQ(filesIn(pics()), namesOf({made.path}, made.outputs));

    expectSuccess(convert({made.path}));
    fault_support::expectConverted(GetParam(), made);
}

class HostileConvertTest : public ::testing::TestWithParam<fault_support::HostileFile> {};

// The converter's peak memory is that of the largest child this process has
// waited for: the test runs in a child of its own, whose only child it is.
TEST_P(HostileConvertTest, ClearMessageWithMemoryBoundedByTheFile) {
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    QTemporaryDir folder;
    const QString path = folder.filePath(GetParam().fileName);
    writeBytes(path, GetParam().bytes);
    const CliRun run = cli_testing::runConvert({QStringLiteral("-q"), path}, folder.path());
    ASSERT_TRUE(run.finished && !run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorLines(),
              QStringList{QStringLiteral("pelmaro-convert: %1: %2").arg(path, GetParam().message)});
    EXPECT_EQ(filesIn(folder.path()), QStringList{GetParam().fileName});
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss / 1024, 64) << "peak resident memory of the converter, MiB";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileConvertTest,
                         ::testing::ValuesIn(fault_support::hostileFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(InputKinds, ConvertFaultTest, ::testing::Values(Kind::Raw, Kind::Bmp),
                         [](const auto& info) { return fault_support::kindName(info.param); });

} // namespace
