// The launcher's screens in a real window, for a person to look at (scripts/make-screenshots runs this
// program; it is no part of the test suite): a dark, a light and the cycling gradient theme, in English
// and in Russian, the plain window and the update, log-out and running-games dialogs over it; the
// library's grid, a game page, the properties window, the install dialog and the page of a game while its
// package downloads, with its speed graph, and the page of one whose desktop shortcut could not be made;
// a game update running, then failed on its page and on the grid, and still failed after a check nobody
// answered, and a shortcut the game's menu could not make; a game's two copies updated one at a time;
// the store, the profile, every settings tab and the storage manager; the title bar on the light and the
// gradient themes; the launcher's own sign-in popup, before and after a wrong password; a failed
// installation in the list, on the grid and on its page; a game copied into a second library folder, and a
// hovered row of a game not installed, on every theme; a hovered grid card, the install dialog's three
// forms and the changelog on the light, dark and a gradient theme; a profile that cannot load; the copies
// of a game started, refused and uninstalled; the window at its least size and above, in both languages,
// and there a running game's menus and the removal question of a library deep in the folders.
// The screenshots go to <build>/screenshots/screens_*.png.
#include "screens_fixture.h"

#include "core/setting_ids.h"
#include "games/library_manager.h"
#include "item_hooks.h"
#include "support/zip_fixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

using namespace app_testing;

struct WindowPoint
{
    int x, y;
};

// The middle of the item whose label ends with `ending` as the frame `frame` draws lays it out (the test
// build's item hooks report every item), in window coordinates; nullopt when that frame has no such item.
std::optional<WindowPoint> ItemPlace(const std::string& ending, const std::function<void()>& frame)
{
    struct Sink : ImGuiItemHookSink
    {
        std::string ending;
        std::map<ImGuiID, ImRect> boxes;
        std::optional<ImRect> found;
    } sink;
    sink.User = &sink;
    sink.ending = ending;
    sink.ItemAdd = [](void* user, ImGuiID id, const ImRect& box) { static_cast<Sink*>(user)->boxes[id] = box; };
    sink.ItemInfo = [](void* user, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
        Sink& self = *static_cast<Sink*>(user);
        if (label && std::string_view(label).ends_with(self.ending) && self.boxes.contains(id))
            self.found = self.boxes[id];
    };
    ImGuiContext& context = *ImGui::GetCurrentContext();
    context.TestEngine = &sink;
    context.TestEngineHookItems = true;
    frame();
    context.TestEngine = nullptr;
    context.TestEngineHookItems = false;
    if (!sink.found)
        return std::nullopt;
    const ImVec2 middle = sink.found->GetCenter() - ImGui::GetMainViewport()->Pos;
    return WindowPoint{static_cast<int>(middle.x), static_cast<int>(middle.y)};
}
// A second copy of the installed game 77, in the library folder "second_library" with `program` as its
// program, added to the libraries and listed; its library folder.
fs::path AddSecondCopy(AppCore& app, const Sandbox& sandbox, const std::string& program)
{
    const fs::path second = sandbox.Launcher() / "second_library";
    WriteFile(second / "appmanifest_77.acf", "appid=77\ntitle=Северный ветер\napppath=Wind\nexecutelaunch=wind.sh");
    WriteFile(second / "common/Wind/wind.sh", program);
    fs::permissions(second / "common/Wind/wind.sh", fs::perms::owner_all);
    EXPECT_TRUE(app.GetLibraryManager()->AddFolder(second.string(), false));
    app.GetGameManager()->ScanGames();
    EXPECT_EQ(app.GetGameManager()->GetGames().size(), 2u);
    return second;
}

// Selects the page of the copy of game 77 in `folder`.
void SelectCopyPage(AppCore& app, const fs::path& folder)
{
    GameManager& games = *app.GetGameManager();
    UIController& ui = *app.GetUIController();
    for (std::size_t i = 0; i < games.GetGames().size(); ++i)
        if (games.GetGame(static_cast<int>(i)).appid == 77 && games.GetGame(static_cast<int>(i)).libraryFolder == folder.string())
            ui.selection.selectedIndex = static_cast<int>(i);
    ui.selection.libraryView = LibraryView::Game;
}

// The community section, then the settings window on each of its tabs (`shoot` takes the picture named
// "community", "settings_general", "settings_colors", "settings_storage"); the window stays open.
void ShootCommunityAndSettings(UIController& ui, const std::function<void(const char*)>& shoot)
{
    ui.SetActiveSection(NavSection_Community);
    shoot("community");
    const char* const tabs[] = {"settings_general", "settings_colors", "settings_storage"};
    for (int tab = 0; tab < 3; ++tab)
    {
        ui.accountScreens.settingsTab = tab;
        ui.dialogs.settingsRequested = true;
        shoot(tabs[tab]);
    }
}

constexpr WindowPoint kSecondCopyCard{840, 400};
constexpr float kGridScrollNotches = 4.0f;
constexpr WindowPoint kNotInstalledRow{150, 279};
constexpr WindowPoint kGridMiddle{700, 400};
constexpr WindowPoint kFirstCard{536, 300};  // (the grid's first card on the 1024 x 768 window)

// The grid of all games instead of a page, with the pointer over it and scrolled down to its second row
// of cards (the third and fourth game); `frames` lets the launcher draw between the steps.
void ShowGridScrolled(X11Connection& x11, unsigned long window, UIController& ui, const std::function<void()>& frames)
{
    ui.selection = LibrarySelection{};
    frames();
    x11.MovePointer(window, kGridMiddle.x, kGridMiddle.y);
    frames();
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -kGridScrollNotches);
}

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

        ui.dialogs.showLogoutDialog = true;
        Shoot(look, "logout");
        ui.dialogs.showLogoutDialog = false;
        Frames(2);

        app->GetGameManager()->SetGameRunning(77, true);
        ui.dialogs.gamesRunning.show = true;
        ui.dialogs.gamesRunning.heldAction = AccountAction::Quit;
        Shoot(look, "games_running");
        ui.dialogs.gamesRunning.show = false;
        ui.dialogs.gamesRunning.heldAction = AccountAction::None;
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
    for (const Look& look : {Look{"dark", 0, "en"}, Look{"dark", 0, "ru"}, Look{"light", 1, "en"}})
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        GameManager& games = *app->GetGameManager();
        ASSERT_TRUE(games.IsGameInstalled(77));
        ui.SetActiveSection(NavSection_Library);

        ui.selection.selectedIndex = -1;
        ui.selection.selectedRuzodAppid = -1;
        ui.selection.libraryView = LibraryView::AllGames;
        Shoot(look, "library_grid");

        ui.selection.selectedIndex = 0;
        ui.selection.libraryView = LibraryView::Game;
        Shoot(look, "library_page");
        // The gear menu, opened by a click on the gear (its place on the 1024 x 768 window).
        Click(934, 362);
        Shoot(look, "library_gear_menu");
        if (!ImGui::GetCurrentContext()->OpenPopupStack.empty())
            ImGui::ClosePopupToLevel(0, true);
        Frames(2);

        ui.dialogs.propertiesGame = CopyOf(games.GetGame(0));
        Shoot(look, "library_properties");
        // (the options tab, the tallest, in the same window)
        Click(490, 304);
        Shoot(look, "library_properties_options");
        ui.dialogs.propertiesGame.reset();
        Frames(2);

        ui.selection.selectedIndex = -1;
        ui.selection.selectedRuzodAppid = 1001;
        ui.selection.libraryView = LibraryView::Game;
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
        // (the next look downloads afresh: a kept package would resume and end before the graph had its
        // samples)
        fs::remove_all(sandbox.Launcher() / "norvolibary/downloading");
    }
}

// The title bar on the light theme and the gradient themes whose bar is lightest, with the profile name
// online, while a game runs and disconnected (screens_title_<theme>_en_<state>.png).
TEST_F(LauncherScreensTest, TitleBarOnTheLightAndGradientThemes)
{
    const Look looks[] = {{"title_light", 1, "en"},  {"title_10", 10, "en"}, {"title_13", 13, "en"}, {"title_15", 15, "en"},
                          {"title_16", 16, "en"},    {"title_17", 17, "en"}, {"title_18", 18, "en"}, {"title_dark", 0, "en"}};
    StartLauncher(looks[0]);
    for (const Look& look : looks)
    {
        SCOPED_TRACE(look.name);
        app->GetConfig()->SetTheme(look.theme);
        app->ApplyTheme(look.theme);
        Shoot(look, "online");
        app->GetGameManager()->SetGameRunning(77, true);
        Shoot(look, "running");
        app->GetGameManager()->SetGameRunning(77, false);
    }
    StopLauncher();
}

// A failed installation in the list, on the grid's card and on its page (screens_<look>_failed_*.png); a
// second one beside the longest title, whose mark must read whole in the list.
TEST_F(LauncherScreensTest, AFailedInstallInTheListTheGridAndOnItsPage)
{
    // (the grid's first card, A to Z, so the failure shows without scrolling)
    const int appid = catalogue.games[1].appid;
    for (const std::size_t failing : {1u, 2u})
        backend.SetRoute("GET", "/api/games/" + std::to_string(catalogue.games[failing].appid) + "/download",
                         testing_support::TextReply("gone", 404));
    for (const Look& look : {Look{"dark", 0, "en"}, Look{"light", 1, "ru"}})
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        ui.SetActiveSection(NavSection_Library);
        for (const std::size_t failing : {1u, 2u})
        {
            const testing_support::DemoGame& game = catalogue.games[failing];
            app->GetGameManager()->InstallGame(game.appid, game.title, "", false, false, 0);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < deadline &&
                   app->GetDownloadManager()->GetState(game.appid) != DownloadState::Failed)
                Frames(1);
            ASSERT_EQ(app->GetDownloadManager()->GetState(game.appid), DownloadState::Failed);
        }
        ui.selection.selectedIndex = -1;
        ui.selection.selectedRuzodAppid = -1;
        ui.selection.libraryView = LibraryView::AllGames;
        Shoot(look, "failed_grid");
        ui.selection.selectedRuzodAppid = appid;
        ui.selection.libraryView = LibraryView::Game;
        Shoot(look, "failed_page");
        StopLauncher();
        fs::remove_all(sandbox.Launcher() / "norvolibary/downloading");
    }
}

// An installation that asked for a desktop shortcut where the user has no desktop folder: the game's page
// tells so (screens_<look>_shortcut_failed_page.png).
TEST_F(LauncherScreensTest, ADesktopShortcutThatCouldNotBeMadeOnItsPage)
{
    const Look looks[] = {{"dark", 0, "en"}, {"light", 1, "ru"}};
    for (std::size_t i = 0; i < std::size(looks); ++i)
    {
        const Look& look = looks[i];
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        // (a game of its own for each look: the one before stays installed)
        const testing_support::DemoGame& game = catalogue.games[i];
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        DownloadManager& downloads = *app->GetDownloadManager();
        downloads.SetUserEnvironment(sandbox.User());  // (its home has no "Desktop")
        ui.SetActiveSection(NavSection_Library);
        app->GetGameManager()->InstallGame(game.appid, game.title, "", true, false, 0);
        FramesWhile([&] { return !downloads.DesktopShortcutFailed(game.appid); }, 30s);
        ASSERT_TRUE(downloads.DesktopShortcutFailed(game.appid));
        ui.selection.selectedIndex = -1;
        ui.selection.selectedRuzodAppid = game.appid;
        ui.selection.libraryView = LibraryView::Game;
        Shoot(look, "shortcut_failed_page");
        EXPECT_TRUE(app->GetGameManager()->IsGameInstalled(game.appid));
        StopLauncher();
    }
}

// A game update whose download ends with the back end gone: while it runs, its line under the bar
// (screens_<look>_update_running.png); then the page's reason with Retry and Close, the list's row and
// the grid's card (screens_<look>_update_failed_page.png, _update_failed_grid.png); then the page once a
// click on Store and one on Library have run the update check, which nobody answers: the failure is still
// there (screens_<look>_update_failed_after_check.png). Then "Create desktop shortcut" from the game's
// menu where a file stands in the desktop folder's place: the page tells so
// (screens_<look>_menu_shortcut_failed_page.png).
TEST_F(LauncherScreensTest, AFailedUpdateAndAShortcutFromTheMenuThatCannotBeMade)
{
    const Look looks[] = {{"dark", 0, "en"}, {"light", 1, "ru"}};
    const std::string package = "/api/games/77/update/download";
    for (const Look& look : looks)
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        if (!backend.IsRunning())  // (the look before stopped it)
        {
            ASSERT_TRUE(backend.Start());
        }
        backend.SetRoute("GET", "/api/games/77/update/info", testing_support::JsonReply(R"({"version":"2.0.0"})"));
        testing_support::FakeReply stalled = testing_support::FileReply(std::string(400000, 'x'));
        stalled.stallAfter = 150000;
        stalled.stallFor = 60s;
        backend.SetRoute("GET", package, stalled);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        GameUpdateJob& updates = app->GetGameManager()->Updates();
        ProfileLibraryGame wind;
        wind.appid = 77;
        updates.CheckForUpdatesAsync({wind});
        FramesWhile([&] { return !updates.HasUpdate(77); }, 10s);
        ASSERT_TRUE(updates.HasUpdate(77));
        ui.SetActiveSection(NavSection_Library);
        ui.selection.selectedIndex = 0;
        ui.selection.libraryView = LibraryView::Game;
        Frames(2);
        const auto clickItem = [&](const std::string& ending) {
            const std::optional<WindowPoint> place = ItemPlace(ending, [&] { Frames(1); });
            ASSERT_TRUE(place) << ending;
            Click(place->x, place->y);
        };
        clickItem("##update");
        FramesWhile([&] { return updates.GetUpdateProgress() < 0.3f; }, 10s);
        Shoot(look, "update_running");
        backend.Stop();
        FramesWhile([&] { return updates.IsUpdateInProgress(); }, 30s);
        const std::string copy = app->GetGameManager()->GetGame(0).libraryFolder;
        ASSERT_EQ(updates.GetUpdateFailure(77, copy), "Download failed");
        Shoot(look, "update_failed_page");
        // (and in the least window the launcher allows, where the reason wraps)
        for (const WindowPoint size : {WindowPoint{640, 480}, WindowPoint{1024, 768}})
        {
            SDL_SetWindowSize(app->GetWindow(), size.x, size.y);
            FramesWhile([&] { return ImGui::GetIO().DisplaySize.x != static_cast<float>(size.x); }, 5s);
            if (size.x == 640)
                Shoot(look, "update_failed_page_640x480");
        }
        // (the grid scrolled to the updated game's card, the third)
        ShowGridScrolled(x11, window, ui, [&] { Frames(2); });
        Shoot(look, "update_failed_grid");
        x11.MovePointer(window, 0, 0);

        const fs::path desktop = sandbox.root / "home/Desktop";
        WriteFile(desktop, "not a folder");
        app->GetDownloadManager()->SetUserEnvironment(sandbox.User());
        ui.selection.selectedIndex = 0;
        ui.selection.libraryView = LibraryView::Game;
        Frames(2);
        // (the back end is still gone: the check the two clicks start gets no answer)
        const std::size_t logged = testing_support::ReadFile(sandbox.Log()).size();
        clickItem("##ruzod");
        clickItem("##library");
        FramesWhile([&] { return testing_support::ReadFile(sandbox.Log()).find("Update check: the back end answered for 0", logged) == std::string::npos; }, 10s);
        ASSERT_NE(testing_support::ReadFile(sandbox.Log()).find("Update check: the back end answered for 0", logged), std::string::npos);
        EXPECT_TRUE(updates.HasUpdate(77, copy));
        ASSERT_EQ(updates.GetUpdateFailure(77, copy), "Download failed");
        Shoot(look, "update_failed_after_check");
        clickItem("##dismiss_update_failure");
        ASSERT_TRUE(updates.GetUpdateFailure(77, copy).empty());
        clickItem("##gear_context_menu");
        clickItem("##create_shortcut");
        FramesWhile([&] { return !app->GetDownloadManager()->DesktopShortcutFailed(77); }, 10s);
        ASSERT_TRUE(app->GetDownloadManager()->DesktopShortcutFailed(77));
        Shoot(look, "menu_shortcut_failed_page");
        fs::remove(desktop);
        StopLauncher();
    }
}

// A game copied into a second library folder: two cards on the grid, the second one hovered, and one row
// in the list (screens_dark_en_copies_grid.png); then a row of a game that is not installed hovered on the
// dark theme (screens_dark_en_hovered_row.png).
TEST_F(LauncherScreensTest, AGameInTwoLibraryFoldersAndAHoveredRow)
{
    const Look look{"dark", 0, "en"};
    StartLauncher(look);
    AddSecondCopy(*app, sandbox, "#!/bin/sh\n");
    UIController& ui = *app->GetUIController();
    ui.SetActiveSection(NavSection_Library);
    ui.selection = LibrarySelection{};
    Frames(5);
    // (the places on the 1024 x 768 window: the second copy's card once the grid has scrolled to the copies'
    // row, then the row of "Тайна старого маяка")
    x11.MovePointer(window, kSecondCopyCard.x, kSecondCopyCard.y);
    Frames(4);
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -kGridScrollNotches);
    // (long enough a hover for the card's play-time lines, which only the hovered card shows)
    FramesWhile([] { return true; }, 2500ms);
    Shoot(look, "copies_grid");
    x11.MovePointer(window, kNotInstalledRow.x, kNotInstalledRow.y);
    Frames(10);
    Shoot(look, "hovered_row");
    StopLauncher();
}

// A game copied into a second library folder, started with a click on Play on the second copy's page
// (screens_dark_<language>_copies_started.png: it runs, in its own folder); the first copy, whose program
// has gone, refused with its notice (screens_dark_<language>_copies_refused.png); then demo game 1001 in
// both folders, the first copy uninstalled from its page, and the second copy's page once the update check
// has answered: Play, no update (screens_dark_<language>_copies_one_left.png).
TEST_F(LauncherScreensTest, CopiesOfAGameStartedRefusedAndUninstalled)
{
    for (const Look& look : {Look{"dark", 0, "en"}, Look{"dark", 0, "ru"}})
    {
        SCOPED_TRACE(look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        GameManager& games = *app->GetGameManager();
        const fs::path first = sandbox.Launcher() / "norvolibary";
        const fs::path second = AddSecondCopy(*app, sandbox, "#!/bin/sh\nprintf '%s' \"$PWD\" > ran.txt\nexec sleep 30\n");
        ASSERT_EQ(games.GetGames().size(), 2u);
        ui.SetActiveSection(NavSection_Library);
        const auto showPage = [&](const fs::path& folder) {
            SelectCopyPage(*app, folder);
            Frames(3);
        };
        const auto click = [&](const std::string& suffix) {
            const std::optional<WindowPoint> place = ItemPlace(suffix, [&] { Frames(1); });
            ASSERT_TRUE(place) << suffix;
            Click(place->x, place->y);
        };

        showPage(second);
        click("##play");
        FramesWhile([&] { return !fs::exists(second / "common/Wind/ran.txt"); }, 5s);
        EXPECT_EQ(testing_support::ReadFile(second / "common/Wind/ran.txt"), (second / "common/Wind").string());
        Shoot(look, "copies_started");
        games.StopGame(77);
        FramesWhile([&] { return games.IsAnyGameRunning(); }, 10s);

        // The second copy's game folder open to other users: not started, and its page names the folder.
        fs::permissions(second / "common/Wind", fs::perms::all);
        fs::remove(second / "common/Wind/ran.txt");
        click("##play");
        EXPECT_TRUE(games.GetRefusedLaunch());
        Frames(3);
        EXPECT_FALSE(fs::exists(second / "common/Wind/ran.txt"));
        Shoot(look, "copies_untrusted");
        fs::permissions(second / "common/Wind", fs::perms::others_write | fs::perms::group_write, fs::perm_options::remove);
        games.DismissRefusedLaunch();

        fs::remove(first / "common/Wind/wind.sh");
        showPage(first);
        click("##play");
        EXPECT_TRUE(games.GetRefusedLaunch());
        Shoot(look, "copies_refused");

        // Demo game 1001, at the back end's version, in both folders.
        const fs::path package = testing_support::DemoPackagePath(catalogue, 1001);
        const std::string manifest = testing_support::ReadFile(testing_support::DemoManifestPath(catalogue, 1001));
        for (const fs::path& folder : {first, second})
        {
            ASSERT_TRUE(games.Updates().UnzipArchive(package.string(), (folder / "common/NorthernFrontier").string()));
            WriteFile(folder / "appmanifest_1001.acf", manifest);
        }
        ASSERT_TRUE(games.Updates().SaveVersion(1001, catalogue.games[0].version));
        games.ScanGames();
        for (std::size_t i = 0; i < games.GetGames().size(); ++i)
            if (games.GetGame(static_cast<int>(i)).appid == 1001 && games.GetGame(static_cast<int>(i)).libraryFolder == first.string())
                ui.selection.selectedIndex = static_cast<int>(i);
        Frames(3);
        click("##gear_context_menu");
        click("##destruction");
        FramesWhile([&] { return games.IsDeleting(); }, 10s);
        games.ScanGames();
        const std::size_t checks = backend.RequestsTo("GET", "/api/games/1001/update/info").size();
        games.Updates().CheckForUpdatesAsync(app->GetAccountService()->GetLibraryGames());
        FramesWhile([&] { return backend.RequestsTo("GET", "/api/games/1001/update/info").size() == checks; }, 10s);
        FramesWhile([] { return true; }, 500ms);
        for (std::size_t i = 0; i < games.GetGames().size(); ++i)
            if (games.GetGame(static_cast<int>(i)).appid == 1001)
                ui.selection.selectedIndex = static_cast<int>(i);
        EXPECT_FALSE(games.Updates().HasUpdate(1001));
        Shoot(look, "copies_one_left");
        StopLauncher();
        fs::remove_all(second);
    }
}

// A game copied into a second library folder, both copies offered an update: the second copy's update
// running on its page (screens_<look>_copies_update_running.png), the first copy's page meanwhile, its
// Update waiting with the line that says why (_copies_update_waits.png), and the grid's cards of the two
// (_copies_update_grid.png); then, the update done, the second
// copy's page with Play and the first copy's, still offered the update (_copies_updated_one.png,
// _copies_other_offered.png).
TEST_F(LauncherScreensTest, CopiesOfAGameUpdatedEachByItself)
{
    for (const Look& look : {Look{"dark", 0, "en"}, Look{"light", 1, "ru"}})
    {
        SCOPED_TRACE(look.language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        GameManager& games = *app->GetGameManager();
        GameUpdateJob& updates = games.Updates();
        const fs::path first = sandbox.Launcher() / "norvolibary";
        const fs::path second = AddSecondCopy(*app, sandbox, "#!/bin/sh\n");
        ASSERT_EQ(games.GetGames().size(), 2u);
        ASSERT_TRUE(updates.SaveVersion(77, "1.0"));
        const std::string newProgram = "#!/bin/sh\necho 2.0.0\n";
        testing_support::BuildZip(sandbox.root / "wind.zip", {{.name = "wind.sh", .data = newProgram},
                                                              {.name = "data.bin", .data = std::string(300000, 'w'), .store = true}});
        testing_support::FakeReply slow = testing_support::FileReply(testing_support::ReadFile(sandbox.root / "wind.zip"));
        slow.bytesPerSecond = 15000;  // (about 20 s: long enough for both pictures while it runs)
        backend.SetRoute("GET", "/api/games/77/update/download", slow);
        backend.SetRoute("GET", "/api/games/77/update/info", testing_support::JsonReply(R"({"version":"2.0.0"})"));
        ProfileLibraryGame wind;
        wind.appid = 77;
        updates.CheckForUpdatesAsync({wind});
        FramesWhile([&] { return !updates.HasUpdate(77, first.string()) || !updates.HasUpdate(77, second.string()); }, 10s);
        ASSERT_TRUE(updates.HasUpdate(77, first.string()) && updates.HasUpdate(77, second.string()));
        ui.SetActiveSection(NavSection_Library);
        const auto showPage = [&](const fs::path& folder) {
            SelectCopyPage(*app, folder);
            Frames(3);
        };

        showPage(second);
        const std::optional<WindowPoint> update = ItemPlace("##update", [&] { Frames(1); });
        ASSERT_TRUE(update);
        Click(update->x, update->y);
        FramesWhile([&] { return updates.GetUpdateProgress() < 0.2f; }, 10s);
        ASSERT_TRUE(updates.IsUpdating(77, second.string()));
        Shoot(look, "copies_update_running");
        showPage(first);
        Shoot(look, "copies_update_waits");
        // (the grid scrolled to the copies' row)
        ShowGridScrolled(x11, window, ui, [&] { Frames(2); });
        Shoot(look, "copies_update_grid");
        x11.MovePointer(window, 0, 0);
        FramesWhile([&] { return updates.IsUpdateInProgress(); }, 30s);
        ASSERT_EQ(updates.GetUpdateError(), "");
        FramesWhile([&] { return games.GetGames().size() != 2u; }, 5s);
        EXPECT_EQ(testing_support::ReadFile(second / "common/Wind/wind.sh"), newProgram);
        EXPECT_EQ(testing_support::ReadFile(first / "common/Wind/wind.sh"), "#!/bin/sh\n");
        EXPECT_FALSE(updates.HasUpdate(77, second.string()));
        EXPECT_TRUE(updates.HasUpdate(77, first.string()));
        showPage(second);
        Shoot(look, "copies_updated_one");
        showPage(first);
        Shoot(look, "copies_other_offered");
        StopLauncher();
        fs::remove_all(second);
    }
}

// A row of a game not installed, hovered, on every built-in theme (screens_theme<N>_en_hovered_row.png): its
// text against the row's highlight, to be read from the pixels.
TEST_F(LauncherScreensTest, AHoveredRowOnEveryTheme)
{
    StartLauncher(Look{"dark", 0, "en"});
    app->GetUIController()->SetActiveSection(NavSection_Library);
    x11.MovePointer(window, kNotInstalledRow.x, kNotInstalledRow.y);
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        const std::string name = "theme" + std::to_string(theme);
        app->GetConfig()->SetTheme(theme);
        app->ApplyTheme(theme);
        Shoot(Look{name.c_str(), theme, "en"}, "hovered_row");
    }
}

// A hovered grid card with its play-time lines, then the install dialog of a game, of content whose base
// game is installed and of content whose base game is missing (and offered nowhere), on the light, the
// dark and a gradient theme, and the changelog with its coloured words: the texts drawn in colours of their
// own, to be read from the pixels (screens_<look>_en_hovered_card.png, _install_game.png, _install_dlc.png,
// _install_dlc_no_base.png, _changelog.png).
TEST_F(LauncherScreensTest, AHoveredCardTheInstallDialogAndTheChangelogOnLightDarkAndGradientThemes)
{
    for (const Look& look : {Look{"light", 1, "en"}, Look{"dark", 0, "en"}, Look{"theme13", 13, "en"}})
    {
        SCOPED_TRACE(look.name);
        // (each look from a clean start: the changelog the look before wrote would open over everything)
        fs::remove(sandbox.Data("changelog.txt"));
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        ASSERT_FALSE(ui.dialogs.changelogAvailable);
        ui.SetActiveSection(NavSection_Library);
        ui.selection = LibrarySelection{};
        Frames(3);
        x11.MovePointer(window, kFirstCard.x, kFirstCard.y);
        // (long enough a hover for the card's play-time lines)
        FramesWhile([] { return true; }, 2500ms);
        Shoot(look, "hovered_card");
        x11.MovePointer(window, 2, 700);

        ui.OpenInstallDialog(1001, catalogue.games[0].title, 0, false);
        Shoot(look, "install_game");
        ImGui::ClosePopupToLevel(0, true);
        ui.OpenInstallDialog(5001, "Add-on", 77, true);
        Shoot(look, "install_dlc");
        ImGui::ClosePopupToLevel(0, true);
        ui.OpenInstallDialog(5002, "Add-on", 4242, true);
        Shoot(look, "install_dlc_no_base");
        ImGui::ClosePopupToLevel(0, true);

        WriteFile(sandbox.Data("changelog.txt"),
                  "en:\n{\n2.0.0\n- [color=added]Added:[/color] the speed graph\n- [color=fixed]Fixed:[/color] a stuck download\n"
                  "- [color=warning]Note:[/color] [b]bold[/b] and [code]code[/code]\n}\n");
        ui.dialogs.changelogAvailable = true;
        Shoot(look, "changelog");
        ui.dialogs.changelogAvailable = false;
        ImGui::ClosePopupToLevel(0, true);
        StopLauncher();
    }
}

// The profile when the back end fails its load, on the light and the rainbow theme: the reason in red, in
// the profile's panel (screens_<look>_en_profile_error.png).
TEST_F(LauncherScreensTest, AProfileThatCannotLoadOnTheLightAndRainbowThemes)
{
    for (const Look& look : {Look{"light", 1, "en"}, Look{"theme18", 18, "en"}})
    {
        SCOPED_TRACE(look.name);
        backend.SetRoute("GET", "/api/profile", testing_support::TextReply("down", 500));
        StartLauncher(look);
        FramesWhile([&] { return !app->GetAccountService()->HasProfileError(); }, 10s);
        ASSERT_TRUE(app->GetAccountService()->HasProfileError());
        app->GetUIController()->SetActiveSection(NavSection_Profile);
        Shoot(look, "profile_error");
        StopLauncher();
        testing_support::AddDemoRoutes(backend, catalogue);
    }
}

// The window at its least size, a little over it and its first size, in both languages: the library with
// an installed game's page, a game's page whose installation failed, one whose installation was refused
// for a folder others can write to, one not installed and one downloading (its speed graph over the
// header image), a row of the list under the pointer (cut short, with its tooltip), the store, the
// community section, the settings window on each tab, the install dialog, the same with a second library
// folder, deep in a home and open to others, chosen, and the changelog (screens_<w>x<h>_<language>_*.png).
// Then the settings
// window and the changelog, each opened at the first size, after the window has gone to its least
// (screens_shrunk_<language>_settings.png, _changelog.png).
TEST_F(LauncherScreensTest, TheWindowAtItsLeastSizeAndAbove)
{
    const testing_support::DemoGame& downloading = catalogue.games[1];
    const testing_support::DemoGame& refused = catalogue.games[3];
    // (deep in a home, as a user's own games folder would be, but others may write to it)
    const fs::path openFolder = sandbox.root / "home" / "player" / ".local" / "share" / "games" / "norvolibary";
    fs::create_directories(openFolder);
    fs::permissions(openFolder, fs::perms::all);
    // (a package far longer than the pictures take, in small steady pieces)
    testing_support::FakeReply paced = testing_support::FileReply(std::string(40000000, 'x'));
    paced.bytesPerSecond = 400000;
    backend.SetRoute("GET", "/api/games/" + std::to_string(downloading.appid) + "/download", paced);
    for (const char* language : {"en", "ru"})
    {
        const std::string changelog = std::string(language) +
                                      ":\n{\n2.0.0\n- [color=added]+[/color] the speed graph\n- [color=fixed]![/color] a stuck download\n}\n";
        StartLauncher(Look{"dark", 0, language});
        UIController& ui = *app->GetUIController();
        FailInstallOnItsPage();
        app->GetGameManager()->InstallGame(refused.appid, refused.title, openFolder.string(), false, false, 0);
        FramesWhile([&] { return app->GetDownloadManager()->GetState(refused.appid) != DownloadState::Failed; }, 10s);
        app->GetGameManager()->InstallGame(downloading.appid, downloading.title, "", false, false, 0);
        FramesWhile([&] { return app->GetDownloadManager()->GetDownloadSpeedHistory(downloading.appid).size() < 4; }, 10s);
        for (const WindowPoint size : {WindowPoint{640, 480}, WindowPoint{700, 520}, WindowPoint{1024, 768}})
        {
            const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
            const Look look{name.c_str(), 0, language};
            SDL_SetWindowSize(app->GetWindow(), size.x, size.y);
            FramesWhile([&] { return ImGui::GetIO().DisplaySize.x != static_cast<float>(size.x) ||
                                     ImGui::GetIO().DisplaySize.y != static_cast<float>(size.y); },
                        5s);
            x11.MovePointer(window, 2, size.y - 2);  // (the window's corner: no tooltip over the page)
            ui.SetActiveSection(NavSection_Library);
            ui.selection.selectedIndex = 0;
            ui.selection.selectedRuzodAppid = -1;
            ui.selection.libraryView = LibraryView::Game;
            Shoot(look, "game_page");
            ui.selection.selectedIndex = -1;
            ui.selection.selectedRuzodAppid = 1001;
            Shoot(look, "failed_page");
            ui.selection.selectedRuzodAppid = refused.appid;
            Shoot(look, "refused_page");
            ui.selection.selectedRuzodAppid = 1003;
            Shoot(look, "not_installed_page");
            ui.selection.selectedRuzodAppid = downloading.appid;
            Shoot(look, "downloading_page");
            // (the list's row of the longest title, under the pointer: cut short, it shows a tooltip)
            x11.MovePointer(window, kNotInstalledRow.x, kNotInstalledRow.y);
            Shoot(look, "row_tooltip");
            x11.MovePointer(window, 2, size.y - 2);
            ui.SetActiveSection(NavSection_Ruzod);
            Shoot(look, "store");
            ShootCommunityAndSettings(ui, [&](const char* what) { Shoot(look, what); });
            ImGui::ClosePopupToLevel(0, true);
            Frames(2);
            ui.OpenInstallDialog(1003, catalogue.games[2].title, 0, false);
            Shoot(look, "install_dialog");
            ImGui::ClosePopupToLevel(0, true);
            // (the folder open to others as a second library, chosen in the dialog)
            ASSERT_TRUE(app->GetLibraryManager()->AddFolder(openFolder.string(), false));
            ui.OpenInstallDialog(1003, catalogue.games[2].title, 0, false);
            Frames(3);
            const std::vector<std::string>& offered = ui.library.installLibraryPaths;
            ui.library.installLibraryIndex =
                static_cast<int>(std::find(offered.begin(), offered.end(), openFolder.string()) - offered.begin());
            Shoot(look, "install_refused");
            ImGui::ClosePopupToLevel(0, true);
            app->GetLibraryManager()->ForgetFolder(openFolder.string());
            Frames(2);
            WriteFile(sandbox.Data("changelog.txt"), changelog);
            ui.dialogs.changelogAvailable = true;
            Shoot(look, "changelog");
            ui.dialogs.changelogAvailable = false;
            ImGui::ClosePopupToLevel(0, true);
            Frames(2);
        }
        // Opened at the first size (where the loop ended), then the window made its least.
        const Look shrunk{"shrunk", 0, language};
        const auto shrink = [&] {
            SDL_SetWindowSize(app->GetWindow(), 640, 480);
            FramesWhile([&] { return ImGui::GetIO().DisplaySize.x != 640.0f || ImGui::GetIO().DisplaySize.y != 480.0f; }, 5s);
        };
        const auto grow = [&] {
            SDL_SetWindowSize(app->GetWindow(), 1024, 768);
            FramesWhile([&] { return ImGui::GetIO().DisplaySize.x != 1024.0f || ImGui::GetIO().DisplaySize.y != 768.0f; }, 5s);
        };
        ui.dialogs.settingsRequested = true;
        Frames(5);
        shrink();
        Shoot(shrunk, "settings");
        ImGui::ClosePopupToLevel(0, true);
        Frames(2);
        grow();
        WriteFile(sandbox.Data("changelog.txt"), changelog);
        ui.dialogs.changelogAvailable = true;
        Frames(5);
        shrink();
        Shoot(shrunk, "changelog");
        ui.dialogs.changelogAvailable = false;
        ImGui::ClosePopupToLevel(0, true);
        Frames(2);
        StopLauncher();
        fs::remove(sandbox.Data("changelog.txt"));
        fs::remove_all(sandbox.Launcher() / "norvolibary/downloading");
    }
}

// At the window's least size, in both languages: the menus of a running game, which say why Uninstall
// waits, each opened where it was clicked: the list row's, the grid card's and the page's gear menu
// (screens_least_<language>_running_row_menu.png, _running_card_menu.png, _running_gear_menu.png); then
// the removal question of a library deep in the folders that holds a game of a long title, once where the
// library's folder goes with it and once where the files stay (_remove_library.png,
// _remove_library_keeps.png).
TEST_F(LauncherScreensTest, RunningGameMenusAndTheRemovalQuestionAtTheLeastSize)
{
    const fs::path deep = sandbox.root / "My Games Folder" / "Some Deep Folder" / "Another Long Folder Name";
    fs::create_directories(deep);
    const LibraryAddResult made = PrepareLibraryIn(deep.string());
    ASSERT_EQ(made.outcome, LibraryAddOutcome::Ready);
    const std::string library = made.library.path;
    WriteFile(fs::path(library) / "appmanifest_78.acf",
              "appid=78\ntitle=Тайна старого маяка: возвращение смотрителя на остров туманов\napppath=Lighthouse\nexecutelaunch=run.sh");
    WriteFile(fs::path(library) / "common/Lighthouse/run.sh", "#!/bin/sh\n");
    for (const char* language : {"en", "ru"})
    {
        const Look look{"least", 0, language};
        SCOPED_TRACE(language);
        StartLauncher(look);
        UIController& ui = *app->GetUIController();
        GameManager& games = *app->GetGameManager();
        SDL_SetWindowSize(app->GetWindow(), 640, 480);
        FramesWhile([&] { return ImGui::GetIO().DisplaySize.x != 640.0f || ImGui::GetIO().DisplaySize.y != 480.0f; }, 5s);
        games.SetGameRunning(77, true);
        ui.SetActiveSection(NavSection_Library);
        ui.selection = LibrarySelection{};
        Frames(3);
        const auto openAt = [&](const std::string& ending, ImGuiMouseButton button) {
            const std::optional<WindowPoint> place = ItemPlace(ending, [&] { Frames(1); });
            ASSERT_TRUE(place) << ending;
            x11.MovePointer(window, place->x, place->y);
            Frames(4);
            ImGui::GetIO().AddMouseButtonEvent(button, true);
            Frames(2);
            ImGui::GetIO().AddMouseButtonEvent(button, false);
            Frames(2);
        };
        const auto closeMenus = [&] {
            ImGui::ClosePopupToLevel(0, true);
            x11.MovePointer(window, 2, 478);
            Frames(2);
        };
        openAt(app->GetLanguageManager()->Get("status_running") + "##row", ImGuiMouseButton_Right);
        Shoot(look, "running_row_menu");
        closeMenus();
        // (the favourites' grid holds the running game's card alone)
        games.GetGames()[0].favorite = true;
        ui.selection.libraryView = LibraryView::Favorites;
        Frames(3);
        openAt("##grid_click", ImGuiMouseButton_Right);
        Shoot(look, "running_card_menu");
        closeMenus();
        ui.selection.selectedIndex = 0;
        ui.selection.libraryView = LibraryView::Game;
        Frames(3);
        openAt("##gear_context_menu", ImGuiMouseButton_Left);
        Shoot(look, "running_gear_menu");
        closeMenus();
        games.SetGameRunning(77, false);

        ASSERT_TRUE(app->GetLibraryManager()->AddFolder(library, false));
        games.ScanGames();
        ui.accountScreens.settingsTab = 2;
        ui.dialogs.settingsRequested = true;
        Frames(3);
        const std::vector<DriveInfo> drives = app->GetLibraryManager()->GetDrives();
        for (std::size_t i = 0; i < drives.size(); ++i)
            if (drives[i].libraryPath == library)
                ui.accountScreens.storageLibraryIndex = static_cast<int>(i);
        Frames(3);
        for (const bool keeps : {false, true})
        {
            if (keeps)
                WriteFile(fs::path(library).parent_path() / "notes.txt", "mine");
            openAt("##storage_menu", ImGuiMouseButton_Left);
            openAt("##remove_library", ImGuiMouseButton_Left);
            Shoot(look, keeps ? "remove_library_keeps" : "remove_library");
            openAt("##remove_cancel", ImGuiMouseButton_Left);
        }
        fs::remove(fs::path(library).parent_path() / "notes.txt");
        app->GetLibraryManager()->ForgetFolder(library);
        StopLauncher();
    }
}

// The store, the profile, every settings tab and the storage manager, and the library with one game's
// page.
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
        ui.selection.selectedAppid = 77;
        ui.selection.selectedIndex = 0;
        ui.selection.libraryView = LibraryView::Game;
        Shoot(look, "game_page");

        ui.SetActiveSection(NavSection_Ruzod);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline && !app->GetRuzodService()->IsLoaded())
            Frames(1);
        Shoot(look, "store");
        ui.SetActiveSection(NavSection_Profile);
        Shoot(look, "profile");
        ShootCommunityAndSettings(ui, [&](const char* what) { Shoot(look, what); });
        StopLauncher();
    }
}

// Signed out with no web helper: the launcher's own sign-in popup, empty and after a wrong password.
TEST_F(LauncherScreensTest, SignInPopup)
{
    const Look looks[] = {{"dark", 0, "en"}, {"dark", 0, "ru"}, {"light", 1, "en"}, {"light", 1, "ru"}};
    for (const Look& look : looks)
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        StartLauncher(look, false);
        Shoot(look, "sign_in");
        SignInThroughPopup("wrong");
        FramesWhile([&] { return app->GetAccountService()->GetLoginMessage().empty(); }, 5s);
        Shoot(look, "sign_in_failed");
        StopLauncher();
    }
}

} // namespace
