#include "support/TempRoot.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test process runs with a QApplication (offscreen) and with the program's folders moved
// into a temporary root, so nothing touches the real home folder.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PONDREL_BUILD_DIR"))
        qputenv("PONDREL_BUILD_DIR", PONDREL_BUILD_DIR);
    QApplication app(argc, argv);
    TempRoot root;
    return RUN_ALL_TESTS();
}
