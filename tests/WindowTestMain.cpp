#include "Application.h"
#include "HandlerGuard.h"

#include <gtest/gtest.h>

namespace {

// Every handler catches its own errors; one that unwound through Qt's frames to
// the application object is a fault of the test that caused it.
class NoErrorPastTheGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        before_ = pelmaro::errorsPastTheGuard();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_EQ(pelmaro::errorsPastTheGuard(), before_)
            << "an error unwound through Qt's frames to the application object";
    }
    int before_ = 0;
};

} // namespace

// The program's own application object, so that tests see errors shown as the
// program shows them; Qt's offscreen platform unless another was chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    pelmaro::Application application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoErrorPastTheGuard);
    return RUN_ALL_TESTS();
}
