// The baseline window program: SDL3 + OpenGL 3.3 core + Dear ImGui, nothing else.
//
// It opens a borderless window, draws a few frames of Cyrillic and English text and two icon glyphs from
// the icon font, checks that the context really is OpenGL >= 3.3 core, and optionally saves the last frame
// as a PNG. Any failure (no font, missing glyphs, GL too old, no window) prints a message and exits non-zero.
// The start-up benchmarks measure this program as the reference for what a bare window costs.
//
//   window_smoke --icon-font OpenFontIcons.ttf [--screenshot out.png] [--frames N]
//
// [SECTION] Options and state
// [SECTION] Checks and fonts
// [SECTION] Screenshot
// [SECTION] SDL application callbacks

#define SDL_MAIN_USE_CALLBACKS
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <SDL3/SDL_opengl.h>
#include <SDL3_image/SDL_image.h>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Options and state
//-----------------------------------------------------------------------------

// The interface font and its fallbacks, in order of preference.
constexpr const char* kTextFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
constexpr float kTextSize = 24.0f;
constexpr float kIconSize = 96.0f;
constexpr ImWchar kIconPlay = 0xE093;
constexpr ImWchar kIconCog = 0xE041;
constexpr const char* kIconText = "\xEE\x82\x93  \xEE\x81\x81";   // U+E093, U+E041 in UTF-8
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 450;

struct SmokeApp
{
    std::string IconFontPath;
    std::string ScreenshotPath;   // empty: no read-back
    int Frames = 5;
    int Frame = 0;
    std::string TextFontPath;
    std::string GlVersion;

    SDL_Window* Window = nullptr;
    SDL_GLContext GlContext = nullptr;
    ImGuiContext* Imgui = nullptr;
    bool PlatformBackend = false;
    bool RendererBackend = false;
};

SDL_AppResult Fail(const std::string& message)
{
    std::fprintf(stderr, "window_smoke: %s\n", message.c_str());
    return SDL_APP_FAILURE;
}

SDL_AppResult FailSdl(const std::string& what)
{
    return Fail(what + ": " + SDL_GetError());
}

bool ParseOptions(SmokeApp& app, int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
        {
            error = "missing value after " + arg;
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--icon-font")
            app.IconFontPath = value;
        else if (arg == "--screenshot")
            app.ScreenshotPath = value;
        else if (arg == "--frames")
        {
            char* end = nullptr;
            const long frames = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || frames < 1 || frames > 100000)
            {
                error = "--frames wants a whole number from 1 to 100000, not '" + value + "'";
                return false;
            }
            app.Frames = static_cast<int>(frames);
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (app.IconFontPath.empty())
    {
        error = "usage: window_smoke --icon-font OpenFontIcons.ttf [--screenshot out.png] [--frames N]";
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Checks and fonts
//-----------------------------------------------------------------------------

// GL_VERSION reads "<major>.<minor>[.<release>] <vendor text>", e.g. "4.5 (Core Profile) Mesa 22.3.6".
bool CheckGlContext(SmokeApp& app, std::string& error)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    int minor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2)
    {
        error = "cannot read GL_VERSION";
        return false;
    }
    app.GlVersion = version;
    if (major < 3 || (major == 3 && minor < 3))
    {
        error = "OpenGL " + app.GlVersion + " is older than 3.3";
        return false;
    }
    // SDL reports the profile it asked for; the context's own mask says what the driver gave.
    int sdl_profile = 0;
    GLint gl_profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &gl_profile);
    if (!SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &sdl_profile) || sdl_profile != SDL_GL_CONTEXT_PROFILE_CORE ||
        (gl_profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0)
    {
        error = "OpenGL context is not a core profile (" + app.GlVersion + ")";
        return false;
    }
    return true;
}

bool LoadFonts(SmokeApp& app, std::string& error)
{
    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    config.Flags |= ImFontFlags_NoLoadError;   // (we report a missing file ourselves)

    ImFont* font = nullptr;
    for (const char* path : kTextFonts)
    {
        if (!std::filesystem::exists(path))
            continue;
        font = io.Fonts->AddFontFromFileTTF(path, kTextSize, &config);
        if (font != nullptr)
        {
            app.TextFontPath = path;
            break;
        }
    }
    if (font == nullptr)
    {
        error = "no interface font found (Liberation Sans or DejaVu Sans)";
        return false;
    }

    ImFontConfig icons = config;
    icons.MergeMode = true;
    icons.GlyphMinAdvanceX = kTextSize;   // (icons line up like a monospaced column)
    if (io.Fonts->AddFontFromFileTTF(app.IconFontPath.c_str(), kTextSize, &icons) == nullptr)
    {
        error = "cannot load icon font '" + app.IconFontPath + "'";
        return false;
    }

    const struct
    {
        ImWchar Glyph;
        const char* What;
    } required[] = { { 0x041B, "Cyrillic" }, { kIconPlay, "icon U+E093" }, { kIconCog, "icon U+E041" } };
    for (const auto& r : required)
    {
        if (!font->IsGlyphInFont(r.Glyph))
        {
            error = std::string("the fonts lack the ") + r.What + " glyph";
            return false;
        }
    }
    return true;
}

void DrawFrame(const SmokeApp& app)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##smoke", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("Лаунчер уже запущен.");
    ImGui::TextUnformatted("The launcher window opened with OpenGL and Dear ImGui.");
    ImGui::Text("OpenGL %s", app.GlVersion.c_str());
    ImGui::Text("Font: %s", app.TextFontPath.c_str());
    ImGui::Spacing();
    ImGui::PushFont(nullptr, kIconSize);
    ImGui::TextUnformatted(kIconText);
    ImGui::PopFont();
    ImGui::End();
}

//-----------------------------------------------------------------------------
// [SECTION] Screenshot
//-----------------------------------------------------------------------------

// Reads the back buffer (call before swapping, while it holds the finished frame) and writes it as PNG.
// GL's rows run bottom-up, PNG's top-down. Written beside the target and renamed, so a failed write
// never leaves a truncated picture under the final name.
bool SaveScreenshot(const SmokeApp& app, std::string& error)
{
    int width = 0;
    int height = 0;
    if (!SDL_GetWindowSizeInPixels(app.Window, &width, &height) || width <= 0 || height <= 0)
    {
        error = std::string("cannot read the window size: ") + SDL_GetError();
        return false;
    }
    const size_t pitch = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(pitch * static_cast<size_t>(height));
    std::vector<unsigned char> flipped(pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (const GLenum gl_error = glGetError(); gl_error != GL_NO_ERROR)
    {
        error = "glReadPixels failed with GL error " + std::to_string(gl_error);
        return false;
    }
    for (int y = 0; y < height; y++)
        std::copy_n(pixels.data() + static_cast<size_t>(height - 1 - y) * pitch, pitch, flipped.data() + static_cast<size_t>(y) * pitch);

    const std::filesystem::path target(app.ScreenshotPath);
    std::error_code ec;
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

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] SDL application callbacks
//-----------------------------------------------------------------------------

SDL_AppResult SDL_AppInit(void** appstate, int argc, char* argv[])
{
    SmokeApp* app = new SmokeApp();
    *appstate = app;
    std::string error;
    if (!ParseOptions(*app, argc, argv, error))
        return Fail(error);

    // GL attributes only take effect once the video subsystem is up.
    if (!SDL_Init(SDL_INIT_VIDEO))
        return FailSdl("SDL_Init(VIDEO) failed");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    app->Window = SDL_CreateWindow("window_smoke", kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (app->Window == nullptr)
        return FailSdl("cannot create the window");
    app->GlContext = SDL_GL_CreateContext(app->Window);
    if (app->GlContext == nullptr)
        return FailSdl("cannot create an OpenGL 3.3 core context");
    SDL_GL_MakeCurrent(app->Window, app->GlContext);
    SDL_GL_SetSwapInterval(1);
    if (!CheckGlContext(*app, error))
        return Fail(error);

    IMGUI_CHECKVERSION();
    app->Imgui = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!LoadFonts(*app, error))
        return Fail(error);
    app->PlatformBackend = ImGui_ImplSDL3_InitForOpenGL(app->Window, app->GlContext);
    if (!app->PlatformBackend)
        return Fail("the Dear ImGui SDL3 backend failed to start");
    app->RendererBackend = ImGui_ImplOpenGL3_Init("#version 330");
    if (!app->RendererBackend)
        return Fail("the Dear ImGui OpenGL3 backend failed to start");
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event)
{
    const SmokeApp* app = static_cast<const SmokeApp*>(appstate);
    if (app->PlatformBackend)
        ImGui_ImplSDL3_ProcessEvent(event);
    if (event->type == SDL_EVENT_QUIT || event->type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
        return Fail("the window was closed before frame " + std::to_string(app->Frames));
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    SmokeApp* app = static_cast<SmokeApp*>(appstate);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    DrawFrame(*app);
    ImGui::Render();

    const ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    const bool last = ++app->Frame >= app->Frames;
    std::string error;
    if (last && !app->ScreenshotPath.empty() && !SaveScreenshot(*app, error))
        return Fail(error);
    SDL_GL_SwapWindow(app->Window);
    return last ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
}

void SDL_AppQuit(void* appstate, SDL_AppResult)
{
    SmokeApp* app = static_cast<SmokeApp*>(appstate);
    if (app == nullptr)
        return;
    if (app->RendererBackend)
        ImGui_ImplOpenGL3_Shutdown();
    if (app->PlatformBackend)
        ImGui_ImplSDL3_Shutdown();
    if (app->Imgui != nullptr)
        ImGui::DestroyContext(app->Imgui);
    if (app->GlContext != nullptr)
        SDL_GL_DestroyContext(app->GlContext);
    if (app->Window != nullptr)
        SDL_DestroyWindow(app->Window);
    delete app;
    // (SDL_Quit() follows from SDL itself)
}
