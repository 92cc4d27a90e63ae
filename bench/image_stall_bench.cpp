// The launcher's real window (on the X display; xvfb-run under `make bench`) while the fake back end holds
// back every game image: the longest stretch the main thread works without going back to wait or to draw,
// per screen (the store, the library's list and grid, a game page), against the same window showing an
// empty section. The installation holds 300 games besides the store's, so the screens ask for far more
// images than the loader takes at once.
//
// A stretch runs from the start of a frame to the end of Dear ImGui's Render (a context hook), so it holds
// everything a frame does but the OpenGL drawing, the buffer swap and the pacing wait; the longest gap
// between two frame starts is printed beside it. Each frame is handed an event first, so frames come at
// the full rate a moving mouse gives. Two back ends: one that holds image replies for a minute
// (stalled) and one that sends them at 200 bytes a second (slow, so some arrive and are uploaded meanwhile).
//
//   xvfb-run -a -s "-screen 0 1280x800x24" image_stall_bench [--seconds N]   (N seconds a screen, 3)
//
// Aim: no stretch of 100 ms or more while images are pending.
#include "app/app_core.h"
#include "app_sandbox.h"
#include "core/logger.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "ui/ui_controller.h"

#include "imgui_internal.h"
#include "library_frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::WriteFile;

namespace {

constexpr int kInstalledGames = 300;
constexpr auto kStall = 60s;
constexpr std::size_t kSlowBytesPerSecond = 200;

enum class ImageReplies
{
    Stalled,
    Slow,
};

// The frame's start (taken by the loop) and the end of its Render (taken by the hook).
struct FrameClock
{
    Clock::time_point frameStart;
    Clock::time_point renderEnd;
    bool rendered = false;
};

struct ScreenFigures
{
    int frames = 0;
    Clock::duration longestSpan{};
    Clock::duration typicalSpan{};  // the 99th percentile: a longest far above it was the machine's doing
    Clock::duration longestGap{};
};

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Every game image route of `backend` answers after the stall, or slowly.
void HoldImages(testing_support::FakeBackend& backend, const testing_support::DemoCatalogue& catalogue, ImageReplies mode)
{
    testing_support::FakeRoute route;
    route.reply = testing_support::FileReply(testing_support::MakeDemoPng(460, 215, 0x3A6EA5), "image/png");
    if (mode == ImageReplies::Stalled)
        route.delay = std::chrono::duration_cast<std::chrono::milliseconds>(kStall);
    else
        route.reply.bytesPerSecond = kSlowBytesPerSecond;
    // (the demo's own images are exact routes, which win over the pattern: each is replaced)
    for (const testing_support::DemoGame& game : catalogue.games)
        for (const testing_support::DemoImageSize& image : testing_support::kDemoImages)
        {
            route.path = "/api/games/" + std::to_string(game.appid) + "/icons/" + image.name;
            route.match = testing_support::PathMatch::Exact;
            backend.SetRoute(route);
        }
    route.path = "/api/games/[0-9]+/icons/.*";
    route.match = testing_support::PathMatch::Regex;
    backend.SetRoute(route);
}

size_t ImageRequests(const testing_support::FakeBackend& backend)
{
    size_t count = 0;
    for (const testing_support::RecordedRequest& request : backend.Requests())
        count += request.path.find("/icons/") != std::string::npos;
    return count;
}

// One launcher, its installation and its back end, for one kind of image replies.
struct Launcher
{
    explicit Launcher(ImageReplies mode)
    {
        backend.Start();
        catalogue = testing_support::BuildDemoCatalogue(sandbox.root / "backend");
        testing_support::AddDemoRoutes(backend, catalogue);
        HoldImages(backend, catalogue, mode);

        fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        WriteFile(sandbox.Data("config.json"), R"({"theme":0,"language":"en"})");
        for (int i = 0; i < kInstalledGames; ++i)
        {
            const int appid = 5000 + i;
            const std::string folder = "Game" + std::to_string(appid);
            WriteFile(sandbox.Launcher() / "norvolibary" / ("appmanifest_" + std::to_string(appid) + ".acf"),
                      "appid=" + std::to_string(appid) + "\ntitle=Game " + std::to_string(i) + "\napppath=" + folder +
                          "\nexecutelaunch=game.sh");
            WriteFile(sandbox.Launcher() / "norvolibary/common" / folder / "game.sh", "#!/bin/sh\n");
        }
        app = std::make_unique<AppCore>(sandbox.Environment());
        std::string user = "bench";
        ok = app->Init(0, nullptr, user, -1);
        if (!ok)
            return;
        hook.Type = ImGuiContextHookType_RenderPost;
        hook.UserData = &clock;
        hook.Callback = [](ImGuiContext*, ImGuiContextHook* self) {
            auto* frame = static_cast<FrameClock*>(self->UserData);
            frame->renderEnd = Clock::now();
            frame->rendered = true;
        };
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    }
    ~Launcher()
    {
        if (app)
            app->Shutdown();  // (cancels the held transfers first)
        app.reset();
        backend.Stop();
        LogClose();
    }

    // Frames for `duration` on what the interface shows now.
    ScreenFigures Run(Clock::duration duration)
    {
        ScreenFigures figures;
        std::vector<Clock::duration> spans;
        const Clock::time_point end = Clock::now() + duration;
        Clock::time_point previousStart{};
        while (Clock::now() < end)
        {
            clock.frameStart = Clock::now();
            clock.rendered = false;
            if (previousStart != Clock::time_point{})
                figures.longestGap = std::max(figures.longestGap, clock.frameStart - previousStart);
            previousStart = clock.frameStart;
            // (an event before every frame, as a user moving the mouse gives: frames at full rate instead of
            // the still window's slow wake-ups, so every frame with images pending is measured)
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_EVENT_USER;
            app->HandleEvent(event);
            app_testing::RunFrames(*app, 1);
            const Clock::time_point spanEnd = clock.rendered ? clock.renderEnd : Clock::now();
            spans.push_back(spanEnd - clock.frameStart);
        }
        figures.frames = static_cast<int>(spans.size());
        std::sort(spans.begin(), spans.end());
        if (!spans.empty())
        {
            figures.longestSpan = spans.back();
            figures.typicalSpan = spans[spans.size() * 99 / 100];
        }
        return figures;
    }

    app_testing::Sandbox sandbox;
    testing_support::FakeBackend backend;
    testing_support::DemoCatalogue catalogue;
    std::unique_ptr<AppCore> app;
    ImGuiContextHook hook;
    FrameClock clock;
    bool ok = false;
};

// The screens in the order they are shown: the empty section first (the reference; start-up's own
// frames settle there), then the store, the library's list and grid, and a game page.
struct Screen
{
    const char* name;
    int section;
    int selectedIndex;
};
constexpr Screen kScreens[] = {
    {"EmptySection", NavSection_Community, -1},
    {"Store", NavSection_Ruzod, -1},
    {"LibraryListAndGrid", NavSection_Library, -1},
    {"LibraryListAndPage", NavSection_Library, 0},
};

// Runs one launcher against one kind of image replies; the longest span over the screens with images.
double MeasureMode(ImageReplies mode, Clock::duration perScreen)
{
    std::printf("%s image replies (%s):\n", mode == ImageReplies::Stalled ? "Stalled" : "Slow",
                mode == ImageReplies::Stalled ? "held for 60 s" : "200 bytes per second");
    Launcher launcher(mode);
    if (!launcher.ok)
    {
        std::printf("  the launcher did not start (is there an X display?)\n");
        return -1.0;
    }
    UIController& ui = *launcher.app->GetUIController();
    ShowLibraryFrame(ui, NavSection_Community, -1);
    launcher.Run(2s);  // (start-up: the connection check, the profile, the store's catalogue)

    double reference = 0.0;
    double longest = 0.0;
    for (const Screen& screen : kScreens)
    {
        ShowLibraryFrame(ui, screen.section, screen.selectedIndex);
        const ScreenFigures figures = launcher.Run(perScreen);
        const double span = Milliseconds(figures.longestSpan);
        std::printf("  %-20s %5d frames  longest main-thread span %7.2f ms (99th percentile %6.2f ms)  longest frame "
                    "gap %7.2f ms\n",
                    screen.name, figures.frames, span, Milliseconds(figures.typicalSpan), Milliseconds(figures.longestGap));
        if (screen.section == NavSection_Community)
            reference = span;
        else
            longest = std::max(longest, span);
    }
    std::printf("  image requests the back end saw: %zu\n", ImageRequests(launcher.backend));
    std::printf("  longest main-thread span with images pending: %.2f ms (%.2fx the empty section's; aim < 100 ms)\n",
                longest, reference > 0.0 ? longest / reference : 0.0);
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEO_DRIVER", "x11", 0);
    int seconds = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));
    const Clock::duration perScreen = std::chrono::seconds(seconds);
    const double stalled = MeasureMode(ImageReplies::Stalled, perScreen);
    const double slow = MeasureMode(ImageReplies::Slow, perScreen);
    if (stalled < 0.0 || slow < 0.0)
        return 1;
    std::printf("Longest main-thread span while image replies are held: %.2f ms (aim < 100 ms)\n",
                std::max(stalled, slow));
    return 0;
}
