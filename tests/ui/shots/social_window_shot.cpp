// Draws the social window against the demo back end in a real OpenGL window with the launcher's fonts and
// default theme, and saves what it shows as PNGs: the friends tab, the chat, the profile. For looking at by
// eye, not a test:
//   xvfb-run -a -s "-screen 0 1280x800x24" <build>/tests/ui/social_window_shot <out folder> <data folder>
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/app_fonts.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/themes.h"
#include "imgui.h"
#include "gl_window.h"
#include "online/friends_manager.h"
#include "online/network_client.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/fake_routes_online.h"
#include "ui/social_window.h"

namespace fs = std::filesystem;

namespace {

// The window matches the 1280x800 virtual screen in the run command.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
const ImVec4 kBackground(0.08f, 0.08f, 0.1f, 1.0f);

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 signals a usage error; 1 is used for runtime failures.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: social_window_shot <out folder> <data folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path data = argv[2];
    // The process id keeps concurrent runs from sharing a work folder, which is removed at the
    // end.
    const fs::path work = fs::temp_directory_path() / ("social_window_shot_" + std::to_string(getpid()));
    fs::create_directories(out);
    fs::create_directories(work / "kzlsystem");

    testing_support::FakeBackend backend;
    // The catalogue is built inside the work folder, and its routes must be added before the
    // backend starts.
    const testing_support::DemoCatalogue catalogue = testing_support::BuildDemoCatalogue(work / "catalogue");
    testing_support::AddOnlineRoutes(backend, catalogue);
    if (!backend.Start())
        return 1;
    ConfigManager config((work / "kzlsystem").string(), "demo");
    config.SetUserDataPath("demo");
    config.SetToken("demo-token");
    // The client talks to the fake backend on loopback at whatever port it was given.
    NetworkClient client("127.0.0.1", backend.Port());
    LanguageManager language((data / "locales").string(), "ru");

    GlImGuiWindow window;
    std::string error;
    // On failure the window is still closed, so whatever part did open is released.
    if (!OpenGlImGuiWindow(window, "social_window_shot", kWidth, kHeight, SDL_WINDOW_BORDERLESS, error))
    {
        std::fprintf(stderr, "social_window_shot: %s\n", error.c_str());
        CloseGlImGuiWindow(window);
        return 1;
    }
    LoadLauncherFonts(DefaultFontFolders(), data / "OpenFontIcons.ttf");
    ApplyTheme(config.GetTheme(), config);

    // A failed present sets result to 1 but does not stop the remaining shots.
    int result = 0;
    {
        // This scope ends the friends manager and social window before the window and SDL are shut
        // down.
        FriendsManager friends(&client, &config);
        SocialWindow social(friends, &language, nullptr);
        social.SetShown(true);

        // Frames until `ready` (at least 20, at most 3 s), then the last one is saved.
        const auto shoot = [&](const std::string& name, const std::function<bool()>& ready) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            for (int frame = 0;; ++frame)
            {
                PollGlImGuiEvents();
                NewGlImGuiFrame();
                social.Draw();
                ImGui::Render();
                // If ready() holds at frame 5, frames still run up to frame 20; if it never holds,
                // the first frame at or past 20 after the 3 s deadline is saved.
                const bool last = frame >= 20 && (ready() || std::chrono::steady_clock::now() > deadline);
                // An empty path presents without saving; only the last frame is written to the
                // output folder.
                if (!PresentGlImGuiFrame(window, kBackground, last ? (out / name).string() : std::string(), error))
                {
                    std::fprintf(stderr, "social_window_shot: %s\n", error.c_str());
                    result = 1;
                }
                if (last)
                    return;
                // About 16 ms between frames, roughly 60 per second.
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        };
        // Each shot waits until the data its view needs has arrived from the backend.
        shoot("social_friends.png", [&] { return !friends.GetFriends().empty(); });
        social.OpenChat(2, "aleksei");
        shoot("social_chat.png", [&] { return !friends.GetConversation().empty(); });
        social.OpenProfile(4);
        shoot("social_profile.png", [&] { return !friends.IsProfileLoading(); });
        // Shutdown runs before the manager's scope ends.
        friends.Shutdown();
    }

    CloseGlImGuiWindow(window);
    SDL_Quit();
    backend.Stop();
    std::error_code ignored;
    // The error code swallows cleanup failures, so a leftover work folder does not change the exit
    // code.
    fs::remove_all(work, ignored);
    return result;
}
