// Start-up: the time from starting the program's process until its window
// has been painted once, against a bare Qt window of the same size started
// the same way, and against the same bare window holding one Japanese label
// in the window's font (what any window with Japanese text pays for the font
// system). Each run is a fresh process (this program, started again in
// one of two child modes), so loading libraries and fonts counts for both.
// The program reads a settings file as after an earlier run, in a folder of
// the benchmark's own (never the user's).
//
//   startup_bench [runs]
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Measure.h"
#include "app/Program.h"
#include "platform/Application.h"

using measure::Median;

namespace {

// Ends the process as soon as the paint that follows the first paint event
// is done: the window is on the screen then. Leaving by _exit keeps the
// tear-down out of both figures.
class TFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] { _exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

int RunChild(const std::string& mode, int argc, char** argv)
{
    if (mode == "program") {
        TQtApplication app(argc, argv);
        TFirstPaint watcher;
        app.installEventFilter(&watcher);
        TProgram program(app, "korina");
        return app.exec();
    }
    QApplication app(argc, argv);
    TFirstPaint watcher;
    app.installEventFilter(&watcher);
    QWidget window;
    window.resize(570, 430);
    if (mode == "label") {
        // The family the window picks, picked the same way.
        QString family = QStringLiteral("ＭＳ Ｐゴシック");
        for (const QString& candidate :
             {family, QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")})
            if (QFontDatabase::hasFamily(candidate)) {
                family = candidate;
                break;
            }
        QFont font(family);
        font.setPixelSize(12);
        window.setFont(font);
        auto* label = new QLabel(QStringLiteral("画像を読む"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}

double RunOnce(const char* self, const char* mode)
{
    return measure::RunProgram({self, "--child", mode});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], argc, argv);

    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir settings;
    QDir().mkpath(settings.filePath(QStringLiteral("korina")));
    QFile file(settings.filePath(QStringLiteral("korina/korina.conf")));
    if (!settings.isValid() || !file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "no settings folder of the benchmark's own\n");
        return 1;
    }
    file.write(
        "[window]\nleft=126\ntop=72\nwidth=570\nheight=430\nmaximized=false\n"
        "[preview]\nopen=false\n[folders]\nload=/tmp\nsave=/tmp\n"
        "[view]\nzoom=1\n[page]\nopenAfterSave=false\n");
    file.close();
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    std::vector<double> program, bare, label;
    // One warm-up of each, then the two alternate, so that both meet the
    // same caches and the same load of the machine.
    RunOnce(argv[0], "program");
    RunOnce(argv[0], "bare");
    RunOnce(argv[0], "label");
    for (int i = 0; i < runs; ++i) {
        const double p = RunOnce(argv[0], "program");
        const double b = RunOnce(argv[0], "bare");
        const double l = RunOnce(argv[0], "label");
        if (p < 0 || b < 0 || l < 0) {
            std::fprintf(stderr, "a child run failed\n");
            return 1;
        }
        program.push_back(p);
        bare.push_back(b);
        label.push_back(l);
    }
    const double p = Median(program), b = Median(bare), l = Median(label);
    std::printf("Start-up until the window is painted; median of %d runs each\n", runs);
    std::printf("  the program's window                %8.1f ms\n", p);
    std::printf("  a bare Qt window of the same size   %8.1f ms\n", b);
    std::printf("  the bare window with a Japanese label %6.1f ms\n", l);
    std::printf("  ratio program / bare window         %8.2f\n", p / b);
    std::printf("  ratio program / window with label   %8.2f  (target at most 1.3)\n", p / l);
    return 0;
}
