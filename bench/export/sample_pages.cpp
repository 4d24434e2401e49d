// Writes the pages that scripts/measure-cells.sh renders in browsers: a
// frame of 32 x 32 cells in two alternating colours on white, so that every
// cell can be told from its neighbours in a screenshot, for each glyph the
// window offers, without and with the square-cells line. Prints one line per
// page: "plain|square <glyph in UTF-8> <file>".
//   sample_pages DIR
// With --coverage, the pages whose glyphs' ink scripts/glyph_coverage.py
// measures instead: black glyphs on white, one cell and 32 x 32 cells, for
// the window's glyphs and a few characters a phrase may hold. One line per
// page: "plain|square <glyph> <cells> <file>".
//   sample_pages --coverage DIR
#include <QDir>
#include <QString>
#include <cstdio>
#include <iterator>
#include <string>

#include "export/HtmlExport.h"
#include "platform/Cp932.h"
#include "engine/Exceptions.h"

namespace {

// Kept in step with the characters of engine/internal/MeasuredCoverage.h.
int CoveragePages(const QDir& dir)
{
    const QString glyphs[] = {QStringLiteral("●"),  QStringLiteral("■"),  QStringLiteral("★"),
                              QStringLiteral("▲"),  QStringLiteral("▼"),  QStringLiteral("◆"),
                              QStringLiteral("○"),  QStringLiteral("□"),  QStringLiteral("◎"),
                              QStringLiteral("あ"), QStringLiteral("永"), QStringLiteral("Ａ")};
    const TReadPixel black = [](int32_t, int32_t) { return clBlack; };
    try {
        for (int i = 0; i < int(std::size(glyphs)); ++i)
            for (const bool square : {false, true})
                for (const int32_t cells : {1, 32}) {
                    const char* style = square ? "square" : "plain";
                    const std::string file = dir.filePath(QStringLiteral("ink-%1-%2-%3.htm")
                                                              .arg(QString::fromLatin1(style))
                                                              .arg(i)
                                                              .arg(cells))
                                                 .toStdString();
                    WritePageFile(file, BuildTextArtPage(black, 0, 0, cells, ToCp932(glyphs[i]), "ink",
                                                         clWhite, {}, square));
                    std::printf("%s %s %d %s\n", style, glyphs[i].toUtf8().constData(), cells, file.c_str());
                }
    } catch (const Exception& e) {
        std::fprintf(stderr, "sample_pages: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool coverage = argc == 3 && std::string(argv[1]) == "--coverage";
    if (argc != 2 && !coverage) {
        std::fprintf(stderr, "usage: sample_pages [--coverage] DIR\n");
        return 2;
    }
    constexpr int32_t kCells = 32;
    const QDir dir(QString::fromLocal8Bit(argv[argc - 1]));
    if (coverage)
        return CoveragePages(dir);
    const TReadPixel checkerboard = [](int32_t x, int32_t y) {
        return (x + y) % 2 == 0 ? TColor::FromRgb(255, 0, 0) : TColor::FromRgb(0, 0, 255);
    };
    const QString glyphs[] = {QStringLiteral("●"), QStringLiteral("■"), QStringLiteral("★"),
                              QStringLiteral("▲"), QStringLiteral("▼"), QStringLiteral("◆")};
    try {
        for (int i = 0; i < int(std::size(glyphs)); ++i) {
            for (const bool square : {false, true}) {
                const char* style = square ? "square" : "plain";
                const std::string file =
                    dir.filePath(QStringLiteral("%1-%2.htm").arg(QString::fromLatin1(style)).arg(i))
                        .toStdString();
                WritePageFile(file, BuildTextArtPage(checkerboard, 0, 0, kCells, ToCp932(glyphs[i]), "cells",
                                                     clWhite, {}, square));
                std::printf("%s %s %s\n", style, glyphs[i].toUtf8().constData(), file.c_str());
            }
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "sample_pages: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
