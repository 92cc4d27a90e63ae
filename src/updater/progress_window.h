// The progress window: an SDL3 window drawn with Dear ImGui (SDL's own renderer, so it also opens where
// there is no OpenGL), showing a status line, a progress bar, a second status line and "Отмена".
//
// The window has the client size 420 x 95 and stands in the middle of the primary display's usable area.
// A first status line of more than one line pushes the other controls down and the window grows with it.
#pragma once

#include "updater/progress_view.h"
#include "updater/update_worker.h"

#include <chrono>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct ImGuiContext;
struct ImFont;

namespace updater {

struct Box
{
    float x = 0, y = 0, width = 0, height = 0;
};

struct ProgressWindowLayout
{
    Box label;
    Box bar;
    Box detail;
    Box button;
    int width = 420;
    int height = 95;
};

// Where the controls go when the first status line has `labelLines` lines of `lineHeight` pixels.
ProgressWindowLayout LayoutProgressWindow(int labelLines, float lineHeight);

struct WindowPlace
{
    int x = 0;
    int y = 0;
};

// The top-left corner that centres a window of `width` x `height` in the area (integer division).
WindowPlace CentreInArea(int areaX, int areaY, int areaWidth, int areaHeight, int width, int height);

// Draws the window's contents for `snapshot` into the current Dear ImGui frame, filling the display.
// Returns true when "Отмена" was clicked.
bool DrawProgressContents(const ProgressSnapshot& snapshot, std::chrono::steady_clock::time_point now);

// Applies the window's light look to the current Dear ImGui context.
void ApplyProgressWindowStyle();

// The real window with its renderer and Dear ImGui context.
struct ProgressWindow
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiContext* imgui = nullptr;
    int labelLines = 1;       // the window's size was last set for these
    float lineHeight = 0;
    bool platformBackend = false;
    bool rendererBackend = false;
    std::string error;  // why Create failed
};

// Initialises SDL's video, opens the window centred and sets up Dear ImGui with the interface font.
// False (with `error` set) when any of it fails; DestroyProgressWindow cleans up either way.
bool CreateProgressWindow(ProgressWindow& window);
// Draws one frame into the back buffer; true when "Отмена" was clicked. Present it with
// PresentProgressWindow (a screenshot reads the back buffer in between).
bool DrawProgressWindow(ProgressWindow& window, const ProgressSnapshot& snapshot);
void PresentProgressWindow(ProgressWindow& window);
void DestroyProgressWindow(ProgressWindow& window);

// The normal mode: opens the window, runs UpdateThread on a worker thread until the road asks to close
// or the user closes the window (held back while the copy runs), shows the worker's message boxes,
// joins the worker and returns 0. Returns 0 at once, with nothing started, when the window cannot open.
int RunProgressWindow(UpdaterContext& context);

} // namespace updater
