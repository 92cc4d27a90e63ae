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
// [SECTION] SDL application callbacks

#define SDL_MAIN_USE_CALLBACKS
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <SDL3/SDL_opengl.h>

#include "gl_window.h"
#include "imgui.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

    GlImGuiWindow Gl;
};

SDL_AppResult Fail(const std::string& message)
{
    std::fprintf(stderr, "window_smoke: %s\n", message.c_str());
    return SDL_APP_FAILURE;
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

    if (!OpenGlImGuiWindow(app->Gl, "window_smoke", kWindowWidth, kWindowHeight, SDL_WINDOW_BORDERLESS, error))
        return Fail(error);
    if (!CheckGlContext(*app, error))
        return Fail(error);
    if (!LoadFonts(*app, error))
        return Fail(error);
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event)
{
    const SmokeApp* app = static_cast<const SmokeApp*>(appstate);
    if (HandleGlImGuiEvent(app->Gl, *event))
        return Fail("the window was closed before frame " + std::to_string(app->Frames));
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    SmokeApp* app = static_cast<SmokeApp*>(appstate);
    NewGlImGuiFrame();
    DrawFrame(*app);
    ImGui::Render();
    const bool last = ++app->Frame >= app->Frames;
    std::string error;
    if (!PresentGlImGuiFrame(app->Gl, ImVec4(0.08f, 0.09f, 0.11f, 1.0f), last ? app->ScreenshotPath : std::string(), error))
        return Fail(error);
    return last ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
}

void SDL_AppQuit(void* appstate, SDL_AppResult)
{
    SmokeApp* app = static_cast<SmokeApp*>(appstate);
    if (app == nullptr)
        return;
    CloseGlImGuiWindow(app->Gl);
    delete app;
    // (SDL_Quit() follows from SDL itself)
}
