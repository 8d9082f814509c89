// The progress line: on standard error only when it is a terminal, more than
// one file is given and --quiet is not; standard output is untouched by it.
#include "CliHarness.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using cli_testing::bytesOf;
using cli_testing::CliFolder;
using cli_testing::CliRun;

namespace {

// A pseudo-terminal whose far end becomes the program's standard error.
class Terminal {
public:
    Terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal() {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    bool ready() const { return master_ >= 0 && slave_ >= 0; }
    std::function<void()> asStandardError() const {
        const int slave = slave_;
        return [slave] { ::dup2(slave, STDERR_FILENO); };
    }
    // Everything the program wrote to the terminal.
    QByteArray screen() const {
        QByteArray text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, got);
        }
        return text;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

struct ProgressCase {
    std::vector<const char*> arguments;
    bool shown;
};

void PrintTo(const ProgressCase& c, std::ostream* out) {
    for (const char* argument : c.arguments)
        *out << argument << " ";
    *out << (c.shown ? "(shown)" : "(not shown)");
}

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, IsShownOnATerminalForSeveralFilesUnlessQuiet) {
    Terminal terminal;
    ASSERT_TRUE(terminal.ready());
    CliFolder folder;
    for (const char* name : {"a(1x1).raw", "b(1x1).raw", "c(1x1).raw"})
        folder.write(name, bytesOf({0xF8, 0x00}));
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments << argument;
    const CliRun run = folder.run(arguments, terminal.asStandardError());
    ASSERT_TRUE(run.finished && !run.crashed);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty()); // it all went to the terminal
    const QByteArray screen = terminal.screen();
    if (GetParam().shown) {
        // The last state is always drawn, then wiped so the prompt is clean.
        EXPECT_TRUE(screen.contains("\r[3/3] ")) << screen.toStdString();
        EXPECT_TRUE(screen.endsWith("\r\033[K")) << screen.toStdString();
    } else {
        EXPECT_TRUE(screen.isEmpty()) << screen.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLine,
    ::testing::Values(ProgressCase{{"a(1x1).raw", "b(1x1).raw", "c(1x1).raw"}, true},
                      ProgressCase{{"-j1", "a(1x1).raw", "b(1x1).raw", "c(1x1).raw"}, true},
                      ProgressCase{{"-q", "a(1x1).raw", "b(1x1).raw", "c(1x1).raw"}, false},
                      ProgressCase{{"--quiet", "a(1x1).raw", "b(1x1).raw", "c(1x1).raw"}, false},
                      ProgressCase{{"a(1x1).raw"}, false}));

TEST(ProgressLine, GivesWayToErrorLinesOnTheTerminal) {
    Terminal terminal;
    ASSERT_TRUE(terminal.ready());
    CliFolder folder;
    folder.write("a(1x1).raw", bytesOf({0xF8, 0x00}));
    const CliRun run = folder.run({"-j1", "a(1x1).raw", "gone(1x1).raw", "a(1x1).raw"},
                                  terminal.asStandardError());
    EXPECT_EQ(run.exitCode, 1);
    const QByteArray screen = terminal.screen();
    // Each error line starts on a wiped line, never glued to the progress text.
    const QByteArray line = "pelmaro-convert: gone(1x1).raw: File not found";
    const qsizetype at = screen.indexOf(line);
    ASSERT_GE(at, 0) << screen.toStdString();
    EXPECT_TRUE(at == 0 || screen.mid(0, at).endsWith("\r\033[K")) << screen.toStdString();
}

TEST(ProgressLine, NeverReachesAPipe) {
    CliFolder folder;
    folder.write("a(1x1).raw", bytesOf({0xF8, 0x00}));
    folder.write("b(1x1).raw", bytesOf({0xF8, 0x00}));
    const CliRun run = folder.run({"a(1x1).raw", "b(1x1).raw"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_TRUE(run.out.isEmpty());
}

} // namespace
