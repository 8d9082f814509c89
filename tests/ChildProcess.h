// Running the rest of a test in a child process of the test program: without
// the capabilities that let root past file permissions (a root test cannot
// otherwise see "access denied"), or simply apart, so that a file-size limit set
// there ends with the child.
//
//   TEST_F(Faults, Something) {
//       PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
//       ...   // runs in the child; its failures fail the test
//   }
//
// The parent starts this program again with a filter naming the current test
// and PELMARO_FAULT_CHILD set, waits for it and fails the test unless the child
// ran that one test and passed it. The child stays the same user, so it reaches
// the test program and its files wherever they lie. A test whose permissions
// bind it already carries on in place.
#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>

namespace fault_support {

struct ChildOptions {
    // File permissions bind the child: it runs without CAP_DAC_OVERRIDE and
    // CAP_DAC_READ_SEARCH when this process has them.
    bool permissionsApply = false;
    bool always = false; // run in a child even when nothing needs changing
};

struct Continuation {
    bool here = false; // this process goes on with the test
    std::optional<std::string> skipReason;
};

// Decides where the rest of the current test runs; in the parent it runs the
// child and reports its failures before returning.
Continuation continueInChild(const ChildOptions& options);

bool inChild();

// Lowers this process's soft file-size limit (a write past it then fails with
// EFBIG, which the program reports as "Disk full"); only in a child. The
// returned guard puts the limit back.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
};

} // namespace fault_support

#define PELMARO_CONTINUE_IN_CHILD(...)                                                             \
    do {                                                                                           \
        const fault_support::Continuation continuation_ =                                          \
            fault_support::continueInChild(fault_support::ChildOptions __VA_ARGS__);               \
        if (continuation_.skipReason)                                                              \
            GTEST_SKIP() << *continuation_.skipReason;                                             \
        if (!continuation_.here)                                                                   \
            return;                                                                                \
    } while (false)
