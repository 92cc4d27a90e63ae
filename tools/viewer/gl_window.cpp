/*
 * Manages one SDL3 window with an OpenGL 3.3 core context and a Dear ImGui context on its SDL3 and
 * OpenGL3 backends. OpenGlImGuiWindow fills a GlImGuiWindow step by step, recording each handle
 * and backend flag as it succeeds, so CloseGlImGuiWindow can tear down only what exists, in
 * reverse order, even after a failed open. Each frame runs NewGlImGuiFrame, the caller's Dear
 * ImGui code and ImGui::Render(), then PresentGlImGuiFrame. That function draws the frame, can
 * pass the back buffer to SaveGlScreenshot as a PNG, and then swaps.
 */
#include "gl_window.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <SDL3_image/SDL_image.h>

#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

bool OpenGlImGuiWindow(GlImGuiWindow& window, const char* title, int width, int height, SDL_WindowFlags flags,
                       std::string& error)
{
    // GL attributes only take effect once the video subsystem is up.
    if (!SDL_Init(SDL_INIT_VIDEO))
    {
        error = std::string("SDL_Init(VIDEO) failed: ") + SDL_GetError();
        return false;
    }
    // These attributes must be set before the window and context are created to shape the context
    // request, and the "#version 330" shader string given to the renderer backend must match the
    // 3.3 core profile asked for here.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL_WINDOW_OPENGL is always added to the caller's flags, because SDL_GL_CreateContext needs
    // an OpenGL-capable window.
    window.Window = SDL_CreateWindow(title, width, height, SDL_WINDOW_OPENGL | flags);
    if (window.Window == nullptr)
    {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    window.GlContext = SDL_GL_CreateContext(window.Window);
    if (window.GlContext == nullptr)
    {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window.Window, window.GlContext);
    // An interval of 1 makes each swap wait for the display refresh, so the frame loop runs at the
    // refresh rate.
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    window.Imgui = ImGui::CreateContext();
    // A null file name stops Dear ImGui from reading or writing a settings file by itself;
    // settings only arrive when a caller loads them explicitly.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    window.PlatformBackend = ImGui_ImplSDL3_InitForOpenGL(window.Window, window.GlContext);
    if (!window.PlatformBackend)
    {
        error = "the Dear ImGui SDL3 backend failed to start";
        return false;
    }
    window.RendererBackend = ImGui_ImplOpenGL3_Init("#version 330");
    if (!window.RendererBackend)
    {
        error = "the Dear ImGui OpenGL3 backend failed to start";
        return false;
    }
    return true;
}

void CloseGlImGuiWindow(GlImGuiWindow& window)
{
    if (window.RendererBackend)
        ImGui_ImplOpenGL3_Shutdown();
    if (window.PlatformBackend)
        ImGui_ImplSDL3_Shutdown();
    if (window.Imgui != nullptr)
        ImGui::DestroyContext(window.Imgui);
    if (window.GlContext != nullptr)
        SDL_GL_DestroyContext(window.GlContext);
    if (window.Window != nullptr)
        SDL_DestroyWindow(window.Window);
    // Resetting to defaults clears every pointer and flag, so a second close does nothing.
    window = GlImGuiWindow{};
}

bool HandleGlImGuiEvent(const GlImGuiWindow& window, const SDL_Event& event)
{
    if (window.PlatformBackend)
        ImGui_ImplSDL3_ProcessEvent(&event);
    // The close check works on the event type alone, so it still reports a quit after the platform
    // backend failed to start.
    return event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED;
}

void PollGlImGuiEvents()
{
    SDL_Event event;
    // Unlike HandleGlImGuiEvent, this does not check PlatformBackend, so it needs a window that
    // opened successfully.
    while (SDL_PollEvent(&event))
        ImGui_ImplSDL3_ProcessEvent(&event);
}

void NewGlImGuiFrame(const std::function<void()>& feed_input)
{
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    // The hook runs after the backends queued the system's input and before ImGui::NewFrame()
    // consumes the queue, so its events win for this frame.
    if (feed_input)
        feed_input();
    ImGui::NewFrame();
}

bool PresentGlImGuiFrame(const GlImGuiWindow& window, ImVec4 background, const std::string& screenshot_path,
                         std::string& error)
{
    const ImGuiIO& io = ImGui::GetIO();
    // The viewport is in framebuffer pixels: a 1280x800 display at scale 2 gives a 2560x1600
    // viewport.
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    glClearColor(background.x, background.y, background.z, background.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // (read back before the swap, while the back buffer holds the finished frame)
    const bool saved = screenshot_path.empty() || SaveGlScreenshot(window.Window, screenshot_path, error);
    SDL_GL_SwapWindow(window.Window);
    // The swap above happens whether or not the screenshot succeeded, so only the result reports a
    // failed save.
    return saved;
}

bool SaveGlScreenshot(SDL_Window* window, const std::string& path, std::string& error)
{
    int width = 0;
    int height = 0;
    // The size is read in pixels, not window units, to match the buffer that glReadPixels reads.
    if (!SDL_GetWindowSizeInPixels(window, &width, &height) || width <= 0 || height <= 0)
    {
        error = std::string("cannot read the window size: ") + SDL_GetError();
        return false;
    }
    // GL's rows run bottom-up, PNG's top-down.
    const size_t pitch = static_cast<size_t>(width) * 3;
    // Each pixel takes 3 RGB bytes: width 1280 gives a pitch of 3840, and height 800 gives
    // 3,072,000 bytes.
    std::vector<unsigned char> pixels(pitch * static_cast<size_t>(height));
    std::vector<unsigned char> flipped(pixels.size());
    // An alignment of 1 keeps rows tightly packed at exactly pitch bytes; the default of 4 would
    // pad a 1281-wide row from 3843 to 3844 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (const GLenum gl_error = glGetError(); gl_error != GL_NO_ERROR)
    {
        error = "glReadPixels failed with GL error " + std::to_string(gl_error);
        return false;
    }
    // Output row y takes GL row height-1-y, so with height 800, output row 0 is GL row 799.
    for (int y = 0; y < height; y++)
        std::copy_n(pixels.data() + static_cast<size_t>(height - 1 - y) * pitch, pitch, flipped.data() + static_cast<size_t>(y) * pitch);

    const std::filesystem::path target(path);
    std::error_code ec;
    // Errors from creating the directory are ignored here; a missing directory then shows up as a
    // write failure of the PNG.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    const std::filesystem::path partial = target.string() + ".partial";

    SDL_Surface* surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_RGB24, flipped.data(), static_cast<int>(pitch));
    if (surface == nullptr)
    {
        error = std::string("cannot wrap the pixels in a surface: ") + SDL_GetError();
        return false;
    }
    const bool saved = IMG_SavePNG(surface, partial.c_str());
    SDL_DestroySurface(surface);
    if (!saved)
    {
        error = "cannot write " + partial.string() + ": " + SDL_GetError();
        // Errors from removing the partial file are also discarded through ec, so the first error
        // message is kept.
        std::filesystem::remove(partial, ec);
        return false;
    }
    std::filesystem::rename(partial, target, ec);
    if (ec)
    {
        error = "cannot rename " + partial.string() + " to " + target.string() + ": " + ec.message();
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}
