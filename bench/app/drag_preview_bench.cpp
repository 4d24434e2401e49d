// The window's preview during a drag of the frame, the desktop side of the
// web page's figure (web/tests/bench.mjs runs both in one run): a JPEG
// loaded through the window, N cells at 全体, the preview shown, then the
// frame dragged with a mouse event every few milliseconds, each a pixel
// further, there and back. The window handles the events and refreshes the
// preview on the same thread, as a user's drag has it. Printed: the preview's
// refreshes (its repaints) a second, the mouse events the window took a
// second and the longest wait between two of them.
//
//   drag_preview_bench picture.jpg [n [seconds [interval-ms]]]
#include <QApplication>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/MainWindow.h"
#include "app/PreviewWindow.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"

namespace {

// Counts the paints of a widget: each is a refresh the user sees.
class TPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the events until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: drag_preview_bench picture.jpg [n [seconds [interval-ms]]]\n");
        return 2;
    }
    const std::string picture = argv[1];
    const int n = argc > 2 ? std::atoi(argv[2]) : 99;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3;
    const int interval = argc > 4 ? std::atoi(argv[4]) : 10;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    WaitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 10000);
    form.OpenPicture(picture);
    if (!WaitFor([&] { return form.Image1->Picture().Graphic() != nullptr; }, 60000)) {
        std::fprintf(stderr, "drag_preview_bench: %s did not load\n", picture.c_str());
        return 1;
    }
    form.SpinEdit1->SetValue(n);
    form.WholePictureButton->click();
    form.PreviewButtonClick(nullptr);
    TPaintCounter counter;
    form.Preview->installEventFilter(&counter);
    WaitFor([&] { return counter.paints > 0; }, 5000);
    QApplication::processEvents();

    QWindow* window = form.windowHandle();
    const QPoint grab =
        form.Shape1->mapTo(&form, QPoint(form.Shape1->width() / 2, form.Shape1->height() / 2));
    QTest::mousePress(window, Qt::LeftButton, {}, grab);
    QApplication::processEvents();
    counter.paints = 0;
    QElapsedTimer clock;
    clock.start();
    int moves = 0;
    qint64 longestGap = 0, last = 0;
    // 40 pixels right, then back, a pixel an event.
    while (clock.elapsed() < qint64(seconds * 1000)) {
        const int step = moves % 80;
        const int dx = step < 40 ? step + 1 : 79 - step;
        QTest::mouseMove(window, grab + QPoint(dx, 0));
        ++moves;
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        // The events until the next mouse event is due.
        const qint64 next = qint64(moves) * interval;
        QApplication::processEvents();
        if (const qint64 wait = next - clock.elapsed(); wait > 0) {
            QEventLoop loop;
            QTimer::singleShot(int(wait), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    const double elapsed = clock.elapsed() / 1000.0;
    const int paints = counter.paints;
    QTest::mouseRelease(window, Qt::LeftButton, {}, grab);
    std::printf("preview refreshes a second: %.1f\n", paints / elapsed);
    std::printf("mouse events a second: %.1f (one due every %d ms)\n", moves / elapsed, interval);
    std::printf("longest wait between two mouse events: %lld ms\n", static_cast<long long>(longestGap));
    Form1 = nullptr;
    return 0;
}
