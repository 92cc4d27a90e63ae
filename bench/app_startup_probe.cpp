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
//           "settings-autostart" opens the settings window on its general tab; 2 s later "autostart" is
//           clicked (the mouse events the window gets from a pointer), 4 s after that clicked again; at the
//           end the longest frame after each click (the frame's own work: its time less what it waited for
//           the next event or beat), in milliseconds, goes to $HALVANE_PROBE_FRAMES.
// In the screen modes SIGUSR1 starts counting frames and presents; at the end the frames and presents
// counted and the seconds since the signal are written to $HALVANE_PROBE_FRAMES.
// Every probe waits $HALVANE_PROBE_FSYNC_DELAY_MS (unset: 0) in each fsync first: a slow disk.
#define SDL_MAIN_USE_CALLBACKS 1
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "app/app_core.h"
#include "app/app_entry.h"
#include "games/game_manager.h"
#include "ui/ui_controller.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "imgui.h"
#include "imgui_internal.h"
#include "item_hooks.h"

namespace {
std::atomic<long> g_presents{0};
std::uint64_t g_pacedNs = 0;  // what the current frame waited in SDL_Delay and SDL_WaitEventTimeout
std::thread::id g_uiThread;   // (other threads' waits are not the frame's)

void NotePacing(std::uint64_t startNs)
{
    if (std::this_thread::get_id() == g_uiThread)
        g_pacedNs += SDL_GetTicksNS() - startNs;
}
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

// The frame's pacing waits, measured on their way to SDL's own.
extern "C" void SDL_Delay(Uint32 ms)
{
    using DelayFunction = void (*)(Uint32);
    static const auto sdlDelay = reinterpret_cast<DelayFunction>(dlsym(RTLD_NEXT, "SDL_Delay"));
    const std::uint64_t start = SDL_GetTicksNS();
    if (sdlDelay)
        sdlDelay(ms);
    NotePacing(start);
}

extern "C" bool SDL_WaitEventTimeout(SDL_Event* event, Sint32 timeoutMs)
{
    using WaitFunction = bool (*)(SDL_Event*, Sint32);
    static const auto sdlWait = reinterpret_cast<WaitFunction>(dlsym(RTLD_NEXT, "SDL_WaitEventTimeout"));
    const std::uint64_t start = SDL_GetTicksNS();
    const bool got = sdlWait ? sdlWait(event, timeoutMs) : false;
    NotePacing(start);
    return got;
}

// A slow disk: every fsync of the program waits first (the program's own definition is the one its code
// calls), then hands on to the C library's.
extern "C" int fsync(int fd)
{
    using FsyncFunction = int (*)(int);
    static const auto libcFsync = reinterpret_cast<FsyncFunction>(dlsym(RTLD_NEXT, "fsync"));
    static const long delayMs = [] {
        const char* text = std::getenv("HALVANE_PROBE_FSYNC_DELAY_MS");
        return text ? std::max(0L, std::atol(text)) : 0L;
    }();
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return libcFsync ? libcFsync(fd) : -1;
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

// "settings-autostart": where the checkbox was drawn, which click came last, and the longest frame before
// the first click (0), after the first (1) and after the second (2).
struct AutostartClicks
{
    bool active = false;
    ImGuiItemHookSink sink;
    ImGuiID lastItem = 0;
    ImRect lastRect;
    bool found = false;
    ImRect checkbox;
    int phase = 0;
    std::uint64_t openedAt = 0;
    double longestMs[3] = {0.0, 0.0, 0.0};
};
AutostartClicks g_clicks;

// One frame's own work, from the start of its iteration, less its pacing waits.
void NoteFrameWork(std::uint64_t startNs)
{
    if (!g_clicks.active)
        return;
    const double ms = static_cast<double>(SDL_GetTicksNS() - startNs - g_pacedNs) / 1e6;
    double& longest = g_clicks.longestMs[g_clicks.phase];
    longest = std::max(longest, ms);
}

void OpenSettingsAndWatchAutostart(UIController& ui)
{
    g_clicks.active = true;
    g_clicks.sink.User = &g_clicks;
    g_clicks.sink.ItemAdd = [](void* user, ImGuiID id, const ImRect& bb) {
        auto* clicks = static_cast<AutostartClicks*>(user);
        clicks->lastItem = id;
        clicks->lastRect = bb;
    };
    g_clicks.sink.ItemInfo = [](void* user, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
        auto* clicks = static_cast<AutostartClicks*>(user);
        const std::string text = label ? label : "";
        const std::string key = "##autostart";
        if (id == clicks->lastItem && text.size() >= key.size() && text.compare(text.size() - key.size(), key.size(), key) == 0)
        {
            clicks->found = true;
            clicks->checkbox = clicks->lastRect;
        }
    };
    ImGui::GetCurrentContext()->TestEngine = &g_clicks.sink;
    ImGui::GetCurrentContext()->TestEngineHookItems = true;
    ui.accountScreens.settingsTab = 0;
    ui.dialogs.settingsRequested = true;
    g_clicks.openedAt = SDL_GetTicks();
}

// A press and a release at the checkbox, as the window gets them from the pointer.
void ClickAutostart(SDL_Window* window)
{
    const ImVec2 at = g_clicks.checkbox.GetCenter();
    const SDL_WindowID id = SDL_GetWindowID(window);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = id;
    event.motion.x = at.x;
    event.motion.y = at.y;
    SDL_PushEvent(&event);
    for (const bool down : {true, false})
    {
        SDL_zero(event);
        event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.down = down;
        event.button.clicks = 1;
        event.button.x = at.x;
        event.button.y = at.y;
        SDL_PushEvent(&event);
    }
}

void StepAutostartClicks(SDL_Window* window)
{
    if (!g_clicks.active || !g_clicks.found || g_clicks.phase == 2)
        return;
    const std::uint64_t due = g_clicks.openedAt + (g_clicks.phase == 0 ? 2000 : 6000);
    if (SDL_GetTicks() < due)
        return;
    ClickAutostart(window);
    ++g_clicks.phase;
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
    else if (screen == "settings-autostart")
        OpenSettingsAndWatchAutostart(ui);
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
    g_uiThread = std::this_thread::get_id();
    std::signal(SIGUSR1, [](int) { g_countRequestedAt.store(MonotonicNanoseconds()); });
    return LauncherAppInit(appstate, argc, argv);
}

SDL_AppResult SDL_AppIterate(void* appstate)
{
    auto* app = static_cast<AppCore*>(appstate);
    ++g_frames;
    const std::uint64_t frameStart = SDL_GetTicksNS();
    g_pacedNs = 0;
    StepAutostartClicks(app->GetWindow());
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
    const SDL_AppResult result = LauncherAppIterate(appstate);
    NoteFrameWork(frameStart);
    return result;
}

SDL_AppResult SDL_AppEvent(void* appstate, SDL_Event* event)
{
    return LauncherAppEvent(appstate, event);
}

void SDL_AppQuit(void* appstate, SDL_AppResult result)
{
    const char* framesFile = std::getenv("HALVANE_PROBE_FRAMES");
    const std::int64_t requestedAt = g_countRequestedAt.load();
    if (g_clicks.active && framesFile)
    {
        if (std::FILE* file = std::fopen(framesFile, "w"))
        {
            std::fprintf(file, "%.1f %.1f %.1f %d\n", g_clicks.longestMs[0], g_clicks.longestMs[1], g_clicks.longestMs[2],
                         g_clicks.phase);
            std::fclose(file);
        }
    }
    else if (requestedAt != 0 && framesFile)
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
