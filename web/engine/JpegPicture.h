// JPEG files into the web engine's picture, in two ways as the command line
// takes them: the library's rows straight into the picture, and the
// window's decoder for a file the rows' reader declines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "web/engine/WebPicture.h"

// A decode's progress: position out of total.
using TWebProgress = std::function<void(int32_t position, int32_t total)>;

// The short way: the library's rows (red, green, blue, the picture's own
// order) go into the picture where they lie once turned upright, without
// the decoder's BMP in between. False when the reader declines the file:
// whatever the BMP would show differently or the decoder would report
// (any message of the library); the decoder's way then says why.
bool ReadJpegRows(const uint8_t* data, uint32_t size, TWebPicture& into, const TWebProgress& progress);

// The window's decoder over the file's bytes: its messages as the window
// shows them into `messages`, the picture only after a complete decode
// (true then).
bool DecodeJpeg(const uint8_t* data, uint32_t size, TWebPicture& into, const TWebProgress& progress,
                std::vector<std::string>& messages);
