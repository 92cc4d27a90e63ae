// Saving what an OpenGL window drew as a PNG, for the tools that shoot windows under Xvfb.
#pragma once

#include <string>

namespace testing_support {

// Reads the finished back buffer (before the swap) of the current context, `width` x `height` pixels, and
// writes it to `path` as a PNG. False when it cannot be written.
bool SaveBackBufferPng(int width, int height, const std::string& path);

} // namespace testing_support
