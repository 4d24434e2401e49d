#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstdio>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TQtApplication app(argc, argv);
    Application().SetTitle("korina");
    // A modal error box would wait forever in a test run: by default an
    // unexpected report fails the running test. Tests that expect a report
    // set their own hook.
    Application().OnShowException = [](const std::string& text) {
        ADD_FAILURE() << "unexpected error report: " << text;
    };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
