// The launcher's own entry code with one addition for the idle benchmarks, chosen when it is built
// (HALVANE_PROBE_MODE):
//   tray    after its tenth frame (when the events of the window's creation, which end low-power mode,
//           have been handled) the window is hidden and low-power mode set, as the title bar's close
//           button does when it sends the launcher to the tray;
//   redraw  the window stays shown and every frame is handed an event first, so frames come at full rate
//           and each one is presented: the same window redrawing freely, the reference for the still one;
//   shown   nothing is added: the window stays shown and still.
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/app_core.h"
#include "app/app_entry.h"

#include <cstring>

namespace {

constexpr int kFramesBeforeTray = 10;
int g_frames = 0;

} // namespace

SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv)
{
    return LauncherAppInit(appstate, argc, argv);
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    auto* app = static_cast<AppCore*>(appstate);
    if (std::strcmp(HALVANE_PROBE_MODE, "tray") == 0 && ++g_frames == kFramesBeforeTray)
    {
        SDL_HideWindow(app->GetWindow());
        app->SetLowPowerMode(true);
    }
    if (std::strcmp(HALVANE_PROBE_MODE, "redraw") == 0)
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
    LauncherAppQuit(appstate, result);
}
