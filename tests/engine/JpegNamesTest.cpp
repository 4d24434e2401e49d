#include <gtest/gtest.h>

#include "engine/JpegNames.h"

namespace {

TEST(JpegNames, JpegNamesHaveOneOfTwoSpellingsAnywhereInThePath)
{
    // The name test, and the extension test that sends the other spellings
    // of a JPEG's extension to the decoder as well.
    const struct {
        const char* name;
        bool jpeg;
        bool extension;
    } cases[] = {
        {"/p/photo.JPG", true, true},
        {"/p/photo.jpg", true, true},
        {"/p/photo.Jpg", false, true},
        {"/p/photo.jPG", false, true},
        {"/p/photo.jpeg", false, true},
        {"/p/photo.JPEG", false, true},
        {"/p/photo.jpe", false, true},
        {"/p/photo.JFIF", false, true},
        {"/p/scans.jpg/page.bmp", true, false},  // a folder counts as well
        {"/p/x.jpeg/page", false, false},        // but not for the extension
        {"/p/photo.jpg.bmp", true, false},
        {"/p/a.jpgx", true, false},
        {"/p/jpg", false, false},
        {"/p/photo_jpg", false, false},
        {".jpg", true, true},
        {"/p/写真.JPG", true, true},
        {"/p/photo.ｊｐｇ", false, false},  // full-width letters
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsJpegName(c.name), c.jpeg) << c.name;
        EXPECT_EQ(HasJpegExtension(c.name), c.extension) << c.name;
    }
}

TEST(JpegNames, TheLastPartsExtensionInLowerCase)
{
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"/p/photo.PNG", "png"},       {"/p/Scan.TiFf", "tiff"}, {"/p/a.b/photo", ""},
        {"/p/photo.tar.GZ", "gz"},     {"/p/photo.", ""},        {"photo.Webp", "webp"},
        {"/p/写真.GIF", "gif"},        {"/p/.BMP", "bmp"},       {"", ""},
        {"/p/photo.ＰＮＧ", "ＰＮＧ"},  // only ASCII letters change
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowerExtension(c.name), c.extension) << c.name;
}

}  // namespace
