#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings live in a folder of the run's own, never the user's: the
    // window's, and those of every program the tests start.
    QTemporaryDir settings;
    if (!settings.isValid()) {
        std::fprintf(stderr, "no temporary folder for the settings\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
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
