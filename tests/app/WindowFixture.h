// The fixture of the window tests: the program's window, shown and active,
// with the dialogs answered and the error reports caught by the test, and
// the few readings and steps the window tests all take.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "WindowTest.h"
#include "app/MainWindow.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"

class TWindowFixture : public ::testing::Test {
protected:
    void SetUp() override { window_test::ShowActive(&form); }

    int HorzPosition() { return form.ScrollBox1->HorzScrollBar().Position(); }
    int VertPosition() { return form.ScrollBox1->VertScrollBar().Position(); }
    // The frame's origin as the first design derives it: its place plus the
    // scroll positions (at zoom 1).
    QPoint Origin() { return {form.Shape1->Left() + HorzPosition(), form.Shape1->Top() + VertPosition()}; }
    QWidget* Viewport() { return form.ScrollBox1->Contents(); }

    void Show(std::unique_ptr<TGraphic> graphic) { form.Image1->Picture().SetGraphic(std::move(graphic)); }
    // A plain green picture of the given size.
    void ShowPlain(int w, int h)
    {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(w, h, TColor::FromRgb(0, 128, 0));
        Show(std::move(bitmap));
    }
    void ScrollTo(int h, int v)
    {
        form.ScrollBox1->HorzScrollBar().SetPosition(h);
        form.ScrollBox1->VertScrollBar().SetPosition(v);
        ASSERT_EQ(HorzPosition(), h);
        ASSERT_EQ(VertPosition(), v);
    }
    // Answers the save dialog with a file in a fresh folder; returns the
    // file's bytes after a click on the save button.
    std::string ExportToFile()
    {
        return window_test::SaveThroughDialog(ui, form.Button2, dir.filePath(QStringLiteral("page.htm")));
    }

    window_test::TInteraction ui;
    QTemporaryDir dir;
    TForm1 form;
};
