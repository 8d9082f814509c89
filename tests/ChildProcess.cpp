/*
 * Runs a test's remainder in a second copy of the test program and turns that copy's exit and
 * output into expectations of the parent's test. The environment variable is what tells the two
 * processes apart: continueInChild() sets it for the child, and inChild() reads it there, both to
 * stop a further child and to permit FileSizeLimit.
 */
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fault_support {

namespace {

constexpr char childVariable[] = "PELMARO_FAULT_CHILD";
constexpr int childTimeoutMs = 100000;

// Valid only while a test is running, since there is no current test info otherwise.
std::string currentTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

// The capabilities that let a process past file permissions.
constexpr int permissionBypasses[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// Version 3 spreads the capability bits over two 32-bit words, hence the array and the
// CAP_TO_INDEX and CAP_TO_MASK pairs. Pid 0 in the header means the calling thread.
struct CapabilitySets {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    bool read() { return ::syscall(SYS_capget, &header, data) == 0; }
};

bool bypassesPermissions() {
    CapabilitySets sets;
    // When the sets cannot be read, an effective root user is taken to have the bypasses.
    if (!sets.read())
        return ::geteuid() == 0;
    for (const int capability : permissionBypasses)
        if ((sets.data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0)
            return true;
    return false;
}

// Runs in the child between fork and exec. The bypasses leave the bounding and
// inheritable sets too, or root would get them back when it starts the program.
bool dropPermissionBypasses() {
    CapabilitySets sets;
    if (!sets.read())
        return false;
    for (const int capability : permissionBypasses) {
        // Needs CAP_SETPCAP, so this is the step that fails for a process lacking it.
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return false;
        __user_cap_data_struct& word = sets.data[CAP_TO_INDEX(capability)];
        word.effective &= ~CAP_TO_MASK(capability);
        word.permitted &= ~CAP_TO_MASK(capability);
        word.inheritable &= ~CAP_TO_MASK(capability);
    }
    return ::syscall(SYS_capset, &sets.header, sets.data) == 0;
}

} // namespace

bool inChild() {
    return qEnvironmentVariableIsSet(childVariable);
}

Continuation continueInChild(const ChildOptions& options) {
    // The child meets the same call again at the start of its test and must go on from there
    // instead of starting another child.
    if (inChild())
        return {true, std::nullopt};
    const bool dropBypasses = options.permissionsApply && bypassesPermissions();
    // An ordinary user asking only for `permissionsApply` has nothing to drop and stays in this
    // process.
    if (!options.always && !dropBypasses)
        return {true, std::nullopt};

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Merged, so that the searches and failure messages below cover both output streams.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs between fork and exec, so it keeps to plain system calls. Exit code 97 makes the exit
    // code check below fail, with the message in the output.
    child.setChildProcessModifier([dropBypasses] {
        if (dropBypasses && !dropPermissionBypasses()) {
            static const char message[] =
                "cannot drop CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH (CAP_SETPCAP is needed)\n";
            (void)!::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(97);
        }
    });
    const std::string name = currentTestName();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromStdString(name)});
    const bool finished = child.waitForFinished(childTimeoutMs);
    if (!finished)
        child.kill();
    // After a kill this waits for the process to end, so that its exit status and remaining output
    // are available.
    child.waitForFinished();
    const std::string output = child.readAll().toStdString();

    EXPECT_TRUE(finished) << "the child running " << name << " hung:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed:\n" << output;
    EXPECT_EQ(child.exitCode(), 0) << "the child failed:\n" << output;
    // A skipped test also exits with 0, so only the output shows it; the reason lets the parent
    // skip too.
    if (child.exitCode() == 0 && output.find("[  SKIPPED ] 1 test") != std::string::npos)
        return {false, "the child skipped the test:\n" + output};
    // Exit code 0 alone is no proof, as a filter that matches no test can also give it.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos)
        << "the child did not run and pass " << name << ":\n"
        << output;
    return {false, std::nullopt};
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // The limit binds the whole process, so in the parent it would reach beyond this test.
    if (!inChild())
        throw std::logic_error("a file-size limit belongs in a child process");
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    // The hard limit stays as it was, which lets the destructor raise the soft one again without
    // privileges.
    lowered.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        throw std::runtime_error("cannot lower the file-size limit");
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
}

} // namespace fault_support
