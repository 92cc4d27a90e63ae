// The viewer: opens one of the animation engine's windows in a real SDL3 + OpenGL 3.3 window, runs the
// engine's frame the way the launcher's frame does, and can write a screenshot after a number of frames.
// A development tool for looking at the windows and for end-to-end tests; not shipped.
//
//   anim_viewer --window demo|docs|gallery [--frames N --screenshot out.png] [--size WxH] [--ini file.ini]
//               [--click X,Y@FRAME]... [--wheel X,Y,NOTCHES@FRAME]...
//
// Without --frames the viewer runs until its window is closed. --ini loads Dear ImGui window settings
// (positions and sizes) before the first frame. --click presses the left button at (X, Y) on frame FRAME
// and releases it on the next one; --wheel turns the wheel over (X, Y) on frame FRAME (negative: down).
//
// [SECTION] The windows it can open
// [SECTION] Options
// [SECTION] Frame
// [SECTION] SDL application callbacks

#define SDL_MAIN_USE_CALLBACKS
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "anim/anim.h"
#include "anim_demo/anim_demo.h"
#include "gl_window.h"
#include "imgui.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

//-----------------------------------------------------------------------------
// [SECTION] The windows it can open
//-----------------------------------------------------------------------------

struct ViewerWindow
{
    const char* Name;   // the --window value
    void (*Draw)();
};

// One line per window.
constexpr ViewerWindow kWindows[] = {
    { "demo", iam_show_demo_window },
    { "docs", iam_show_documentation_window },
    { "gallery", iam_show_usecase_window },
};

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

struct InputStep
{
    int Frame = 0;
    ImVec2 Pos;
    float Wheel = 0.0f;   // 0: a click
};

struct Viewer
{
    const ViewerWindow* Window = nullptr;
    int Frames = 0;   // 0: until closed
    std::string ScreenshotPath;
    std::string IniPath;
    int Width = 1280;
    int Height = 800;
    std::vector<InputStep> Input;

    int Frame = 0;
    GlImGuiWindow Gl;
};

SDL_AppResult Fail(const std::string& message)
{
    std::fprintf(stderr, "anim_viewer: %s\n", message.c_str());
    return SDL_APP_FAILURE;
}

bool ParseInt(const std::string& text, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// "X,Y@FRAME" (a click) or "X,Y,NOTCHES@FRAME" (a wheel turn).
bool ParseInputStep(const std::string& text, bool wheel, InputStep& out)
{
    float x = 0.0f;
    float y = 0.0f;
    float notches = 0.0f;
    int frame = 0;
    int used = 0;
    const int fields = wheel ? std::sscanf(text.c_str(), "%f,%f,%f@%d%n", &x, &y, &notches, &frame, &used)
                             : std::sscanf(text.c_str(), "%f,%f@%d%n", &x, &y, &frame, &used);
    if (fields != (wheel ? 4 : 3) || static_cast<size_t>(used) != text.size() || frame < 1 || (wheel && notches == 0.0f))
        return false;
    out = InputStep{ frame, ImVec2(x, y), notches };
    return true;
}

bool ParseOptions(Viewer& viewer, int argc, char** argv, std::string& error)
{
    std::string window_name;
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
        {
            error = "missing value after " + arg;
            return false;
        }
        const std::string value = argv[++i];
        InputStep step;
        if (arg == "--window")
            window_name = value;
        else if (arg == "--screenshot")
            viewer.ScreenshotPath = value;
        else if (arg == "--ini")
            viewer.IniPath = value;
        else if (arg == "--frames")
        {
            if (!ParseInt(value, 1, 1000000, viewer.Frames))
            {
                error = "--frames wants a whole number from 1 to 1000000, not '" + value + "'";
                return false;
            }
        }
        else if (arg == "--size")
        {
            const size_t x = value.find('x');
            if (x == std::string::npos || !ParseInt(value.substr(0, x), 64, 16384, viewer.Width) ||
                !ParseInt(value.substr(x + 1), 64, 16384, viewer.Height))
            {
                error = "--size wants WIDTHxHEIGHT (64 to 16384 each), not '" + value + "'";
                return false;
            }
        }
        else if (arg == "--click" || arg == "--wheel")
        {
            if (!ParseInputStep(value, arg == "--wheel", step))
            {
                error = arg + (arg == "--click" ? " wants X,Y@FRAME" : " wants X,Y,NOTCHES@FRAME") + ", not '" + value + "'";
                return false;
            }
            viewer.Input.push_back(step);
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }
    for (const ViewerWindow& window : kWindows)
        if (window_name == window.Name)
            viewer.Window = &window;
    if (viewer.Window == nullptr)
    {
        std::string names;
        for (const ViewerWindow& window : kWindows)
            names += std::string(names.empty() ? "" : "|") + window.Name;
        error = "usage: anim_viewer --window " + names + " [--frames N --screenshot out.png] [--size WxH] [--ini file]"
                " [--click X,Y@FRAME] [--wheel X,Y,NOTCHES@FRAME]";
        return false;
    }
    if (!viewer.ScreenshotPath.empty() && viewer.Frames == 0)
    {
        error = "--screenshot needs --frames";
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Frame
//-----------------------------------------------------------------------------

// Scripted input of this frame (frame numbers count from 1); a click's release lands one frame later.
void FeedScriptedInput(const Viewer& viewer)
{
    ImGuiIO& io = ImGui::GetIO();
    for (const InputStep& step : viewer.Input)
    {
        if (step.Frame == viewer.Frame)
        {
            io.AddMousePosEvent(step.Pos.x, step.Pos.y);
            if (step.Wheel != 0.0f)
                io.AddMouseWheelEvent(0.0f, step.Wheel);
            else
                io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
        }
        else if (step.Frame + 1 == viewer.Frame && step.Wheel == 0.0f)
        {
            // (the platform backend may have posted the real pointer's position since)
            io.AddMousePosEvent(step.Pos.x, step.Pos.y);
            io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
        }
    }
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] SDL application callbacks
//-----------------------------------------------------------------------------

SDL_AppResult SDL_AppInit(void** appstate, int argc, char* argv[])
{
    Viewer* viewer = new Viewer();
    *appstate = viewer;
    std::string error;
    if (!ParseOptions(*viewer, argc, argv, error))
        return Fail(error);

    const std::string title = std::string("anim_viewer: ") + viewer->Window->Name;
    if (!OpenGlImGuiWindow(viewer->Gl, title.c_str(), viewer->Width, viewer->Height, SDL_WINDOW_RESIZABLE, error))
        return Fail(error);
    if (!viewer->IniPath.empty())
    {
        size_t size = 0;
        void* ini = SDL_LoadFile(viewer->IniPath.c_str(), &size);
        if (ini == nullptr)
            return Fail("cannot read " + viewer->IniPath + ": " + SDL_GetError());
        ImGui::LoadIniSettingsFromMemory(static_cast<const char*>(ini), size);
        SDL_free(ini);
    }
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event)
{
    const Viewer* viewer = static_cast<const Viewer*>(appstate);
    if (HandleGlImGuiEvent(viewer->Gl, *event))
    {
        if (viewer->Frames > 0 && viewer->Frame < viewer->Frames)
            return Fail("the window was closed before frame " + std::to_string(viewer->Frames));
        return SDL_APP_SUCCESS;
    }
    return SDL_APP_CONTINUE;
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    Viewer* viewer = static_cast<Viewer*>(appstate);
    viewer->Frame++;
    NewGlImGuiFrame([viewer] { FeedScriptedInput(*viewer); });

    viewer->Window->Draw();

    // The engine's frame, where and as the launcher's frame runs it: after the interface, before rendering.
    iam_update_begin_frame();
    iam_clip_update(ImGui::GetIO().DeltaTime);

    ImGui::Render();
    const bool last = viewer->Frames > 0 && viewer->Frame >= viewer->Frames;
    std::string error;
    if (!PresentGlImGuiFrame(viewer->Gl, ImVec4(0.08f, 0.09f, 0.11f, 1.0f), last ? viewer->ScreenshotPath : std::string(), error))
        return Fail(error);
    return last ? SDL_APP_SUCCESS : SDL_APP_CONTINUE;
}

void SDL_AppQuit(void* appstate, SDL_AppResult)
{
    Viewer* viewer = static_cast<Viewer*>(appstate);
    if (viewer == nullptr)
        return;
    CloseGlImGuiWindow(viewer->Gl);
    delete viewer;
}
