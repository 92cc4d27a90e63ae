/*
 * Reads the current context's back buffer as packed RGB rows, flips them top-down into a second
 * buffer and hands that to SDL_image as an RGB24 surface to write the PNG.
 */
#include "support/gl_screenshot.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <SDL3_image/SDL_image.h>

#include <algorithm>
#include <vector>

namespace testing_support {

bool SaveBackBufferPng(int width, int height, const std::string& path)
{
    const size_t pitch = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(pitch * static_cast<size_t>(height));
    std::vector<unsigned char> rows(pixels.size());
    // Alignment 1 keeps each row exactly width * 3 bytes, the pitch both buffers are sized by.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // (OpenGL's rows run bottom-up)
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[static_cast<size_t>(height - 1 - y) * pitch], pitch, &rows[static_cast<size_t>(y) * pitch]);
    SDL_Surface* surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGB24, rows.data(), static_cast<int>(pitch));
    const bool saved = surface != nullptr && IMG_SavePNG(surface, path.c_str());
    SDL_DestroySurface(surface);
    return saved;
}

} // namespace testing_support
