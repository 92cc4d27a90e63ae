// HalvaneLauncher: the program entry. SDL3 runs the process on these four callbacks; the launcher's
// roads live in app_entry.cpp.
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/app_entry.h"
#include "platform/file_version.h"

HALVANE_EMBED_FILE_VERSION(HALVANE_LAUNCHER_VERSION);

SDL_AppResult SDL_AppInit(void** appstate, int argc, char** argv)
{
    return LauncherAppInit(appstate, argc, argv);
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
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
