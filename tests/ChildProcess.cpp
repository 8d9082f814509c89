#include "ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace fault_support {

namespace {

constexpr char childVariable[] = "PELMARO_FAULT_CHILD";
constexpr int childTimeoutMs = 100000;

std::string currentTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

} // namespace

bool inChild() {
    return qEnvironmentVariableIsSet(childVariable);
}

Continuation continueInChild(const ChildOptions& options) {
    if (inChild())
        return {true, std::nullopt};
    const bool root = ::geteuid() == 0;
    if (!options.always && !(options.asNobody && root))
        return {true, std::nullopt};

    uid_t uid = 0;
    gid_t gid = 0;
    if (options.asNobody && root) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr)
            return {false, "running as root and there is no user \"nobody\" to lose root's rights"};
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    if (uid != 0)
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const bool dropRights = uid != 0;
    child.setChildProcessModifier([dropRights, uid, gid] {
        if (dropRights &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(97);
    });
    const std::string name = currentTestName();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromStdString(name)});
    const bool finished = child.waitForFinished(childTimeoutMs);
    if (!finished)
        child.kill();
    child.waitForFinished();
    const std::string output = child.readAll().toStdString();

    EXPECT_TRUE(finished) << "the child running " << name << " hung:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed:\n" << output;
    EXPECT_EQ(child.exitCode(), 0) << "the child failed:\n" << output;
    if (child.exitCode() == 0 && output.find("[  SKIPPED ] 1 test") != std::string::npos)
        return {false, "the child skipped the test:\n" + output};
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos)
        << "the child did not run and pass " << name << ":\n"
        << output;
    return {false, std::nullopt};
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (!inChild())
        throw std::logic_error("a file-size limit belongs in a child process");
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        throw std::runtime_error("cannot lower the file-size limit");
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
}

} // namespace fault_support
