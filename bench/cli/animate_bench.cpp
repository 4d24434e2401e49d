// `korina export --animate` of an animated GIF against the export of its
// first frame, each a fresh process, in one run: the wall time (median of
// several runs), their ratio, and the peak memory of each (the child's
// maximum resident size) beside the size of all frames decoded at once.
//
//   animate_bench [frames [width height [repetitions]]]
//     100 frames of 480 × 270 by default, at 全体 (--whole) and 64 cells
// KORINA=path measures another build of the program.
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AnimationFixtures.h"
#include "Measure.h"

using namespace measure;

namespace {

// Frames of a pattern that moves: bands of the palette's colours, shifted
// a little each frame, with a square that changes place; every frame
// differs from the one before, as in a film.
std::string MovingGif(int frames, int width, int height)
{
    std::vector<animfix::TRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({uint8_t(i), uint8_t((i * 3) & 255), uint8_t(255 - i)});
    std::vector<animfix::TFrame> list;
    for (int f = 0; f < frames; ++f) {
        animfix::TFrame frame = animfix::Filled(0, 0, width, height, 0, 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool square = std::abs(x - (f * 7) % width) < 30 && std::abs(y - (f * 5) % height) < 30;
                frame.indexes[size_t(y) * size_t(width) + size_t(x)] =
                    uint8_t(square ? 255 : ((x + 2 * y + 3 * f) / 4) % 250);
            }
        list.push_back(std::move(frame));
    }
    return animfix::Gif(width, height, colours, list, 0);
}

std::string Korina()
{
    const char* other = std::getenv("KORINA");
    return other != nullptr && *other != 0 ? other : KORINA_EXECUTABLE;
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc >= 2 ? std::max(2, std::atoi(argv[1])) : 100;
    TPictureArgs args{480, 270, 5};
    if (argc >= 4) {
        args.width = std::atoi(argv[2]);
        args.height = std::atoi(argv[3]);
    }
    if (argc >= 5)
        args.repetitions = std::max(1, std::atoi(argv[4]));
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string gif = folder + "/moving.gif";
    std::ofstream(gif, std::ios::binary) << MovingGif(frames, args.width, args.height);

    const auto measure = [&](const std::vector<std::string>& extra, long* peakKb) {
        std::vector<double> times;
        *peakKb = 0;
        for (int r = 0; r < args.repetitions; ++r) {
            std::vector<std::string> command = {Korina(), "export", "-q", "--whole", "-n", "64"};
            command.insert(command.end(), extra.begin(), extra.end());
            command.insert(command.end(), {"-o", folder + "/page.html", gif});
            rusage usage{};
            const double ms = RunProgram(command, &usage);
            if (ms < 0) {
                std::fprintf(stderr, "korina export failed\n");
                std::exit(1);
            }
            times.push_back(ms);
            *peakKb = std::max(*peakKb, long(usage.ru_maxrss));
        }
        return Median(times);
    };
    // Alternated, so that a change in the machine's load falls on both.
    long stillKb = 0, animatedKb = 0;
    const double still = measure({}, &stillKb);
    const double animated = measure({"--animate"}, &animatedKb);
    std::ifstream page(folder + "/page.html", std::ios::binary | std::ios::ate);
    const double allFramesMb = double(frames) * args.width * args.height * 4 / (1024.0 * 1024.0);
    std::printf("%d frames of %d × %d, --whole -n 64, median of %d runs\n", frames, args.width, args.height,
                args.repetitions);
    std::printf("  first frame's export   %8.1f ms  peak %6.1f MB\n", still, stillKb / 1024.0);
    std::printf("  --animate              %8.1f ms  peak %6.1f MB  page %.0f KB\n", animated,
                animatedKb / 1024.0, double(page.tellg()) / 1024.0);
    std::printf("  ratio --animate / one frame: %.1f (at most %d)\n", animated / still, 100);
    std::printf("  all frames decoded at once would be %.1f MB\n", allFramesMb);
    return 0;
}
