// A launcher in a real window on the test display (Xvfb), signed in against the demo back end, with one
// installed game and a chosen theme and language; its pictures go to <build>/screenshots/screens_*.png.
#pragma once

#include "x11_window.h"

#include "app/app_core.h"
#include "app_sandbox.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "online/ruzod_service.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "ui/ui_controller.h"

#include "imgui_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace app_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::WriteFile;

inline const fs::path kScreenshots = HALVANE_SCREENSHOT_DIR;

struct Look
{
    const char* name;
    int theme;
    const char* language;
};

class LauncherScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x11.IsOpen())
            GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
        ASSERT_TRUE(backend.Start());
        catalogue = testing_support::BuildDemoCatalogue(sandbox.root / "backend");
        testing_support::AddDemoRoutes(backend, catalogue);
    }

    // A fresh launcher in the sandbox with `look`'s theme and language, one installed game, signed in
    // (or, with `signedIn` false, with a "user.json" that holds no login token).
    void StartLauncher(const Look& look, bool signedIn = true)
    {
        // The data folder as the build lays it out: language packs, icon font, default avatar.
        fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        WriteFile(sandbox.Data("config.json"), std::string(R"({"theme":)") + std::to_string(look.theme) +
                                                   R"(,"language":")" + look.language + R"("})");
        WriteFile(sandbox.Launcher() / "userdata" / user / "user.json",
                  signedIn ? R"({"isLoggedIn":true,"token":"demo-token","username":"demo"})"
                           : R"({"isLoggedIn":false,"token":"","username":""})");
        WriteFile(sandbox.Launcher() / "norvolibary/appmanifest_77.acf",
                  "appid=77\ntitle=Северный ветер\napppath=Wind\nexecutelaunch=wind.sh");
        WriteFile(sandbox.Launcher() / "norvolibary/common/Wind/wind.sh", "#!/bin/sh\n");
        app = std::make_unique<AppCore>(sandbox.Environment());
        ASSERT_TRUE(app->Init(0, nullptr, user, -1));
        window = x11.WaitForViewableWindow(kLauncherWindowTitle, getpid(), 5s);
        ASSERT_NE(window, 0u);
        x11.Raise(window);
        // Until the connection check, the profile and the user's settings have answered; then the look
        // again, whatever settings the back end held (newer ones than config.json's would be adopted).
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (signedIn && std::chrono::steady_clock::now() < deadline &&
               backend.RequestsTo("GET", "/api/user/data/settings").empty())
            Frames(1);
        Frames(30);
        app->GetConfig()->SetTheme(look.theme);
        app->ApplyTheme(look.theme);
        app->GetLanguageManager()->SetLanguage(look.language);
    }
    void StopLauncher()
    {
        if (app)
            app->Shutdown();
        app.reset();
        LogClose();
    }
    void TearDown() override { StopLauncher(); }

    void Frames(int count) { RunFrames(*app, count); }
    // A left click at (x, y) of the window: the X pointer moves there, the button reaches the interface.
    void Click(int x, int y)
    {
        ImGuiIO& io = ImGui::GetIO();
        x11.MovePointer(window, x, y);
        Frames(4);
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
        Frames(2);
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
        Frames(2);
    }
    // Frames while `waiting` holds, for `limit` at most.
    template <typename Condition>
    void FramesWhile(Condition waiting, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline && waiting())
            Frames(1);
    }

    // The demo user's name and `password` typed into the launcher's own sign-in popup, then its sign-in as
    // the popup's "login" button starts it (the headless tests click the button).
    void SignInThroughPopup(const char* password)
    {
        LoginPopupState& login = app->GetUIController()->dialogs.login;
        std::snprintf(login.username, sizeof(login.username), "demo");
        std::snprintf(login.password, sizeof(login.password), "%s", password);
        app->GetAccountService()->ResetLoginState();
        app->GetAccountService()->Login(login.username, login.password);
    }

    // Demo game 1001 installed with its package refused, until its download failed; then its page in the
    // library.
    void FailInstallOnItsPage()
    {
        backend.SetRoute("GET", "/api/games/1001/download", testing_support::TextReply("gone", 404));
        UIController& ui = *app->GetUIController();
        ui.SetActiveSection(NavSection_Library);
        app->GetGameManager()->InstallGame(1001, catalogue.games[0].title, "", false, false, 0);
        FramesWhile([&] { return app->GetDownloadManager()->GetState(1001) != DownloadState::Failed; }, 30s);
        ui.selection.selectedRuzodAppid = 1001;
        ui.selection.libraryView = LibraryView::Game;
    }
    void Shoot(const Look& look, const std::string& what)
    {
        Frames(20);
        // (game images load off the UI thread: the frames after their loads upload and show them)
        app->GetImageCache()->WaitForImageLoads(10s);
        Frames(5);
        const std::optional<Screenshot> shot = x11.Capture(window);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(SavePng(*shot, kScreenshots / ("screens_" + std::string(look.name) + "_" + look.language + "_" + what + ".png")));
    }

    Sandbox sandbox;
    X11Connection x11;
    testing_support::FakeBackend backend;
    testing_support::DemoCatalogue catalogue;
    std::string user = "demo";
    std::unique_ptr<AppCore> app;
    unsigned long window = 0;
};

} // namespace app_testing
