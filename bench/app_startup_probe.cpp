// The launcher's own entry code with one addition for the idle benchmarks, chosen when it is built
// (HALVANE_PROBE_MODE):
//   tray    after its tenth frame (when the events of the window's creation, which end low-power mode,
//           have been handled) the window is hidden and low-power mode set, as the title bar's close
//           button does when it sends the launcher to the tray;
//   redraw  the window stays shown and every frame is handed an event first, so frames come at full rate
//           and each one is presented: the same window redrawing freely, the reference for the still one;
//   shown   nothing is added: the window stays shown and still;
//   screen  after its tenth frame the window shows the screen named by $HALVANE_PROBE_SCREEN ("library",
//           "store", "game", "profile", "hidden" for the tray, or "hidden-refocused": hidden, then a focus
//           event); "download-game" and "download-store"
//           first start the installation of the demo game 1001 (the back end sends it slowly), then show
//           that game's page or the store.
// In every mode SIGUSR1 starts counting frames and presents; at the end the frames and presents counted
// and the seconds since the signal are written to $HALVANE_PROBE_FRAMES.
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/app_core.h"
#include "app/app_entry.h"
#include "games/game_manager.h"
#include "ui/ui_controller.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::atomic<long> g_presents{0};
long PresentCount()
{
    return g_presents.load();
}
} // namespace

// The presents are counted by standing in for SDL's buffer swap (the program's own definition is the one
// the launcher's code calls) and handing on to SDL's.
extern "C" bool SDL_GL_SwapWindow(SDL_Window* window)
{
    using SwapFunction = bool (*)(SDL_Window*);
    static const auto sdlSwap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    g_presents.fetch_add(1);
    return sdlSwap ? sdlSwap(window) : false;
}

namespace {

constexpr int kFramesBeforeTray = 10;
int g_frames = 0;
// (set by the signal handler: when the count was asked for, in monotonic nanoseconds; 0 before)
std::atomic<std::int64_t> g_countRequestedAt{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
bool g_counting = false;
long g_counted = 0;
long g_presentsAtStart = 0;

std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // (async-signal-safe)
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool Mode(const char* mode)
{
    return std::strcmp(HALVANE_PROBE_MODE, mode) == 0;
}

void ShowNamedScreen(AppCore& app, UIController& ui, const std::string& screen);

void ShowScreen(AppCore& app, const std::string& screen)
{
    UIController& ui = *app.GetUIController();
    std::string shown = screen;
    if (shown.rfind("download-", 0) == 0)
    {
        app.GetGameManager()->InstallGame(1001, "Northern Frontier", "", false, false, 0);
        shown = shown.substr(9);
    }
    ShowNamedScreen(app, ui, shown);
}

void ShowNamedScreen(AppCore& app, UIController& ui, const std::string& screen)
{
    if (screen == "hidden" || screen == "hidden-refocused")
    {
        SDL_HideWindow(app.GetWindow());
        app.SetLowPowerMode(true);
        if (screen == "hidden-refocused")
        {
            // (a focus event the window manager sends after the window was hidden)
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
            event.window.windowID = SDL_GetWindowID(app.GetWindow());
            app.HandleEvent(event);
        }
    }
    else if (screen == "store")
        ui.SetActiveSection(NavSection_Ruzod);
    else if (screen == "profile")
        ui.SetActiveSection(NavSection_Profile);
    else if (screen == "game")
    {
        // (the library's page of an owned game of the demo catalogue)
        ui.SetActiveSection(NavSection_Library);
        ui.selection.selectedRuzodAppid = 1001;
        ui.selection.selectedIndex = -1;
        ui.selection.libraryView = LibraryView::Game;
    }
    else
        ui.SetActiveSection(NavSection_Library);
}

} // namespace

SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv)
{
    std::signal(SIGUSR1, [](int) { g_countRequestedAt.store(MonotonicNanoseconds()); });
    return LauncherAppInit(appstate, argc, argv);
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    auto* app = static_cast<AppCore*>(appstate);
    ++g_frames;
    if (Mode("tray") && g_frames == kFramesBeforeTray)
    {
        SDL_HideWindow(app->GetWindow());
        app->SetLowPowerMode(true);
    }
    if (Mode("screen") && g_frames == kFramesBeforeTray)
    {
        const char* screen = std::getenv("HALVANE_PROBE_SCREEN");
        ShowScreen(*app, screen ? screen : "library");
    }
    if (g_countRequestedAt.load() != 0 && !g_counting)
    {
        g_counting = true;
        g_presentsAtStart = PresentCount();
    }
    if (g_counting)
        ++g_counted;
    if (Mode("redraw"))
    {
        // (an event in every frame: frames at full rate, each one presented)
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_USER;
        app->HandleEvent(event);
    }
    return LauncherAppIterate(appstate);
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event)
{
    return LauncherAppEvent(appstate, event);
}

void SDL_AppQuit(void* appstate, SDL_AppResult result)
{
    const char* framesFile = std::getenv("HALVANE_PROBE_FRAMES");
    const std::int64_t requestedAt = g_countRequestedAt.load();
    if (requestedAt != 0 && framesFile)
    {
        // (no frame since the signal, as in the tray: nothing was presented either)
        const long presents = g_counting ? PresentCount() - g_presentsAtStart : 0;
        if (std::FILE* file = std::fopen(framesFile, "w"))
        {
            std::fprintf(file, "%ld %.3f %ld\n", g_counted,
                         static_cast<double>(MonotonicNanoseconds() - requestedAt) / 1e9, presents);
            std::fclose(file);
        }
    }
    LauncherAppQuit(appstate, result);
}
