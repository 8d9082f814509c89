// pelmaro-convert against failing files, as a build runs it. The file faults are
// the table shared with the window (fault_support::fileFaults()), and the
// hostile files too. Each time: exit status 1, one line
// "pelmaro-convert: <file>: <message>" with the window's message for a source
// and the system's reason for an output, no partial or
// temporary file, no earlier file lost, the other files still converted (the
// window's batch ends at the failing entry instead), and a run after the cause
// is gone that converts.
#include "ChildProcess.h"
#include "CliHarness.h"
#include "FaultFiles.h"

#include <cstring>
#include <string>
#include <sys/resource.h>
#include <tuple>

using cli_testing::CliRun;
using fault_support::Drivers;
using fault_support::FaultScene;
using fault_support::FileFault;
using fault_support::filesIn;
using fault_support::Kind;
using fault_support::Provocation;
using testing_support::writeBytes;

namespace {

// pelmaro-convert as the fault tests drive it: run with -q in a temporary
// folder, its exit status and standard error read.
class ConvertFaultTest : public ::testing::TestWithParam<std::tuple<FileFault, Kind>> {
protected:
    CliRun convert(const QStringList& arguments) const {
        CliRun run =
            cli_testing::runConvert(QStringList{QStringLiteral("-q")} + arguments, folder.path());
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

// Each file fault of the shared table: the failing source is named first, so
// the converter goes on with the good one after it.
TEST_P(ConvertFaultTest, ReportedOnStandardErrorAndTheOtherFilesConvert) {
    const auto& [fault, kind] = GetParam();
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = fault.permissionsApply,
                               .always = fault.provocation == Provocation::FileSizeLimit});
    FaultScene scene(fault, kind, folder.path());
    QStringList options;
    if (!scene.outputFolder().isEmpty())
        options = {QStringLiteral("-o"), scene.outputFolder()};
    QStringList sources{scene.failing().path};
    if (scene.good())
        sources.append(scene.good()->path);

    // A file that cannot be written gives the system's reason, whatever its kind.
    const bool writing = fault.failingEnd != fault_support::FailingEnd::Source;
    const QString message = writing ? QString::fromLocal8Bit(std::strerror(fault.errnoValue))
                                    : scene.message();
    scene.provoke();
    expectOneFailure(convert(options + sources), scene.failing().path, message);
    scene.expectFailedRun();

    scene.remedy();
    expectSuccess(convert(options + QStringList{scene.failing().path}));
    scene.expectConverted();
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

INSTANTIATE_TEST_SUITE_P(
    FileFaults, ConvertFaultTest,
    ::testing::Combine(::testing::ValuesIn(fault_support::fileFaultsOf(Drivers::ConverterOnly)),
                       ::testing::Values(Kind::Raw, Kind::Bmp)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               fault_support::kindName(std::get<1>(info.param));
    });

} // namespace
