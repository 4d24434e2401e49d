/*
 * Builds the program on the test run's own QApplication and checks that the title is the
 * executable's base name and that Form1 is set only during its life; the shared title is put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/Application.h"

TEST(ProgramTest, StartsTitledFromTheExecutableWithItsIconAndTheWindowShown)
{
    auto& app = static_cast<TQtApplication&>(*qApp);
    const std::string previousTitle = Application().Title();
    {
        TProgram program(app, "/usr/local/bin/korina");
        EXPECT_EQ(Application().Title(), "korina");
        EXPECT_FALSE(QApplication::windowIcon().isNull());
        EXPECT_EQ(Form1, &program.Form());
        EXPECT_TRUE(program.Form().isVisible());
    }
    EXPECT_EQ(Form1, nullptr);
    Application().SetTitle(previousTitle);
}
