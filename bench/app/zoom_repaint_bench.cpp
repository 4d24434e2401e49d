// Repaints of the view of a 24-megapixel photograph (the decoder's form:
// 24-bit rows kept bottom-up) at other zooms than 1. After a new picture at
// 画面に合わせる the halvings and the smooth copy are made on a worker
// thread: every repaint until they are ready (the stand-in) and the first one
// after is timed, the wait itself is not a repaint and is shown apart. Then
// the repaints that follow, a repaint while the frame is dragged at that
// zoom, and full repaints at 1/2 and 8, scrolled to the middle. The
// reference, measured in the same run: the full repaint of the view at zoom
// 1, what a repaint costs today. The target is 16 ms for every repaint at
// 画面に合わせる.
//
//   zoom_repaint_bench [width height [repetitions]]
#include <time.h>

#include <QApplication>
#include <QComboBox>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "BmpFixtures.h"
#include "JpegFixtures.h"
#include "Measure.h"
#include "app/MainWindow.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "engine/Streams.h"

using Clock = std::chrono::steady_clock;
using namespace measure;

namespace {

struct TTimes {
    std::vector<double> wall, cpu;
};

// Each call timed alone: the first repaint after a change is what the user
// waits for, so no batch may hide it among cheap ones.
TTimes EachCall(int calls, const std::function<void()>& before, const std::function<void()>& work)
{
    TTimes times;
    for (int i = 0; i < calls; ++i) {
        before();
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuMs();
        work();
        times.cpu.push_back(ProcessCpuMs() - cpuStart);
        times.wall.push_back(Ms(start, Clock::now()));
    }
    return times;
}

double Max(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, x);
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    const TPictureArgs args = PictureArgs(argc, argv);
    QApplication app(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::vector<uint8_t> bmp = bmpfix::DecoderBmp(args.width, args.height, 24);
    const auto load = [&] {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromMemoryStream(*JpegFixtures::ToStream(bmp));
        form.Image1->Picture().SetGraphic(std::move(bitmap));
    };
    load();
    QWidget* area = form.ScrollBox1->Contents();
    const int calls = 4 * args.repetitions;
    const auto nothing = [] {};
    const auto repaint = [area] { area->repaint(); };
    const auto middle = [&] {
        form.ScrollBox1->HorzScrollBar().SetPosition(form.ScrollBox1->HorzScrollBar().Maximum() / 2);
        form.ScrollBox1->VertScrollBar().SetPosition(form.ScrollBox1->VertScrollBar().Maximum() / 2);
    };
    const auto zoomTo = [&](int index) { form.ZoomBox->setCurrentIndex(index); };
    const auto ready = [&] {
        while (form.Image1->SmoothPending())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    };

    repaint();
    const TTimes atOne = EachCall(calls, nothing, repaint);
    // A new picture at 画面に合わせる each time, so the halvings are made
    // anew: the view is repainted as often as it can be until they are
    // ready, each repaint timed alone, then once more with the smooth copy.
    TTimes fitBuilding, fitFirst;
    std::vector<double> untilReady;
    for (int i = 0; i < calls; ++i) {
        zoomTo(5);
        load();
        const auto changed = Clock::now();
        zoomTo(0);
        while (form.Image1->SmoothPending()) {
            const TTimes one = EachCall(1, nothing, repaint);
            fitBuilding.wall.push_back(one.wall[0]);
            fitBuilding.cpu.push_back(one.cpu[0]);
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        untilReady.push_back(Ms(changed, Clock::now()));
        QApplication::processEvents();
        const TTimes one = EachCall(1, nothing, repaint);
        fitFirst.wall.push_back(one.wall[0]);
        fitFirst.cpu.push_back(one.cpu[0]);
    }
    ready();
    const TTimes fitAfter = EachCall(calls, nothing, repaint);
    // A drag of the frame by a pixel, then the repaint it asks for.
    int step = 1;
    const TTimes fitDrag = EachCall(
        calls, [&] { form.Shape1->SetLeft(form.Shape1->Left() + (step = -step)); },
        [&] { QApplication::processEvents(); });
    const TTimes halfFirst = EachCall(
        calls,
        [&] {
            zoomTo(5);
            zoomTo(4);
            middle();
        },
        repaint);
    ready();
    const TTimes half = EachCall(calls, nothing, repaint);
    zoomTo(8);
    middle();
    const TTimes eight = EachCall(calls, nothing, repaint);
    Form1 = nullptr;

    std::printf("Repaints of the view of a %d x %d picture (decoder's form), %d calls each\n", args.width,
                args.height, calls);
    std::printf("  %-44s %9s %9s %9s %9s\n", "", "median ms", "max ms", "cpu ms", "/ zoom 1");
    const auto line = [&](const char* name, const TTimes& t) {
        std::printf("  %-44s %9.2f %9.2f %9.2f %9.2f\n", name, Median(t.wall), Max(t.wall), Median(t.cpu),
                    Median(t.wall) / Median(atOne.wall));
    };
    line("zoom 1 (reference)", atOne);
    line("fit, repaints while the halvings are made", fitBuilding);
    line("fit, first repaint with the smooth copy", fitFirst);
    line("fit, later repaints", fitAfter);
    line("fit, dragging the frame", fitDrag);
    line("1/2, first repaint (stand-in)", halfFirst);
    line("1/2, later repaints", half);
    line("8, scrolled to the middle", eight);
    std::printf("  repaints while the halvings were made: %zu; longest repaint at fit: %.2f ms\n",
                fitBuilding.wall.size(),
                std::max({Max(fitBuilding.wall), Max(fitFirst.wall), Max(fitAfter.wall), Max(fitDrag.wall)}));
    std::printf("  halvings and smooth copy ready after (not a repaint): median %.0f ms, max %.0f ms\n",
                Median(untilReady), Max(untilReady));
    return 0;
}
