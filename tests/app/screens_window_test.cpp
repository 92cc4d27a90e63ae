// The launcher's screens in a real window on the test display (Xvfb), for a person to look at: a dark, a
// light and the cycling gradient theme, in English and in Russian, the plain window and the update,
// log-out and running-games dialogs over it; then the library's grid, a game page, the properties
// window, the install dialog and the page of a game while its package downloads, with its speed graph.
// The screenshots go to <build>/screenshots/screens_*.png.
#include "x11_window.h"

#include "app/app_core.h"
#include "app_sandbox.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_manager.h"
#include "online/ruzod_service.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "ui/ui_controller.h"

#include "imgui_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_testing;
using testing_support::WriteFile;

namespace {

const fs::path kScreenshots = HALVANE_SCREENSHOT_DIR;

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

    // A fresh launcher in the sandbox with `look`'s theme and language, one installed game, signed in.
    void StartLauncher(const Look& look)
    {
        // The data folder as the build lays it out: language packs, icon font, default avatar.
        fs::copy(HALVANE_STAGE_DATA_DIR, sandbox.Launcher() / "kzlsystem",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteFile(sandbox.Data("host.json"), R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        WriteFile(sandbox.Data("config.json"), std::string(R"({"theme":)") + std::to_string(look.theme) +
                                                   R"(,"language":")" + look.language + R"("})");
        WriteFile(sandbox.Launcher() / "userdata" / user / "user.json",
                  R"({"isLoggedIn":true,"token":"demo-token","username":"demo"})");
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
        while (std::chrono::steady_clock::now() < deadline && backend.RequestsTo("GET", "/api/user/data/settings").empty())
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
    void Shoot(const Look& look, const std::string& what)
    {
        Frames(20);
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

TEST_F(LauncherScreensTest, ThemesLanguagesAndDialogs)
{
    const Look looks[] = {{"dark", 0, "en"}, {"dark", 0, "ru"},         {"light", 1, "en"},
                          {"light", 1, "ru"}, {"shifting", 19, "en"}, {"shifting", 19, "ru"}, {"mono_red", 12, "en"}};
    for (const Look& look : looks)
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        Shoot(look, "window");

        ui.showLogoutDialog = true;
        Shoot(look, "logout");
        ui.showLogoutDialog = false;
        Frames(2);

        app->GetGameManager()->SetGameRunning(77, true);
        ui.showGamesRunningDialog = true;
        Shoot(look, "games_running");
        ui.showGamesRunningDialog = false;
        app->GetGameManager()->SetGameRunning(77, false);
        Frames(2);

        ui.updateCheck.Update([](UpdateDialogFlags& flags) { flags.showUpdateCheckDialog = true; });
        Shoot(look, "update_check");
        ui.updateCheck.Update([](UpdateDialogFlags& flags) {
            flags.showUpdateCheckDialog = false;
            flags.showUpdateDialog = true;
            flags.updateDialogTimer = 0.0f;
        });
        Shoot(look, "update");
        StopLauncher();
    }
}

TEST_F(LauncherScreensTest, LibraryGridPagePropertiesInstallAndDownload)
{
    // Slow enough that the download lasts a while and the graph gathers samples.
    testing_support::AddDemoRoutes(backend, catalogue, 24 * 1024);
    for (const Look& look : {Look{"dark", 0, "en"}, Look{"dark", 0, "ru"}})
    {
        SCOPED_TRACE(look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        GameManager& games = *app->GetGameManager();
        ASSERT_TRUE(games.IsGameInstalled(77));
        ui.SetActiveSection(NavSection_Library);

        ui.ClearSelection();
        ui.SetSelectionInvalid(LibraryView_AllGames);
        Shoot(look, "library_grid");

        ui.SetSelectedIndex(0);
        ui.SetSelectionInvalid(LibraryView_Game);
        Shoot(look, "library_page");

        ui.library.propertiesAppid = 77;
        ui.propertiesGameIndex = 0;
        Shoot(look, "library_properties");
        ui.library.propertiesAppid = -1;
        ui.propertiesGameIndex = -1;
        Frames(2);

        ui.ClearSelection();
        ui.SetSelectedRuzodAppid(1001);
        ui.SetSelectionInvalid(LibraryView_Game);
        ui.OpenInstallDialog(1001, catalogue.games[0].title, 0, false);
        Shoot(look, "library_install_dialog");

        // What the dialog's install button does; then the page follows the download.
        games.InstallGame(1001, catalogue.games[0].title, "", false, false, 0);
        ImGui::ClosePopupToLevel(0, true);
        const auto deadline = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < deadline &&
               app->GetDownloadManager()->GetDownloadSpeedHistory(1001).size() < 6)
            Frames(1);
        EXPECT_EQ(app->GetDownloadManager()->GetState(1001), DownloadState::Downloading);
        Shoot(look, "library_downloading");
        StopLauncher();
    }
}

// A download that fails stays on its game page with the reason, Retry and Close, in both languages.
TEST_F(LauncherScreensTest, FailedInstallStaysOnItsPage)
{
    for (const Look& look : {Look{"dark", 0, "en"}, Look{"dark", 0, "ru"}})
    {
        SCOPED_TRACE(look.language);
        backend.SetRoute("GET", "/api/games/1001/download", testing_support::TextReply("gone", 404));
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        ui.SetActiveSection(NavSection_Library);
        app->GetGameManager()->InstallGame(1001, catalogue.games[0].title, "", false, false, 0);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline &&
               app->GetDownloadManager()->GetState(1001) != DownloadState::Failed)
            Frames(1);
        ui.SetSelectedRuzodAppid(1001);
        ui.SetSelectionInvalid(LibraryView_Game);
        Frames(30);
        EXPECT_EQ(app->GetDownloadManager()->GetState(1001), DownloadState::Failed) << "kept over the frames";
        Shoot(look, "library_install_failed");
        StopLauncher();
    }
}

// The store, the profile, every settings tab and the storage manager, and the library with one game's
// page (the README's pictures come from here: scripts/make-screenshots).
TEST_F(LauncherScreensTest, StoreProfileSettingsAndStorage)
{
    const Look looks[] = {{"dark", 0, "en"}, {"dark", 0, "ru"}, {"light", 1, "en"}, {"light", 1, "ru"}};
    for (const Look& look : looks)
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();

        ui.SetActiveSection(NavSection_Library);
        Shoot(look, "library");
        ui.SetSelectedAppid(77);
        ui.SetSelectedIndex(0);
        ui.SetSelectionInvalid(LibraryView_Game);
        Shoot(look, "game_page");

        ui.SetActiveSection(NavSection_Ruzod);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline && !app->GetRuzodService()->IsLoaded())
            Frames(1);
        Shoot(look, "store");
        ui.SetActiveSection(NavSection_Profile);
        Shoot(look, "profile");

        const char* const tabs[] = {"settings_general", "settings_colors", "settings_storage"};
        for (int tab = 0; tab < 3; ++tab)
        {
            ui.accountScreens.settingsTab = tab;
            ui.settingsRequested = true;
            Shoot(look, tabs[tab]);
        }
        StopLauncher();
    }
}

// The community windows reach the account's review and discussion requests through the application.
TEST_F(LauncherScreensTest, CommunityWindowsReachTheAccountsRequests)
{
    StartLauncher({"dark", 0, "en"});
    const CommunityRequests& community = app->GetUIController()->accountScreens.community;
    ASSERT_TRUE(community.loadReviews && community.getReviews && community.loadDiscussions && community.getDiscussions);
    community.loadReviews(1001);
    community.loadDiscussions(1001);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline &&
           (community.getReviews().size() < 2 || community.getDiscussions().empty()))
        Frames(1);
    const std::vector<CommunityReview> reviews = community.getReviews();
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].username, "aleksei");
    EXPECT_EQ(reviews[0].rating, 5);
    EXPECT_EQ(reviews[0].text, "Отличная игра, затягивает.");
    const std::vector<CommunityDiscussion> discussions = community.getDiscussions();
    ASSERT_EQ(discussions.size(), 1u);
    EXPECT_EQ(discussions[0].id, 10011);

    community.postReview(1001, 4, "Fine");
    const auto posted = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < posted && backend.RequestsTo("POST", "/api/games/1001/reviews").empty())
        Frames(1);
    EXPECT_EQ(backend.RequestsTo("POST", "/api/games/1001/reviews").size(), 1u);
}

} // namespace
