// Helpers for tests that drive real widgets: mouse input goes through the
// window, as the window system delivers it, so Qt's pointer grab applies.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMetaObject>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Dialog.h"

namespace window_test {

// A small picture with a different colour in every pixel, for tests that
// compare cells with what the window shows of them.
inline QImage DrawnPicture()
{
    QImage image(150, 110, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y * 2, (x * 7 + y * 13) & 0xFF));
    return image;
}

// The longest a test waits for an event it expects: a bound on a failure
// only, which a slow, busy machine stays far inside. A test waits for the
// event itself, never for a time that must be long enough.
inline constexpr int WaitMs = 60000;

// Runs the message loop until everything posted before this call has been
// handled (a load the window queued, say): a marker posted now comes after
// it. A JPEG decode handles messages as it goes, so one may still be under
// way then (its decoder's Decoding()).
inline void Flush()
{
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&] { reached = true; }, Qt::QueuedConnection);
    (void)QTest::qWaitFor([&] { return reached; }, WaitMs);
}

inline QWindow* WindowOf(QWidget* widget)
{
    return widget->window()->windowHandle();
}

// p in the widget's coordinates, as a point of its window.
inline QPoint InWindow(QWidget* widget, QPoint p)
{
    return widget->mapTo(widget->window(), p);
}

inline void Press(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(WindowOf(widget), button, Qt::NoModifier, InWindow(widget, p));
}

inline void Release(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(WindowOf(widget), button, Qt::NoModifier, InWindow(widget, p));
}

inline void Move(QWidget* widget, QPoint p)
{
    QTest::mouseMove(WindowOf(widget), InWindow(widget, p));
}

inline void Click(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    Press(widget, p, button);
    Release(widget, p, button);
}

// Types text character by character as key presses carrying it, also
// characters that have no key of their own.
inline void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

// Sets the dialog answer and the error report catcher for the lifetime of
// the object, and restores both afterwards.
class TInteraction {
public:
    TInteraction() : previousReport_(Application().OnShowException)
    {
        Application().OnShowException = [this](const std::string& text) { reports.push_back(text); };
    }
    ~TInteraction()
    {
        Application().OnShowException = previousReport_;
        ModalHook = nullptr;
    }
    void AnswerDialogs(std::function<int(QDialog&)> answer)
    {
        ModalHook = [this, answer](QDialog& dialog) {
            ++dialogs;
            return answer(dialog);
        };
    }

    std::vector<std::string> reports;
    int dialogs = 0;

private:
    std::function<void(const std::string&)> previousReport_;
};

// Clicks the save button, answers the save dialog with `path` and returns
// the bytes of the file saved there (empty when none was).
inline std::string SaveThroughDialog(TInteraction& ui, QWidget* saveButton, const QString& path)
{
    QFile::remove(path);
    ui.AnswerDialogs([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        files.selectFile(path);
        static_cast<QDialog&>(files).accept();
        return files.result();
    });
    Click(saveButton, {40, 16});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

}  // namespace window_test
