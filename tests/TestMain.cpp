#include "Application.h"

#include <gtest/gtest.h>

// The program's own application object, so that tests see errors shown as the
// program shows them; Qt's offscreen platform unless another was chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    pelmaro::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
