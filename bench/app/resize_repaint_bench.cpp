// Resizing the window by dragging its corner, with a 24-megapixel
// photograph (the decoder's form: 24-bit rows kept bottom-up) shown at
// 画面に合わせる and at 1: a series of sizes from the start size to
// 1920 x 1080 and back. Each step is timed as the window handles it: the
// resize with its layout (and, at 画面に合わせる, the new zoom), then the
// repaint of the whole window. The references, measured in the same run: a
// full repaint of the window at the start size at zoom 1, and a bare Qt
// window taken through the same sizes (what the window system and Qt's
// backing store cost by themselves). The target is 16 ms for every repaint.
//
//   resize_repaint_bench [width height [repetitions]]
#include <QApplication>
#include <QComboBox>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BmpFixtures.h"
#include "JpegFixtures.h"
#include "Measure.h"
#include "app/MainWindow.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "engine/Streams.h"

using Clock = std::chrono::steady_clock;
using namespace measure;

namespace {

struct TSeries {
    std::vector<double> resize, repaint;
};

double Max(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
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
    const QSize start = form.size();
    {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromMemoryStream(
            *JpegFixtures::ToStream(bmpfix::DecoderBmp(args.width, args.height, 24)));
        form.Image1->Picture().SetGraphic(std::move(bitmap));
    }
    QApplication::processEvents();

    // The sizes a drag of the corner passes, there and back.
    const int steps = 24;
    std::vector<QSize> sizes;
    for (int i = 0; i <= steps; ++i)
        sizes.push_back(QSize(start.width() + (1920 - start.width()) * i / steps,
                              start.height() + (1080 - start.height()) * i / steps));
    for (int i = steps - 1; i >= 0; --i)
        sizes.push_back(sizes[size_t(i)]);

    const auto series = [&](int zoomIndex) {
        form.resize(start);
        form.ZoomBox->setCurrentIndex(zoomIndex);
        QApplication::processEvents();
        TSeries times;
        for (int round = 0; round < args.repetitions; ++round)
            for (QSize size : sizes) {
                auto begin = Clock::now();
                form.resize(size);
                QApplication::sendPostedEvents();
                times.resize.push_back(Ms(begin, Clock::now()));
                begin = Clock::now();
                form.repaint();
                times.repaint.push_back(Ms(begin, Clock::now()));
                // What else the window gets between two moves of the pointer.
                QApplication::processEvents();
            }
        return times;
    };

    form.ZoomBox->setCurrentIndex(5);
    form.resize(start);
    QApplication::processEvents();
    std::vector<double> reference;
    for (int i = 0; i < 4 * args.repetitions; ++i) {
        const auto begin = Clock::now();
        form.repaint();
        reference.push_back(Ms(begin, Clock::now()));
    }
    const TSeries fit = series(0);
    const TSeries one = series(5);
    form.hide();
    Form1 = nullptr;

    QWidget bare;
    bare.resize(start);
    bare.show();
    while (!bare.windowHandle() || !bare.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    TSeries plain;
    for (int round = 0; round < args.repetitions; ++round)
        for (QSize size : sizes) {
            auto begin = Clock::now();
            bare.resize(size);
            QApplication::sendPostedEvents();
            plain.resize.push_back(Ms(begin, Clock::now()));
            begin = Clock::now();
            bare.repaint();
            plain.repaint.push_back(Ms(begin, Clock::now()));
            QApplication::processEvents();
        }

    std::printf(
        "Resizing the window between %d x %d and 1920 x 1080 with a %d x %d picture, %zu steps each\n",
        start.width(), start.height(), args.width, args.height, fit.repaint.size());
    std::printf("  %-40s %9s %9s %9s\n", "", "median ms", "max ms", "/ ref");
    const auto line = [&](const char* name, const std::vector<double>& t) {
        std::printf("  %-40s %9.2f %9.2f %9.2f\n", name, Median(t), Max(t), Median(t) / Median(reference));
    };
    line("repaint at the start size, zoom 1 (ref)", reference);
    line("fit: resize, layout and new zoom", fit.resize);
    line("fit: repaint of the window", fit.repaint);
    line("1: resize and layout", one.resize);
    line("1: repaint of the window", one.repaint);
    line("bare Qt window: resize", plain.resize);
    line("bare Qt window: repaint", plain.repaint);
    std::printf("  longest repaint: %.2f ms (target at most 16 ms)\n",
                std::max(Max(fit.repaint), Max(one.repaint)));
    return 0;
}
