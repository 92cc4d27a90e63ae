// The launcher's own entry code with one addition for the idle benchmark: after its tenth frame (when the
// events of the window's creation, which end low-power mode, have been handled) the window is hidden and
// low-power mode set, as the title bar's close button does when it sends the launcher to the tray (that
// button belongs to the launcher's screens, which the benchmark does not drive).
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/app_core.h"
#include "app/app_entry.h"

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
    if (++g_frames == kFramesBeforeTray)
    {
        auto* app = static_cast<AppCore*>(appstate);
        SDL_HideWindow(app->GetWindow());
        app->SetLowPowerMode(true);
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
