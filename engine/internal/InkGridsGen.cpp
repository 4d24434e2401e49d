// Writes the look-alike ink grids of the default glyph ● and of ■ (plain
// and square cells) on white and on black, searched by the engine's own
// code, as C++ for engine/internal/LookAlike.cpp: a page of the common
// cases then searches nothing. Run by the build, with the compiler and flags of the
// engine itself, so that the grids are the ones a search would give (a test
// searches them again and compares):
//   korina_ink_grids_gen OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "engine/internal/LookAlike.h"
#include "engine/internal/MeasuredCoverage.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korina_ink_grids_gen OUTPUT\n");
        return 2;
    }
    // As engine/GlyphCoverage.cpp takes a measured glyph's coverage.
    std::vector<double> coverages;
    for (const char32_t glyph : {U'●', U'■'}) {
        const TMeasuredCoverage* measured = nullptr;
        for (const TMeasuredCoverage& m : kMeasuredCoverage)
            if (m.Char == glyph)
                measured = &m;
        if (!measured) {
            std::fprintf(stderr, "korina_ink_grids_gen: U+%04X is not measured\n", unsigned(glyph));
            return 1;
        }
        coverages.push_back((measured->PlainChromium + measured->PlainFirefox) / 2);
        coverages.push_back((measured->SquareChromium + measured->SquareFirefox) / 2);
    }
    const TColor backgrounds[] = {TColor::FromRgb(255, 255, 255), TColor::FromRgb(0, 0, 0)};

    std::string text = "// Made by korina_ink_grids_gen at build time; not to be edited.\n";
    std::string table = "constexpr TPreparedInkGrid kPreparedInkGrids[] = {\n";
    int index = 0;
    char buffer[64];
    for (const TColor background : backgrounds)
        for (const double coverage : coverages) {
            const uint32_t steps = CoverageSteps(coverage);
            const std::vector<float> nodes = SearchedInkNodes(background, steps);
            std::snprintf(buffer, sizeof buffer, "constexpr float kInkGrid%d[] = {\n", index);
            text += buffer;
            for (size_t i = 0; i < nodes.size(); ++i) {
                std::snprintf(buffer, sizeof buffer, "%a,%c", double(nodes[i]), i % 6 == 5 ? '\n' : ' ');
                text += buffer;
            }
            text += "};\n";
            std::snprintf(buffer, sizeof buffer, "    {0x%06X, %u, kInkGrid%d},\n",
                          unsigned(background.Value()), unsigned(steps), index);
            table += buffer;
            ++index;
        }
    text += table + "};\n";
    FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "korina_ink_grids_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
