// The launcher's program entry on SDL3's main callbacks. main.cpp hands SDL four callbacks that forward
// here, so other programs of ours (the start-up benchmark's probe) run exactly the launcher's code.
//
// The start-up callback reads the command line and takes one of its roads:
// - a launch link: the appid goes into the hand-over file, the running launcher is asked to show and
//   raise its window (or, when none runs, the web helper is started with "--force"), and the process ends;
// - a launch link whose number is not a decimal signed 32-bit integer: the process ends, nothing written;
// - a plain start (no "--skip-update"): the update program is started and the process ends;
// - "--skip-update" and "--loginsuccessfull": AppCore runs the launcher until SDL's quit event;
// - "--skip-update" alone: the start-up check of the update program, then the web helper; the process
//   ends. Without a web helper beside the launcher the launcher itself runs, as on the signed-in road, and
//   signs the user in with its own popup when "user.json" holds no login token;
// - on every road, a launcher that runs already is asked to show and raise its window (hidden, minimised
//   or not), and the process ends with success; one that does not answer is reported on the terminal
//   (no message box that waits for a click) and the process ends with failure.
// Programs are looked for in the launcher's folder and started only when their file exists, detached,
// with that folder as working directory.
//
// A road that ends the process ends it with success when it did its job (the link is in the hand-over
// file; the running launcher showed its window; the update program, its new copy or the web helper was
// started), and with failure otherwise (a link without a number, a hand-over file that cannot be written,
// no program to start, a launcher that cannot open its window).
#pragma once

#include <SDL3/SDL.h>

#include <filesystem>

#include "core/config_manager.h"

// The port the start-up update check uses when "host.json" names none (the configuration store's own
// default is another).
inline constexpr int kUpdateCheckDefaultPort = 8090;

SDL_AppResult LauncherAppInit(void** appstate, int argc, char** argv);
SDL_AppResult LauncherAppIterate(void* appstate);
SDL_AppResult LauncherAppEvent(void* appstate, SDL_Event* event);
void LauncherAppQuit(void* appstate, SDL_AppResult result);

// "address" and "port" of "host.json" in `dataFolder`, read like the configuration store reads them;
// the built-in address and port 8090 for whatever the file does not supply.
HostConfig ReadUpdateCheckHost(const std::filesystem::path& dataFolder);
