// The rules of a picture's name, once: which names the load command decodes
// as JPEGs (the command line asks the same without the load command), and
// the lower-case extension by which the window and the command line choose
// a picture's reader.
#pragma once

#include <string>

// The name test: ".JPG" or ".jpg" anywhere in the whole path, folders
// included; no other spelling of the extension counts.
bool IsJpegName(const std::string& fileName);

// The extension of the name's last part, lower case; empty without one.
std::string LowerExtension(const std::string& fileName);

// A name whose lower-cased extension is one of a JPEG's (jpg, jpeg, jpe,
// jfif): photo.jpeg and photo.Jpg, which the name test leaves to the
// picture's loader, are decoded as photo.jpg is.
bool HasJpegExtension(const std::string& fileName);
