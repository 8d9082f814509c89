#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of the layers below the window: a plain application object, so that
// anything of the window's that they reached would fail to link or to run.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
