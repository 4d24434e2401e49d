// Writes the pictures the install check exports with the installed
// program: a PNG (the whole-picture way, through the window library) and a
// JPEG (streamed).
//   install_pictures FOLDER
#include <QString>
#include <cstdio>

#include "JpegFixtures.h"
#include "PictureFixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: install_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Larger than the frame's default corner (48,24), which a warning
    // would otherwise report.
    picfix::WriteFile(folder + "/logo.png", picfix::Encode(picfix::Pattern(64, 40), "png"));
    JpegFixtures::WriteFile(folder + "/photo.jpg", JpegFixtures::MakeJpeg({.width = 120, .height = 90}));
    return 0;
}
