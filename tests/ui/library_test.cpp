// The library screens: the decisions as tables (sort and groups, selection, the action row of every game
// state, the grid's columns and hover, the logo's drags, the install dialog's modes and folders, the
// speed graph's arithmetic), then the list, the install dialog and the properties window driven the way a
// user would in a headless context.
#include "drawn_frame.h"
#include "ui_fixture.h"

#include "../app/app_sandbox.h"
#include "app/app_fonts.h"
#include "core/logger.h"
#include "core/themes.h"

#include "games/download_manager.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "games/shortcuts.h"
#include "support/demo_catalogue.h"
#include "games/library_manager.h"
#include "games/shortcuts.h"
#include "online/network_client.h"
#include "online/account_service.h"
#include "online/cloud_save_service.h"
#include "online/favorites_service.h"
#include "online/ruzod_service.h"
#include "platform/session_bus.h"
#include "platform/trusted_folder.h"
#include "support/fake_backend.h"
#include "support/fake_routes_online.h"
#include "support/zip_fixture.h"
#include "ui/library_logic.h"
#include "ui/library_screens.h"
#include "ui/readable_colors.h"
#include "ui/speed_plot.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace ui_testing;

GameInfo Game(int appid, std::string title, bool favorite = false)
{
    GameInfo game;
    game.appid = appid;
    game.title = std::move(title);
    game.favorite = favorite;
    return game;
}

ProfileLibraryGame Owned(int appid, std::string title, int contextdlc = 0)
{
    ProfileLibraryGame game;
    game.appid = appid;
    game.title = std::move(title);
    game.contextdlc = contextdlc;
    return game;
}

std::vector<int> Appids(const std::vector<LibraryEntry>& entries)
{
    std::vector<int> appids;
    for (const LibraryEntry& entry : entries)
        appids.push_back(entry.appid);
    return appids;
}

std::vector<int> Appids(const std::vector<const LibraryEntry*>& entries)
{
    std::vector<int> appids;
    for (const LibraryEntry* entry : entries)
        appids.push_back(entry->appid);
    return appids;
}

//-----------------------------------------------------------------------------
// Rows, sort and groups
//-----------------------------------------------------------------------------

TEST(LibraryRows, SortTable)
{
    std::vector<GameInfo> installed = {Game(30, "Beta"), Game(10, "alpha"), Game(20, "Gamma", true)};
    const std::vector<ProfileLibraryGame> owned = {Owned(40, "Delta"), Owned(10, "alpha (owned)"), Owned(50, "Alpha")};
    const std::map<int, std::uint64_t> lastPlayed = {{30, 500}, {40, 900}, {50, 100}};
    const std::map<int, std::uint64_t> playTime = {{10, 60}, {20, 7200}, {50, 3600}};

    // Installed rows in ascending appid order, then owned rows not installed (10 is listed once).
    EXPECT_EQ(Appids(BuildListEntries(installed, owned, nullptr)), (std::vector<int>{10, 20, 30, 40, 50}));

    struct Case
    {
        int sortMode;
        std::vector<int> order;
    };
    const Case cases[] = {
        {0, {50, 30, 40, 20, 10}},  // byte-wise: capitals before "alpha"
        {1, {10, 20, 40, 30, 50}},
        {2, {40, 30, 50, 10, 20}},  // most recent first, never played last (in their former order)
        {3, {20, 50, 10, 30, 40}},  // most played first
        {9, {50, 30, 40, 20, 10}},  // any other value sorts as 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sortMode);
        std::vector<LibraryEntry> entries = BuildListEntries(installed, owned, nullptr);
        SortLibraryEntries(entries, c.sortMode, lastPlayed, playTime);
        EXPECT_EQ(Appids(entries), c.order);
    }
}

TEST(LibraryRows, GroupsGridRowsFilterAndHeaders)
{
    std::vector<GameInfo> installed = {Game(3, "C", true), Game(1, "A"), Game(1, "A again", true)};
    const std::vector<ProfileLibraryGame> owned = {Owned(5, "E"), Owned(4, "D"), Owned(3, "C owned")};
    const auto ownedFavorite = [](int appid) { return appid == 4; };

    // Every record of an appid is a row of its own, in the installed list's order.
    const std::vector<LibraryEntry> list = BuildListEntries(installed, owned, ownedFavorite);
    ASSERT_EQ(Appids(list), (std::vector<int>{1, 1, 3, 5, 4}));
    EXPECT_EQ(list[0].game, &installed[1]);
    EXPECT_EQ(list[1].game, &installed[2]);
    EXPECT_TRUE(list[1].installed);
    EXPECT_EQ(list[3].ownedGame, &owned[0]);

    const LibraryGroups groups = SplitFavorites(list);
    EXPECT_EQ(Appids(groups.favorites), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(Appids(groups.others), (std::vector<int>{1, 5}));
    EXPECT_TRUE(SplitFavorites({}).favorites.empty());

    // The grid keeps the installed list's order, then owned rows; favourites only when asked.
    EXPECT_EQ(Appids(BuildGridEntries(installed, owned, ownedFavorite, false)), (std::vector<int>{3, 1, 1, 5, 4}));
    EXPECT_EQ(Appids(BuildGridEntries(installed, owned, ownedFavorite, true)), (std::vector<int>{3, 1, 4}));

    EXPECT_TRUE(MatchesFilter("Pixel Harbor", ""));
    EXPECT_TRUE(MatchesFilter("Pixel Harbor", "harb"));
    EXPECT_TRUE(MatchesFilter("Северный рубеж", "СЕВЕР"));
    EXPECT_TRUE(MatchesFilter("Ёлка", "ёл"));
    EXPECT_FALSE(MatchesFilter("Pixel Harbor", "maяк"));

    // A row's mark reads whole: the title gives way with "..." (one pixel per byte here).
    const auto bytes = [](const std::string& text) { return static_cast<float>(text.size()); };
    EXPECT_EQ(ListRowText("North", "", 5.0f, bytes), "North");
    EXPECT_EQ(ListRowText("North", "failed", 16.0f, bytes), "North \xE2\x80\x93 failed");
    EXPECT_EQ(ListRowText("Lighthouse", "failed", 18.0f, bytes), "Ligh... \xE2\x80\x93 failed");
    EXPECT_EQ(ListRowText("Маяк и море", "ошибка", 27.0f, bytes), "Мая... \xE2\x80\x93 ошибка");
    EXPECT_EQ(ListRowText("Маяк и море", "ошибка", 32.0f, bytes), "Маяк и... \xE2\x80\x93 ошибка");  // (no "Маяк ...")
    EXPECT_EQ(ListRowText("Маяк и море", "ошибка обновления", 30.0f, bytes), "Ма... \xE2\x80\x93 ошибка о...");

    EXPECT_EQ(GroupHeaderLabel("Favorites", 12), "Favorites (12)");
    // 63 bytes at most, never a split character.
    EXPECT_LE(GroupHeaderLabel(std::string(70, 'a'), 1).size(), 63u);
    EXPECT_EQ(GroupHeaderLabel(std::string(62, 'a') + "Ж", 1), std::string(62, 'a'));
    // Invalid UTF-8 (lead bytes with no continuation, continuation bytes with no lead) is neither mended
    // nor a reason to cut more than the length asks; a cut never leaves stray continuation bytes behind.
    const std::string leads(20, '\xD0');
    const std::string strays(40, '\x80');
    EXPECT_EQ(GroupHeaderLabel(std::string(30, 'x') + leads + "Я", 3), std::string(30, 'x') + leads + "Я (3)");
    EXPECT_EQ(GroupHeaderLabel(std::string(60, 'x') + leads, 1), std::string(60, 'x') + leads.substr(0, 3));
    // (the last "x" counts as the lead byte of the stray bytes after it, and goes with them)
    EXPECT_EQ(GroupHeaderLabel(std::string(40, 'x') + strays, 1), std::string(39, 'x'));
    EXPECT_EQ(GroupHeaderLabel(strays + strays, 1), "");
}

// A game installed in two library folders is a row per copy, each with the hint that tells its folder from
// the other's; a game installed once has no hint. The hint gives way after the title, before the mark.
TEST(LibraryRows, EachCopyIsARowWithTheHintOfItsFolder)
{
    std::vector<GameInfo> installed = {Game(7, "Wind"), Game(3, "Sea"), Game(7, "Wind")};
    installed[0].libraryFolder = "/opt/halvane/norvolibary";
    installed[1].libraryFolder = "/opt/halvane/norvolibary";
    installed[2].libraryFolder = "/media/disk/KZL-Ruzod/norvolibary";
    const std::vector<LibraryEntry> list = BuildListEntries(installed, {}, nullptr);
    ASSERT_EQ(Appids(list), (std::vector<int>{3, 7, 7}));
    EXPECT_EQ(list[0].copyHint, "");
    EXPECT_EQ(list[1].game, &installed[0]);
    EXPECT_EQ(list[1].copyHint, "/opt/halvane");
    EXPECT_EQ(list[2].game, &installed[2]);
    EXPECT_EQ(list[2].copyHint, "/media/disk/KZL-Ruzod");
    EXPECT_NE(list[1].key, list[2].key);

    struct Case
    {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> hints;
    };
    const Case cases[] = {
        {"a shared start and end", {"/m/a/KZL-Ruzod/norvolibary", "/m/b/KZL-Ruzod/norvolibary"}, {"a", "b"}},
        {"only the end shared", {"/opt/norvolibary", "/m/b/KZL-Ruzod/norvolibary"}, {"/opt", "/m/b/KZL-Ruzod"}},
        {"one folder inside the other", {"/g/lib", "/g/lib/more"}, {"lib", "lib/more"}},
        {"three copies", {"/m/a/lib", "/m/b/lib", "/m/c/lib"}, {"a", "b", "c"}},
        {"a trailing slash", {"/m/a/", "/m/b"}, {"a", "b"}},
        {"the same folder twice", {"/g/lib", "/g/lib"}, {"lib", "lib"}},
        {"a folder not known", {"", "/g/lib"}, {"", "/g/lib"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyHints(c.folders), c.hints) << c.what;

    // (one pixel per byte)
    const auto bytes = [](const std::string& text) { return static_cast<float>(text.size()); };
    const std::string dash = " \xE2\x80\x93 ";
    EXPECT_EQ(ListRowText("Wind", "update", 40.0f, bytes, "second"), "Wind (second)" + dash + "update");
    EXPECT_EQ(ListRowText("Lighthouse", "", 16.0f, bytes, "second"), "Ligh... (second)");
    EXPECT_EQ(ListRowText("Lighthouse", "update", 25.0f, bytes, "second"), "Ligh... (se..." + dash + "update");

    // A row cut short has a tooltip with its whole title and mark and, for a copy, its whole folder; a row
    // that reads whole has none.
    struct Tip
    {
        const char* what;
        std::string title, mark, hint, folder;
        float room;
        std::string expected;
    };
    const Tip tips[] = {
        {"whole", "Wind", "update", "second", "/m/second", 40.0f, ""},
        {"whole, no hint", "Lighthouse", "", "", "/m/lib", 10.0f, ""},
        {"title cut", "Lighthouse", "", "", "/m/lib", 8.0f, "Lighthouse"},
        {"title and hint cut", "Lighthouse", "update", "second", "/m/second", 25.0f, "Lighthouse" + dash + "update\n/m/second"},
        {"hint cut", "Wind", "", "media/disk/second", "/m/media/disk/second", 16.0f, "Wind\n/m/media/disk/second"},
        {"mark cut", "Wind", "update available", "", "", 15.0f, "Wind" + dash + "update available"},
    };
    for (const Tip& t : tips)
    {
        const std::string shown = ListRowText(t.title, t.mark, t.room, bytes, t.hint);
        EXPECT_EQ(ListRowTooltip(shown, t.title, t.mark, t.hint, t.folder), t.expected) << t.what << ": " << shown;
    }
}

//-----------------------------------------------------------------------------
// Selection
//-----------------------------------------------------------------------------

TEST(LibrarySelectionRules, Table)
{
    struct Case
    {
        const char* what;
        LibrarySelection before;
        std::vector<int> installed;
        std::vector<int> ownedNotInstalled;
        LibrarySelection after;
    };
    constexpr LibraryView page = LibraryView::Game, grid = LibraryView::AllGames, favourites = LibraryView::Favorites;
    const Case cases[] = {
        {"nothing selected", {-1, -1, -1, favourites}, {1}, {}, {-1, -1, -1, favourites}},
        {"installed index still holds", {1, -1, 20, page}, {10, 20}, {}, {1, -1, 20, page}},
        {"owned selection holds", {-1, 30, 30, page}, {10}, {30}, {-1, 30, 30, page}},
        {"the game moved in the list", {0, -1, 20, page}, {20, 10}, {}, {0, -1, 20, page}},
        {"the game moved to another index", {1, -1, 10, page}, {20, 30, 10}, {}, {2, -1, 10, page}},
        {"uninstalled, still owned", {0, -1, 10, page}, {20}, {10}, {-1, 10, 10, page}},
        {"uninstalled, not owned: the grid", {0, -1, 10, page}, {20}, {}, {-1, -1, 10, grid}},
        {"owned game installed meanwhile", {-1, 7, 10, page}, {5, 10}, {}, {1, -1, 10, page}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const LibrarySelection after = RefreshLibrarySelection(c.before, c.installed, c.ownedNotInstalled);
        EXPECT_EQ(after.selectedIndex, c.after.selectedIndex);
        EXPECT_EQ(after.selectedRuzodAppid, c.after.selectedRuzodAppid);
        EXPECT_EQ(after.selectedAppid, c.after.selectedAppid);
        EXPECT_EQ(after.libraryView, c.after.libraryView);
    }
}

TEST(LibrarySelectionRules, AfterRemoval)
{
    struct Case
    {
        const char* what;
        LibrarySelection before;
        int removed;
        std::vector<int> installed;
        std::vector<int> owned;
        std::vector<int> ownedNotInstalled;
        LibrarySelection after;
    };
    constexpr LibraryView page = LibraryView::Game, grid = LibraryView::AllGames;
    const Case cases[] = {
        {"another game is shown", {1, -1, 20, page}, 10, {10, 20}, {}, {}, {1, -1, 20, page}},
        {"the grid is shown", {-1, -1, -1, grid}, 10, {10}, {}, {}, {-1, -1, -1, grid}},
        {"an owned one stays as owned", {0, -1, 10, page}, 10, {10, 20}, {30, 10}, {30}, {-1, 10, 10, page}},
        {"else the first other installed", {1, -1, 20, page}, 20, {10, 20}, {30}, {30}, {0, -1, 10, page}},
        {"an owned selection goes to an installed one", {-1, 30, 30, page}, 30, {30, 40}, {}, {}, {1, -1, 40, page}},
        {"else the first other owned", {0, -1, 10, page}, 10, {10}, {30, 40}, {30, 40}, {-1, 30, 30, page}},
        {"else nothing: the grid", {0, -1, 10, page}, 10, {10}, {}, {}, {-1, -1, -1, grid}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const LibrarySelection after = SelectAfterRemoval(c.before, c.removed, c.installed, c.owned, c.ownedNotInstalled);
        EXPECT_EQ(after.selectedIndex, c.after.selectedIndex);
        EXPECT_EQ(after.selectedRuzodAppid, c.after.selectedRuzodAppid);
        EXPECT_EQ(after.selectedAppid, c.after.selectedAppid);
        EXPECT_EQ(after.libraryView, c.after.libraryView);
    }
}

//-----------------------------------------------------------------------------
// Action row
//-----------------------------------------------------------------------------

TEST(LibraryActionRow, EveryGameState)
{
    struct Case
    {
        const char* state;
        GameStateInputs inputs;
        ActionRow row;
        bool ownedDetails;
    };
    // deleting installed running update updating (this copy) updateFailed installedNow downloadState
    // anotherUpdateRuns (of another game or copy; false when left out) starting (this copy)
    const Case cases[] = {
        {"uninstall runs (any game)", {true, true, true, true, true, true, false, DownloadState::None}, ActionRow::Uninstalling, true},
        {"uninstall runs, owned page", {true, false, false, false, false, false, false, DownloadState::Downloading}, ActionRow::Uninstalling, false},
        {"installed, running", {false, true, true, true, false, true, false, DownloadState::None}, ActionRow::Stop, true},
        {"installed, starting", {false, true, false, true, false, false, false, DownloadState::None, false, true}, ActionRow::Starting, true},
        {"starting, reported running", {false, true, true, false, false, false, false, DownloadState::None, false, true},
         ActionRow::Starting, true},
        {"uninstall runs, copy starting", {true, true, false, false, false, false, false, DownloadState::None, false, true},
         ActionRow::Uninstalling, true},
        {"installed", {false, true, false, false, false, false, false, DownloadState::None}, ActionRow::Play, true},
        {"installed, update offered", {false, true, false, true, false, false, false, DownloadState::None}, ActionRow::Update, true},
        {"installed, update running", {false, true, false, true, true, false, false, DownloadState::None}, ActionRow::Updating, true},
        {"installed, update failed", {false, true, false, true, false, true, false, DownloadState::None}, ActionRow::UpdateFailed, true},
        {"update offered, another update runs", {false, true, false, true, false, false, false, DownloadState::None, true}, ActionRow::Update, true},
        {"update failed, another update runs", {false, true, false, true, false, true, false, DownloadState::None, true}, ActionRow::UpdateFailed, true},
        {"update failed, its retry runs", {false, true, false, true, true, true, false, DownloadState::None}, ActionRow::Updating, true},
        {"update failed, offer gone since", {false, true, false, false, false, true, false, DownloadState::None}, ActionRow::Play, true},
        {"owned, installed meanwhile", {false, false, false, false, false, false, true, DownloadState::Completed}, ActionRow::Play, true},
        {"owned, queued or downloading", {false, false, false, false, false, false, false, DownloadState::Downloading}, ActionRow::Downloading, false},
        {"owned, unpacking", {false, false, false, false, false, false, false, DownloadState::Installing}, ActionRow::Unpacking, false},
        {"owned, failed", {false, false, false, false, false, false, false, DownloadState::Failed}, ActionRow::Failed, false},
        {"owned, no task", {false, false, false, false, false, false, false, DownloadState::None}, ActionRow::Install, true},
        {"owned, completed", {false, false, false, false, false, false, false, DownloadState::Completed}, ActionRow::Install, true},
        {"owned, cancelled", {false, false, false, false, false, false, false, DownloadState::Cancelled}, ActionRow::Install, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(ChooseActionRow(c.inputs), c.row);
        EXPECT_EQ(ShowOwnedDetails(c.inputs.downloadState), c.ownedDetails);
    }
    EXPECT_EQ(SanitizeContextDlc(1001), 1001);
    EXPECT_EQ(SanitizeContextDlc(-5), 0);
    EXPECT_EQ(SanitizeContextDlc(1000001), 0);
}

// What a list row and a grid card say besides the title: a failed installation or update shows on both,
// not only on its page; a task that has not failed leaves an owned game "not installed".
TEST(LibraryEntryStatus, EveryGameState)
{
    struct Case
    {
        const char* state;
        bool installed, running, update, updating, updateFailed;
        DownloadState download;
        EntryStatus status;
        const char* rowMark;
        const char* cardLine;
        bool starting = false;  // (the copy's cloud save is being restored before its start)
    };
    const Case cases[] = {
        {"installed, starting", true, false, true, false, false, DownloadState::None, EntryStatus::Starting, "status_starting",
         "starting_now", true},
        {"starting, reported running", true, true, false, false, false, DownloadState::None, EntryStatus::Starting,
         "status_starting", "starting_now", true},
        {"installed, running", true, true, true, false, false, DownloadState::None, EntryStatus::Running, "status_running", "installed"},
        {"installed, update offered", true, false, true, false, false, DownloadState::None, EntryStatus::Update, "status_update",
         "installed"},
        {"installed, its update runs", true, false, true, true, false, DownloadState::None, EntryStatus::Updating,
         "status_updating", "updating_now"},
        {"installed, update failed", true, false, true, false, true, DownloadState::None, EntryStatus::UpdateFailed,
         "status_update_failed", "update_failed"},
        {"update failed, offer gone since", true, false, false, false, true, DownloadState::None, EntryStatus::Installed, nullptr,
         "installed"},
        {"installed", true, false, false, false, false, DownloadState::Failed, EntryStatus::Installed, nullptr, "installed"},
        {"owned, failed", false, false, false, false, false, DownloadState::Failed, EntryStatus::InstallFailed,
         "status_install_failed", "install_failed"},
        {"owned, no task", false, false, false, false, false, DownloadState::None, EntryStatus::NotInstalled, nullptr,
         "not_installed"},
        {"owned, downloading", false, false, false, false, false, DownloadState::Downloading, EntryStatus::NotInstalled, nullptr,
         "not_installed"},
        {"owned, cancelled", false, false, false, false, false, DownloadState::Cancelled, EntryStatus::NotInstalled, nullptr,
         "not_installed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        const EntryStatus status =
            ChooseEntryStatus(c.installed, c.running, c.update, c.updating, c.updateFailed, c.download, c.starting);
        EXPECT_EQ(status, c.status);
        EXPECT_STREQ(ListRowMarkKey(status), c.rowMark);
        EXPECT_STREQ(GridCardStatusKey(status), c.cardLine);
    }
}

//-----------------------------------------------------------------------------
// Grid
//-----------------------------------------------------------------------------

TEST(LibraryGrid, ColumnsAndHoverTimings)
{
    const GridLayout wide = ComputeGridLayout(700.0f, 200.0f, 300.0f);
    EXPECT_EQ(wide.columns, 3);
    EXPECT_NEAR(wide.cardWidth, 213.33f, 0.01f);
    EXPECT_NEAR(wide.cardHeight, 320.0f, 0.01f);
    EXPECT_NEAR(wide.imageHeight, 240.0f, 0.01f);
    const GridLayout narrow = ComputeGridLayout(200.0f, 200.0f, 300.0f);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_FLOAT_EQ(narrow.cardWidth, 180.0f);

    // Hovered at 60 frames a second: full progress after 8 frames, no play time before 1.5 s, then the
    // lines fade in over about a third of a second, and out again once the pointer leaves.
    CardHover card;
    float now = 10.0f;
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 8; ++frame)
        card = StepCardHover(card, true, now += dt, dt);
    EXPECT_FLOAT_EQ(card.progress, 1.0f);
    while (now < 10.0f + 1.49f)
        card = StepCardHover(card, true, now += dt, dt);
    EXPECT_EQ(card.infoFade, 0.0f);
    EXPECT_TRUE(CardHoverMoving(card, card, true)); // (a resting hover waits for the lines)
    for (int frame = 0; frame < 21; ++frame)
        card = StepCardHover(card, true, now += dt, dt);
    EXPECT_FLOAT_EQ(card.infoFade, 1.0f);
    const CardHover ended = StepCardHover(card, true, now + dt, dt);
    EXPECT_FALSE(CardHoverMoving(card, ended, true)); // grown, lines shown: the hover asks for nothing more
    card = StepCardHover(card, false, now += dt, dt);
    EXPECT_EQ(card.hoverStart, 0.0f);
    EXPECT_LT(card.infoFade, 1.0f);
    for (int frame = 0; frame < 21; ++frame)
        card = StepCardHover(card, false, now += dt, dt);
    EXPECT_EQ(card.infoFade, 0.0f);
    EXPECT_EQ(card.progress, 0.0f);
}

//-----------------------------------------------------------------------------
// Logo
//-----------------------------------------------------------------------------

bool Finite(const LogoPlacement& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.scaleX) && std::isfinite(p.scaleY);
}

TEST(LibraryLogo, PlacementClampsAndDragsStayInsideAndFinite)
{
    const Rect image{100, 50, 1060, 360};  // 960 x 310
    // Base 320 x 80; a stored scale above the largest is drawn at the largest, below 0.1 at 0.1.
    const Rect huge = PlaceLogo(image, LogoPlacement{0.5f, 0.5f, 50.0f, 50.0f});
    EXPECT_FLOAT_EQ(huge.Width(), 960.0f);
    EXPECT_FLOAT_EQ(huge.Height(), 310.0f);
    const Rect tiny = PlaceLogo(image, LogoPlacement{0.0f, 1.0f, 0.0f, -3.0f});
    EXPECT_FLOAT_EQ(tiny.Width(), 32.0f);
    EXPECT_FLOAT_EQ(tiny.minX, 100.0f);
    EXPECT_FLOAT_EQ(tiny.maxY, 360.0f);

    // The top-left handle dragged right and down shrinks the logo and moves its stored x and y.
    const LogoPlacement start{0.5f, 0.5f, 0.5f, 0.5f};
    const LogoPlacement shrunk = ResizeLogo(start, start, 0, 32.0f, 8.0f, image);
    EXPECT_FLOAT_EQ(shrunk.scaleX, 0.4f);
    EXPECT_FLOAT_EQ(shrunk.scaleY, 0.4f);
    EXPECT_GT(shrunk.x, 0.5f);
    EXPECT_GT(shrunk.y, 0.5f);
    // The bottom-right handle leaves the position.
    const LogoPlacement grown = ResizeLogo(start, start, 4, 32.0f, 8.0f, image);
    EXPECT_FLOAT_EQ(grown.scaleX, 0.6f);
    EXPECT_FLOAT_EQ(grown.x, 0.5f);

    // A handle dragged through the opposite edge (new scale 0), an empty image, a logo as large as the
    // image: nothing divides by zero and nothing stored is not finite.
    const LogoPlacement throughEdge = ResizeLogo(start, start, 0, 160.0f, 40.0f, image);
    EXPECT_TRUE(Finite(throughEdge));
    EXPECT_FLOAT_EQ(throughEdge.scaleX, kLogoMinScale);
    const Rect empty{10, 10, 10, 10};
    EXPECT_TRUE(Finite(ResizeLogo(start, start, 2, 5.0f, 5.0f, empty)));
    EXPECT_TRUE(Finite(MoveLogo(start, start, 5.0f, 5.0f, empty)));
    const LogoPlacement full{0.5f, 0.5f, 3.0f, 3.875f};
    const LogoPlacement moved = MoveLogo(full, full, 100.0f, 100.0f, image);
    EXPECT_TRUE(Finite(moved));
    const LogoPlacement nan{std::nanf(""), 0.5f, 0.3f, 0.3f};
    EXPECT_TRUE(Finite(ResizeLogo(nan, start, 1, 1.0f, 1.0f, image)));
    EXPECT_TRUE(Finite(MoveLogo(start, start, INFINITY, 0.0f, image)));
    // Moving clamps to the image.
    const LogoPlacement far = MoveLogo(start, start, 5000.0f, -5000.0f, image);
    EXPECT_FLOAT_EQ(far.x, 1.0f);
    EXPECT_FLOAT_EQ(far.y, 0.0f);

    const Rect logo{200, 100, 400, 150};
    EXPECT_EQ(HoveredLogoHandle(logo, 201, 99), 0);
    EXPECT_EQ(HoveredLogoHandle(logo, 300, 150), 5);
    EXPECT_EQ(HoveredLogoHandle(logo, 405, 125), 3);
    EXPECT_EQ(HoveredLogoHandle(logo, 300, 125), -1);
}

//-----------------------------------------------------------------------------
// Speed graph arithmetic
//-----------------------------------------------------------------------------

TEST(SpeedGraph, UnitTicksAndScale)
{
    struct UnitCase
    {
        float max;
        float divisor;
        std::string label;
    };
    for (const UnitCase& c : {UnitCase{1023.0f, 1.0f, "B/s"}, UnitCase{1024.0f, 1024.0f, "KB/s"},
                              UnitCase{1048575.0f, 1024.0f, "KB/s"}, UnitCase{1048576.0f, 1048576.0f, "MB/s"}})
    {
        const SpeedUnit unit = ChooseSpeedUnit(c.max);
        EXPECT_EQ(unit.divisor, c.divisor) << c.max;
        EXPECT_EQ(unit.label, c.label) << c.max;
    }

    struct AxisCase
    {
        double top;
        double limit;
        double step;
        std::vector<double> ticks;
    };
    const AxisCase axes[] = {
        {3.0, 3.6, 1.0, {0, 1, 2, 3}},
        {100.0, 120.0, 50.0, {0, 50, 100}},
        {0.5, 0.6, 1.0, {0}},
        {40.0, 48.0, 10.0, {0, 10, 20, 30, 40}},
        {8.0, 9.6, 2.0, {0, 2, 4, 6, 8}},
    };
    for (const AxisCase& c : axes)
    {
        SCOPED_TRACE(c.top);
        const SpeedAxis axis = ComputeSpeedAxis(c.top);
        EXPECT_NEAR(axis.limit, c.limit, 1e-9);
        EXPECT_EQ(axis.step, c.step);
        EXPECT_EQ(axis.ticks, c.ticks);
    }
    EXPECT_TRUE(ComputeSpeedAxis(0.0).ticks.empty());

    EXPECT_FLOAT_EQ(ValueToPixelY(0.0, 120.0, 10.0f, 130.0f), 130.0f);
    EXPECT_FLOAT_EQ(ValueToPixelY(60.0, 120.0, 10.0f, 130.0f), 70.0f);
    EXPECT_FLOAT_EQ(ValueToPixelY(5.0, 0.0, 10.0f, 130.0f), 130.0f);
    EXPECT_FLOAT_EQ(IndexToPixelX(0, 5, 0.0f, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(IndexToPixelX(4, 5, 0.0f, 100.0f), 100.0f);
    EXPECT_EQ(SpeedTickLabel(50.0), "50");

    // One sample or nothing above 0: no graph. Below 1024 B/s the graph is labelled B/s.
    EXPECT_FALSE(LayoutSpeedPlot({0, 0}, {400, 200}, {5000.0f}, 30.0f, 22.0f).drawn);
    EXPECT_FALSE(LayoutSpeedPlot({0, 0}, {400, 200}, {0.0f, 0.0f}, 30.0f, 22.0f).drawn);
    const SpeedPlotLayout bytes = LayoutSpeedPlot({0, 0}, {400, 200}, {100.0f, 900.0f}, 30.0f, 22.0f);
    EXPECT_TRUE(bytes.drawn);
    EXPECT_STREQ(bytes.unit.label, "B/s");
    // A sample equal to a tick's value is drawn at that tick's height: the labels are true.
    const SpeedPlotLayout kb = LayoutSpeedPlot({0, 0}, {400, 200}, {51200.0f, 102400.0f}, 30.0f, 22.0f);
    ASSERT_TRUE(kb.drawn);
    EXPECT_STREQ(kb.unit.label, "KB/s");
    EXPECT_EQ(kb.axis.ticks, (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(kb.values, (std::vector<float>{50.0f, 100.0f}));
    // The ticks' labels never overlap: all of them where there is room, else every second (or third) from
    // the bottom, each kept on the axis.
    struct LabelCase
    {
        const char* what;
        std::vector<float> tickYs;  // bottom tick first, on an axis from 0 down to `bottom`
        float bottom;
        std::vector<std::size_t> labelled;
        std::vector<float> tops;
    };
    const LabelCase labelCases[] = {
        {"room for all", {200, 160, 120, 80, 40, 0}, 200, {0, 1, 2, 3, 4, 5}, {180, 150, 110, 70, 30, 0}},
        {"a short graph", {100, 75, 50, 25, 0}, 100, {0, 2, 4}, {80, 40, 0}},
        {"room for one", {30, 0}, 30, {0}, {10}},
        {"no ticks", {}, 100, {}, {}},
    };
    for (const LabelCase& c : labelCases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> labelled;
        std::vector<float> tops;
        for (const SpeedTickLabelPlace& place : PlaceSpeedTickLabels(c.tickYs, 0.0f, c.bottom, 20.0f))
            labelled.push_back(place.tick), tops.push_back(place.top);
        EXPECT_EQ(labelled, c.labelled);
        EXPECT_EQ(tops, c.tops);
    }

    // The unit's label lies inside the graph and above its plot area, however short the graph (a header
    // image's height in the least window among them): the line never runs through it.
    for (const float height : {70.0f, 100.0f, 200.0f})
    {
        SCOPED_TRACE(height);
        const SpeedPlotLayout layout = LayoutSpeedPlot({10, 20}, {400, height}, {102400.0f, 102400.0f}, 30.0f, 22.0f);
        ASSERT_TRUE(layout.drawn);
        EXPECT_GE(layout.unitPos.y, 20.0f);
        EXPECT_LE(layout.unitPos.y + 22.0f, layout.plotMin.y);
    }
}

//-----------------------------------------------------------------------------
// Install dialog decisions
//-----------------------------------------------------------------------------

TEST(InstallDialogDecisions, ModeAndFolderList)
{
    GameInfo heldGame = Game(7, "Held");
    GameInfo heldAddOn = Game(7, "Held add-on");
    heldAddOn.contextdlc = 3;
    EXPECT_FALSE(IsDlcInstallMode(0, std::nullopt));
    EXPECT_TRUE(IsDlcInstallMode(3, std::nullopt));
    EXPECT_FALSE(IsDlcInstallMode(3, heldGame));  // already installed as a game of its own
    EXPECT_TRUE(IsDlcInstallMode(3, heldAddOn));

    EXPECT_EQ(BuildInstallFolderList("/games/norvolibary", true, {"/games/norvolibary", "/mnt/b/KZL-Ruzod", "/mnt/b/KZL-Ruzod"}),
              (std::vector<std::string>{"/games/norvolibary", "/mnt/b/KZL-Ruzod"}));
    EXPECT_EQ(BuildInstallFolderList("/games/norvolibary", false, {"/mnt/b/KZL-Ruzod"}),
              (std::vector<std::string>{"/mnt/b/KZL-Ruzod"}));
    EXPECT_TRUE(BuildInstallFolderList("/games/norvolibary", false, {}).empty());

    EXPECT_EQ(LanguageItemIndex("English", {"Default", "Russian", "English"}), 2);
    EXPECT_EQ(LanguageItemIndex("Английский", {"Default", "Russian", "English"}), 0);
    EXPECT_EQ(FolderOfPath("/a/b/game.sh"), "/a/b");
    EXPECT_EQ(FolderOfPath("C:\\g\\x.exe"), "C:\\g");
    EXPECT_EQ(FolderOfPath("game"), "game");
}

// The pages a notice about `copy` must not show on (nor one where nothing was refused): another copy of
// the game, and another game in the same library folder.
std::vector<GameInfo> OtherPagesThan(const GameInfo& copy)
{
    GameInfo second = copy;
    second.libraryFolder = "/mnt/b/lib";
    GameInfo other = Game(copy.appid + 1, "Other");
    other.libraryFolder = copy.libraryFolder;
    return {second, other};
}

// A cloud save that a refused cache folder kept from being restored is told on the page of the copy that
// started, naming the folder and why (with whose folder, or the system's words, where there are any) in
// the user's language.
TEST(RefusedRestoreNoticeText, NamesTheFolderAndWhyOnItsCopysPage)
{
    LanguageManager language(HALVANE_DATA_DIR, "en");
    const auto text = [&](std::string_view key) { return language.Get(key); };
    GameInfo copy = Game(12, "Twelve");
    copy.libraryFolder = "/games/lib";
    const auto refused = [](platform::FolderRefusal why, std::string owner = {}, std::string system = {}) {
        RefusedRestore restore{12, "/games/lib", {}};
        restore.folder.path = "/opt/kzl/appcache";
        restore.folder.refusal = why;
        restore.folder.ownerName = std::move(owner);
        restore.folder.systemError = std::move(system);
        return std::optional<RefusedRestore>(restore);
    };
    const std::string head = "The cloud save was not restored before the start: a folder of the launcher's cache "
                             "cannot be used.\n/opt/kzl/appcache: ";
    EXPECT_EQ(RefusedRestoreNotice(refused(platform::FolderRefusal::LinkToFolderOthersCanWrite), copy, text),
              head + "it is a symbolic link to a folder other users can write.");
    EXPECT_EQ(RefusedRestoreNotice(refused(platform::FolderRefusal::LinkToOtherUsersFolder, "nobody"), copy, text),
              head + "it is a symbolic link to a folder of user nobody.");
    EXPECT_EQ(RefusedRestoreNotice(refused(platform::FolderRefusal::CannotCreate, {}, "No space left on device"), copy, text),
              head + "it cannot be used (No space left on device).");
    language.SetLanguage("ru");
    EXPECT_EQ(RefusedRestoreNotice(refused(platform::FolderRefusal::DanglingLink), copy, text),
              "Облачное сохранение не восстановлено перед запуском: папку кэша лаунчера нельзя использовать.\n"
              "/opt/kzl/appcache: это символическая ссылка, которая никуда не ведёт.");

    for (const GameInfo& page : OtherPagesThan(copy))
        EXPECT_EQ(RefusedRestoreNotice(refused(platform::FolderRefusal::DanglingLink), page, text), "");
    EXPECT_EQ(RefusedRestoreNotice(std::nullopt, copy, text), "");
}

// A start refused because another user could change the copy names the folder or file (the group where
// only a group with other members can write it) and, on a line of its own, what to do: "chmod go-w" with
// the path as one shell word for one others can write, a library folder of the user's own for another
// user's. Only on the page of the copy it concerns.
TEST(RefusedLaunchNoticeText, NamesTheFolderOrFileAnotherUserCouldChangeAndWhatToDo)
{
    LanguageManager language(HALVANE_DATA_DIR, "en");
    const auto text = [&](std::string_view key) { return language.Get(key); };
    GameInfo copy = Game(12, "Twelve");
    copy.libraryFolder = "/games/lib";
    const auto refused = [](const char* path, platform::FolderRefusal why, bool file, std::string group = {},
                            bool unchecked = false, bool defaultList = false) {
        platform::FolderProblem problem;
        problem.path = path;
        problem.refusal = why;
        problem.file = file;
        problem.groupName = std::move(group);
        problem.groupUnchecked = unchecked;
        problem.defaultList = defaultList;
        return std::optional<RefusedLaunch>(RefusedLaunch{12, "/games/lib", LaunchRefusal::Untrusted, problem});
    };
    struct Case
    {
        std::optional<RefusedLaunch> refused;
        std::string notice;
    };
    const std::string openAdvice = "Install the game into a library folder only you can write to, or take write access "
                                   "away from the others and start the game again: chmod go-w ";
    const std::string ownerAdvice = "Only its owner or an administrator can change it: choose a library folder of your "
                                    "own and install the game there again.";
    const Case cases[] = {
        {refused("/games/lib", platform::FolderRefusal::OpenToOthers, false),
         "The game could not be started: other users can write to the folder /games/lib.\n" + openAdvice + "/games/lib"},
        {refused("/games/lib/common/Twelve/run.sh", platform::FolderRefusal::OpenToOthers, true),
         "The game could not be started: other users can write to the file /games/lib/common/Twelve/run.sh.\n" +
             openAdvice + "/games/lib/common/Twelve/run.sh"},
        {refused("/games/lib/common/My Game", platform::FolderRefusal::OpenToOthers, false, "players"),
         "The game could not be started: members of group players can write to the folder /games/lib/common/My Game.\n" +
             openAdvice + "'/games/lib/common/My Game'"},
        {refused("/games/lib/appmanifest_12.acf", platform::FolderRefusal::OpenToOthers, true, "staff"),
         "The game could not be started: members of group staff can write to the file /games/lib/appmanifest_12.acf.\n" +
             openAdvice + "/games/lib/appmanifest_12.acf"},
        // (a group whose members could not be learned: its write alone is taken away)
        {refused("/games/lib/common/My Game", platform::FolderRefusal::OpenToOthers, false, "staff", true),
         "The game could not be started: the members of group staff could not be checked, and the group can write to "
         "the folder /games/lib/common/My Game.\nInstall the game into a library folder only you can write to, or take "
         "write access away from the group and start the game again: chmod g-w '/games/lib/common/My Game'"},
        {refused("/games/lib/common/Twelve/run.sh", platform::FolderRefusal::OpenToOthers, true, "staff", true),
         "The game could not be started: the members of group staff could not be checked, and the group can write to "
         "the file /games/lib/common/Twelve/run.sh.\nInstall the game into a library folder only you can write to, or "
         "take write access away from the group and start the game again: chmod g-w /games/lib/common/Twelve/run.sh"},
        // (a default access list, which write bits do not close: the list is removed)
        {refused("/games/lib/common/My Game", platform::FolderRefusal::OpenToOthers, false, "", false, true),
         "The game could not be started: a default access list lets other users write to what is made in the folder "
         "/games/lib/common/My Game.\nInstall the game into a library folder only you can write to, or remove that "
         "list and start the game again: setfacl -k '/games/lib/common/My Game'"},
        {refused("/games/lib/common", platform::FolderRefusal::OtherUser, false),
         "The game could not be started: another user owns the folder /games/lib/common.\n" + ownerAdvice},
        {refused("/games/lib/appmanifest_12.acf", platform::FolderRefusal::OtherUser, true),
         "The game could not be started: another user owns the file /games/lib/appmanifest_12.acf.\n" + ownerAdvice},
        // (a game that runs, and one that is only starting, each said as it is)
        {RefusedLaunch{12, "/games/lib", LaunchRefusal::GameStillRunning, std::nullopt},
         "The game could not be started: a game started from the launcher is still running."},
        {RefusedLaunch{12, "/games/lib", LaunchRefusal::AnotherStarting, std::nullopt},
         "The game could not be started: another game is being started from the launcher."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefusedLaunchNotice(c.refused, copy, text), c.notice);
    language.SetLanguage("ru");
    EXPECT_EQ(RefusedLaunchNotice(cases[0].refused, copy, text),
              "Не удалось запустить игру: другие пользователи могут записывать в папку /games/lib.\nУстановите игру в "
              "папку библиотеки, в которую можете записывать только вы, или запретите запись остальным и запустите "
              "игру снова: chmod go-w /games/lib");
    EXPECT_EQ(RefusedLaunchNotice(cases[6].refused, copy, text),
              "Не удалось запустить игру: список доступа по умолчанию позволяет другим пользователям записывать в то, "
              "что создаётся в папке /games/lib/common/My Game.\nУстановите игру в папку библиотеки, в которую можете "
              "записывать только вы, или удалите этот список и запустите игру снова: setfacl -k '/games/lib/common/My Game'");
    EXPECT_EQ(RefusedLaunchNotice(cases[4].refused, copy, text),
              "Не удалось запустить игру: состав группы staff проверить невозможно, а эта группа может записывать в "
              "папку /games/lib/common/My Game.\nУстановите игру в папку библиотеки, в которую можете записывать только "
              "вы, или запретите запись группе и запустите игру снова: chmod g-w '/games/lib/common/My Game'");

    for (const GameInfo& page : OtherPagesThan(copy))
        EXPECT_EQ(RefusedLaunchNotice(cases[0].refused, page, text), "");
    EXPECT_EQ(RefusedLaunchNotice(std::nullopt, copy, text), "");
}

//-----------------------------------------------------------------------------
// Screens driven in a headless context
//-----------------------------------------------------------------------------

// A library with a game library of its own (no download queue: installs are recorded), a library
// folder, and an account whose profile the fake back end serves.
class LibraryScreensTest : public UITest
{
protected:
    explicit LibraryScreensTest(const testing_support::ImGuiHarnessOptions& look = {}) : UITest(look)
    {
        libraryFolder = (temp / "launcher" / "norvolibary").string();
        std::filesystem::create_directories(libraryFolder);
        libraries.AddFolder(libraryFolder, true);
        games.SetLibraryManager(&libraries);
        games.SetInstallQueue([this](const InstallRequest& request) { installs.push_back(request); });
        app.games = &games;
        app.libraryPath = libraryFolder;
        app.config->SetToken("token");
    }

    // The account owns these games (after a profile load from the fake back end).
    void Own(const std::string& libraryJson)
    {
        ASSERT_TRUE(backend.Start());
        backend.SetRoute("GET", "/api/profile",
                         testing_support::JsonReply(R"({"username":"tester","library":)" + libraryJson + "}"));
        network = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        account = std::make_unique<AccountService>(network.get(), config.get());
        std::atomic<bool> done{false};  // (set on the account's worker)
        account->LoadProfile([&] { done = true; });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_FALSE(account->GetLibraryGames().empty());
        app.account = account.get();
    }
    GameInfo& Install(int appid, const std::string& title)
    {
        GameInfo game = Game(appid, title);
        game.exePath = libraryFolder + "/common/" + title + "/game.sh";
        games.GetGames().push_back(game);
        return games.GetGames().back();
    }
    // The key of the grid's first card of this appid.
    std::string CardKey(int appid)
    {
        std::vector<ProfileLibraryGame> owned = account ? account->GetLibraryGames() : std::vector<ProfileLibraryGame>();
        for (const LibraryEntry& entry : BuildGridEntries(games.GetGames(), owned, nullptr, false))
            if (entry.appid == appid)
                return entry.key;
        return {};
    }
    // How many visible items Dear ImGui found sharing the hovered item's ID in the last frame (what its
    // "conflicting ID" error box counts), 0 when none did.
    int IdConflicts() const
    {
        const ImGuiContext& g = *harness.Context();
        return g.DebugDrawIdConflictsId != 0 ? std::max(g.DebugDrawIdConflictsCount, 2) : 0;
    }
    // The items of the last frame with this label, in submission order.
    std::vector<testing_support::ImGuiHarnessItem> ItemsLabelled(const std::string& label) const
    {
        std::vector<testing_support::ImGuiHarnessItem> found;
        for (const testing_support::ImGuiHarnessItem& item : harness.Items())
            if (item.Label == label)
                found.push_back(item);
        return found;
    }
    // The install dialog's worker has described the drive of every folder the dialog offers (each row then
    // shows its free space, and the dialog's buttons have their places).
    bool InstallDrivesDescribed()
    {
        const std::vector<std::string>& offered = ui.library.installLibraryPaths;
        return !ui.library.installDrives.IsDescribing() &&
               std::all_of(offered.begin(), offered.end(),
                           [&](const std::string& folder) { return ui.library.installDrives.Find(folder) != nullptr; });
    }
    // Frames until `done` holds (10 s at most, a limit no passing run comes near); whether it holds.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Frame();
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    // Whether the launcher's frame shows `text` as a notice shows it: its lines break at a blank or after a
    // path's separator, so neither blanks nor line breaks are compared.
    bool NoticeShown(const std::string& text)
    {
        const auto bare = [](std::string shown) {
            std::erase_if(shown, [](char c) { return c == ' ' || c == '\n'; });
            return shown;
        };
        return bare(FrameText()).find(bare(text)) != std::string::npos;
    }
    // Closes the open menus (popups that are not modal), as a click elsewhere would, without the click.
    void CloseMenus()
    {
        harness.Frame([this] {
            ImGui::ClosePopupsExceptModals();
            ui.Draw(app);
        });
    }
    // A double click: two clicks within the double-click time.
    void DoubleClick(const std::string& label)
    {
        const auto item = harness.FindItem(label);
        ASSERT_TRUE(item);
        harness.MouseMove(item->Center());
        Frame();
        harness.MouseClick();
        Frame();
        harness.MouseClick();
        Frame();
    }

    // The properties window's tabs (general, location, options) as the last frame drew them. Tabs report
    // no label: they are the items on the row below the header's close button.
    std::vector<testing_support::ImGuiHarnessItem> PropertiesTabs() const
    {
        const std::vector<testing_support::ImGuiHarnessItem>& items = harness.Items();
        const std::string label = KeyLabel(app.Text("close_button"), "close_button");
        const auto close = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.Label == label; });
        std::vector<testing_support::ImGuiHarnessItem> tabs;
        if (close == items.end() || close + 1 == items.end())
            return tabs;
        std::copy_if(close + 1, items.end(), std::back_inserter(tabs),
                     [&](const auto& item) { return item.Rect.Min.y == (close + 1)->Rect.Min.y; });
        return tabs;
    }
    // Clicks the properties window's tab `index` (0 general, 1 location, 2 options); whether it was there.
    bool ShowPropertiesTab(std::size_t index)
    {
        const std::vector<testing_support::ImGuiHarnessItem> tabs = PropertiesTabs();
        if (tabs.size() != 3u)
            return false;
        harness.MouseMove(tabs[index].Center());
        Frame();
        harness.MouseClick();
        Frames(3);
        return true;
    }

    // The log, while this lives: what tells a test that an update check has ended (its last line says how
    // many games the back end answered for).
    struct CheckLog
    {
        explicit CheckLog(std::filesystem::path file) : path(std::move(file)) { LogOpen(path.string(), LogLevel::Info, false); }
        ~CheckLog() { LogClose(); }
        CheckLog(const CheckLog&) = delete;
        CheckLog& operator=(const CheckLog&) = delete;
        std::size_t Size() const { return testing_support::ReadFile(path).size(); }
        bool CheckEndedSince(std::size_t logged) const
        {
            return testing_support::ReadFile(path).find("Update check: the back end answered", logged) != std::string::npos;
        }
        std::filesystem::path path;
    };
    // Shows the screens another game library (one with a REST client, for updates) while this lives.
    struct ShownGames
    {
        ShownGames(UIApp& shownIn, GameManager& shown) : app(shownIn), before(shownIn.games) { app.games = &shown; }
        ~ShownGames() { app.games = before; }
        ShownGames(const ShownGames&) = delete;
        ShownGames& operator=(const ShownGames&) = delete;
        UIApp& app;
        GameManager* before;
    };
    // A game library with a REST client (for updates: the fixture's has none), holding these games
    // installed in the library folder.
    std::unique_ptr<GameManager> UpdatingLibrary(const std::vector<std::pair<int, std::string>>& installed)
    {
        auto library = std::make_unique<GameManager>(config.get(), network.get());
        library->Updates().SetUpdateTempFolder(temp.Path().string());
        for (const auto& [appid, title] : installed)
        {
            GameInfo game = Game(appid, title);
            game.exePath = libraryFolder + "/common/" + title + "/game.sh";
            game.libraryFolder = libraryFolder;
            library->GetGames().push_back(game);
        }
        return library;
    }
    // Points the launcher's host configuration at the fake back end.
    void UseBackendAsHost()
    {
        testing_support::WriteFile(temp / "kzlsystem/host.json",
                                   R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        ASSERT_TRUE(config->LoadHostConfig());
    }
    // The child window `name` of the last frame, or null.
    const ImGuiWindow* DrawnChild(const std::string& name) const
    {
        for (const ImGuiWindow* window : harness.Context()->Windows)
            if (window->Active && std::string_view(window->Name).find("/" + name + "_") != std::string_view::npos)
                return window;
        return nullptr;
    }
    // The game's update download on the fake back end: held until `released` (half a minute at most: a test that
    // fails first does not hang), then answered with 503, as a back end in trouble does.
    void HoldUpdateDownload(int appid, std::shared_ptr<std::atomic<bool>> released)
    {
        testing_support::FakeRoute download;
        download.path = "/api/games/" + std::to_string(appid) + "/update/download";
        download.handler = [released](const testing_support::RecordedRequest&) {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!released->load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            return testing_support::TextReply("unavailable", 503);
        };
        backend.SetRoute(download);
    }
    // Gives `downloads` a home folder with no "Desktop" in it, where no desktop shortcut can be made.
    void UseHomeWithoutDesktop(DownloadManager& downloads)
    {
        platform::UserEnvironment desktopless;
        desktopless.home = (temp / "home").string();
        std::filesystem::create_directories(desktopless.home);
        downloads.SetUserEnvironment(desktopless);
    }
    // The back end offers version 2.0 of each of `appids` and holds each update's download until the flag
    // returned is set (HoldUpdateDownload).
    std::shared_ptr<std::atomic<bool>> OfferUpdatesHeldUntilReleased(std::initializer_list<int> appids)
    {
        auto released = std::make_shared<std::atomic<bool>>(false);
        for (const int appid : appids)
        {
            const std::string path = "/api/games/" + std::to_string(appid);
            backend.SetRoute("GET", path + "/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));
            HoldUpdateDownload(appid, released);
        }
        return released;
    }
    // The page's update button and the list's row of a game with this title and mark.
    static std::string UpdateButton() { return std::string(kIconUpdate) + " Update##update"; }
    static std::string Row(const std::string& title, const std::string& mark)
    {
        return title + (mark.empty() ? "" : " \xE2\x80\x93 " + mark) + "##row";
    }

    std::string libraryFolder;
    LibraryManager libraries;
    GameManager games{config.get(), nullptr};
    std::vector<InstallRequest> installs;
    testing_support::FakeBackend backend;
    std::unique_ptr<NetworkClient> network;
    std::unique_ptr<AccountService> account;
};

TEST_F(LibraryScreensTest, ListRowsSelectAndADoubleClickOnAGameNotInstalledOpensTheInstallDialog)
{
    Install(20, "Pixel Harbor");
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":30,"title":"North","contextdlc":0}])");
    ui.SetActiveSection(NavSection_Library);
    Frame();
    // The owned game that is also installed is listed once; the grid shows while nothing is selected.
    EXPECT_TRUE(Shown("All games (2)##all_games_header"));
    EXPECT_TRUE(Shown("Favorites##grid_switch"));

    ASSERT_TRUE(Click("Pixel Harbor##row"));
    EXPECT_EQ(ui.selection.selectedIndex, 0);
    EXPECT_EQ(ui.selection.libraryView, LibraryView::Game);
    Frame();
    EXPECT_EQ(ui.selection.selectedAppid, 20);
    EXPECT_TRUE(Shown("\xEE\x82\x93 Play##play"));  // the page's play button

    // A hovered row's text takes a shade that reads on the highlight: the grey of a game not installed is
    // lightened on the dark theme's blue.
    const ImGuiStyle& style = harness.Context()->Style;
    const ImU32 plainGrey = ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_TextDisabled]);
    // (the list is a child window in the left panel's: two backgrounds under its rows)
    const ImU32 hoveredGrey = ImGui::ColorConvertFloat4ToU32(
        ReadableOnRow(style, ThemeId_Dark, style.Colors[ImGuiCol_TextDisabled], RowHighlight::Hovered, 2));
    ASSERT_NE(hoveredGrey, plainGrey);
    const auto listDraws = [&](ImU32 colour) {
        for (const ImGuiWindow* window : harness.Context()->Windows)
            if (window->Active && std::string_view(window->Name).find("/GameList_") != std::string_view::npos)
                for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
                    if (vertex.col == colour)
                        return true;
        return false;
    };
    EXPECT_TRUE(listDraws(plainGrey));
    harness.MouseMove(harness.FindItem("North##row")->Center());
    Frames(2);
    EXPECT_TRUE(listDraws(hoveredGrey));
    EXPECT_FALSE(listDraws(plainGrey));

    DoubleClick("North##row");
    EXPECT_EQ(ui.selection.selectedRuzodAppid, 30);
    EXPECT_EQ(ui.selection.selectedIndex, -1);
    Frames(2);
    EXPECT_TRUE(DialogShown(kInstallDialogId));
    EXPECT_EQ(ui.library.installDialog.appid, 30);
    EXPECT_EQ(ui.library.installDialog.gameName, "North");

    // Installing through the dialog hands the game library the selected folder.
    ASSERT_TRUE(Click("Install##install_confirm"));
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].appid, 30);
    EXPECT_EQ(installs[0].targetFolder, libraryFolder);
    EXPECT_TRUE(installs[0].desktopShortcut);
    EXPECT_FALSE(installs[0].startMenuShortcut);
    EXPECT_EQ(installs[0].isDlc, 0);
    Frame();
    EXPECT_FALSE(DialogShown(kInstallDialogId));

    // The filter narrows the list, letters without case.
    ui.library.filterText = "PIXEL";
    Frame();
    EXPECT_TRUE(Shown("Pixel Harbor##row"));
    EXPECT_FALSE(Shown("North##row"));
}

TEST_F(LibraryScreensTest, FailureReasonsAreShownInTheUsersLanguage)
{
    struct Case
    {
        const char* reason;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {"Download failed", "Download failed", "Не удалось скачать"},
        {"Cannot save version file", "Cannot save the version file", "Не удалось сохранить файл версии"},
        {"a reason of tomorrow", "a reason of tomorrow", "a reason of tomorrow"},
        // (the folder a failure is about, named after the reason)
        {"Cannot create download folder: /srv/lib/downloading", "Cannot create the download folder /srv/lib/downloading",
         "Не удалось создать папку загрузки /srv/lib/downloading"},
        // (a game update's staging name held by a file or a link of the user's, which is left as it is)
        {"Staging name taken: /srv/lib/downloading/1001-update",
         "Cannot create a working folder: a file or a link already has its name. Move or rename that file or link, "
         "then try again: /srv/lib/downloading/1001-update",
         "Не удалось создать рабочую папку: её имя уже занято файлом или ссылкой. Переместите или переименуйте этот "
         "файл или ссылку и попробуйте снова: /srv/lib/downloading/1001-update"},
        // (a staging folder that cannot be used, and why)
        {"Download folder link leads nowhere: /srv/lib/downloading",
         "The download folder is a symbolic link that leads nowhere. Remove the link, or let it lead to a folder of "
         "yours: /srv/lib/downloading",
         "Папка загрузки — символическая ссылка, которая никуда не ведёт. Удалите ссылку или направьте её на свою "
         "папку: /srv/lib/downloading"},
        {"Download folder link leads to no folder: /srv/lib/downloading",
         "The download folder is a symbolic link to something that is not a folder. Remove the link, or let it lead "
         "to a folder of yours: /srv/lib/downloading",
         "Папка загрузки — символическая ссылка не на папку. Удалите ссылку или направьте её на свою папку: "
         "/srv/lib/downloading"},
        {"Download folder is no folder: /srv/lib/downloading",
         "Something that is not a folder has the download folder's name. Move or rename it: /srv/lib/downloading",
         "Имя папки загрузки занято тем, что не является папкой. Переместите или переименуйте это: /srv/lib/downloading"},
        {"Library folder is being removed", "The library folder is being removed", "Папка библиотеки удаляется"},
        // (a folder another user could change: named, with what to do about it)
        {"Folder open to other users: /srv/my games",
         "Other users can write to the folder /srv/my games. Choose a library folder only you can write to, or take "
         "write access to this folder away from other users: chmod go-w '/srv/my games'",
         "Другие пользователи могут записывать в папку /srv/my games. Выберите папку библиотеки, в которую можете "
         "записывать только вы, или запретите другим пользователям запись в эту папку: chmod go-w '/srv/my games'"},
        {"Folder open to unchecked group staff: /srv/my games",
         "The members of the group \"staff\" could not be checked, and the group can write to the folder /srv/my games. "
         "Choose a library folder only you can write to, or take write access to this folder away from the group: "
         "chmod g-w '/srv/my games'",
         "Состав группы \"staff\" проверить невозможно, а эта группа может записывать в папку /srv/my games. Выберите "
         "папку библиотеки, в которую можете записывать только вы, или запретите группе запись в эту папку: chmod g-w "
         "'/srv/my games'"},
        // (a default access list is not closed by write bits: removing it is what to do)
        {"Folder open by its default access list: /srv/my games",
         "A default access list lets other users write to what is made in the folder /srv/my games. Choose a library "
         "folder only you can write to, or remove that list: setfacl -k '/srv/my games'",
         "Список доступа по умолчанию позволяет другим пользователям записывать в то, что создаётся в папке /srv/my "
         "games. Выберите папку библиотеки, в которую можете записывать только вы, или удалите этот список: setfacl -k "
         "'/srv/my games'"},
        {"Folder of another user: /home/ann/lib",
         "Another user owns the folder /home/ann/lib. Choose a library folder of your own: only the folder's owner or "
         "an administrator can change this one.",
         "Другой пользователь владеет папкой /home/ann/lib. Выберите свою папку библиотеки: изменить эту папку могут "
         "только её владелец или администратор."},
    };
    for (const Case& c : cases)
    {
        language->SetLanguage("en");
        EXPECT_EQ(FailureReasonText(app, c.reason), c.english);
        language->SetLanguage("ru");
        EXPECT_EQ(FailureReasonText(app, c.reason), c.russian);
    }
    language->SetLanguage("en");
}

// A download that fails stays on the game page with Retry and Close until the user acts, however many
// frames pass; Retry installs the same game again, resuming the package the failed attempt left.
TEST_F(LibraryScreensTest, AFailedInstallStaysShownAndRetryResumesIt)
{
    Own(R"([{"appid":30,"title":"North","contextdlc":0}])");
    std::string data(60000, '\0');
    std::uint32_t seed = 7;
    for (char& c : data)  // (bytes that do not compress, so the package is big enough to cut)
        c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    testing_support::BuildZip(temp / "north.zip", {{.name = "game.sh", .data = data}});
    const std::string package = testing_support::ReadFile(temp / "north.zip");
    auto requests = std::make_shared<std::atomic<int>>(0);
    testing_support::FakeRoute download;
    download.path = "/api/games/30/download";
    download.handler = [package, requests](const testing_support::RecordedRequest&) {
        testing_support::FakeReply reply = testing_support::FileReply(package);
        if (requests->fetch_add(1) < 3)  // (every attempt of the first installation is cut)
            reply.cutAfter = 20000;
        return reply;
    };
    backend.SetRoute(download);
    backend.SetRoute("GET", "/api/games/30/manifest",
                     testing_support::TextReply("appid=30\ntitle=North\napppath=North\nexecutelaunch=game.sh\n"));
    DownloadManager downloads(network.get(), &games);
    app.downloads = &downloads;
    const auto waitFor = [&](DownloadState state) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (downloads.GetState(30) != state && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return downloads.GetState(30) == state;
    };

    downloads.AddTask(30, "North", network->BaseUrl() + "/api/games/30/download", "/api/games/30/manifest",
                      libraryFolder, false, false, 0);
    ASSERT_TRUE(waitFor(DownloadState::Failed));
    ui.SetActiveSection(NavSection_Library);
    Frame();
    // The list marks the failure too (the reason stays on the page).
    const std::string failedRow = "North \xE2\x80\x93 install failed##row";
    EXPECT_FALSE(Shown("North##row"));
    ASSERT_TRUE(Click(failedRow));
    const std::string retry = std::string(kIconRetry) + " Retry##retry";
    for (int frame = 0; frame < 5; ++frame)
    {
        downloads.Update();
        Frame();
    }
    EXPECT_EQ(downloads.GetState(30), DownloadState::Failed);
    EXPECT_EQ(downloads.GetError(30), "Download failed");
    EXPECT_TRUE(Shown(retry));
    EXPECT_TRUE(Shown("Close##dismiss_failed"));
    EXPECT_FALSE(Shown(std::string(kIconInstall) + " Install##install"));

    ASSERT_TRUE(Click(retry));
    EXPECT_FALSE(DialogShown(kInstallDialogId)) << "Retry goes straight on, without asking again";
    Frame();
    EXPECT_TRUE(Shown("North##row")) << "the mark goes with the failure";
    ASSERT_TRUE(waitFor(DownloadState::Completed)) << downloads.GetError(30);
    const auto sent = backend.RequestsTo("GET", "/api/games/30/download");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].Header("Range"), "bytes=60000-");
    EXPECT_EQ(testing_support::ReadFile(std::filesystem::path(libraryFolder) / "common/North/game.sh"), data);
    app.downloads = nullptr;
}

// A download runs for as long as the package takes: its page asks for calm progress frames (never the
// full rate of input), and a screen that does not show it asks for nothing.
TEST_F(LibraryScreensTest, ADownloadAsksForProgressFramesOnlyWhereItIsShown)
{
    Own(R"([{"appid":30,"title":"North","contextdlc":0}])");
    testing_support::FakeReply slow = testing_support::FileReply(std::string(200000, 'x'));
    slow.bytesPerSecond = 2000;  // (far longer than the test)
    backend.SetRoute("GET", "/api/games/30/download", slow);
    DownloadManager downloads(network.get(), &games);
    app.downloads = &downloads;
    downloads.AddTask(30, "North", network->BaseUrl() + "/api/games/30/download", "/api/games/30/manifest",
                      libraryFolder, false, false, 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (downloads.GetState(30) != DownloadState::Downloading && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(downloads.GetState(30), DownloadState::Downloading);
    const auto motion = [&] {
        ImGui::SetCurrentContext(harness.Context());
        return ui.MotionOnScreen(app);
    };

    ui.SetActiveSection(NavSection_Library);
    Frame();
    ASSERT_TRUE(Click("North##row"));
    Frames(60); // (a harness frame is 1/60 s: what the click started has settled)
    EXPECT_TRUE(motion().progress) << "the game's page shows the download";
    EXPECT_FALSE(motion().inputDriven) << "progress is no input";
    EXPECT_FALSE(motion().decorative);

    ui.SetActiveSection(NavSection_Ruzod);
    Frames(60);
    EXPECT_FALSE(motion().progress) << "the store does not show the download";
    EXPECT_FALSE(motion().inputDriven);
    EXPECT_EQ(downloads.GetState(30), DownloadState::Downloading);
    network->CancelTransfers();  // (the transfer ends at once)
    downloads.Shutdown();
    app.downloads = nullptr;
}

TEST_F(LibraryScreensTest, InstallDialogModes)
{
    struct Case
    {
        const char* what;
        int appid;
        int contextDlc;
        bool isDlc;
        bool baseInstalled;
        bool folderList;
        bool installGoesAhead;
        std::string target;
    };
    const std::string baseFolder = libraryFolder + "/common/Base";
    const Case cases[] = {
        {"a game", 30, 0, false, false, true, true, libraryFolder},
        {"isDlc without a base: a game", 31, 0, true, false, true, true, libraryFolder},
        {"content of an installed base", 32, 20, true, true, false, true, baseFolder},
        {"content of a base that is not installed", 33, 20, true, false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        games.GetGames().clear();
        std::filesystem::remove_all(libraryFolder + "/common");
        std::filesystem::remove(libraryFolder + "/appmanifest_20.acf");
        if (c.baseInstalled)
        {
            // The base game's manifest is gone from the folder but the game is still listed: its folder
            // is found in the library folder's "common".
            GameInfo& base = Install(20, "Base");
            base.apppath = "Base";
            std::filesystem::create_directories(baseFolder);
        }
        installs.clear();
        ui.OpenInstallDialog(c.appid, "Add-on", c.contextDlc, c.isDlc);
        EXPECT_EQ(ui.library.installDialog.isDlc, c.isDlc && c.contextDlc != 0);
        Frames(2);
        ASSERT_TRUE(DialogShown(kInstallDialogId));
        EXPECT_EQ(Shown(libraryFolder + "##folder0"), c.folderList);
        // (no catalogue: the base game is offered nowhere)
        EXPECT_FALSE(Shown("Install the base game##install_base_game"));
        ASSERT_TRUE(Click("Install##install_confirm"));
        EXPECT_EQ(installs.size(), c.installGoesAhead ? 1u : 0u);
        if (c.installGoesAhead && !installs.empty())
        {
            EXPECT_EQ(installs[0].targetFolder, c.target);
            EXPECT_EQ(installs[0].isDlc, c.contextDlc);
        }
        Frame();
        EXPECT_EQ(DialogShown(kInstallDialogId), !c.installGoesAhead);
        if (!c.installGoesAhead)
        {
            ASSERT_TRUE(Click("Cancel##cancel"));
        }
        Frame();
    }
}

// A library folder other users can write to is named in the dialog with what to do about it, and the
// install button does nothing; once the user has closed the folder, the dialog sees it and installs.
TEST_F(LibraryScreensTest, InstallDialogRefusesAFolderOthersCanWriteTo)
{
    const std::string notice = "Other users can write to the folder " + libraryFolder + ". ";
    ASSERT_EQ(chmod(libraryFolder.c_str(), 0777), 0);
    ui.OpenInstallDialog(30, "North", 0, false);
    Frames(2);
    ASSERT_TRUE(DialogShown(kInstallDialogId));
    EXPECT_TRUE(NoticeShown(notice + app.Text("untrusted_folder_open_advice") + " chmod go-w " + libraryFolder));
    ASSERT_TRUE(Click("Install##install_confirm"));
    Frame();
    EXPECT_TRUE(installs.empty());
    EXPECT_TRUE(DialogShown(kInstallDialogId));

    ASSERT_EQ(chmod(libraryFolder.c_str(), 0755), 0);
    Frames(61);  // (the folder is looked at again after a second: 60 harness frames)
    EXPECT_FALSE(NoticeShown(notice));
    ASSERT_TRUE(Click("Install##install_confirm"));
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].targetFolder, libraryFolder);
}

TEST_F(LibraryScreensTest, PropertiesSaveTheSettingsAndFollowTheirGame)
{
    Install(10, "Alpha");
    Install(20, "Pixel Harbor");
    ui.OpenGameProperties(app, games.GetGame(1));
    ASSERT_TRUE(ui.dialogs.propertiesGame);
    EXPECT_EQ(ui.dialogs.propertiesGame->appid, 20);
    Frames(3);
    // The window keeps its size from tab to tab and its place from one opening to the next.
    ImGuiWindow* window = DrawnWindow("###GameProperties");
    ASSERT_NE(window, nullptr);
    const ImVec2 pos = window->Pos;
    const ImVec2 size = window->Size;
    ASSERT_TRUE(ShowPropertiesTab(2));
    EXPECT_TRUE(Shown("Save##save"));
    // (the tallest tab fits: its last row lies inside the window)
    EXPECT_LE(harness.FindItem("Save##save")->Rect.Max.y, window->Pos.y + window->Size.y);
    EXPECT_LE(harness.FindItem("Run as administrator##run_as_admin")->Rect.Max.y,
              harness.FindItem("Save##save")->Rect.Min.y);
    EXPECT_EQ(window->Size.x, size.x);
    EXPECT_EQ(window->Size.y, size.y);
    EXPECT_EQ(window->Pos.x, pos.x);
    EXPECT_EQ(window->Pos.y, pos.y);

    // A typed command line and run as administrator go into the record at once ...
    const auto field = harness.FindItem("##cmdline");
    ASSERT_TRUE(field);
    harness.MouseMove(field->Center());
    Frame();
    harness.MouseClick();
    Frame();
    harness.TypeText("-windowed");
    Frame();
    ASSERT_TRUE(Click("Run as administrator##run_as_admin"));
    EXPECT_EQ(games.GetGame(1).commandLine, "-windowed");
    EXPECT_TRUE(games.GetGame(1).runAsAdmin);

    // ... the window follows its game when the list is rebuilt in another order ...
    std::swap(games.GetGames()[0], games.GetGames()[1]);
    Frame();
    EXPECT_EQ(ui.dialogs.propertiesGame->appid, 20);
    ASSERT_TRUE(Click("Run as administrator##run_as_admin"));
    EXPECT_FALSE(games.GetGame(0).runAsAdmin); // (Pixel Harbor, now first)
    EXPECT_FALSE(games.GetGame(1).runAsAdmin);
    ASSERT_TRUE(Click("Run as administrator##run_as_admin"));
    EXPECT_TRUE(games.GetGame(0).runAsAdmin);

    // ... and "save" writes the settings file and closes the window.
    ASSERT_TRUE(Click("Save##save"));
    EXPECT_FALSE(ui.dialogs.propertiesGame.has_value());
    std::vector<GameInfo> reread = {Game(20, "Pixel Harbor")};
    ASSERT_TRUE(config->LoadGamesConfig(reread));
    EXPECT_EQ(reread[0].commandLine, "-windowed");
    EXPECT_TRUE(reread[0].runAsAdmin);

    // The window closes when its game leaves the list.
    ui.OpenGameProperties(app, games.GetGame(1));
    Frames(3);
    EXPECT_EQ(ui.dialogs.propertiesGame->appid, 10);
    ASSERT_EQ(DrawnWindow("###GameProperties"), window);
    EXPECT_EQ(window->Pos.x, pos.x);
    EXPECT_EQ(window->Pos.y, pos.y);
    EXPECT_EQ(window->Size.y, size.y);
    games.GetGames().erase(games.GetGames().begin() + 1);
    Frame();
    EXPECT_FALSE(ui.dialogs.propertiesGame.has_value());
    Frame();
    EXPECT_FALSE(DialogShown("###GameProperties"));
}

TEST_F(LibraryScreensTest, AnInstalledGameStartsStopsAndIsRemovedFromItsPage)
{
    const std::filesystem::path folder = std::filesystem::path(libraryFolder) / "common" / "Wind";
    std::filesystem::create_directories(folder);
    {
        std::ofstream(std::filesystem::path(libraryFolder) / "appmanifest_77.acf")
            << "appid=77\ntitle=Wind\napppath=Wind\nexecutelaunch=wind.sh\n";
        std::ofstream(folder / "wind.sh") << "#!/bin/sh\nsleep 30\n";
    }
    std::filesystem::permissions(folder / "wind.sh", std::filesystem::perms::owner_all);
    games.ScanGames();
    ASSERT_TRUE(games.IsGameInstalled(77));
    ui.SetActiveSection(NavSection_Library);
    ui.selection.selectedIndex = 0;
    ui.selection.libraryView = LibraryView::Game;
    Frame();

    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    ASSERT_TRUE(FramesUntil([&] { return games.IsGameRunning(77); }));
    Frame();
    ASSERT_TRUE(Click("\xEE\x83\x9B Close##close"));
    ASSERT_TRUE(FramesUntil([&] { return !games.IsGameRunning(77); }));
    Frame();
    EXPECT_TRUE(Shown("\xEE\x82\x93 Play##play"));

    ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
    ASSERT_TRUE(Click("Uninstall##destruction"));
    ASSERT_TRUE(FramesUntil([&] { return !games.IsDeleting(); }));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "appmanifest_77.acf"));
}

TEST_F(LibraryScreensTest, TheLogoIsStoredOnceWhenItsDragEnds)
{
    // Images from a cache whose downloads and textures are fakes.
    ImageCache images;
    NetworkClient unusedClient("127.0.0.1", 1);  // (the cache asks for one; the downloader stands in for it)
    images.SetNetworkClient(&unusedClient);
    const std::string png = testing_support::MakeDemoPng(64, 64, 0x3A6EA5);
    images.SetCacheDir((temp / "cache").string());
    images.SetDownloader([png](int, const std::string&, const std::string& destination) {
        std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
        std::ofstream(destination, std::ios::binary) << png;
        return true;
    });
    std::uint32_t lastTexture = 0;
    images.SetTextureBackend(TextureBackend{[] { return 4096; }, [&](const RgbaImage&) { return ++lastTexture; },
                                            [](std::uint32_t) {}});
    ui.SetImageCache(&images);
    Install(20, "Pixel Harbor");
    ui.SetActiveSection(NavSection_Library);
    ui.selection.selectedIndex = 0;
    ui.selection.libraryView = LibraryView::Game;
    // (the hero, then the logo over it, load off the UI thread and show in a later frame)
    for (int i = 0; i < 20 && !Shown("logo_drag"); ++i)
    {
        Frame();
        images.WaitForImageLoads(std::chrono::seconds(10));
    }

    ASSERT_TRUE(harness.ClickItem("logo_drag", [this] { ui.Draw(app); }, ImGuiMouseButton_Right));
    ASSERT_TRUE(Click("Edit logo##edit_logo"));
    EXPECT_TRUE(ui.library.logoEditMode);
    Frame();

    const auto stored = [&] {
        LogoPlacement p;
        config->GetLogoPosition(20, p.x, p.y, p.scaleX, p.scaleY);
        return p;
    };
    const auto logo = harness.FindItem("logo_drag");
    ASSERT_TRUE(logo);
    harness.MouseMove(logo->Center());
    Frame();
    harness.MouseDown();
    Frame();
    for (int step = 1; step <= 10; ++step)
    {
        harness.MouseMove(logo->Center().x + 10.0f * step, logo->Center().y + 2.0f * step);
        Frame();
    }
    // Nothing is written while the drag lasts ...
    EXPECT_FLOAT_EQ(stored().x, 0.5f);
    EXPECT_TRUE(ui.library.logoDragging);
    harness.MouseUp();
    Frame();
    // ... and the placement it left once it ends.
    EXPECT_FALSE(ui.library.logoDragging);
    const LogoPlacement after = stored();
    EXPECT_GT(after.x, 0.5f);
    EXPECT_GT(after.y, 0.5f);
    EXPECT_FLOAT_EQ(after.scaleX, 0.3f);
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y));

    ASSERT_TRUE(Click("Done##logo_done"));
    EXPECT_FALSE(ui.library.logoEditMode);
}

TEST_F(LibraryScreensTest, StoreDetailsOfferWhatFitsOwnershipAndCloseWhenTheirEntryIsGone)
{
    Install(20, "Pixel Harbor");
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":30,"title":"North"}])");
    backend.SetRoute("GET", "/api/games", testing_support::JsonReply(R"([
        {"id":1,"appid":20,"title":"Pixel Harbor","description":"Harbour","price":0,"image_url":""},
        {"id":2,"appid":30,"title":"North","description":"Winter","price":0,"image_url":""},
        {"id":3,"appid":40,"title":"Lighthouse","description":"Mystery","price":5,"image_url":""}])"));
    RuzodService ruzod(network.get(), account.get());
    ruzod.FetchGames();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ruzod.IsLoaded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(ruzod.IsLoaded());
    app.ruzod = &ruzod;
    ui.SetActiveSection(NavSection_Ruzod);

    // Owned and installed: "go to library" selects the installed game.
    ui.OpenGameDetails(1);
    Frames(2);
    EXPECT_TRUE(DialogShown("game_details_popup"));
    ASSERT_TRUE(Click("Go to library##go_to_library"));
    EXPECT_FALSE(ui.dialogs.gameDetails.show);
    EXPECT_EQ(ui.activeSection, NavSection_Library);
    EXPECT_EQ(ui.selection.selectedIndex, 0);

    // Owned, not installed: "install" opens the install dialog for it.
    ui.OpenGameDetails(2);
    Frames(2);
    ASSERT_TRUE(Click("Install##install"));
    EXPECT_FALSE(ui.dialogs.gameDetails.show);
    EXPECT_EQ(ui.library.installDialog.appid, 30);
    Frames(2);
    EXPECT_TRUE(DialogShown(kInstallDialogId));
    ASSERT_TRUE(Click("Cancel##cancel"));

    // Not owned: "buy".
    ui.OpenGameDetails(3);
    Frames(2);
    EXPECT_TRUE(Shown("Buy##buy"));
    ASSERT_TRUE(Click("Close##close"));
    EXPECT_FALSE(ui.dialogs.gameDetails.show);

    // An entry that left the catalogue closes its popup.
    ui.OpenGameDetails(99);
    Frame();
    EXPECT_FALSE(ui.dialogs.gameDetails.show);
    ruzod.Stop();
}

TEST_F(LibraryScreensTest, AHoveredCardStopsAskingForFramesOnceGrownAndWhenThePointerLeaves)
{
    Own(R"([{"appid":30,"title":"North"},{"appid":40,"title":"Lighthouse"}])");
    ui.SetActiveSection(NavSection_Library);
    Frame();
    const auto frameWanted = [&] {
        ImGui::SetCurrentContext(harness.Context());
        return ui.MotionOnScreen(app).inputDriven;
    };
    const auto card = harness.FindItem("##grid_click");
    ASSERT_TRUE(card);
    harness.MouseMove(card->Center());
    Frame();
    EXPECT_TRUE(frameWanted());
    // (a harness frame is 1/60 s: the card grows, and after 1.5 s the play-time lines fade in)
    Frames(150);
    const std::string lighthouse = CardKey(40);  // ("Lighthouse" comes first, A to Z)
    EXPECT_FLOAT_EQ(ui.library.gridHover[lighthouse], 1.0f);
    EXPECT_FLOAT_EQ(ui.library.gridInfoFade[lighthouse], 1.0f);
    EXPECT_FALSE(frameWanted()) << "a hover at its end still asks for frames";

    // The pointer leaves the window: the card shrinks back, then nothing more is asked for.
    harness.MouseMove(-FLT_MAX, -FLT_MAX);
    Frame();
    EXPECT_TRUE(frameWanted());
    Frames(60);
    EXPECT_EQ(ui.library.gridHover[lighthouse], 0.0f);
    EXPECT_FALSE(frameWanted());
}

// A game copied into a second library folder is one record per folder: the grid shows a card for each,
// the list a row for each (named by its folder). No two of their widgets share an ID (Dear ImGui's "conflicting ID"
// error box stays away however they are hovered), a hover grows only its own card, and a click, the
// properties and the uninstall act on the copy they were given. An account that lists a game twice is two
// rows of their own as well.
TEST_F(LibraryScreensTest, AGameInTwoLibraryFoldersIsTwoCardsEachActedOnByItself)
{
    const std::string second = (temp / "launcher" / "second").string();
    std::filesystem::create_directories(second);
    ASSERT_TRUE(libraries.AddFolder(second, false));
    for (const std::string& folder : {libraryFolder, second})
    {
        testing_support::WriteFile(std::filesystem::path(folder) / "appmanifest_77.acf",
                                   "appid=77\ntitle=Wind\napppath=Wind\nexecutelaunch=wind.sh\n");
        testing_support::WriteFile(std::filesystem::path(folder) / "common/Wind/wind.sh", "#!/bin/sh\n");
    }
    games.ScanGames();
    ASSERT_EQ(games.GetGames().size(), 2u);
    ASSERT_EQ(games.GetGame(1).libraryFolder, second);
    Own(R"([{"appid":30,"title":"North"},{"appid":30,"title":"North"}])");
    ui.SetActiveSection(NavSection_Library);
    Frame();

    // The grid: each copy's card hovered in turn grows alone, with no ID shared.
    std::vector<testing_support::ImGuiHarnessItem> cards = ItemsLabelled("##grid_click");
    ASSERT_EQ(cards.size(), 4u);  // (both copies of Wind, both records of North)
    const std::vector<LibraryEntry> entries = BuildGridEntries(games.GetGames(), account->GetLibraryGames(), nullptr, false);
    std::set<std::string> keys;
    for (const LibraryEntry& entry : entries)
        keys.insert(entry.key);
    EXPECT_EQ(keys.size(), entries.size());
    // (the cards go A to Z: North, North, Wind in the first folder, Wind in the second)
    const std::string firstCopy = entries[0].key;
    const std::string secondCopy = entries[1].key;
    ASSERT_EQ(entries[1].game, &games.GetGame(1));
    for (std::size_t card = 0; card < cards.size(); ++card)
    {
        SCOPED_TRACE(card);
        harness.MouseMove(cards[card].Center());
        Frames(30);
        EXPECT_EQ(IdConflicts(), 0);
    }
    harness.MouseMove(cards[2].Center());
    Frames(30);
    EXPECT_FLOAT_EQ(ui.library.gridHover[firstCopy], 1.0f);
    EXPECT_FLOAT_EQ(ui.library.gridHover[secondCopy], 0.0f);

    // A click selects the copy clicked.
    for (const std::size_t card : {std::size_t{2}, std::size_t{3}})
    {
        ui.selection = LibrarySelection{};
        Frame();
        harness.MouseMove(cards[card].Center());
        Frame();
        harness.MouseClick();
        Frames(2);
        EXPECT_EQ(ui.selection.libraryView, LibraryView::Game);
        EXPECT_EQ(ui.selection.selectedIndex, static_cast<int>(card) - 2);
    }

    // The list: a row for each copy of the game, two for the account's two records of North; a click on
    // a copy's row selects that copy.
    ui.selection = LibrarySelection{};
    Frame();
    const std::vector<testing_support::ImGuiHarnessItem> north = ItemsLabelled("North##row");
    ASSERT_EQ(north.size(), 2u);
    EXPECT_NE(north[0].Id, north[1].Id);
    const auto firstCopyRow = harness.FindItem("Wind (norvolibary)##row");
    const auto secondCopyRow = harness.FindItem("Wind (second)##row");
    ASSERT_TRUE(firstCopyRow && secondCopyRow);
    for (const auto& row : {north[0], north[1], *firstCopyRow, *secondCopyRow})
    {
        harness.MouseMove(row.Center());
        Frames(3);
        EXPECT_EQ(IdConflicts(), 0) << row.Label;
    }
    ASSERT_TRUE(Click("Wind (second)##row"));
    EXPECT_EQ(ui.selection.selectedIndex, 1);
    ASSERT_TRUE(Click("Wind (norvolibary)##row"));
    EXPECT_EQ(ui.selection.selectedIndex, 0);

    // A favourite belongs to the game: marked on one copy's card, it holds for both and is kept.
    ui.selection = LibrarySelection{};
    Frame();
    harness.MouseMove(cards[2].Center());
    Frame();
    harness.MouseClick(ImGuiMouseButton_Right);
    Frames(2);
    ASSERT_TRUE(Click("Add to favorites##add_to_favorites"));
    EXPECT_TRUE(games.GetGame(0).favorite);
    EXPECT_TRUE(games.GetGame(1).favorite);
    std::vector<GameInfo> reread = {Game(77, "Wind")};
    ASSERT_TRUE(config->LoadGamesConfig(reread));
    EXPECT_TRUE(reread[0].favorite);

    // The second copy's card menu: its properties, then its uninstall, which leaves the first copy.
    harness.MouseMove(cards[3].Center());
    Frame();
    harness.MouseClick(ImGuiMouseButton_Right);
    Frames(2);
    ASSERT_TRUE(Click("Properties##properties"));
    ASSERT_TRUE(ui.dialogs.propertiesGame);
    EXPECT_EQ(*ui.dialogs.propertiesGame, CopyOf(games.GetGame(1)));
    Frames(2);
    ASSERT_TRUE(Click("Close##close_button"));
    harness.MouseMove(cards[3].Center());
    Frame();
    harness.MouseClick(ImGuiMouseButton_Right);
    Frames(2);
    ASSERT_TRUE(Click("Uninstall##destruction"));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (games.IsDeleting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(second) / "appmanifest_77.acf"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(second) / "common/Wind"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "common/Wind/wind.sh"));
    games.ScanGames();
    ASSERT_EQ(games.GetGames().size(), 1u);
    EXPECT_EQ(games.GetGame(0).libraryFolder, libraryFolder);
}

// Two copies of a game in two library folders, whose program notes the folder it runs in.
class TwoCopiesTest : public LibraryScreensTest
{
protected:
    void SetUp() override
    {
        second = (temp / "launcher" / "second").string();
        std::filesystem::create_directories(second);
        ASSERT_TRUE(libraries.AddFolder(second, false));
        for (const std::string& folder : {libraryFolder, second})
            AddCopy(folder);
        games.ScanGames();
        ASSERT_EQ(games.GetGames().size(), 2u);
        ui.SetActiveSection(NavSection_Library);
        Frame();
    }
    void TearDown() override
    {
        ASSERT_TRUE(FramesUntil([&] { return !games.IsAnyGameRunning() && !games.IsDeleting(); }));
    }

    // A copy in `folder` whose program runs `script` (by default: writes its working folder to "ran.txt").
    static void AddCopy(const std::string& folder,
                        const std::string& script = "printf '%s' \"$PWD\" > ran.tmp && mv ran.tmp ran.txt")
    {
        const std::filesystem::path program = std::filesystem::path(folder) / "common/Wind/wind.sh";
        testing_support::WriteFile(std::filesystem::path(folder) / "appmanifest_77.acf",
                                   "appid=77\ntitle=Wind\napppath=Wind\nexecutelaunch=wind.sh\n");
        testing_support::WriteFile(program, "#!/bin/sh\n" + script + "\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    static std::filesystem::path Ran(const std::string& folder) { return std::filesystem::path(folder) / "common/Wind/ran.txt"; }
    // The game library restores cloud saves from `backend` while this lives: the copy in the first library
    // then notes its starts in "starts.txt". The restore of a start still waiting is let go, and the
    // library shut down, before the service goes.
    struct CloudSaves
    {
        CloudSaveService service;
        EndRestoreAtExit end;
    };
    std::unique_ptr<CloudSaves> UseCloudSaves()
    {
        EXPECT_TRUE(backend.Start());
        network = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        auto saves = std::unique_ptr<CloudSaves>(new CloudSaves{CloudSaveService(network.get(), config.get(), libraryFolder),
                                                                EndRestoreAtExit{backend, games}});
        saves->service.SetTempFolder(temp.Path().string());
        games.SetCloudSaveService(&saves->service);
        AddCopy(libraryFolder, "echo started >> starts.txt");
        return saves;
    }
    // The index of the copy in `folder` (in `library`, else in the game library the screens show), or -1.
    int CopyIn(const std::string& folder) { return CopyIn(*app.games, folder); }
    static int CopyIn(GameManager& library, const std::string& folder)
    {
        for (std::size_t i = 0; i < library.GetGames().size(); ++i)
            if (library.GetGame(static_cast<int>(i)).libraryFolder == folder)
                return static_cast<int>(i);
        return -1;
    }
    void ShowPageOf(const std::string& folder) { ShowPageOf(*app.games, folder); }
    void ShowPageOf(GameManager& library, const std::string& folder)
    {
        ui.selection.selectedIndex = CopyIn(library, folder);
        ui.selection.libraryView = LibraryView::Game;
        Frame();
    }
    // The list's row of the copy in `folder`, with this mark (the copies' folders differ in their last name).
    std::string CopyRow(const std::string& folder, const std::string& mark = {}) const
    {
        return Row("Wind (" + std::filesystem::path(folder).filename().string() + ")", mark);
    }
    // The back end offers Wind 2.0, its package held until released when `held`; the new version's program.
    std::string ServeWindUpdate(bool held)
    {
        EXPECT_TRUE(backend.Start());
        network = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        UseBackendAsHost();
        backend.SetRoute("GET", "/api/games/77/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));
        const std::string newProgram = "#!/bin/sh\necho 2.0\n";
        testing_support::BuildZip(temp / "wind-2.0.zip", {{.name = "wind.sh", .data = newProgram}});
        testing_support::FakeRoute package;
        package.path = kWindPackage;
        package.reply = testing_support::FileReply(testing_support::ReadFile(temp / "wind-2.0.zip"));
        package.held = held;
        backend.SetRoute(package);
        return newProgram;
    }

    // A click on a card of the all-games grid (found in an earlier frame of that grid).
    void ClickCardOfTheGrid(const testing_support::ImGuiHarnessItem& card, ImGuiMouseButton button = ImGuiMouseButton_Left)
    {
        ui.selection = LibrarySelection{};
        Frame();
        harness.MouseMove(card.Center());
        Frame();
        harness.MouseClick(button);
        Frames(2);
    }

    static constexpr const char* kWindPackage = "/api/games/77/update/download";
    std::string second;
};

// Each copy starts from its own card and from its own row of the list: each in its own folder, never
// refused for lying outside the first copy's folder.
TEST_F(TwoCopiesTest, EachCopyStartsInItsOwnFolderFromItsCardAndTheRowFromItsCopy)
{
    const std::vector<testing_support::ImGuiHarnessItem> cards = ItemsLabelled("##grid_click");
    ASSERT_EQ(cards.size(), 2u);
    std::set<std::string> started;
    for (const testing_support::ImGuiHarnessItem& card : cards)
    {
        ClickCardOfTheGrid(card);
        ASSERT_GE(ui.selection.selectedIndex, 0);
        const std::string folder = games.GetGame(ui.selection.selectedIndex).libraryFolder;
        SCOPED_TRACE(folder);
        ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
        ASSERT_TRUE(FramesUntil([&] { return std::filesystem::exists(Ran(folder)); }));
        EXPECT_EQ(testing_support::ReadFile(Ran(folder)), folder + "/common/Wind");
        EXPECT_FALSE(games.GetRefusedLaunch());
        ASSERT_TRUE(FramesUntil([&] { return !games.IsAnyGameRunning(); }));
        started.insert(folder);
    }
    EXPECT_EQ(started, (std::set<std::string>{libraryFolder, second}));

    for (const std::string& folder : {libraryFolder, second})
    {
        SCOPED_TRACE(folder);
        std::filesystem::remove(Ran(libraryFolder));
        std::filesystem::remove(Ran(second));
        ui.selection = LibrarySelection{};
        Frame();
        DoubleClick(CopyRow(folder));
        ASSERT_TRUE(FramesUntil([&] { return std::filesystem::exists(Ran(folder)); }));
        EXPECT_EQ(testing_support::ReadFile(Ran(folder)), folder + "/common/Wind");
        ASSERT_TRUE(FramesUntil([&] { return !games.IsAnyGameRunning(); }));
        EXPECT_EQ(std::filesystem::exists(Ran(libraryFolder)), folder == libraryFolder);
    }
}

// A start that is refused is told on the page of the copy it concerns, in the user's language, until it
// is put away or a start succeeds; the page of the other copy does not show it.
TEST_F(TwoCopiesTest, ARefusedStartIsToldOnItsCopysPage)
{
    std::filesystem::remove(std::filesystem::path(libraryFolder) / "common/Wind/wind.sh");
    ShowPageOf(libraryFolder);
    const std::string missing = app.Text("launch_program_missing");
    EXPECT_FALSE(NoticeShown(missing));
    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    EXPECT_TRUE(NoticeShown(missing));
    language->SetLanguage("ru");
    EXPECT_TRUE(NoticeShown("Не удалось запустить игру: её программа не найдена."));
    language->SetLanguage("en");
    ShowPageOf(second);
    EXPECT_FALSE(NoticeShown(missing));
    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click("Close##dismiss_launch_notice"));
    EXPECT_FALSE(NoticeShown(missing));
    EXPECT_FALSE(games.GetRefusedLaunch());

    // From the second copy's row: that copy is refused while the first copy's game runs, and its page (the
    // double click selects it) says why; the start that follows puts the notice away.
    AddCopy(libraryFolder, "sleep 30");
    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    ASSERT_TRUE(games.IsGameRunning(77));
    ui.selection = LibrarySelection{};
    Frame();
    DoubleClick(CopyRow(second, app.Text("status_running")));
    EXPECT_EQ(ui.selection.selectedIndex, CopyIn(second));
    EXPECT_TRUE(NoticeShown(app.Text("launch_game_running")));
    games.StopGame(77);
    ASSERT_TRUE(FramesUntil([&] { return !games.IsAnyGameRunning(); }));
    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    EXPECT_FALSE(NoticeShown(app.Text("launch_game_running")));
    ASSERT_TRUE(FramesUntil([&] { return std::filesystem::exists(Ran(second)); }));
}

// A copy whose game folder others can write is not started from its page: the page names the folder and
// how to close it, in the user's language, and the program never runs; closed again, it starts.
TEST_F(TwoCopiesTest, AStartRefusedForAFolderOthersCanWriteNamesItOnThePage)
{
    const std::filesystem::path folder = std::filesystem::path(libraryFolder) / "common/Wind";
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const std::string real = std::filesystem::canonical(folder).string();
    ASSERT_EQ(ShellWord(real), real);  // (the path reads the same in the command)
    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    EXPECT_TRUE(NoticeShown("The game could not be started: other users can write to the folder " + real + "."));
    EXPECT_TRUE(NoticeShown("start the game again: chmod go-w " + real));
    language->SetLanguage("ru");
    EXPECT_TRUE(NoticeShown("Не удалось запустить игру: другие пользователи могут записывать в папку " + real + "."));
    language->SetLanguage("en");
    Frames(10);
    EXPECT_FALSE(games.IsAnyGameRunning());
    EXPECT_FALSE(std::filesystem::exists(Ran(libraryFolder)));

    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    ASSERT_TRUE(FramesUntil([&] { return std::filesystem::exists(Ran(libraryFolder)); }));
    EXPECT_FALSE(NoticeShown("other users can write to the folder"));
}

// Uninstalling either copy from its page leaves the other whole: its installed-version record, its
// desktop shortcut and its page with Play; the last copy takes the record and the shortcut with it.
TEST_F(TwoCopiesTest, UninstallingEitherCopyFromItsPageLeavesTheOtherWhole)
{
    const app_testing::ScopedEnvironment home({{"HOME", (temp / "home").string()},
                                               {"XDG_CONFIG_HOME", (temp / "home/.config").string()},
                                               {"XDG_DATA_HOME", (temp / "home/.local/share").string()}});
    std::filesystem::create_directories(temp / "home/Desktop");
    const std::filesystem::path shortcut = temp / "home/Desktop/halvane-launcher-game-77.desktop";
    const auto uninstallFromPage = [&](const std::string& folder) {
        ShowPageOf(folder);
        ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
        ASSERT_TRUE(Click("Uninstall##destruction"));
        ASSERT_TRUE(FramesUntil([&] { return !games.IsDeleting(); }));
        games.ScanGames();
    };
    for (const bool firstCopyGoesFirst : {true, false})
    {
        SCOPED_TRACE(firstCopyGoesFirst);
        AddCopy(libraryFolder);
        AddCopy(second);
        games.ScanGames();
        ASSERT_TRUE(CreateDesktopShortcut(77, "Wind", &games));
        ASSERT_TRUE(games.Updates().SaveVersion(77, "2.0"));
        const std::string gone = firstCopyGoesFirst ? libraryFolder : second;
        const std::string kept = firstCopyGoesFirst ? second : libraryFolder;

        uninstallFromPage(gone);
        ASSERT_EQ(games.GetGames().size(), 1u);
        EXPECT_EQ(games.GetGame(0).libraryFolder, kept);
        EXPECT_EQ(games.Updates().ReadInstalledVersion(77), "2.0");
        EXPECT_TRUE(std::filesystem::exists(shortcut));
        ShowPageOf(kept);
        EXPECT_TRUE(Shown("\xEE\x82\x93 Play##play"));

        uninstallFromPage(kept);
        EXPECT_TRUE(games.GetGames().empty());
        EXPECT_EQ(games.Updates().ReadInstalledVersion(77), "0.0.0");
        EXPECT_FALSE(std::filesystem::exists(shortcut));
    }
}

// "Update" on a copy's page updates that copy: its files and its recorded version. The other copy, as old
// as it was, is still offered the update on its page and its row of the list, also after the next check,
// and either row opens its copy's page. Either copy first.
TEST_F(TwoCopiesTest, UpdateOnACopysPageUpdatesThatCopyAndLeavesTheOtherOffered)
{
    const std::string newProgram = ServeWindUpdate(false);
    const CheckLog log(temp / "library.log");
    const std::unique_ptr<GameManager> library = UpdatingLibrary({});
    GameManager& updating = *library;
    updating.SetLibraryManager(&libraries);
    const ShownGames shown(app, updating);
    GameUpdateJob& updates = updating.Updates();
    const auto check = [&] {
        const std::size_t logged = log.Size();
        updates.CheckForUpdatesAsync({Owned(77, "Wind")});
        ASSERT_TRUE(FramesUntil([&] { return log.CheckEndedSince(logged); }));
    };
    const auto program = [](const std::string& folder) { return std::filesystem::path(folder) / "common/Wind/wind.sh"; };

    for (const bool firstCopyAsks : {true, false})
    {
        SCOPED_TRACE(firstCopyAsks ? "the first copy's page" : "the second copy's page");
        AddCopy(libraryFolder);
        AddCopy(second);
        updating.ScanGames();
        ASSERT_EQ(updating.GetGames().size(), 2u);
        ASSERT_TRUE(updates.SaveVersion(77, "1.0"));
        check();
        ASSERT_TRUE(updates.HasUpdate(77, libraryFolder) && updates.HasUpdate(77, second));
        const std::string asked = firstCopyAsks ? libraryFolder : second;
        const std::string other = firstCopyAsks ? second : libraryFolder;
        const std::string oldProgram = testing_support::ReadFile(program(other));

        ShowPageOf(updating, asked);
        ASSERT_TRUE(Click(UpdateButton()));
        ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
        ASSERT_EQ(updates.GetUpdateError(), "");
        ASSERT_TRUE(updating.IsRescanRequested());
        updating.ClearRescanRequested();
        updating.ScanGames();  // (what the frame does when the library asks)
        EXPECT_EQ(testing_support::ReadFile(program(asked)), newProgram);
        EXPECT_EQ(testing_support::ReadFile(program(other)), oldProgram);
        for (const bool checked : {false, true})
        {
            SCOPED_TRACE(checked ? "after the next check" : "after the update");
            if (checked)
                check();
            ShowPageOf(updating, asked);
            EXPECT_TRUE(Shown("\xEE\x82\x93 Play##play"));
            EXPECT_FALSE(Shown(UpdateButton()));
            ShowPageOf(updating, other);
            EXPECT_TRUE(Shown(UpdateButton()));
            EXPECT_FALSE(Shown("\xEE\x82\x93 Play##play"));
            EXPECT_TRUE(Shown(CopyRow(other, app.Text("status_update"))));
            EXPECT_FALSE(Shown(CopyRow(asked, app.Text("status_update"))));
            ui.selection = LibrarySelection{};
            ASSERT_TRUE(Click(CopyRow(asked)));
            Frame();
            EXPECT_EQ(ui.selection.selectedIndex, CopyIn(updating, asked));
            EXPECT_TRUE(Shown("\xEE\x82\x93 Play##play"));
            ASSERT_TRUE(Click(CopyRow(other, app.Text("status_update"))));
            Frame();
            EXPECT_EQ(ui.selection.selectedIndex, CopyIn(updating, other));
            EXPECT_TRUE(Shown(UpdateButton()));
        }
    }
}

// Each copy's row of the list shows that copy's update state: while the first copy updates its row says so,
// and once that update has failed, that it failed, while the second copy's row still offers the update;
// a click on either row opens its copy's page.
TEST_F(TwoCopiesTest, EachCopysRowShowsThatCopysUpdateStateAndOpensItsPage)
{
    ASSERT_TRUE(backend.Start());
    network = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
    UseBackendAsHost();
    backend.SetRoute("GET", "/api/games/77/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));
    // (the download is held until the test lets it go, so the running update can be looked at)
    auto released = std::make_shared<std::atomic<bool>>(false);
    HoldUpdateDownload(77, released);
    const std::unique_ptr<GameManager> library = UpdatingLibrary({});
    GameManager& updating = *library;
    updating.SetLibraryManager(&libraries);
    updating.ScanGames();
    ASSERT_EQ(updating.GetGames().size(), 2u);
    const ShownGames shown(app, updating);
    GameUpdateJob& updates = updating.Updates();
    ASSERT_TRUE(updates.SaveVersion(77, "1.0"));
    updates.CheckForUpdatesAsync({Owned(77, "Wind")});
    ASSERT_TRUE(FramesUntil([&] { return updates.HasUpdate(77, libraryFolder) && updates.HasUpdate(77, second); }));
    const std::string offered = app.Text("status_update");

    struct Step
    {
        const char* state;
        std::function<void()> reach;
        const char* firstCopysMark;
    };
    const Step steps[] = {
        {"offered to both copies", [] {}, "status_update"},
        {"the first copy's update runs",
         [&] {
             ShowPageOf(updating, libraryFolder);
             ASSERT_TRUE(Click(UpdateButton()));
             ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", "/api/games/77/update/download").size() == 1; }));
         },
         "status_updating"},
        {"the first copy's update failed",
         [&] {
             released->store(true);
             ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
         },
         "status_update_failed"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.state);
        step.reach();
        const std::string firstRow = CopyRow(libraryFolder, app.Text(step.firstCopysMark));
        const std::string secondRow = CopyRow(second, offered);
        Frame();
        EXPECT_TRUE(Shown(firstRow));
        EXPECT_TRUE(Shown(secondRow));
        // (the pointer rests away from the rows, so that only the selected row is highlighted)
        for (const auto& [row, folder, otherRow] :
             {std::tuple{secondRow, second, firstRow}, std::tuple{firstRow, libraryFolder, secondRow}})
        {
            ui.selection = LibrarySelection{};
            ASSERT_TRUE(Click(row));
            harness.MouseMove(1200.0f, 780.0f);
            Frame();
            EXPECT_EQ(ui.selection.selectedIndex, CopyIn(updating, folder));
            EXPECT_EQ(ui.selection.libraryView, LibraryView::Game);
            const ImGuiWindow* list = DrawnChild("GameList");
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(FillsOver(*list->DrawList, harness.FindItem(row)->Rect).empty()) << "the selected copy's row";
            EXPECT_TRUE(FillsOver(*list->DrawList, harness.FindItem(otherRow)->Rect).empty()) << "the other copy's row";
        }
    }
    released->store(true);
}

// While a copy updates, Uninstall in its gear menu waits, disabled, with a line that says why: a click
// removes nothing. The other copy's menu has no such line and uninstalls that copy as ever. The update
// then puts its files in place.
TEST_F(TwoCopiesTest, WhileACopyUpdatesItsUninstallWaitsAndSaysWhy)
{
    const std::string newProgram = ServeWindUpdate(true);  // (held until the menus have been looked at)
    const std::unique_ptr<GameManager> library = UpdatingLibrary({});
    GameManager& updating = *library;
    updating.SetLibraryManager(&libraries);
    updating.ScanGames();
    const ShownGames shown(app, updating);
    GameUpdateJob& updates = updating.Updates();
    updates.CheckForUpdatesAsync({Owned(77, "Wind")});
    ASSERT_TRUE(FramesUntil([&] { return updates.HasUpdate(77, libraryFolder); }));
    const std::string waits = app.Text("uninstall_waits_update");
    const std::string gear = "\xEE\x81\x81##gear_context_menu";

    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click(UpdateButton()));
    ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", kWindPackage).size() == 1; }));
    ASSERT_TRUE(Click(gear));
    EXPECT_NE(FrameText().find(waits), std::string::npos);
    ASSERT_TRUE(Click("Uninstall##destruction"));
    Frames(2);
    EXPECT_FALSE(updating.IsDeleting());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "appmanifest_77.acf"));

    // (the menu stays open over the other copy's page)
    ShowPageOf(second);
    ASSERT_TRUE(Shown("Uninstall##destruction"));
    EXPECT_EQ(FrameText().find(waits), std::string::npos);
    ASSERT_TRUE(Click("Uninstall##destruction"));
    ASSERT_TRUE(FramesUntil([&] { return !updating.IsDeleting(); }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(second) / "common/Wind"));
    EXPECT_TRUE(updates.IsUpdating(77, libraryFolder));

    // (the row's own menu waits the same way)
    CloseMenus();
    ui.selection = LibrarySelection{};
    Frames(2);
    std::string row;
    for (const testing_support::ImGuiHarnessItem& item : harness.Items())
        if (item.Label.ends_with(app.Text("status_updating") + "##row"))
            row = item.Label;
    ASSERT_TRUE(harness.ClickItem(row, [this] { ui.Draw(app); }, ImGuiMouseButton_Right)) << row;
    Frames(2);
    EXPECT_NE(FrameText().find(waits), std::string::npos);
    ASSERT_TRUE(Click("Uninstall##destruction"));
    Frames(2);
    EXPECT_FALSE(updating.IsDeleting());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "appmanifest_77.acf"));

    backend.ReleaseHeldReplies();
    ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
    EXPECT_EQ(updates.GetUpdateError(), "");
    EXPECT_EQ(testing_support::ReadFile(std::filesystem::path(libraryFolder) / "common/Wind/wind.sh"), newProgram);
}

// While a copy runs, its Uninstall waits, disabled, with a line that says why, in every menu that offers it:
// its page's gear menu, its card's and its row's; a click removes nothing. The other copy's menus have no
// such line. Once the game has ended, the item uninstalls the copy.
TEST_F(TwoCopiesTest, WhileACopyRunsEveryUninstallItemWaitsAndSaysWhy)
{
    AddCopy(libraryFolder, "exec sleep 30");
    const std::string waits = app.Text("uninstall_waits_run");
    const std::string gear = "\xEE\x81\x81##gear_context_menu";
    const auto rowOf = [&](const std::string& folder) {
        const std::string start = "Wind (" + std::filesystem::path(folder).filename().string() + ")";
        for (const testing_support::ImGuiHarnessItem& item : harness.Items())
            if (item.Label.starts_with(start) && item.Label.ends_with("##row"))
                return item.Label;
        return std::string();
    };
    // The menus of the copy in `folder`, each opened in turn: whether each told that it waits, and the
    // copy's files are all there after a click on its item.
    const auto lookAtTheMenusOf = [&](const std::string& folder) {
        std::vector<bool> told;
        const auto clickAndLook = [&] {
            told.push_back(NoticeShown(waits));
            if (told.back())
            {
                EXPECT_TRUE(Click("Uninstall##destruction"));
                Frames(2);
                EXPECT_FALSE(games.IsDeleting());
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "common/Wind/wind.sh"));
            }
            CloseMenus();
            Frames(2);
        };
        ShowPageOf(folder);
        EXPECT_TRUE(Click(gear));
        clickAndLook();
        ui.selection = LibrarySelection{};
        Frame();
        EXPECT_TRUE(harness.ClickItem(rowOf(folder), [this] { ui.Draw(app); }, ImGuiMouseButton_Right));
        Frames(2);
        clickAndLook();
        ui.selection = LibrarySelection{};
        Frame();
        for (const testing_support::ImGuiHarnessItem& card : ItemsLabelled("##grid_click"))
        {
            ClickCardOfTheGrid(card);
            if (ui.selection.selectedIndex < 0 || games.GetGame(ui.selection.selectedIndex).libraryFolder != folder)
                continue;
            ClickCardOfTheGrid(card, ImGuiMouseButton_Right);
            clickAndLook();
        }
        return told;
    };

    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
    ASSERT_TRUE(FramesUntil([&] { return games.IsGameRunning(77); }));
    EXPECT_EQ(lookAtTheMenusOf(libraryFolder), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(lookAtTheMenusOf(second), (std::vector<bool>{false, false, false}));

    games.StopGame(77);
    ASSERT_TRUE(FramesUntil([&] { return !games.IsAnyGameRunning(); }));
    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click(gear));
    EXPECT_FALSE(NoticeShown(waits));
    ASSERT_TRUE(Click("Uninstall##destruction"));
    ASSERT_TRUE(FramesUntil([&] { return !games.IsDeleting(); }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "common/Wind"));
}

// While the back end holds the copy's save rules, the frames go on: its page says that it is starting with
// its cloud save and offers no Play, its card and its row say so too, its Uninstall waits and says why,
// and a double click on its row starts nothing more. Once the rules come and the launcher's frame hands
// the restored start back, the game starts, once.
TEST_F(TwoCopiesTest, WhileItsCloudSaveComesTheCopyShowsItIsStartingAndThenStartsOnce)
{
    const std::unique_ptr<CloudSaves> saves = UseCloudSaves();
    backend.SetRoute(testing_support::HeldSyncRules(77));
    const std::filesystem::path starts = std::filesystem::path(libraryFolder) / "common/Wind/starts.txt";
    const std::string play = "\xEE\x82\x93 Play##play";
    const auto rulesAsked = [&] { return backend.RequestsTo("GET", "/api/games/77/sync_rules").size(); };

    ShowPageOf(libraryFolder);
    ASSERT_TRUE(Click(play));
    ASSERT_TRUE(FramesUntil([&] { return rulesAsked() == 1; }));
    EXPECT_TRUE(NoticeShown(app.Text("starting_cloud_save")));
    EXPECT_FALSE(Shown(play));
    language->SetLanguage("ru");
    EXPECT_TRUE(NoticeShown("Запуск: сначала загружается облачное сохранение игры."));
    language->SetLanguage("en");
    ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
    EXPECT_TRUE(NoticeShown(app.Text("uninstall_waits_start")));
    ASSERT_TRUE(Click("Uninstall##destruction"));
    Frames(2);
    EXPECT_FALSE(games.IsDeleting());

    ui.selection = LibrarySelection{};
    Frame();
    EXPECT_TRUE(NoticeShown(app.Text("starting_now")));
    // (the row's own menu waits the same way)
    ASSERT_TRUE(harness.ClickItem(CopyRow(libraryFolder, app.Text("status_starting")), [this] { ui.Draw(app); },
                                  ImGuiMouseButton_Right));
    Frames(2);
    EXPECT_TRUE(NoticeShown(app.Text("uninstall_waits_start")));
    ASSERT_TRUE(Click("Uninstall##destruction"));
    Frames(2);
    EXPECT_FALSE(games.IsDeleting());
    CloseMenus();
    Frames(2);
    DoubleClick(CopyRow(libraryFolder, app.Text("status_starting")));
    EXPECT_TRUE(games.IsStartingCopy(77, libraryFolder));
    EXPECT_FALSE(std::filesystem::exists(starts));

    backend.ReleaseHeldReplies();
    std::optional<FinishedStart> finished;
    ASSERT_TRUE(FramesUntil([&] {
        if (!finished)
            finished = games.FinishRestoredStart();  // (what the launcher's frame does)
        return finished.has_value();
    }));
    EXPECT_TRUE(finished->started);
    ASSERT_TRUE(FramesUntil([&] { return std::filesystem::exists(starts) && !games.IsAnyGameRunning(); }));
    EXPECT_EQ(testing_support::ReadFile(starts), "started\n");
    EXPECT_EQ(rulesAsked(), 2u);  // (the restore's, and the upload's after the end: no second restore)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "appmanifest_77.acf"));
}

// The log-out question's OK drops the start that waits for its cloud save at once, not after the hand-over's
// spinner, in which its save could still come and start it; the switch to another account does the same.
TEST_F(TwoCopiesTest, ASignOutDropsTheWaitingStartOnceItIsConfirmed)
{
    const std::unique_ptr<CloudSaves> saves = UseCloudSaves();
    const std::filesystem::path starts = std::filesystem::path(libraryFolder) / "common/Wind/starts.txt";
    const struct
    {
        const char* road;
        std::function<bool()> confirm;
        const HandOverSpinnerState& spinner;
    } roads[] = {
        {"log out", [&] { return Click("##profile_btn") && Click("Log out##logout") && Click("OK"); }, ui.dialogs.logoutSpinner},
        {"another account", [&] { return Click("##profile_btn") && Click("Switch account##login_another_account"); },
         ui.dialogs.switchSpinner},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        backend.SetRoute(testing_support::HeldSyncRules(77));
        const std::size_t asked = backend.RequestsTo("GET", "/api/games/77/sync_rules").size();
        ShowPageOf(libraryFolder);
        ASSERT_TRUE(Click("\xEE\x82\x93 Play##play"));
        ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", "/api/games/77/sync_rules").size() > asked; }));
        ASSERT_TRUE(games.IsStartingCopy(77, libraryFolder));

        ASSERT_TRUE(road.confirm());
        Frame();
        EXPECT_TRUE(road.spinner.show);
        EXPECT_FALSE(games.IsStartingCopy(77, libraryFolder));
        backend.ReleaseHeldReplies();
        std::optional<FinishedStart> finished;
        ASSERT_TRUE(FramesUntil([&] {
            if (!finished)
                finished = games.FinishRestoredStart();  // (what the launcher's frame does)
            return finished && games.CopyInUse(77, libraryFolder) == CopyUse::None;
        }));
        EXPECT_TRUE(finished->dropped);
        EXPECT_FALSE(std::filesystem::exists(starts));
        ui.dialogs.logoutSpinner.show = false;
        ui.dialogs.switchSpinner.show = false;
        Frames(2);
    }
}

// The library as the launcher shows it at first: its window's first size (1024 x 768) and its own regular
// font, so that what fits here fits on the screen.
class LibraryAtFirstSizeTest : public LibraryScreensTest
{
protected:
    LibraryAtFirstSizeTest() : LibraryScreensTest(LauncherLook()) {}

    static testing_support::ImGuiHarnessOptions LauncherLook() { return ui_testing::LauncherLook(ImVec2(1024.0f, 768.0f)); }
    // The launcher's frame, then each text's width in the font the frame drew with.
    std::vector<float> FrameMeasuring(const std::vector<std::string>& texts)
    {
        std::vector<float> widths;
        harness.Frame([&] {
            ui.Draw(app);
            for (const std::string& text : texts)
                widths.push_back(ImGui::CalcTextSize(text.c_str()).x);
        });
        return widths;
    }
};

// In both languages: the gear menu's items read whole, and so do the list's marks beside a long title (the
// title is cut with "..." where the row needs the room).
TEST_F(LibraryAtFirstSizeTest, TheGearMenuAndTheListsMarksReadWholeInBothLanguages)
{
    ASSERT_FALSE(LauncherLook().FontPath.empty()) << "the launcher's regular font is not installed";
    const std::string longTitle = "Тайна старого маяка: возвращение смотрителя";
    Install(20, longTitle);
    games.SetGameRunning(20, true);
    Own(R"([{"appid":30,"title":")" + longTitle + R"("}])");
    backend.SetRoute("GET", "/api/games/30/download", testing_support::TextReply("gone", 404));
    DownloadManager downloads(network.get(), &games);
    app.downloads = &downloads;
    downloads.AddTask(30, longTitle, network->BaseUrl() + "/api/games/30/download", "/api/games/30/manifest", libraryFolder,
                      false, false, 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (downloads.GetState(30) != DownloadState::Failed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(downloads.GetState(30), DownloadState::Failed);
    ui.SetActiveSection(NavSection_Library);
    const float halfSpacing = std::floor(harness.Context()->Style.ItemSpacing.x * 0.5f);

    for (const char* languageCode : {"en", "ru"})
    {
        SCOPED_TRACE(languageCode);
        language->SetLanguage(languageCode);
        ui.selection = LibrarySelection{};
        Frames(2);

        // The list: each row's text, from where the row draws it, ends inside the list with its whole mark.
        std::vector<testing_support::ImGuiHarnessItem> rows;
        std::vector<std::string> texts;
        for (const testing_support::ImGuiHarnessItem& item : harness.Items())
            if (item.Label.size() > 5 && item.Label.ends_with("##row"))
            {
                rows.push_back(item);
                texts.push_back(item.Label.substr(0, item.Label.size() - 5));
            }
        ASSERT_EQ(rows.size(), 2u);
        // (a row's own rectangle grows with a long label: what shows ends where the list's clipping does)
        const ImGuiWindow* list = nullptr;
        for (const ImGuiWindow* window : harness.Context()->Windows)
            if (window->Active && std::string_view(window->Name).find("/GameList_") != std::string_view::npos)
                list = window;
        ASSERT_NE(list, nullptr);
        const float listEnd = list->InnerClipRect.Max.x;
        const std::vector<float> widths = FrameMeasuring(texts);
        const std::string dash = " \xE2\x80\x93 ";
        std::set<std::string> marks;
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE(texts[i]);
            for (const char* key : {"status_running", "status_install_failed"})
                if (texts[i].ends_with(dash + app.Text(key)))
                    marks.insert(key);
            EXPECT_LE(rows[i].Rect.Min.x + halfSpacing + widths[i], listEnd);
        }
        EXPECT_EQ(marks.size(), 2u) << "a row lost its mark";

        // The gear menu of the installed game's page: every item's text inside the menu.
        ui.selection.selectedIndex = 0;
        ui.selection.libraryView = LibraryView::Game;
        Frames(2);
        ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
        Frames(3);
        ASSERT_FALSE(harness.Context()->OpenPopupStack.empty());
        const ImGuiWindow* menu = harness.Context()->OpenPopupStack.back().Window;
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> keys = {"create_shortcut", "local_files", "destruction", "properties"};
        std::vector<std::string> itemTexts;
        for (const std::string& key : keys)
            itemTexts.push_back(app.Text(key.c_str()));
        const std::vector<float> itemWidths = FrameMeasuring(itemTexts);
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            SCOPED_TRACE(itemTexts[i]);
            const auto item = harness.FindItem(itemTexts[i] + "##" + keys[i]);
            ASSERT_TRUE(item);
            // (an item's text starts half the menu's item spacing of 8 inside the item)
            EXPECT_LE(item->Rect.Min.x + 4.0f + itemWidths[i], menu->InnerClipRect.Max.x);
        }
        harness.MouseMove(700.0f, 150.0f);  // (a click beside the menu, on the page's empty header, closes it)
        harness.MouseClick();
        Frames(3);
        EXPECT_TRUE(harness.Context()->OpenPopupStack.empty());
    }
    language->SetLanguage("en");
    app.downloads = nullptr;
}

// The menus of a running game's list row and grid card carry a line that says why Uninstall waits: each
// opens where it was opened, its top left at the pointer, on the first frame it shows and after, in both
// languages, lying inside the launcher window with that line whole inside it.
TEST_F(LibraryAtFirstSizeTest, AMenuWithAWaitingLineOpensAtThePointer)
{
    ASSERT_FALSE(LauncherLook().FontPath.empty()) << "the launcher's regular font is not installed";
    Install(20, "Pixel Harbor");
    games.SetGameRunning(20, true);
    ui.SetActiveSection(NavSection_Library);
    harness.Context()->Style.AntiAliasedLinesUseTex = false;  // (only glyphs textured from the atlas)
    struct Opening
    {
        const char* what;
        std::function<bool(const testing_support::ImGuiHarnessItem&)> opens;
    };
    const Opening openings[] = {
        {"the list's row", [](const auto& item) { return item.Label.starts_with("Pixel Harbor") && item.Label.ends_with("##row"); }},
        {"the grid's card", [](const auto& item) { return item.Label == "##grid_click"; }},
    };
    const ImRect display(ImVec2(0.0f, 0.0f), harness.IO().DisplaySize);
    for (const char* languageCode : {"en", "ru"})
        for (const Opening& opening : openings)
        {
            SCOPED_TRACE(std::string(languageCode) + ", " + opening.what);
            language->SetLanguage(languageCode);
            ui.selection = LibrarySelection{};
            Frames(2);
            const auto& items = harness.Items();
            const auto item = std::find_if(items.begin(), items.end(), opening.opens);
            ASSERT_NE(item, items.end());
            // (a right click a little inside the item's top left, where the menu has the room below and beside it)
            const ImVec2 pointer(item->Rect.Min.x + 10.0f, item->Rect.Min.y + 10.0f);
            harness.MouseMove(pointer);
            Frame();
            harness.MouseClick(ImGuiMouseButton_Right);
            int shown = 0;
            for (int frame = 0; frame < 8; ++frame)
            {
                Frame();
                const ImGuiContext& g = *harness.Context();
                const ImGuiWindow* menu = g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
                if (menu == nullptr || menu->Hidden || !menu->Active)
                    continue;
                SCOPED_TRACE("shown for " + std::to_string(++shown) + " frames");
                EXPECT_NEAR(menu->Pos.x, pointer.x, 4.0f);
                EXPECT_NEAR(menu->Pos.y, pointer.y, 4.0f) << "not at the pointer";
                EXPECT_TRUE(display.Contains(menu->Rect()))
                    << "at " << menu->Pos.x << ", " << menu->Pos.y << " sized " << menu->Size.x << " x " << menu->Size.y;
                const ImRect inside = menu->InnerClipRect;
                for (const DrawnGlyph& glyph : DrawnGlyphs(*menu))
                    EXPECT_TRUE(inside.Contains(glyph.rect)) << "glyph at (" << glyph.rect.Min.x << ", " << glyph.rect.Min.y << ") cut";
            }
            EXPECT_GE(shown, 5);
            EXPECT_TRUE(NoticeShown(app.Text("uninstall_waits_run")));
            CloseMenus();
            Frames(2);
        }
    language->SetLanguage("en");
}

// At the launcher's least size two copies of a game with a long title are rows cut short: the row under the
// pointer shows its whole title and its copy's whole folder in a tooltip, each copy its own; a row that
// reads whole shows none.
TEST_F(LibraryAtFirstSizeTest, ARowCutShortShowsItsWholeTitleAndFolderInATooltip)
{
    ASSERT_FALSE(LauncherLook().FontPath.empty()) << "the launcher's regular font is not installed";
    const std::string title = "Pixel Harbor: The Lighthouse Keeper";
    const std::string second = (temp / "launcher" / "main" / "build" / "library").string();
    std::filesystem::create_directories(second);
    ASSERT_TRUE(libraries.AddFolder(second, false));
    const auto installIn = [](const std::filesystem::path& folder, int appid, const std::string& name) {
        testing_support::WriteFile(folder / ("appmanifest_" + std::to_string(appid) + ".acf"),
                                   "appid=" + std::to_string(appid) + "\ntitle=" + name + "\napppath=" + std::to_string(appid) +
                                       "\nexecutelaunch=game.sh\n");
        testing_support::WriteFile(folder / "common" / std::to_string(appid) / "game.sh", "#!/bin/sh\n");
    };
    installIn(libraryFolder, 77, title);
    installIn(second, 77, title);
    installIn(libraryFolder, 10, "Sea");
    games.ScanGames();
    ASSERT_EQ(games.GetGames().size(), 3u);
    harness.IO().DisplaySize = ImVec2(640, 480);
    ui.SetActiveSection(NavSection_Library);
    Frames(2);

    std::vector<testing_support::ImGuiHarnessItem> rows;
    for (const testing_support::ImGuiHarnessItem& item : harness.Items())
        if (item.Label.ends_with("##row"))
            rows.push_back(item);
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> folders;
    for (const testing_support::ImGuiHarnessItem& row : rows)
    {
        SCOPED_TRACE(row.Label);
        harness.MouseMove(row.Center());
        Frames(30);  // (half a second: longer than a tooltip waits)
        const std::string text = FrameText();
        const ImGuiWindow* tooltip = ActiveWindowNamed(*harness.Context(), "##Tooltip_");
        if (row.Label == "Sea##row")
        {
            EXPECT_EQ(tooltip, nullptr) << "a row that reads whole has a tooltip";
            continue;
        }
        EXPECT_EQ(row.Label.find(title), std::string::npos) << "the row is not cut short";
        ASSERT_NE(tooltip, nullptr);
        for (const std::string& folder : {libraryFolder, second})
            if (text.find(title + "\n" + folder) != std::string::npos)
                folders.insert(folder);
    }
    EXPECT_EQ(folders, (std::set<std::string>{libraryFolder, second})) << "each copy's tooltip names its own folder";
}

// Each dialog open while the launcher window goes from its first size to its least stays whole inside it,
// from the first frame at the smaller size, centred as it opened, and closes through its own button there.
// One the user moved keeps its place while the window still holds it, and is moved back only as far as a
// smaller window needs.
TEST_F(LibraryAtFirstSizeTest, AnOpenDialogStaysWholeInsideAShrinkingWindow)
{
    ASSERT_FALSE(LauncherLook().FontPath.empty()) << "the launcher's regular font is not installed";
    Install(20, "North");
    struct Dialog
    {
        std::string name, close;
        std::function<void()> open;
        std::function<bool()> settled = [] { return true; };  // what it waits for before it has its layout
    };
    const Dialog dialogs[] = {
        {"###SettingsWindow", "\xC3\x97##settings_close", [&] { ui.dialogs.settingsRequested = true; }},
        {"###ChangelogWindow", KeyLabel(app.Text("close"), "close"), [&] { ui.SetChangelogAvailable(true); }},
        // (its rows take their drives' free space from a worker, and its buttons move down when it comes:
        // under load, just as the test clicks)
        {kInstallDialogId, KeyLabel(app.Text("cancel"), "cancel"), [&] { ui.OpenInstallDialog(30, "North", 0, false); },
         [&] { return InstallDrivesDescribed(); }},
        {"###GameProperties", KeyLabel(app.Text("close_button"), "close_button"), [&] { ui.OpenGameProperties(app, games.GetGame(0)); }},
        {"LogoutDialog", KeyLabel(app.Text("cancel"), "cancel"), [&] { ui.dialogs.showLogoutDialog = true; }},
        {"NoUpdateDialog", "OK", [&] { ui.updateCheck.Update([](UpdateDialogFlags& flags) { flags.showNoUpdateDialog = true; }); }},
        {"###LoginPopup", KeyLabel(app.Text("cancel"), "cancel"), [&] { ui.dialogs.login.requested = true; }},
    };
    const ImRect least(0.0f, 0.0f, 640.0f, 480.0f);
    for (const Dialog& dialog : dialogs)
    {
        SCOPED_TRACE(dialog.name);
        harness.IO().DisplaySize = ImVec2(1024.0f, 768.0f);
        dialog.open();
        Frames(3);
        ASSERT_TRUE(FramesUntil(dialog.settled));
        Frames(2);
        ASSERT_TRUE(DialogShown(dialog.name.c_str()));
        harness.IO().DisplaySize = least.Max;
        for (int frame = 0; frame < 3; ++frame)
        {
            Frame();
            const ImGuiWindow* shown = DrawnWindow(dialog.name.c_str());
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(least.Contains(shown->Rect())) << "frame " << frame << " at " << shown->Pos.x << ", " << shown->Pos.y << " sized "
                                                       << shown->Size.x << " x " << shown->Size.y;
            EXPECT_NEAR(shown->Rect().GetCenter().x, 320.0f, 1.0f) << "frame " << frame;
            EXPECT_NEAR(shown->Rect().GetCenter().y, 240.0f, 1.0f) << "frame " << frame;
        }
        const auto close = harness.FindItem(dialog.close);
        ASSERT_TRUE(close);
        EXPECT_TRUE(least.Contains(close->Rect));
        ASSERT_TRUE(Click(dialog.close));
        Frames(2);
        EXPECT_FALSE(DialogShown(dialog.name.c_str()));
    }

    // The settings window moved by its title bar, then the window made smaller step by step.
    harness.IO().DisplaySize = ImVec2(1024.0f, 768.0f);
    ui.dialogs.settingsRequested = true;
    Frames(3);
    const ImGuiWindow* settings = DrawnWindow("###SettingsWindow");
    ASSERT_NE(settings, nullptr);
    const ImVec2 opened = settings->Pos;
    EXPECT_EQ(opened.x, 137.0f);  // (centred)
    const ImVec2 grip(opened.x + 20.0f, opened.y + 20.0f);
    harness.MouseMove(grip);
    Frame();
    harness.MouseDown();
    Frame();
    harness.MouseMove(grip.x + 100.0f, grip.y + 60.0f);
    Frames(2);
    harness.MouseUp();
    Frames(2);
    ASSERT_EQ(settings->Pos.x, opened.x + 100.0f);
    ASSERT_EQ(settings->Pos.y, opened.y + 60.0f);
    struct Step
    {
        ImVec2 window, pos, size;
    };
    const Step steps[] = {
        {{1000, 740}, {opened.x + 100.0f, opened.y + 60.0f}, {750, 550}},  // (still held: it stays)
        {{900, 700}, {900 - 16 - 750, 700 - 16 - 550}, {750, 550}},         // (moved back as far as needed)
        {{640, 480}, {16, 16}, {608, 448}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.window.x);
        harness.IO().DisplaySize = step.window;
        Frame();
        EXPECT_EQ(settings->Pos.x, step.pos.x);
        EXPECT_EQ(settings->Pos.y, step.pos.y);
        EXPECT_EQ(settings->Size.x, step.size.x);
        EXPECT_EQ(settings->Size.y, step.size.y);
    }
}

// Whether the triangle `v` and `rect` overlap by more than half a pixel (no axis of the rectangle's two and
// the triangle's three edge normals separates them).
bool TriangleMeetsRect(const ImDrawVert* const* v, const ImRect& rect)
{
    const ImVec2 corners[4] = {rect.Min, ImVec2(rect.Max.x, rect.Min.y), rect.Max, ImVec2(rect.Min.x, rect.Max.y)};
    const auto separated = [&](ImVec2 axis) {
        const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
        if (length == 0.0f)
            return false;
        float triangleMin = FLT_MAX, triangleMax = -FLT_MAX, rectMin = FLT_MAX, rectMax = -FLT_MAX;
        for (int k = 0; k < 3; ++k)
        {
            const float at = (v[k]->pos.x * axis.x + v[k]->pos.y * axis.y) / length;
            triangleMin = std::min(triangleMin, at), triangleMax = std::max(triangleMax, at);
        }
        for (const ImVec2& corner : corners)
        {
            const float at = (corner.x * axis.x + corner.y * axis.y) / length;
            rectMin = std::min(rectMin, at), rectMax = std::max(rectMax, at);
        }
        return triangleMax <= rectMin + 0.5f || rectMax <= triangleMin + 0.5f;
    };
    if (separated(ImVec2(1.0f, 0.0f)) || separated(ImVec2(0.0f, 1.0f)))
        return false;
    for (int k = 0; k < 3; ++k)
    {
        const ImVec2 a = v[k]->pos, b = v[(k + 1) % 3]->pos;
        if (separated(ImVec2(a.y - b.y, b.x - a.x)))
            return false;
    }
    return true;
}

// The launcher at each size its window allows (its least, 640 x 480, a little over it, and its first size),
// with its own fonts and the icons merged into them, as LoadLauncherFonts loads them, and the pages' header
// images (each a small picture of the demo's).
class LauncherAtEverySizeTest : public LibraryAtFirstSizeTest
{
protected:
    LauncherAtEverySizeTest()
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        iconsMerged = LoadLauncherFonts(DefaultFontFolders(), HALVANE_TEST_ICON_FONT).iconsMerged;
        // (lines drawn without the atlas' textures, so that only glyphs are textured from it)
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
        ImGui::SetCurrentContext(previous);

        // (the header image alone: no logo over it, and no textures the storage cards would ask OpenGL about)
        images.SetNetworkClient(&unusedClient);
        images.SetCacheDir((temp / "cache").string());
        images.SetDownloader([png = testing_support::MakeDemoPng(96, 31, 0x3A6EA5)](int, const std::string& name,
                                                                                  const std::string& destination) {
            if (name != "library_hero")
                return false;
            std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
            std::ofstream(destination, std::ios::binary) << png;
            return true;
        });
        images.SetTextureBackend(TextureBackend{[] { return 4096; }, [this](const RgbaImage&) { return ++lastTexture; },
                                                [](std::uint32_t) {}});
        ui.SetImageCache(&images);
    }
    ~LauncherAtEverySizeTest() override { images.Shutdown(); }

    // Frames until the pictures the page asked for have loaded and show.
    void FramesWithPictures()
    {
        for (int i = 0; i < 3; ++i)
        {
            Frame();
            images.WaitForImageLoads(10s);
        }
        Frames(2);
    }

    // The active window whose name holds `part`.
    const ImGuiWindow* WindowNamed(const std::string& part) const
    {
        const ImGuiWindow* window = nullptr;
        for (const ImGuiWindow* w : harness.Context()->Windows)
            if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos)
                window = w;
        return window;
    }

    // In the launcher's child window `name`: nothing laid out beyond its right edge, every button inside
    // it, every glyph inside it whole, no text over another, and a glyph that touches a button lies wholly
    // on it (its own label, not cut by its edge), never partly under it. (In a window that scrolls up and
    // down, a text cut by its top or bottom edge is reached by scrolling.)
    void ExpectNothingCutOrOverlapping(const std::string& name)
    {
        SCOPED_TRACE(name);
        ExpectNothingCutOrOverlapping(WindowNamed("/" + name + "_"));
    }
    // The same in `window` (a dialog, say).
    void ExpectNothingCutOrOverlapping(const ImGuiWindow* window)
    {
        ASSERT_NE(window, nullptr);
        const ImRect inside = window->InnerClipRect;
        const auto within = [](const ImRect& outer, const ImRect& inner) {
            return inner.Min.x >= outer.Min.x - 0.5f && inner.Max.x <= outer.Max.x + 0.5f && inner.Min.y >= outer.Min.y - 0.5f &&
                   inner.Max.y <= outer.Max.y + 0.5f;
        };
        const auto inView = [&](const ImRect& glyph) {
            return window->ScrollbarY ? within(ImRect(inside.Min.x, glyph.Min.y, inside.Max.x, glyph.Max.y), glyph) : within(inside, glyph);
        };
        EXPECT_LE(window->DC.CursorMaxPos.x, inside.Max.x + 0.5f) << "laid out beyond the right edge";
        // (the window's own items and those of windows inside it, not those of a window it lies over)
        const auto submittedWithin = [&](ImGuiID id) {
            for (auto* w = static_cast<const ImGuiWindow*>(harness.Context()->WindowsById.GetVoidPtr(id)); w != nullptr; w = w->ParentWindow)
                if (w == window)
                    return true;
            return false;
        };
        std::vector<testing_support::ImGuiHarnessItem> buttons;
        for (const testing_support::ImGuiHarnessItem& item : harness.Items())
            if (!item.Label.empty() && submittedWithin(item.Window) && window->Rect().Contains(item.Rect.GetCenter()) &&
                !item.Rect.Contains(window->Rect()))
            {
                EXPECT_GE(item.Rect.Min.x, inside.Min.x - 0.5f) << item.Label;
                EXPECT_LE(item.Rect.Max.x, inside.Max.x + 0.5f) << item.Label << " cut at the right edge";
                // (of an item of a window inside this one that scrolls up and down, what that window shows)
                testing_support::ImGuiHarnessItem shown = item;
                const auto* own = static_cast<const ImGuiWindow*>(harness.Context()->WindowsById.GetVoidPtr(item.Window));
                if (own != window && own->ScrollMax.y > 0.0f)
                {
                    shown.Rect.Min.y = std::max(shown.Rect.Min.y, own->InnerClipRect.Min.y);
                    shown.Rect.Max.y = std::min(shown.Rect.Max.y, own->InnerClipRect.Max.y);
                }
                if (shown.Rect.GetHeight() > 0.0f)
                    buttons.push_back(shown);
            }
        const std::vector<DrawnGlyph> glyphs = DrawnGlyphs(*window);
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            for (std::size_t j = i + 1; j < glyphs.size(); ++j)
            {
                // (a glyph is two triangles, and two letters side by side may touch: those are no overlap)
                if (glyphs[j].order - glyphs[i].order <= 3)
                    continue;
                ImRect overlap = glyphs[i].rect;
                overlap.ClipWithFull(glyphs[j].rect);
                const float least = std::min(glyphs[i].rect.GetArea(), glyphs[j].rect.GetArea());
                if (overlap.GetWidth() > 2.0f && overlap.GetHeight() > 2.0f && overlap.GetArea() > 0.2f * least)
                    ADD_FAILURE() << "glyphs at (" << glyphs[i].rect.Min.x << ", " << glyphs[i].rect.Min.y << ") and ("
                                  << glyphs[j].rect.Min.x << ", " << glyphs[j].rect.Min.y << ") overlap";
            }
        for (const DrawnGlyph& glyph : glyphs)
        {
            const std::string where = "glyph at (" + std::to_string(glyph.rect.Min.x) + ", " + std::to_string(glyph.rect.Min.y) + ")";
            EXPECT_TRUE(inView(glyph.rect)) << where << " cut by the window's edge";
            for (const testing_support::ImGuiHarnessItem& button : buttons)
            {
                ImRect overlap = glyph.rect;
                overlap.ClipWithFull(button.Rect);
                if (overlap.GetWidth() <= 0.5f || overlap.GetHeight() <= 0.5f)
                    continue;
                // (a text drawn before the button's frame runs under it, however much of it the frame covers)
                EXPECT_FALSE(glyph.order < FirstFillOrder(*window->DrawList, button.Rect)) << where << " under " << button.Label;
                {
                    EXPECT_TRUE(within(button.Rect, glyph.rect)) << where << " partly under " << button.Label;
                    // (a label wider than its button is clipped to it: its last glyph is cut exactly on the
                    // edge, to the bit. A label drawn beside its mark, a radio button's, is never clipped, and
                    // its last glyph may end a rounding away from the item's edge: that is no cut.)
                    EXPECT_FALSE(glyph.rect.Max.x == button.Rect.Max.x || glyph.rect.Min.x == button.Rect.Min.x)
                        << where << " cut by the edge of " << button.Label;
                }
            }
        }
    }

    // The dialog `name` (a modal's name is its identifier), opened at its `designed` size where the
    // launcher window holds it, else at the room there is, lies inside the launcher window, with the
    // children `parts` of it each showing their whole texts.
    void ExpectDialogWhole(const char* name, ImVec2 designed, const std::vector<std::string>& parts)
    {
        SCOPED_TRACE(name);
        const ImGuiWindow* dialog = DrawnWindow(name);
        ASSERT_NE(dialog, nullptr);
        const ImVec2 display = harness.IO().DisplaySize;
        EXPECT_EQ(dialog->Size.x, DialogSizeWithin(designed, display).x);
        EXPECT_EQ(dialog->Size.y, DialogSizeWithin(designed, display).y);
        EXPECT_GE(dialog->Pos.x, 0.0f);
        EXPECT_GE(dialog->Pos.y, 0.0f);
        EXPECT_LE(dialog->Pos.x + dialog->Size.x, display.x) << "runs out of the window at the right";
        EXPECT_LE(dialog->Pos.y + dialog->Size.y, display.y) << "runs out of the window at the bottom";
        for (const std::string& part : parts)
            ExpectNothingCutOrOverlapping(part);
    }

    // In `window`, as it shows now: every glyph of the notice drawn in `notice`'s colour and each of the
    // `buttons` inside its view, none cut by its edges, so that the notice is read with what to do about it.
    void ExpectNoticeSeenWithItsButtons(const ImGuiWindow* window, FixedText notice, const std::vector<std::string>& buttons)
    {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->Name);
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        const ImU32 color = ImGui::ColorConvertFloat4ToU32(FixedTextColor(app, notice));
        ImGui::SetCurrentContext(previous);
        const ImRect view = window->InnerClipRect;
        int read = 0;
        for (const DrawnGlyph& glyph : DrawnGlyphs(*window))
        {
            if (glyph.color != color)
                continue;
            ++read;
            EXPECT_TRUE(view.Contains(glyph.rect)) << "the notice's glyph at (" << glyph.rect.Min.x << ", " << glyph.rect.Min.y
                                                   << ") out of view";
        }
        EXPECT_GT(read, 0) << "no notice";
        for (const std::string& label : buttons)
        {
            const auto button = harness.FindItem(label);
            ASSERT_TRUE(button) << label;
            EXPECT_TRUE(view.Contains(button->Rect)) << label << " out of view, at " << button->Rect.Min.y << " under " << view.Max.y;
        }
    }

    // The child window `name` scrolled to `y` (FLT_MAX: its end) by the next frame.
    void ScrollTo(const std::string& name, float y)
    {
        ImGuiWindow* window = const_cast<ImGuiWindow*>(WindowNamed("/" + name + "_"));
        ASSERT_NE(window, nullptr);
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        ImGui::SetScrollY(window, y);
        ImGui::SetCurrentContext(previous);
    }

    // The speed graph in the launcher's child window `name`: no text of the window lies on its line or on
    // the shaded area under it.
    void ExpectTextsClearOfTheSpeedGraph(const std::string& name)
    {
        SCOPED_TRACE(name);
        const ImGuiWindow* window = WindowNamed("/" + name + "_");
        ASSERT_NE(window, nullptr);
        const SpeedPlotColors plot;
        const std::vector<DrawnGlyph> glyphs = DrawnGlyphs(*window);
        int plotted = 0;
        ForEachTriangle(*window->DrawList, [&](const ImDrawVert* const* v, bool glyph) {
            if (glyph || (v[0]->col != plot.line && v[0]->col != plot.fill))
                return;
            ++plotted;
            for (const DrawnGlyph& text : glyphs)
                EXPECT_FALSE(TriangleMeetsRect(v, text.rect))
                    << "the graph runs through the glyph at (" << text.rect.Min.x << ", " << text.rect.Min.y << ")";
        });
        EXPECT_GT(plotted, 0) << "no speed graph";
    }

    bool iconsMerged = false;
    ImageCache images;
    NetworkClient unusedClient{"127.0.0.1", 1};  // (the cache asks for one; its downloader stands in for it)
    std::uint32_t lastTexture = 0;
};

// At every size the window allows, in both languages: the title bar's name, profile button and window
// buttons, the navigation's four buttons and a game page's header (title, action and the row of last
// played, play time, gear and heart) each read whole, nothing under anything else and nothing cut: the
// page of an installed game with a long title, of one whose start was refused for a folder others can
// write to (the reason, to its closing command, seen with its Close), of a game whose installation failed
// (retry and close side by side), of one not installed and of one downloading, whose speed graph runs
// through none of its labels, and of one whose installation was refused for a folder others can write
// to, the reason seen with its Retry and Close. Then the community section's notice, the settings window on each of its tabs
// (the storage tab with that long-titled game in its library), and the install dialog of a library folder
// others can write to, the notice seen with Install and Cancel: inside the launcher window, its texts
// whole, its folders' rows of a few fixed widths laid out inside it.
TEST_F(LauncherAtEverySizeTest, NoTextOverlapsOrIsCutAtAnySizeInEitherLanguage)
{
    ASSERT_FALSE(LauncherLook().FontPath.empty()) << "the launcher's regular font is not installed";
    ASSERT_TRUE(iconsMerged);
    const std::string longTitle = "Тайна старого маяка: возвращение смотрителя";
    Install(20, longTitle);
    testing_support::WriteFile(std::filesystem::path(libraryFolder) / "appmanifest_20.acf",
                               "appid=20\ntitle=" + longTitle + "\napppath=Lighthouse\nexecutelaunch=game.sh\n");
    Own(R"([{"appid":30,"title":"North"},{"appid":31,"title":"Harbor"},{"appid":32,"title":"Wind"},{"appid":33,"title":"Lantern"}])");
    backend.SetRoute("GET", "/api/games/30/download", testing_support::TextReply("gone", 404));
    // (far longer than the test, in small steady pieces: the samples stay close to the largest, where the
    // line runs along the graph's top)
    testing_support::FakeReply slow = testing_support::FileReply(std::string(40000000, 'x'));
    slow.bytesPerSecond = 400000;
    backend.SetRoute("GET", "/api/games/32/download", slow);
    DownloadManager downloads(network.get(), &games);
    app.downloads = &downloads;
    downloads.AddTask(30, "North", network->BaseUrl() + "/api/games/30/download", "/api/games/30/manifest", libraryFolder, false,
                      false, 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (downloads.GetState(30) != DownloadState::Failed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(downloads.GetState(30), DownloadState::Failed);
    // Paths of widths fixed in the launcher's font, whatever the fixture's folder is called: under it, a
    // name of `letter`s as long as makes the path, with `rest` after it, about `width` pixels wide. (A
    // longer temporary folder than the system's only makes them wider.)
    const std::vector<float> measured = FrameMeasuring({temp.Path().string() + "/", "n", "l"});
    const auto pathOfWidth = [&](float width, char letter, const std::string& rest) {
        const float room = width - measured[0] - (rest.empty() ? 0.0f : FrameMeasuring({"/" + rest})[0]);
        const float each = measured[letter == 'l' ? 2 : 1];
        const std::string name(static_cast<std::size_t>(std::max(1.0f, std::round(room / each))), letter);
        return rest.empty() ? temp / name : temp / name / rest;
    };
    // (a folder deep in a home, others let write to it: the installation is refused before anything is
    // fetched, and its reason names the folder)
    const std::filesystem::path openFolder = pathOfWidth(500.0f, 'n', "home/player/norvolibary");
    std::filesystem::create_directories(openFolder);
    ASSERT_EQ(chmod(openFolder.c_str(), 0777), 0);
    downloads.AddTask(33, "Lantern", network->BaseUrl() + "/api/games/33/download", "/api/games/33/manifest", openFolder.string(),
                      false, false, 0);
    while (downloads.GetState(33) != DownloadState::Failed && std::chrono::steady_clock::now() < deadline)
    {
        downloads.Update();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(downloads.GetState(33), DownloadState::Failed);
    ASSERT_TRUE(platform::ParseUntrustedFolderReason(downloads.GetError(33)));
    ASSERT_TRUE(libraries.AddFolder(openFolder.string(), false));  // (the install dialog offers it too)
    // The install dialog's rows, the drive's free space beside or under each: one line with room for it
    // beside, one line without, two lines broken after a separator, and a name longer than a row, broken
    // between its narrow letters, whose line ends right at the row's wrap width.
    for (const std::filesystem::path& folder : {pathOfWidth(300.0f, 'n', ""), pathOfWidth(450.0f, 'n', ""),
                                                pathOfWidth(800.0f, 'n', std::string(44, 'n')), pathOfWidth(1000.0f, 'l', "")})
    {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(libraries.AddFolder(folder.string(), false));
    }
    downloads.AddTask(32, "Wind", network->BaseUrl() + "/api/games/32/download", "/api/games/32/manifest", libraryFolder, false,
                      false, 0);
    while (downloads.GetDownloadSpeedHistory(32).size() < 3 && std::chrono::steady_clock::now() < deadline)
    {
        downloads.Update();  // (what the frame does: the failed download makes way for the next)
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(downloads.GetDownloadSpeedHistory(32).size(), 3u);

    struct Page
    {
        const char* what;
        int selectedIndex, ownedAppid;
    };
    // (a game whose folder others can write to: its start is refused, and its page says why, with the
    // command that closes the folder at the notice's end)
    GameInfo& opened = Install(21, "Harbor Lights");
    opened.libraryFolder = libraryFolder;
    const std::filesystem::path openGame = std::filesystem::path(opened.exePath).parent_path();
    testing_support::WriteFile(std::filesystem::path(libraryFolder) / "appmanifest_21.acf",
                               "appid=21\ntitle=Harbor Lights\napppath=Harbor Lights\nexecutelaunch=game.sh\n");
    testing_support::WriteFile(openGame / "game.sh", "#!/bin/sh\n");
    ASSERT_EQ(chmod((openGame / "game.sh").c_str(), 0755), 0);
    ASSERT_EQ(chmod(openGame.c_str(), 0777), 0);
    ui.selection.selectedIndex = 1;
    Frames(2);
    ASSERT_TRUE(Click(IconLabel(kIconPlay, app, "play")));
    ASSERT_TRUE(FramesUntil([&] { return games.GetRefusedLaunch().has_value(); }));
    ASSERT_EQ(games.GetRefusedLaunch()->reason, LaunchRefusal::Untrusted);

    const Page pages[] = {{"installed", 0, -1}, {"refused start", 1, -1}, {"failed", -1, 30}, {"not installed", -1, 31},
                          {"downloading", -1, 32}, {"refused", -1, 33}};
    const std::string settings = std::string("###") + kSettingsPopupId;
    const std::vector<std::string> settingsParts = {"SettingsTitleBar", "left_pane", "right_pane"};
    for (const ImVec2 size : {ImVec2(640, 480), ImVec2(700, 520), ImVec2(800, 600), ImVec2(1024, 768)})
        for (const char* languageCode : {"en", "ru"})
        {
            const std::string where =
                std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)) + " " + languageCode;
            harness.IO().DisplaySize = size;
            language->SetLanguage(languageCode);
            ui.SetActiveSection(NavSection_Library);
            for (const Page& page : pages)
            {
                SCOPED_TRACE(where + " " + page.what);
                ui.selection.selectedIndex = page.selectedIndex;
                ui.selection.selectedRuzodAppid = page.ownedAppid;
                ui.selection.libraryView = LibraryView::Game;
                FramesWithPictures();
                ExpectNothingCutOrOverlapping("TitleBar");
                ExpectNothingCutOrOverlapping("TopNavBar");
                ExpectNothingCutOrOverlapping("RightPanel");
                if (page.ownedAppid == 32)
                    ExpectTextsClearOfTheSpeedGraph("RightPanel");
                if (page.ownedAppid == 33)
                    ExpectNoticeSeenWithItsButtons(WindowNamed("/RightPanel_"), FixedText::PageInstallFailed,
                                                   {IconLabel(kIconRetry, app, "retry"), KeyLabel(app.Text("close"), "dismiss_failed")});
                if (page.selectedIndex == 1)
                    ExpectNoticeSeenWithItsButtons(WindowNamed("/RightPanel_"), FixedText::PageLaunchNotice,
                                                   {KeyLabel(app.Text("close"), "dismiss_launch_notice")});
            }

            SCOPED_TRACE(where);
            ui.SetActiveSection(NavSection_Community);
            Frames(3);
            ExpectNothingCutOrOverlapping("CommunitySection");
            for (int tab = 0; tab < 3; ++tab)
            {
                SCOPED_TRACE("settings tab " + std::to_string(tab));
                ui.accountScreens.settingsTab = tab;
                ui.dialogs.settingsRequested = tab == 0;
                Frames(3);
                ExpectDialogWhole(settings.c_str(), ImVec2(750, 550), settingsParts);
                // (and what lies further down the tab, once scrolled to)
                ScrollTo("right_pane", FLT_MAX);
                Frames(2);
                SCOPED_TRACE("scrolled to the end");
                ExpectNothingCutOrOverlapping("right_pane");
                ScrollTo("right_pane", 0.0f);
            }
            // (the way a user closes it: its close button is in view)
            ASSERT_TRUE(Click("\xC3\x97##settings_close"));
            Frames(2);
            EXPECT_FALSE(DialogShown(settings.c_str()));

            SCOPED_TRACE("the install dialog of a refused folder");
            ui.OpenInstallDialog(31, "Harbor", 0, false);
            Frames(2);
            const std::vector<std::string>& offered = ui.library.installLibraryPaths;
            const auto refused = std::find(offered.begin(), offered.end(), openFolder.string());
            ASSERT_NE(refused, offered.end());
            ui.library.installLibraryIndex = static_cast<int>(refused - offered.begin());
            // (each row with its drive's free space as described on this opening, then the frames in which the
            // dialog and its list take their heights and places from the frames before: until a frame lays out
            // every window as the one before did)
            ASSERT_TRUE(FramesUntil([&] { return InstallDrivesDescribed(); }));
            std::vector<float> before;
            ASSERT_TRUE(FramesUntil([&] {
                std::vector<float> now;
                for (const ImGuiWindow* window : harness.Context()->Windows)
                    if (window->Active)
                        now.insert(now.end(), {window->Pos.x, window->Pos.y, window->Size.x, window->Size.y, window->DC.CursorMaxPos.x,
                                               window->DC.CursorMaxPos.y});
                const bool settled = now == before;
                before = std::move(now);
                return settled;
            }));
            const ImGuiWindow* install = DrawnWindow(kInstallDialogId);
            ASSERT_NE(install, nullptr);
            EXPECT_GE(install->Pos.x, 0.0f);
            EXPECT_GE(install->Pos.y, 0.0f);
            EXPECT_LE(install->Pos.x + install->Size.x, size.x) << "runs out of the window at the right";
            EXPECT_LE(install->Pos.y + install->Size.y, size.y) << "runs out of the window at the bottom";
            EXPECT_EQ(install->ScrollMax.y, 0.0f) << "its content needs a scroll";
            ExpectNothingCutOrOverlapping(install);
            ExpectNothingCutOrOverlapping("InstallDialogTitleBar");
            ExpectNothingCutOrOverlapping("InstallFolders");
            const std::string cancel = KeyLabel(app.Text("cancel"), "cancel");
            ExpectNoticeSeenWithItsButtons(install, FixedText::InstallFolderRefused,
                                           {KeyLabel(app.Text("install"), "install_confirm"), cancel});
            ASSERT_TRUE(Click(cancel));
            Frames(2);
            EXPECT_FALSE(DialogShown(kInstallDialogId));

            SCOPED_TRACE("properties, location");
            ui.OpenGameProperties(app, games.GetGame(1));
            Frames(3);
            ASSERT_TRUE(ShowPropertiesTab(1));
            ExpectNothingCutOrOverlapping(DrawnWindow("###GameProperties"));
            // (the game's path, a blank in a folder's name, on lines that each end after a separator, as the frame
            // logs them: a path left to Dear ImGui's own wrapping is logged as one line, and breaks where it falls)
            const std::vector<std::string> lines = LinesShowing(FrameText(), opened.exePath);
            ASSERT_FALSE(lines.empty()) << "the path is not shown whole";
            EXPECT_GT(lines.size(), 1u);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                EXPECT_EQ(lines[i].back(), '/') << "\"" << lines[i] << "\" then \"" << lines[i + 1] << "\"";
            ASSERT_TRUE(Click(KeyLabel(app.Text("close_button"), "close_button")));
            Frames(2);
            EXPECT_FALSE(DialogShown("###GameProperties"));
        }
    language->SetLanguage("en");
    network->CancelTransfers();  // (the download ends at once)
    downloads.Shutdown();
    app.downloads = nullptr;
}

// The list's rows on every built-in theme, as drawn: each row's text and its highlight as the list hands
// them to the renderer, over what the frame shows under the list (the panels the list lies in, and the
// gradient anywhere in the window), blended as the frame keeps them, 8 bits a channel, read at least 3:1;
// bare, hovered, pressed and selected. The rows: the favourites' header (yellow) and an installed
// favourite, the all-games header (the theme's text), a running game (green) and one not installed (grey).
TEST_F(LibraryScreensTest, EveryRowReadsAsDrawnOnEveryThemeBareHoveredPressedAndSelected)
{
    Install(20, "Pixel Harbor").favorite = true;
    Install(21, "Rail Runner");
    games.SetGameRunning(21, true);
    Own(R"([{"appid":30,"title":"North"}])");
    ui.SetActiveSection(NavSection_Library);
    harness.Context()->Style.AntiAliasedLinesUseTex = false;
    const ImVec2 away(1200.0f, 780.0f);  // (the page's corner, beside the list)

    const auto list = [&] { return ActiveWindowNamed(*harness.Context(), "/GameList_"); };
    // (`state` names the highlight the row must show; "other" rows may show theirs or none)
    const auto expectReadable = [&](const testing_support::ImGuiHarnessItem& row, const std::string& state) {
        SCOPED_TRACE(row.Label + " " + state);
        const ImGuiWindow* window = list();
        ASSERT_NE(window, nullptr);
        const std::vector<CornerColors> highlight = FillsOver(*window->DrawList, row.Rect);
        if (state != "other")
        {
            ASSERT_EQ(highlight.empty(), state == "bare");
        }
        std::set<ImU32> text;
        for (const DrawnGlyph& glyph : DrawnGlyphs(*window))
            if (row.Rect.Contains(glyph.rect.GetCenter()))
                text.insert(glyph.color);
        ASSERT_EQ(text.size(), 1u) << "one colour for the row's text";
        const std::vector<Rgb> under = ShownUnder(*window);
        const std::vector<Rgb> backs = highlight.empty() ? under : LayFill(highlight.back(), under);
        float worst = 21.0f;
        Rgb worstBack{};
        for (const Rgb& back : backs)
        {
            const float contrast = ContrastRatio(ToFloat(Blend(*text.begin(), back)), ToFloat(back));
            if (contrast < worst)
                worst = contrast, worstBack = back;
        }
        EXPECT_GE(worst, kMinTextContrast) << "text " << std::hex << *text.begin() << " on " << std::dec << worstBack[0] << ","
                                           << worstBack[1] << "," << worstBack[2];
    };

    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        SCOPED_TRACE("theme " + std::to_string(theme));
        config->SetTheme(theme);
        ApplyThemeToStyle(harness.Context()->Style, theme, false, nullptr);
        harness.MouseMove(away);
        Frames(20);  // (a click on the row clicked last, this soon, would be a double click)
        std::vector<testing_support::ImGuiHarnessItem> rows;
        for (const testing_support::ImGuiHarnessItem& item : harness.Items())
            if (item.Label.ends_with("##row") || item.Label.ends_with("_header"))
                rows.push_back(item);
        ASSERT_EQ(rows.size(), 5u);
        for (const testing_support::ImGuiHarnessItem& row : rows)
        {
            harness.MouseMove(row.Center());
            Frames(2);
            expectReadable(row, "hovered");
            harness.MouseDown();
            Frames(2);
            expectReadable(row, "pressed");
            harness.MouseUp();
            Frames(2);
            harness.MouseMove(away);
            Frames(20);
            expectReadable(row, "selected");
            for (const testing_support::ImGuiHarnessItem& other : rows)
                if (other.Id != row.Id)
                    expectReadable(other, "other");
        }
    }
}

// The texts in colours of their own where the library draws them, on every built-in theme, as drawn: a
// hovered grid card's status and its "You played" and "Last played" lines, and the cards without a cover;
// the install dialog of a game (its folders and their free space), of content whose base game is
// installed (the base game's folder and where the content goes) and of content whose base game is missing
// (the warning and the greyed install button). Every glyph of those windows reads at least 3:1 on what the
// frame shows under it.
TEST_F(LibraryScreensTest, TextsInColoursOfTheirOwnReadAsDrawnOnEveryTheme)
{
    Install(20, "Pixel Harbor").apppath = "Pixel Harbor";
    std::filesystem::create_directories(libraryFolder + "/common/Pixel Harbor");
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":30,"title":"North"}])");
    ui.SetActiveSection(NavSection_Library);

    // The first card (A to Z: "North", not installed) hovered until its play-time lines show in full.
    Frames(2);
    const std::vector<testing_support::ImGuiHarnessItem> cards = ItemsLabelled("##grid_click");
    ASSERT_EQ(cards.size(), 2u);
    harness.MouseMove(cards[0].Center());
    for (int frame = 0; frame < 600 && ui.library.gridInfoFade[CardKey(30)] < 1.0f; ++frame)
        Frame();
    ASSERT_EQ(ui.library.gridInfoFade[CardKey(30)], 1.0f);
    ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), *config, [&] { Frames(2); }, "the grid", [&](const ImGuiWindow& window) {
        return InsideWindow(window, ActiveWindowNamed(*harness.Context(), "/RightPanel_"));
    });
    harness.MouseMove(ImVec2(1200.0f, 780.0f));

    struct Dialog
    {
        const char* what;
        int appid, contextDlc;
        const char* shows;  // (a label the dialog shows in this case)
    };
    const Dialog dialogs[] = {{"a game", 30, 0, "##folder0"},
                              {"content of an installed base game", 31, 20, "Install##install_confirm"},
                              {"content of a missing base game", 32, 40, "Install##install_confirm"}};
    for (const Dialog& dialog : dialogs)
    {
        const auto open = [&] {
            ui.OpenInstallDialog(dialog.appid, "Add-on", dialog.contextDlc, dialog.contextDlc != 0);
            Frames(3);
            EXPECT_TRUE(Shown(std::string(dialog.shows).starts_with("##") ? libraryFolder + dialog.shows : dialog.shows));
        };
        ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), *config, open, std::string("the install dialog of ") + dialog.what,
                                          [&](const ImGuiWindow& window) { return InsideWindow(window, DrawnWindow(kInstallDialogId)); });
        ASSERT_TRUE(Click("Cancel##cancel"));
        Frames(2);
    }
}

// Every glyph of the launcher's frame, on every built-in theme, as drawn, in each state of a game's page
// that shows a text or a button in colours of its own: Play, Stop, Update and Install bare, hovered and
// pressed (their labels in the theme's text); the play time's mark failed, syncing and synced with the
// heart of a favourite; a refused start's and a desktop shortcut's notices; an update running, one
// waiting for it and one failed; an installation failed, on its page and on the grid's card; and a
// download's speed graph.
TEST_F(LibraryScreensTest, EveryGlyphOfAGamesPageReadsAsDrawnOnEveryThemeInEachState)
{
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":21,"title":"North"},{"appid":22,"title":"Wind"},)"
        R"({"appid":30,"title":"Lighthouse"},{"appid":31,"title":"Harbor Lights"}])");
    UseBackendAsHost();
    const std::shared_ptr<std::atomic<bool>> released = OfferUpdatesHeldUntilReleased({20, 21});
    backend.SetRoute("GET", "/api/games/31/download", testing_support::TextReply("gone", 404));
    testing_support::FakeReply slow = testing_support::FileReply(std::string(200000, 'x'));
    slow.bytesPerSecond = 2000;  // (far longer than the test)
    backend.SetRoute("GET", "/api/games/30/download", slow);
    backend.SetRoute("GET", "/api/user/stats", testing_support::TextReply("down", 500));
    const std::unique_ptr<GameManager> updating = UpdatingLibrary({{20, "Pixel Harbor"}, {21, "North"}, {22, "Wind"}});
    updating->GetGames()[2].favorite = true;
    const ShownGames shown(app, *updating);
    GameUpdateJob& updates = updating->Updates();
    DownloadManager downloads(network.get(), updating.get());
    UseHomeWithoutDesktop(downloads);
    app.downloads = &downloads;
    ui.SetActiveSection(NavSection_Library);

    // The frame as it rests (the mouse on the page's empty corner), and with `button` hovered and pressed.
    const ImVec2 away(1200.0f, 780.0f);
    const auto rest = [&] {
        harness.MouseMove(away);
        harness.MouseUp();  // (away from the button: no click)
        Frames(3);
    };
    const auto sweep = [&](const std::string& what, const std::string& button = {}) {
        ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), *config, rest, what);
        if (button.empty())
            return;
        const std::optional<testing_support::ImGuiHarnessItem> item = harness.FindItem(button);
        ASSERT_TRUE(item) << what << ": " << button;
        const auto hover = [&] {
            rest();
            harness.MouseMove(item->Center());
            Frames(2);
        };
        ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), *config, hover, what + ", " + button + " hovered");
        const auto press = [&] {
            hover();
            harness.MouseDown();
            Frames(2);
        };
        ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), *config, press, what + ", " + button + " pressed");
        rest();
    };
    const auto page = [&](int appid) {
        ui.SelectGameInLibrary(app, appid);
        Frames(2);
    };
    const std::string play = IconLabel(kIconPlay, app, "play");

    // An installed favourite whose program is missing: its play time's mark failed, then a refused start
    // and a shortcut that could not be made told.
    page(22);
    updating->FetchUserStats();
    ASSERT_FALSE(updating->GetStatsError().empty());
    sweep("an installed game, its play time not synced", play);
    ASSERT_TRUE(Click(play));
    ASSERT_TRUE(updating->GetRefusedLaunch());
    ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
    ASSERT_TRUE(Click("Create desktop shortcut##create_shortcut"));
    ASSERT_TRUE(downloads.DesktopShortcutFailed(22));
    sweep("a refused start and a shortcut not made");

    testing_support::FakeRoute stats;  // (held until the syncing mark has been looked at)
    stats.path = "/api/user/stats";
    stats.reply = testing_support::JsonReply(R"({"stats":{}})");
    stats.held = true;
    backend.SetRoute(stats);
    updating->FetchUserStatsAsync();
    ASSERT_TRUE(updating->IsStatsSyncing());
    sweep("its play time syncing");
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(FramesUntil([&] { return updating->IsStatsSynced(); }));
    sweep("its play time synced");
    updating->SetGameRunning(22, true);
    sweep("a game running", IconLabel(kIconStop, app, "close"));
    updating->SetGameRunning(22, false);

    // Updates: offered, running, waiting for the running one, failed.
    updates.CheckForUpdatesAsync({Owned(20, "Pixel Harbor"), Owned(21, "North")});
    ASSERT_TRUE(FramesUntil([&] { return updates.HasUpdate(20, libraryFolder) && updates.HasUpdate(21, libraryFolder); }));
    page(20);
    sweep("an update offered", UpdateButton());
    ASSERT_TRUE(Click(UpdateButton()));
    ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", "/api/games/20/update/download").size() == 1; }));
    sweep("an update running");
    page(21);
    sweep("an update waiting for another", UpdateButton());
    EXPECT_TRUE(updates.IsUpdating(20, libraryFolder)) << "the looks above saw the update running";
    released->store(true);
    ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
    page(20);
    ASSERT_FALSE(updates.GetUpdateFailure(20, libraryFolder).empty());
    sweep("an update failed", IconLabel(kIconRetry, app, "retry"));

    // Owned games: one not installed, one whose installation failed, one downloading with its graph.
    page(30);
    sweep("a game not installed", IconLabel(kIconInstall, app, "install"));
    for (const int appid : {31, 30})
        downloads.AddTask(appid, "Owned", network->BaseUrl() + "/api/games/" + std::to_string(appid) + "/download",
                          "/api/games/" + std::to_string(appid) + "/manifest", libraryFolder, false, false, 0);
    ASSERT_TRUE(FramesUntil([&] { return downloads.GetState(31) == DownloadState::Failed; }));
    page(31);
    sweep("an installation failed");
    ui.selection = LibrarySelection{};
    sweep("the grid with its card");
    ASSERT_TRUE(FramesUntil([&] {
        downloads.Update();  // (as every frame of the launcher: a failed task lets the next one start)
        return downloads.GetDownloadSpeedHistory(30).size() > 1;
    }));
    page(30);
    sweep("a download with its speed graph");
    network->CancelTransfers();
    downloads.Shutdown();
    app.downloads = nullptr;
}

TEST_F(LibraryScreensTest, FavouritesFromTheListTheGridAndTheHeart)
{
    GameInfo& installed = Install(20, "Pixel Harbor");
    installed.favorite = true;
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":30,"title":"North"},{"appid":40,"title":"Lighthouse"}])");
    FavoritesService favorites(config.get());
    favorites.AddFavorite(30);
    app.favorites = &favorites;
    ui.SetActiveSection(NavSection_Library);
    Frame();
    EXPECT_TRUE(Shown("Favorites (2)##favorites_header"));
    EXPECT_TRUE(Shown("All games (1)##all_games_header"));

    // The list's item only adds: an owned favourite stays one.
    ASSERT_TRUE(harness.ClickItem("North##row", [this] { ui.Draw(app); }, ImGuiMouseButton_Right));
    ASSERT_TRUE(Click("Add to favorites##add_to_favorites"));
    EXPECT_TRUE(favorites.IsFavorite(30));

    // A click on a header shows that group's grid; the grid's item turns the mark.
    ASSERT_TRUE(Click("Favorites (2)##favorites_header"));
    EXPECT_EQ(ui.selection.libraryView, LibraryView::Favorites);
    Frame();
    EXPECT_TRUE(ui.library.gridFavoritesOnly);
    const std::vector<testing_support::ImGuiHarnessItem>& items = harness.Items();
    const auto cards = std::count_if(items.begin(), items.end(), [](const auto& item) { return item.Label == "##grid_click"; });
    EXPECT_EQ(cards, 2);
    // (cards are sorted A to Z: "North" before "Pixel Harbor")
    const auto north = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.Label == "##grid_click"; });
    harness.MouseMove(north->Center());
    Frame();
    harness.MouseClick(ImGuiMouseButton_Right);
    Frames(2);
    ASSERT_TRUE(Click("Add to favorites##add_to_favorites"));
    EXPECT_FALSE(favorites.IsFavorite(30));

    // The installed game's heart turns its own mark and keeps it in the per-game settings.
    ui.selection.selectedIndex = 0;
    ui.selection.libraryView = LibraryView::Game;
    Frame();
    ASSERT_TRUE(Click("\xEE\x81\xB7##heart_button"));
    EXPECT_FALSE(games.GetGame(0).favorite);
    std::vector<GameInfo> reread = {Game(20, "Pixel Harbor", true)};
    ASSERT_TRUE(config->LoadGamesConfig(reread));
    EXPECT_FALSE(reread[0].favorite);
}

// The page's gear menu ("local files") and the properties window ("browse") hand the game's folder to
// the desktop's opener through the hand-over's spawn, the one every program of ours goes through.
TEST_F(LibraryScreensTest, LocalFilesOpenThroughOurOwnSpawn)
{
    Install(20, "Pixel Harbor");
    const std::string folder = libraryFolder + "/common/Pixel Harbor";
    std::filesystem::create_directories(folder);
    ui.SetActiveSection(NavSection_Library);
    ui.selection.selectedIndex = 0;
    ui.selection.libraryView = LibraryView::Game;
    Frame();
    ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
    ASSERT_TRUE(Click("Browse local files##local_files"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program.filename(), "xdg-open");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{folder});

    ui.OpenGameProperties(app, games.GetGame(0));
    Frames(3);
    ASSERT_TRUE(ShowPropertiesTab(1));  // (the location tab)
    ASSERT_TRUE(Click("Browse local files##browse"));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].program, started[0].program);
    EXPECT_EQ(started[1].arguments, std::vector<std::string>{folder});

    // A folder that is gone starts nothing.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(OpenFolder(app, folder));
    EXPECT_EQ(started.size(), 2u);
}

// Run in a child process of the test (the guard changes the process environment for good): where no
// session bus is named, the launcher keeps libdbus from launching one with "disabled:", and a folder
// opened through the launcher's own hand-over (a fake opener first on PATH writes what it got) sees
// DBUS_SESSION_BUS_ADDRESS as it was, unset or empty.
void OpenFolderUnderTheBusGuard(const std::optional<std::string>& unnamed, const std::filesystem::path& temp)
{
    namespace fs = std::filesystem;
    fs::create_directories(temp / "runtime");
    fs::create_directories(temp / "bin");
    fs::create_directories(temp / "Games");
    setenv("XDG_RUNTIME_DIR", (temp / "runtime").c_str(), 1);  // (no bus socket there)
    if (unnamed)
        setenv("DBUS_SESSION_BUS_ADDRESS", unnamed->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!platform::KeepSessionBusFromAutolaunching() || std::getenv("DBUS_SESSION_BUS_ADDRESS") != std::string("disabled:"))
        std::_Exit(2);
    const fs::path record = temp / "opened.txt";
    testing_support::WriteFile(temp / "bin" / "xdg-open",
                               "#!/bin/sh\nprintf '%s|%s' \"${DBUS_SESSION_BUS_ADDRESS-unset}\" \"$1\" > \"" +
                                   record.string() + ".part\" && mv \"" + record.string() + ".part\" \"" +
                                   record.string() + "\"\n");
    fs::permissions(temp / "bin" / "xdg-open", fs::perms::owner_all);
    setenv("PATH", ((temp / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    UIApp app;
    app.handOver = DefaultHandOverActions();
    if (!OpenFolder(app, (temp / "Games").string()))
        std::_Exit(3);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const std::string expected = unnamed.value_or("unset") + "|" + (temp / "Games").string();
    std::_Exit(fs::exists(record) && testing_support::ReadFile(record) == expected ? 0 : 4);
}

TEST(OpenFolderEnvironment, TheOpenerGetsTheSessionBusAddressAsItWas)
{
    for (const std::optional<std::string>& unnamed : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        SCOPED_TRACE(unnamed ? "empty" : "unset");
        testing_support::TempDir temp;
        EXPECT_EXIT(OpenFolderUnderTheBusGuard(unnamed, temp.Path()), testing::ExitedWithCode(0), "");
    }
}

// An installation that asked for a desktop shortcut and could not make one (the user has no desktop
// folder) completes, and the game's page tells the user so until the notice is put away.
TEST_F(LibraryScreensTest, ADesktopShortcutThatCouldNotBeMadeIsToldOnTheGamesPage)
{
    Own(R"([{"appid":30,"title":"North","contextdlc":0}])");
    testing_support::BuildZip(temp / "north.zip", {{.name = "game.sh", .data = "#!/bin/sh\n"}});
    backend.SetRoute("GET", "/api/games/30/download", testing_support::FileReply(testing_support::ReadFile(temp / "north.zip")));
    backend.SetRoute("GET", "/api/games/30/manifest",
                     testing_support::TextReply("appid=30\ntitle=North\napppath=North\nexecutelaunch=game.sh\n"));
    DownloadManager downloads(network.get(), &games);
    UseHomeWithoutDesktop(downloads);
    app.downloads = &downloads;
    ui.SetActiveSection(NavSection_Library);
    Frame();
    ASSERT_TRUE(Click("North##row"));

    downloads.AddTask(30, "North", network->BaseUrl() + "/api/games/30/download", "/api/games/30/manifest",
                      libraryFolder, true, false, 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!IsFinalState(downloads.GetState(30)) && std::chrono::steady_clock::now() < deadline)
    {
        Frame();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(downloads.GetState(30), DownloadState::Completed) << downloads.GetError(30);
    downloads.Update();  // (the completed task is forgotten; the notice stays)
    games.ScanGames();
    Frames(2);
    EXPECT_EQ(ui.selection.selectedAppid, 30);
    EXPECT_TRUE(Shown("\xEE\x82\x93 Play##play")) << "the game is installed";
    EXPECT_TRUE(downloads.DesktopShortcutFailed(30));
    EXPECT_NE(FrameText().find(app.Text("desktop_shortcut_failed")), std::string::npos);

    ASSERT_TRUE(Click("Close##dismiss_shortcut_notice"));
    EXPECT_FALSE(downloads.DesktopShortcutFailed(30));
    EXPECT_EQ(FrameText().find(app.Text("desktop_shortcut_failed")), std::string::npos);
    downloads.Shutdown();
    app.downloads = nullptr;
}

// An update whose download fails (the back end answers it with 503, as one in trouble does) stays on the
// game's page with its reason, Retry and Close, and as the list's and the grid's marks, however many
// frames pass, until Retry starts it again or Close puts it away. While it runs, the line under its bar
// reads as plain text.
TEST_F(LibraryScreensTest, AFailedUpdateStaysShownWithItsReasonUntilRetriedOrDismissed)
{
    Own(R"([{"appid":20,"title":"Pixel Harbor"}])");
    testing_support::WriteFile(temp / "kzlsystem/host.json",
                               R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
    ASSERT_TRUE(config->LoadHostConfig());
    backend.SetRoute("GET", "/api/games/20/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));
    // (each download is held until the test lets it go, so the running update can be looked at)
    auto requests = std::make_shared<std::atomic<int>>(0);
    auto released = std::make_shared<std::atomic<int>>(0);
    testing_support::FakeRoute download;
    download.path = "/api/games/20/update/download";
    download.handler = [requests, released](const testing_support::RecordedRequest&) {
        const int index = requests->fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (released->load() <= index && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return testing_support::TextReply("unavailable", 503);
    };
    backend.SetRoute(download);
    const std::unique_ptr<GameManager> updating = UpdatingLibrary({{20, "Pixel Harbor"}});
    app.games = updating.get();
    GameUpdateJob& updates = updating->Updates();
    updates.CheckForUpdatesAsync({Owned(20, "Pixel Harbor")});
    ASSERT_TRUE(FramesUntil([&] { return updates.HasUpdate(20, libraryFolder); }));

    const std::string offeredRow = "Pixel Harbor \xE2\x80\x93 update available##row";
    const std::string failedRow = "Pixel Harbor \xE2\x80\x93 update failed##row";
    const std::string updateButton = std::string(kIconUpdate) + " Update##update";
    const std::string retry = std::string(kIconRetry) + " Retry##retry";
    const std::string failure = app.Text("update_failed") + ": " + app.Text("failure_download");
    ui.SetActiveSection(NavSection_Library);
    Frame();
    ASSERT_TRUE(Click(offeredRow));
    const auto runAndFail = [&](const std::string& button, int attempt) {
        ASSERT_TRUE(Click(button));
        ASSERT_TRUE(FramesUntil([&] { return requests->load() == attempt; }));
        EXPECT_TRUE(updates.IsUpdateInProgress());
        EXPECT_TRUE(updates.GetUpdateFailure(20, libraryFolder).empty());
        const std::string running = FrameText();
        EXPECT_NE(running.find(std::string(kIconUpdate) + " " + app.Text("updating") + "\n"), std::string::npos) << running;
        EXPECT_EQ(running.find("##"), std::string::npos) << running;
        EXPECT_TRUE(Shown("Pixel Harbor \xE2\x80\x93 updating##row"));
        released->store(attempt);
        ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        EXPECT_EQ(updates.GetUpdateFailure(20, libraryFolder), "Download failed");
        EXPECT_NE(FrameText().find(failure), std::string::npos);
        EXPECT_TRUE(Shown(retry));
        EXPECT_TRUE(Shown("Close##dismiss_update_failure"));
        EXPECT_FALSE(Shown(updateButton));
        EXPECT_TRUE(Shown(failedRow));
    };
    runAndFail(updateButton, 1);

    // The grid's card says so too.
    ui.selection = LibrarySelection{};
    EXPECT_NE(FrameText().find(app.Text("update_failed")), std::string::npos);
    ASSERT_TRUE(Click(failedRow));

    // Retry downloads the update again (and fails again here); Close puts the failure away.
    runAndFail(retry, 2);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games/20/update/download").size(), 2u);
    ASSERT_TRUE(Click("Close##dismiss_update_failure"));
    Frame();
    EXPECT_TRUE(updates.GetUpdateFailure(20, libraryFolder).empty());
    EXPECT_EQ(FrameText().find(failure), std::string::npos);
    EXPECT_TRUE(Shown(updateButton));
    EXPECT_TRUE(Shown(offeredRow));
    app.games = &games;
}

// A failed update stays shown while the back end is away. Switching to the store and back to the library
// runs the update check, which gets no answer: the game's page still gives the reason with Retry and
// Close, the list's row and the grid's card still say the update failed, and Retry tries again.
TEST_F(LibraryScreensTest, AFailedUpdateStaysShownWhileTheBackEndIsAway)
{
    Own(R"([{"appid":20,"title":"Pixel Harbor"}])");
    UseBackendAsHost();
    backend.SetRoute("GET", "/api/games/20/update/info", testing_support::JsonReply(R"({"version":"2.0"})"));
    backend.SetRoute("GET", "/api/games/20/update/download", testing_support::TextReply("unavailable", 503));
    const CheckLog log(temp / "library.log");
    const std::unique_ptr<GameManager> updating = UpdatingLibrary({{20, "Pixel Harbor"}});
    const ShownGames shown(app, *updating);
    GameUpdateJob& updates = updating->Updates();
    const auto storeAndBack = [&] {
        const std::size_t logged = log.Size();
        ASSERT_TRUE(Click("Store##ruzod"));
        ASSERT_TRUE(Click("Library##library"));
        ASSERT_TRUE(FramesUntil([&] { return log.CheckEndedSince(logged); }));
    };
    const std::string failedRow = Row("Pixel Harbor", app.Text("status_update_failed"));
    const std::string retry = std::string(kIconRetry) + " Retry##retry";
    const std::string failure = app.Text("update_failed") + ": " + app.Text("failure_download");
    const auto failureShown = [&](const char* when) {
        SCOPED_TRACE(when);
        ui.selection = LibrarySelection{};
        EXPECT_NE(FrameText().find(app.Text("update_failed")), std::string::npos) << "the grid's card";
        ASSERT_TRUE(Click(failedRow));
        Frame();
        EXPECT_NE(FrameText().find(failure), std::string::npos);
        EXPECT_TRUE(Shown(retry));
        EXPECT_TRUE(Shown("Close##dismiss_update_failure"));
        EXPECT_FALSE(Shown("\xEE\x82\x93 Play##play"));
        EXPECT_TRUE(Shown(failedRow));
    };

    storeAndBack();
    ASSERT_TRUE(updates.HasUpdate(20, libraryFolder));
    ASSERT_TRUE(Click(Row("Pixel Harbor", app.Text("status_update"))));
    ASSERT_TRUE(Click(UpdateButton()));
    ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
    ASSERT_EQ(updates.GetUpdateFailure(20, libraryFolder), "Download failed");
    failureShown("with the back end there");

    backend.Stop();
    storeAndBack();
    failureShown("after a check the back end did not answer");
    ASSERT_TRUE(Click(retry));
    ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
    EXPECT_EQ(updates.GetUpdateFailure(20, libraryFolder), "Download failed");
    failureShown("after a retry without the back end");
}

// While one game updates, its page alone shows the download's bar and its "Update" label, and its list
// row says "updating". Another game offered an update shows its own state: its Update waits, disabled
// with a line that says why (the job takes one update at a time), and a click on it starts nothing. Once
// the running update has ended, the other game's Update starts its own.
TEST_F(LibraryScreensTest, WhileOneGameUpdatesAnotherGamesPageShowsItsOwnState)
{
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":21,"title":"North"}])");
    UseBackendAsHost();
    const std::shared_ptr<std::atomic<bool>> released = OfferUpdatesHeldUntilReleased({20, 21});
    const std::unique_ptr<GameManager> updating = UpdatingLibrary({{20, "Pixel Harbor"}, {21, "North"}});
    const ShownGames shown(app, *updating);
    GameUpdateJob& updates = updating->Updates();
    updates.CheckForUpdatesAsync(account->GetLibraryGames());
    ASSERT_TRUE(FramesUntil([&] { return updates.HasUpdate(20, libraryFolder) && updates.HasUpdate(21, libraryFolder); }));
    const std::string updatingLine = std::string(kIconUpdate) + " " + app.Text("updating") + "\n";
    const std::string waits = app.Text("update_waits");
    const std::string northOffered = Row("North", app.Text("status_update"));
    ui.SetActiveSection(NavSection_Library);
    Frame();

    ASSERT_TRUE(Click(Row("Pixel Harbor", app.Text("status_update"))));
    ASSERT_TRUE(Click(UpdateButton()));
    ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", "/api/games/20/update/download").size() == 1; }));
    std::string page = FrameText();
    EXPECT_NE(page.find(updatingLine), std::string::npos) << page;
    EXPECT_EQ(page.find(waits), std::string::npos) << page;

    ASSERT_TRUE(Click(northOffered));
    Frame();
    page = FrameText();
    EXPECT_EQ(page.find(updatingLine), std::string::npos) << page;
    EXPECT_NE(page.find(waits), std::string::npos) << page;
    EXPECT_TRUE(Shown(UpdateButton()));
    EXPECT_TRUE(Shown(Row("Pixel Harbor", app.Text("status_updating"))));
    EXPECT_TRUE(Shown(northOffered));
    ASSERT_TRUE(Click(UpdateButton()));
    Frames(2);
    EXPECT_TRUE(updates.IsUpdating(20, libraryFolder));
    EXPECT_FALSE(updates.IsUpdating(21, libraryFolder));

    released->store(true);
    ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
    page = FrameText();
    EXPECT_EQ(page.find(waits), std::string::npos) << page;
    ASSERT_TRUE(Click(UpdateButton()));
    ASSERT_TRUE(FramesUntil([&] { return !updates.IsUpdateInProgress(); }));
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games/21/update/download").size(), 1u);
    EXPECT_EQ(updates.GetUpdateFailure(21, libraryFolder), "Download failed");
    EXPECT_EQ(updates.GetUpdateFailure(20, libraryFolder), "Download failed");
}

// Switching to the library while the update check waits for the back end starts no other check: once the
// back end answers, each owned game has been asked about once.
TEST_F(LibraryScreensTest, SwitchingToTheLibraryWhileACheckRunsStartsNoOther)
{
    Own(R"([{"appid":20,"title":"Pixel Harbor"},{"appid":21,"title":"North"}])");
    UseBackendAsHost();
    for (const int appid : {20, 21})
    {
        testing_support::FakeRoute info;
        info.path = "/api/games/" + std::to_string(appid) + "/update/info";
        info.reply = testing_support::JsonReply(R"({"version":"2.0"})");
        info.held = true;
        backend.SetRoute(info);
    }
    const CheckLog log(temp / "library.log");
    const std::unique_ptr<GameManager> updating = UpdatingLibrary({{20, "Pixel Harbor"}, {21, "North"}});
    const ShownGames shown(app, *updating);
    const std::size_t logged = log.Size();
    for (int visit = 0; visit < 5; ++visit)
    {
        ASSERT_TRUE(Click("Store##ruzod"));
        ASSERT_TRUE(Click("Library##library"));
        if (visit == 0)
        {
            ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", "/api/games/20/update/info").size() == 1; }));
        }
    }
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(FramesUntil([&] { return log.CheckEndedSince(logged); }));
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games/20/update/info").size(), 1u);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games/21/update/info").size(), 1u);
    EXPECT_TRUE(updating->Updates().HasUpdate(20, libraryFolder));
}

// "Create desktop shortcut" in the game's menu where no shortcut can be made is told on the game's page
// as an installation's is, and a shortcut made later puts the notice away. A file where the desktop
// folder should be stops every user, root included; a desktop folder without write permission stops
// everyone but root.
TEST_F(LibraryScreensTest, AShortcutFromTheGameMenuThatCannotBeMadeIsToldOnTheGamesPage)
{
    const struct
    {
        const char* name;
        bool rootWritesThrough;
        std::function<void(const std::filesystem::path& desktop)> block;
        std::function<void(const std::filesystem::path& desktop)> unblock;
    } cases[] = {
        {"a file where the desktop folder should be", false,
         [](const std::filesystem::path& desktop) { testing_support::WriteFile(desktop, "not a folder"); },
         [](const std::filesystem::path& desktop) {
             std::filesystem::remove(desktop);
             std::filesystem::create_directories(desktop);
         }},
        {"a desktop folder without write permission", true,
         [](const std::filesystem::path& desktop) {
             std::filesystem::create_directories(desktop);
             std::filesystem::permissions(desktop, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         },
         [](const std::filesystem::path& desktop) { std::filesystem::permissions(desktop, std::filesystem::perms::owner_all); }},
    };
    Install(20, "Pixel Harbor");
    DownloadManager downloads(nullptr, &games);
    app.downloads = &downloads;
    ui.SetActiveSection(NavSection_Library);
    ui.selection.selectedIndex = 0;
    ui.selection.libraryView = LibraryView::Game;
    const std::string notice = app.Text("desktop_shortcut_failed");
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].rootWritesThrough && geteuid() == 0)
            continue;
        platform::UserEnvironment user;
        user.home = (temp / ("home" + std::to_string(i))).string();
        const std::filesystem::path desktop = std::filesystem::path(user.home) / "Desktop";
        std::filesystem::create_directories(user.home);
        downloads.SetUserEnvironment(user);
        cases[i].block(desktop);
        const auto createShortcut = [&] {
            Frame();
            ASSERT_TRUE(Click("\xEE\x81\x81##gear_context_menu"));
            ASSERT_TRUE(Click("Create desktop shortcut##create_shortcut"));
            Frame();
        };

        createShortcut();
        EXPECT_TRUE(downloads.DesktopShortcutFailed(20));
        EXPECT_NE(FrameText().find(notice), std::string::npos);
        EXPECT_TRUE(Shown("Close##dismiss_shortcut_notice"));

        cases[i].unblock(desktop);
        createShortcut();
        EXPECT_TRUE(std::filesystem::is_regular_file(desktop / GameShortcutFileName(20)));
        EXPECT_FALSE(downloads.DesktopShortcutFailed(20));
        EXPECT_EQ(FrameText().find(notice), std::string::npos);
    }
    app.downloads = nullptr;
}

} // namespace
