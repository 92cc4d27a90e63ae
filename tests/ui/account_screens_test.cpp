// The store, profile, community windows, settings window and storage manager: their decisions as tables,
// then each screen driven the way a user would against the fake back end and real library folders.
#include "drawn_frame.h"
#include "ui_fixture.h"

#include "core/background_writer.h"
#include "core/style_slots.h"
#include "core/themes.h"
#include "games/download_manager.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "games/shortcuts.h"
#include "online/account_service.h"
#include "online/cloud_save_service.h"
#include "online/avatar_service.h"
#include "online/network_client.h"
#include "online/ruzod_service.h"
#include "online/user_settings_service.h"
#include "platform/paths.h"
#include "platform/program_name.h"
#include "platform/trusted_folder.h"
#include "support/access_list.h"
#include "support/demo_catalogue.h"
#include "support/fake_backend.h"
#include "support/fake_routes_online.h"
#include "support/held_writes.h"
#include "support/library_places.h"
#include "../online/online_fixtures.h"
#include "app/app_fonts.h"
#include "ui/account_screens_logic.h"

#include <nlohmann/json.hpp>

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::UITest;

using online_test::WaitUntil;

//-----------------------------------------------------------------------------------------------------------
// Decisions
//-----------------------------------------------------------------------------------------------------------

TEST(AccountScreensLogic, DatesAreReadInEitherShapeAndShownPerLanguageOrLeftAsStored)
{
    const struct
    {
        const char* stored;
        int language;
        const char* shown;
    } cases[] = {
        {"2024-03-05 14:07:09", 1, "5 Марта 2024 г 14:07"},
        {"2024-03-05 14:07:09", 0, "March 5, 2024 02:07 PM"},
        {"2024-03-05T00:30:00Z", 0, "March 5, 2024 12:30 AM"},
        {"2024-12-31 12:00:00", 0, "December 31, 2024 12:00 PM"},
        {"2024-01-01T23:59:59.123Z", 1, "1 Января 2024 г 23:59"},
        {"yesterday", 0, "yesterday"},
        {"2024-03-05", 1, "2024-03-05"},
        {"2024-13-05 10:00:00", 0, "2024-13-05 10:00:00"}, // no such month
        {"2024-00-05 10:00:00", 1, "2024-00-05 10:00:00"},
        {"2024-03-05 25:00:00", 0, "2024-03-05 25:00:00"},
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.stored, c.language), c.shown) << c.stored;
}

TEST(AccountScreensLogic, PathsAreInsideAFolderOnlyByWholeComponents)
{
    const struct
    {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/games/common/Wind", "/games", true},
        {"/games/common/Wind", "/games/", true},
        {"/games", "/games", true},
        {"/games2/common/Wind", "/games", false},
        {"/gam", "/games", false},
        {"/games/../other/Wind", "/games", false},
        {"/games/./common//Wind", "/games", true},
        {"", "/games", false},
        {"/games/a", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(AccountScreensLogic, DriveItemsNameLabelKeyFreeSpaceAndNumberSharedDrives)
{
    const auto size = [](std::uint64_t bytes) { return std::to_string(bytes) + "B"; };
    const std::vector<std::string> texts = DriveItemTexts(
        {{"/media/d/", "Games", 1}, {"/media/d", "", 2}, {"/", "Root", 3}, {"/media/d", "Games", 4}}, "Local Disk", "free",
        size);
    const std::string glyphs = std::string(kIconDriveSpace);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], std::string(kIconDrive) + " Games (/media/d)" + glyphs + " (1B free)");
    EXPECT_EQ(texts[1], std::string(kIconDrive) + " Local Disk (/media/d)" + glyphs + " (2B free) (User)");
    EXPECT_EQ(texts[2], std::string(kIconDrive) + " Root (/)" + glyphs + " (3B free)");
    EXPECT_EQ(texts[3], std::string(kIconDrive) + " Games (/media/d)" + glyphs + " (4B free) (User 3)");
}

TEST(AccountScreensLogic, StoreStatesGridSearchAndRetries)
{
    const struct
    {
        StoreFlags flags;
        StoreView view;
    } states[] = {
        {{true, false, true, false, false, true}, StoreView::NoConnection},
        {{false, true, false, true, true, true}, StoreView::NoConnection},
        {{false, false, false, true, true, true}, StoreView::Loading},
        {{false, false, false, false, true, false}, StoreView::Loading},
        {{false, false, false, false, true, true}, StoreView::Error},
        {{false, false, true, false, true, true}, StoreView::Empty},
        {{false, false, true, false, false, true}, StoreView::Grid},
    };
    for (const auto& s : states)
        EXPECT_EQ(DecideStoreView(s.flags), s.view);

    EXPECT_TRUE(RetryDue(-1.0, 0.0));
    EXPECT_FALSE(RetryDue(10.0, 14.9));
    EXPECT_TRUE(RetryDue(10.0, 15.0));

    // Below 265 pixels one column as wide as the region minus its margins.
    const StoreGridLayout narrow = ComputeStoreGrid(250.0f);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_FLOAT_EQ(narrow.cardWidth, 210.0f);
    const StoreGridLayout wide = ComputeStoreGrid(1000.0f);
    EXPECT_EQ(wide.columns, 4);
    EXPECT_FLOAT_EQ(wide.cardWidth, (960.0f - 75.0f) / 4.0f);

    EXPECT_TRUE(TitleMatchesSearch("The ABC Game", "abc"));
    EXPECT_TRUE(TitleMatchesSearch("Рубеж", ""));
    EXPECT_TRUE(TitleMatchesSearch("Рубеж", "Рубеж"));
    // Russian titles typed in either case, Ё included; a different letter still misses.
    EXPECT_TRUE(TitleMatchesSearch("Тайна старого маяка", "тайна"));
    EXPECT_TRUE(TitleMatchesSearch("тайна старого маяка", "ТАЙНА СТАРОГО"));
    EXPECT_TRUE(TitleMatchesSearch("ЁЛКА и Ящик", "ёлка и ящик"));
    EXPECT_FALSE(TitleMatchesSearch("Тайна", "тайны"));
}

TEST(AccountScreensLogic, PlayTimeAndTheAvatarRing)
{
    EXPECT_EQ(SplitPlayTime(3725).hours, 1u);
    EXPECT_EQ(SplitPlayTime(3725).minutes, 2u);
    EXPECT_EQ(SplitPlayTime(59).minutes, 0u);
    const ImVec2 min(0, 0), max(100, 50);
    const ImVec2 first = RingDotPosition(min, max, 0);
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 0.0f);
    // A quarter of 300 pixels: down the left edge (50) and 25 along the bottom.
    const ImVec2 quarter = RingDotPosition(min, max, 12);
    EXPECT_FLOAT_EQ(quarter.x, 25.0f);
    EXPECT_FLOAT_EQ(quarter.y, 50.0f);
    const ImVec2 last = RingDotPosition(min, max, 47);
    EXPECT_FLOAT_EQ(last.y, 0.0f);
}

TEST(AccountScreensLogic, CommunityListsInstalledGamesFirstAndEachGameOnce)
{
    const std::vector<CommunityGame> list = CommunityGameList({{7, "Seven"}, {3, "Three"}}, {{3, "Three (owned)"}, {9, "Nine"}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].appid, 7);
    EXPECT_EQ(list[1].title, "Three");
    EXPECT_EQ(list[2].appid, 9);
}

//-----------------------------------------------------------------------------------------------------------
// Screens
//-----------------------------------------------------------------------------------------------------------

// The launcher's screens over the fake back end's demo routes, signed in as "tester".
class AccountScreensTest : public UITest
{
protected:
    explicit AccountScreensTest(const testing_support::ImGuiHarnessOptions& look = {}) : UITest(look) {}
    void SetUp() override
    {
        ASSERT_TRUE(backend.Start());
        catalogue = testing_support::BuildDemoCatalogue(temp / "backend");
        testing_support::AddDemoRoutes(backend, catalogue);
        network = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        config->SetToken("demo-token");
        account = std::make_unique<AccountService>(network.get(), config.get(), AvatarTextureLink{}, AccountTimings{.retryGap = 0ms});
        ruzod = std::make_unique<RuzodService>(network.get(), account.get());
        avatar = std::make_unique<AvatarService>(network.get(), config.get(), account.get(), AvatarTextureLink{});
        app.network = network.get();
        app.account = account.get();
        app.ruzod = ruzod.get();
        app.avatar = avatar.get();
        app.applyTheme = [this](int theme) { appliedThemes.push_back(theme); };
        ui.accountScreens.setAutoStart = [this](bool enable) { autoStarts.push_back(enable); };
    }
    void TearDown() override
    {
        avatar.reset();
        ruzod.reset();
        account.reset();
    }

    // Clicks the item labelled with the text of `key` and identified by it (KeyLabel).
    bool ClickKey(const std::string& key) { return Click(KeyLabel(app.Text(key), key)); }
    // Clicks an item without a visible label by its identifier path inside the child window whose name
    // contains `window` ("right_pane").
    bool ClickIn(const std::string& window, std::initializer_list<const char*> path)
    {
        ImGuiWindow* found = nullptr;
        for (ImGuiWindow* candidate : harness.Context()->Windows)
            if (std::string(candidate->Name).find(window) != std::string::npos && candidate->Active)
                if (!found)
                    found = candidate;
        if (!found)
            return false;
        ImGuiID id = found->ID;
        for (const char* part : path)
            id = ImHashStr(part, 0, id);
        const std::optional<testing_support::ImGuiHarnessItem> item = harness.FindItemById(id);
        if (!item)
            return false;
        harness.MouseMove(item->Center());
        harness.MouseClick();
        Frames(3);
        return true;
    }
    // Clicks the first item whose label ends with `suffix` ("##delete_selected").
    bool ClickSuffix(const std::string& suffix)
    {
        for (const auto& item : harness.Items())
            if (item.Label.size() >= suffix.size() && item.Label.compare(item.Label.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                // (a popup the click opens shows its items from the frame after)
                const bool clicked = Click(item.Label);
                Frames(2);
                return clicked;
            }
        return false;
    }
    // Scrolls the child window whose name contains `window` to its end (notches < 0) or its start.
    void Scroll(const std::string& window, float notches)
    {
        for (ImGuiWindow* candidate : harness.Context()->Windows)
            if (std::string(candidate->Name).find(window) != std::string::npos && candidate->Active)
                harness.MouseMove(candidate->Rect().GetCenter());
        harness.MouseWheel(0.0f, notches);
        Frames(3);
    }
    bool TextShown(const std::string& key) { return FrameText().find(app.Text(key)) != std::string::npos; }
    // Steps frames (real time passes between them) until `condition` holds.
    bool FramesUntil(const std::function<bool()>& condition)
    {
        return WaitUntil([&] {
            Frame();
            return condition();
        });
    }

    testing_support::FakeBackend backend;
    testing_support::DemoCatalogue catalogue;
    std::unique_ptr<NetworkClient> network;
    std::unique_ptr<AccountService> account;
    std::unique_ptr<RuzodService> ruzod;
    std::unique_ptr<AvatarService> avatar;
    std::vector<int> appliedThemes;
    std::vector<bool> autoStarts;
};

class StoreScreenTest : public AccountScreensTest
{
protected:
    // Whether the store's grid drew the stripe's top colour.
    bool StripeDrawn(const StripeColors& stripe) const
    {
        for (ImGuiWindow* window : harness.Context()->Windows)
            if (window->Active && std::string(window->Name).find("RuzodList") != std::string::npos)
                for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
                    if (vertex.col == stripe.top)
                        return true;
        return false;
    }
};

TEST_F(StoreScreenTest, OfflineShowsOnlyTheMessageAndFetchesNothing)
{
    ruzod->FetchGames();
    ASSERT_TRUE(WaitUntil([&] { return ruzod->IsLoaded(); }));
    const std::size_t before = backend.RequestsTo("GET", "/api/games").size();
    app.isOffline = [] { return true; };
    ui.SetActiveSection(NavSection_Ruzod);
    const std::string text = FrameText();
    EXPECT_NE(text.find(app.Text("ruzod_connection_error")), std::string::npos);
    EXPECT_FALSE(Shown("##ruzod_search"));
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), before);
}

TEST_F(StoreScreenTest, AFailedFetchShowsTheErrorAndIsRetriedAfterAGapNotEveryFrame)
{
    testing_support::FakeBackend broken;
    ASSERT_TRUE(broken.Start());
    testing_support::FakeRoute missing;  // (held until the loading text has been seen)
    missing.path = "/api/games";
    missing.reply = testing_support::TextReply("<html>no such page</html>", 404);
    missing.held = true;
    broken.SetRoute(missing);
    NetworkClient brokenClient("127.0.0.1", broken.Port());
    RuzodService store(&brokenClient, account.get());
    app.ruzod = &store;
    ui.SetActiveSection(NavSection_Ruzod);
    EXPECT_TRUE(TextShown("ruzod_loading"));
    broken.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return !store.IsLoading(); }));
    EXPECT_TRUE(TextShown("ruzod_load_error"));
    Frames(60); // one second of frames
    EXPECT_EQ(broken.RequestsTo("GET", "/api/games").size(), 1u);
    Frames(6 * 60);
    EXPECT_TRUE(WaitUntil([&] { return broken.RequestsTo("GET", "/api/games").size() == 2u; }));
    store.Stop();
}

TEST_F(StoreScreenTest, CardsSearchAndAClickOpensTheDetailsThenAPurchaseMakesTheGameOwned)
{
    ui.SetActiveSection(NavSection_Ruzod);
    ASSERT_TRUE(FramesUntil([&] { return Shown("##ruzod_search"); }));
    const std::vector<RuzodGame> games = ruzod->GetGames();
    ASSERT_FALSE(games.empty());
    std::size_t cards = 0;
    for (const auto& item : harness.Items())
        cards += item.Label == "##ruzod_click";
    EXPECT_EQ(cards, games.size());

    // Search: nothing matches, then the first title's first letters in upper case.
    ASSERT_TRUE(Click("##ruzod_search"));
    harness.TypeText("zzzz-no-such-game");
    Frames(2);
    EXPECT_TRUE(TextShown("no_games_found"));
    harness.KeyPress(ImGuiMod_Ctrl | ImGuiKey_A);
    harness.KeyPress(ImGuiKey_Backspace);
    Frames(4);

    ASSERT_TRUE(Click("##ruzod_click"));
    EXPECT_TRUE(ui.dialogs.gameDetails.show);
    EXPECT_EQ(ui.dialogs.gameDetails.ruzodGameId, games.front().id);
    // (the details popup is modal: closed again, so the card under the mouse is hovered)
    Frames(2);
    ui.dialogs.gameDetails.show = false;
    Frames(20);
    EXPECT_TRUE(StripeDrawn(OwnershipStripe(false, false, 1.0f)));

    // The stripe under the mouse: blue while not owned; orange once bought (profile reloaded), not installed.
    const int appid = games.front().appid;
    ASSERT_FALSE(account->OwnsGame(appid));
    ruzod->PurchaseGame(games.front().id);
    ASSERT_TRUE(WaitUntil([&] { return !backend.RequestsTo("POST", "/api/games/" + std::to_string(appid) + "/purchase").empty(); }));
    // (the purchase reloads the profile, which now lists the game)
    ASSERT_TRUE(WaitUntil([&] { return account->IsProfileLoaded() && account->OwnsGame(appid); }));
    EXPECT_FALSE(backend.RequestsTo("GET", "/api/profile").empty());
    Frames(20);
    EXPECT_FLOAT_EQ(ui.accountScreens.ruzodHover[games.front().id], 1.0f);
    EXPECT_TRUE(StripeDrawn(OwnershipStripe(true, false, 1.0f)));
}

using ProfileScreenTest = AccountScreensTest;

TEST_F(ProfileScreenTest, SignedOutShowsOnlyTheNoticeAndLoadsNothing)
{
    config->SetToken("");
    ui.SetActiveSection(NavSection_Profile);
    EXPECT_TRUE(TextShown("profile_not_logged_in"));
    Frames(3);
    EXPECT_TRUE(backend.RequestsTo("GET", "/api/profile").empty());
}

TEST_F(ProfileScreenTest, WithoutAvatarTheNoticeAndPlayTimesThenWithOneTheImageInItsRing)
{
    ui.SetActiveSection(NavSection_Profile);
    ASSERT_TRUE(FramesUntil([&] { return account->IsProfileLoaded(); }));
    account->SetAvatarUrl("");
    std::string text = FrameText();
    EXPECT_NE(text.find(app.Text("no_avatar")), std::string::npos);
    for (const ProfileLibraryGame& game : account->GetLibraryGames())
    {
        const PlayTimeParts time = SplitPlayTime(game.playtime);
        const std::string line = game.title + ": " + std::to_string(time.hours) + " " + app.Text("hours_short") + " " +
                                 std::to_string(time.minutes) + " " + app.Text("minutes_short");
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }

    account->SetAvatarTexture(4242);
    Frame();
    ImGuiWindow* area = nullptr;
    for (ImGuiWindow* window : harness.Context()->Windows)
        if (std::string(window->Name).find("AvatarArea") != std::string::npos && window->Active)
            area = window;
    ASSERT_NE(area, nullptr);
    bool image = false;
    for (const ImDrawCmd& command : area->DrawList->CmdBuffer)
        image = image || command.GetTexID() == static_cast<ImTextureID>(4242);
    EXPECT_TRUE(image);
    account->SetAvatarTexture(0);
}

TEST_F(ProfileScreenTest, TheRingOfDotsAsksOnlyForCalmDecorativeFrames)
{
    ui.SetActiveSection(NavSection_Profile);
    ASSERT_TRUE(FramesUntil([&] { return account->IsProfileLoaded(); }));
    account->SetAvatarTexture(4242);
    Frames(60); // (the page's own transitions settle)
    ImGui::SetCurrentContext(harness.Context());
    const ScreenMotion motion = ui.MotionOnScreen(app);
    EXPECT_TRUE(motion.decorative);
    EXPECT_FALSE(motion.inputDriven);
    account->SetAvatarTexture(0);
}

// SDL's dialog callback: a path only when one was chosen. A cancel comes as an empty list, or, where the
// dialog runs through zenity, as a list of one empty string; null is a dialog that could not open.
TEST(SystemDialogs, TheAnswerIsAPathOnlyWhenOneWasChosen)
{
    const char* const cancelled[] = {nullptr};
    const char* const cancelledThroughZenity[] = {"", nullptr};
    const char* const chosen[] = {"/home/me/Games", nullptr};
    const struct
    {
        const char* what;
        const char* const* files;
        std::optional<std::string> path;
        bool failed;
    } cases[] = {
        {"an empty list", cancelled, std::nullopt, false},
        {"one empty path", cancelledThroughZenity, std::nullopt, false},
        {"a chosen folder", chosen, "/home/me/Games", false},
        {"no list", nullptr, std::nullopt, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto mailbox = std::make_shared<PathMailbox>();
        PostDialogAnswer(new std::shared_ptr<PathMailbox>(mailbox), c.files, -1);
        PathAnswer answer;
        ASSERT_TRUE(mailbox->Take(answer));
        EXPECT_EQ(answer.path, c.path);
        EXPECT_EQ(!answer.failure.empty(), c.failed);
    }
}

// Hands `answer` to the dialog's mailbox as SDL's callback would, as a list of that one path.
void AnswerThroughTheCallback(const std::shared_ptr<PathMailbox>& mailbox, const std::string& answer)
{
    const char* const files[] = {answer.c_str(), nullptr};
    PostDialogAnswer(new std::shared_ptr<PathMailbox>(mailbox), files, -1);
}

TEST_F(ProfileScreenTest, ThePictureChosenInTheDialogIsUploadedAndACancelUploadsNothing)
{
    // (an empty answer is relative to nothing: a fault would take it from a working folder of the test's own)
    const testing_support::ScopedWorkingFolder inWorking(temp / "working");
    std::shared_ptr<PathMailbox> dialog;
    ui.accountScreens.pickImageFile = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { dialog = mailbox; };
    ui.SetActiveSection(NavSection_Profile);
    ASSERT_TRUE(FramesUntil([&] { return account->IsProfileLoaded(); }));
    Frame();

    // (SDL's cancel, and zenity's through SDL: no upload starts, so no "Cannot open file" either)
    for (const std::function<void()>& cancel : std::vector<std::function<void()>>{
             [&] { dialog->Post(std::nullopt); }, [&] { AnswerThroughTheCallback(dialog, ""); }})
    {
        dialog.reset();
        ASSERT_TRUE(ClickKey("change_avatar"));
        ASSERT_TRUE(dialog);
        cancel();
        Frames(3);
        EXPECT_FALSE(avatar->IsUploadingAvatar());
        EXPECT_EQ(avatar->GetUploadStatus(), "");
        EXPECT_TRUE(backend.RequestsTo("POST", "/api/profile/avatar").empty());
    }

    dialog.reset();
    ASSERT_TRUE(ClickKey("change_avatar"));
    ASSERT_TRUE(dialog);
    const fs::path picture = temp / "me.png";
    testing_support::WriteFile(picture, testing_support::MakeDemoPng(8, 8, 0x3366CC));
    // (the answer may come from the dialog's own thread)
    std::thread([dialog, picture] { dialog->Post(picture.string()); }).join();
    ASSERT_TRUE(FramesUntil([&] { return !backend.RequestsTo("POST", "/api/profile/avatar").empty(); }));
}

using CommunityWindowsTest = AccountScreensTest;

TEST_F(CommunityWindowsTest, OpeningLoadsBothListsAndTheFormsSendAndEmpty)
{
    std::vector<std::string> calls;
    CommunityRequests& requests = ui.accountScreens.community;
    requests.loadReviews = [&](int appid) { calls.push_back("reviews " + std::to_string(appid)); };
    requests.loadDiscussions = [&](int appid) { calls.push_back("discussions " + std::to_string(appid)); };
    requests.getReviews = [] { return std::vector<CommunityReview>{{"ann", 4, "Good", "2024-03-05 14:07:09"}}; };
    requests.getDiscussions = [] { return std::vector<CommunityDiscussion>{{12, "bob", "Bugs", "Any?", "2024-03-05T00:30:00Z"}}; };
    requests.postReview = [&](int appid, int rating, const std::string& text) {
        calls.push_back("review " + std::to_string(appid) + " " + std::to_string(rating) + " " + text);
    };
    requests.fetchDiscussion = [&](int id) { calls.push_back("discussion " + std::to_string(id)); };
    requests.addComment = [&](int id, const std::string& text) { calls.push_back("comment " + std::to_string(id) + " " + text); };

    ui.OpenCommunityWindow(app, 1001);
    Frame(); // (a window that appears is laid out on its second frame)
    const std::string text = FrameText();
    EXPECT_NE(text.find("ann (4) March 5, 2024 02:07 PM"), std::string::npos);
    ui.accountScreens.reviewRating = 2;
    std::snprintf(ui.accountScreens.reviewText, sizeof(ui.accountScreens.reviewText), "Fine");
    ASSERT_TRUE(ClickKey("submit_review"));
    EXPECT_EQ(ui.accountScreens.reviewRating, 5);
    EXPECT_STREQ(ui.accountScreens.reviewText, "");

    // (the discussions tab's list opens the same window through OpenDiscussion)
    ui.OpenDiscussion(app, 12);
    EXPECT_TRUE(ui.accountScreens.showDiscussionWindow);
    Frames(2);
    std::snprintf(ui.accountScreens.commentText, sizeof(ui.accountScreens.commentText), "Same here");
    ASSERT_TRUE(ClickKey("post_comment_button"));
    EXPECT_STREQ(ui.accountScreens.commentText, "");
    const std::vector<std::string> expected = {"reviews 1001", "discussions 1001", "review 1001 2 Fine", "discussion 12",
                                               "comment 12 Same here"};
    EXPECT_EQ(calls, expected);
}

//-----------------------------------------------------------------------------------------------------------
// Settings window
//-----------------------------------------------------------------------------------------------------------

class SettingsWindowTest : public AccountScreensTest
{
protected:
    using AccountScreensTest::AccountScreensTest;
    void OpenSettings(int tab)
    {
        ui.accountScreens.settingsTab = tab;
        ui.dialogs.settingsRequested = true;
        Frames(2);
    }
    nlohmann::json SavedConfig() const
    {
        return nlohmann::json::parse(testing_support::ReadFile(temp / "kzlsystem" / "config.json"));
    }
};

TEST_F(SettingsWindowTest, GeneralTabSavesEveryValueAndReadsItBack)
{
    OpenSettings(0);
    ASSERT_TRUE(ClickIn("right_pane", {"##theme_combo"}));
    ASSERT_TRUE(ClickKey("theme_light"));
    EXPECT_EQ(config->GetTheme(), 1);
    EXPECT_EQ(appliedThemes, std::vector<int>{1});
    EXPECT_EQ(SavedConfig()["theme"], 1);

    ASSERT_TRUE(ClickIn("right_pane", {"##default_section_combo"}));
    ASSERT_TRUE(ClickKey("section_profile"));
    EXPECT_EQ(config->GetUISettings().default_section, 3);
    EXPECT_EQ(ui.activeSection, NavSection_Library); // the section shown now stays
    EXPECT_EQ(SavedConfig()["ui"]["default_section"], 3);

    ASSERT_TRUE(ClickKey("autostart"));
    EXPECT_TRUE(config->GetAutoRun());
    EXPECT_EQ(autoStarts, std::vector<bool>{true});
    ASSERT_TRUE(ClickKey("always_ask_switch_account"));
    const bool ask = config->GetAlwaysAskSwitchAccount();

    ASSERT_TRUE(ClickIn("right_pane", {"##language_combo"}));
    ASSERT_TRUE(ClickKey("language_russian"));
    EXPECT_EQ(language->GetLanguageId(), 1);
    EXPECT_EQ(config->GetLanguageSetting(), 1);

    // Read back by a fresh store.
    ConfigManager reread((temp / "kzlsystem").string(), "tester");
    ASSERT_TRUE(reread.LoadConfig());
    EXPECT_EQ(reread.GetTheme(), 1);
    EXPECT_EQ(reread.GetUISettings().default_section, 3);
    EXPECT_TRUE(reread.GetAutoRun());
    EXPECT_EQ(reread.GetAlwaysAskSwitchAccount(), ask);
    EXPECT_EQ(reread.GetLanguageSetting(), 1);

    // The window under its old title is gone; the menu opens it again on the tab it was left on.
    Frames(2);
    OpenSettings(ui.accountScreens.settingsTab);
    EXPECT_TRUE(ClickIn("right_pane", {"##language_combo"}));
}

// "autostart" writes the desktop's autostart entry and config.json on the background writer. While the
// disk holds the first write the window goes on and takes every later click; the states between are
// never written, the last choice is what both files say, and a quit with writes still queued writes them.
TEST_F(SettingsWindowTest, AClickNeverWaitsForTheDiskAndTheLastChoiceIsWritten)
{
    struct ConfigHome
    {
        explicit ConfigHome(const fs::path& path)
        {
            if (const char* old = std::getenv("XDG_CONFIG_HOME"))
                former = old;
            setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        }
        ~ConfigHome()
        {
            if (former)
                setenv("XDG_CONFIG_HOME", former->c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
        }
        std::optional<std::string> former;
    } configHome(temp / "config");
    const fs::path entry = platform::AutostartFolder(platform::ReadUserEnvironment()) /
                           (platform::ProgramFileName(platform::kLauncherProgram) + ".desktop");
    BackgroundWriter writer;
    testing_support::HeldWrites held;  // (lets go before the writer stops)
    writer.SetFileWriter(held.Writer());
    config->SetBackgroundWriter(&writer);
    app.writer = &writer;
    ui.accountScreens.setAutoStart = nullptr;  // (the real entry)

    OpenSettings(0);
    ASSERT_TRUE(ClickKey("autostart"));
    ASSERT_TRUE(held.WaitForWrites(1));
    EXPECT_EQ(held.Begun()[0], temp / "kzlsystem" / "config.json");
    const int before = harness.FrameCount();
    Frames(50);
    EXPECT_EQ(harness.FrameCount(), before + 50);
    EXPECT_TRUE(config->GetAutoRun());
    EXPECT_TRUE(fs::exists(entry)) << "the entry was written before config.json";
    for (const bool ticked : {false, true, false})
    {
        ASSERT_TRUE(ClickKey("autostart"));
        EXPECT_EQ(config->GetAutoRun(), ticked);
    }

    std::thread quit([&] { writer.Stop(); });
    held.Release();
    quit.join();
    config->SetBackgroundWriter(nullptr);
    app.writer = nullptr;
    EXPECT_EQ(SavedConfig()["auto_run"], false);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(held.Begun().size(), 2u) << "the held write and the last state";
    EXPECT_NE(held.Thread(), std::this_thread::get_id());
}

TEST_F(SettingsWindowTest, ColoursTabEditsApplyTheCustomThemeAndTheCheckboxSavesThem)
{
    OpenSettings(1);
    Scroll("right_pane", -100.0f);
    ASSERT_TRUE(ClickKey("reset_to_light"));
    EXPECT_TRUE(config->GetUseCustomTheme());
    EXPECT_EQ(appliedThemes.back(), ThemeId_Custom);
    const StyleSlotColors light = BuiltInStyleSlotColors(true);
    EXPECT_EQ(config->GetCustomColors()[StyleSlot_WindowBg].r, light[StyleSlot_WindowBg].r);
    // Not yet on disk.
    EXPECT_FALSE(fs::exists(temp / "kzlsystem" / "config.json") && SavedConfig().contains("custom_theme"));

    // Off: the combo's theme again, and the colours written.
    config->SetTheme(4);
    Scroll("right_pane", 100.0f);
    ASSERT_TRUE(ClickKey("use_custom_theme"));
    EXPECT_FALSE(config->GetUseCustomTheme());
    EXPECT_EQ(appliedThemes.back(), 4);
    const nlohmann::json saved = SavedConfig();
    ASSERT_TRUE(saved.contains("custom_theme"));
    EXPECT_EQ(saved["custom_theme"].size(), static_cast<std::size_t>(kStyleSlotCount));
    EXPECT_FLOAT_EQ(saved["custom_theme"][StyleSlot_WindowBg][0].get<float>(), light[StyleSlot_WindowBg].r);
}

//-----------------------------------------------------------------------------------------------------------
// Storage manager
//-----------------------------------------------------------------------------------------------------------

// Starts of the launcher over one data folder and one back end, as far as the user's settings go.
class SettingsRestartTest : public SettingsWindowTest
{
protected:
    static constexpr const char* kSettingsPath = "/api/user/data/settings";

    // config.json read from disk, its language and theme put in use (as start-up does), then the settings
    // download that the profile load starts, with frames pumping until it has been handled.
    void Restart()
    {
        settings.reset();
        started = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "tester");
        started->SetUserDataPath("tester");
        started->LoadConfig();
        startedLanguage = std::make_unique<LanguageManager>(HALVANE_DATA_DIR, started->GetLanguageCode());
        app.config = started.get();
        app.language = startedLanguage.get();
        appliedThemes.clear();
        app.applyTheme(started->GetTheme());
        settings = std::make_unique<UserSettingsService>(network.get(), started.get(),
                                                         [] { return std::string("demo-token"); });
        app.userSettings = settings.get();
        settings->LoadUserSettings();
        ASSERT_TRUE(FramesUntil([&] { return !settings->IsLoading(); }));
        Frames(2);
    }
    std::size_t Uploads() const { return backend.RequestsTo("POST", kSettingsPath).size(); }

    std::unique_ptr<ConfigManager> started;
    std::unique_ptr<LanguageManager> startedLanguage;
    std::unique_ptr<UserSettingsService> settings;
};

// The back end starts with the demo's settings ("ru", no time of choice): a new user is not switched to
// them. A choice in the window is shown, written and uploaded with its time, and survives every later
// start; a later choice made elsewhere is adopted and shown at the next start, gradient theme and all.
TEST_F(SettingsRestartTest, TheLatestChoiceWinsAndIsShownOnEveryStart)
{
    Restart();
    EXPECT_EQ(startedLanguage->GetLanguageId(), 0);
    EXPECT_EQ(started->GetLanguageSetting(), 0);
    EXPECT_TRUE(!fs::exists(started->GetConfigPath()) || SavedConfig()["language"] == "en");
    EXPECT_EQ(Uploads(), 0u);

    OpenSettings(0);
    ASSERT_TRUE(ClickIn("right_pane", {"##theme_combo"}));
    ASSERT_TRUE(ClickKey("theme_light"));
    EXPECT_EQ(appliedThemes.back(), 1);
    ASSERT_TRUE(WaitUntil([&] { return Uploads() == 1; }));
    const nlohmann::json chosen = nlohmann::json::parse(backend.RequestsTo("POST", kSettingsPath)[0].body);
    EXPECT_EQ(chosen["theme"], 1);
    EXPECT_EQ(chosen["language"], "en");
    EXPECT_GT(chosen["changed_at"].get<std::int64_t>(), 0);
    EXPECT_EQ(SavedConfig()["settings_changed_at"], chosen["changed_at"]);

    for (int start = 2; start <= 3; ++start)
    {
        SCOPED_TRACE(start);
        Restart();
        EXPECT_EQ(started->GetTheme(), 1);
        EXPECT_EQ(appliedThemes, std::vector<int>{1}) << "only the start's own theme";
        EXPECT_EQ(startedLanguage->GetLanguageId(), 0);
        EXPECT_EQ(SavedConfig()["language"], "en");
        EXPECT_EQ(Uploads(), 1u) << "the same choice on both sides: nothing to send";
    }

    // Later, on another computer: the shifting gradient theme in Russian.
    const std::int64_t later = chosen["changed_at"].get<std::int64_t>() + 60;
    network->PostUserSettingsAsync(
        nlohmann::json{{"theme", ThemeId_Shifting}, {"language", "ru"}, {"auto_run", false}, {"changed_at", later}}.dump(),
        "demo-token").get();
    for (int start = 4; start <= 5; ++start)
    {
        SCOPED_TRACE(start);
        Restart();
        EXPECT_EQ(startedLanguage->GetLanguageId(), 1);
        EXPECT_EQ(started->GetTheme(), ThemeId_Shifting);
        EXPECT_EQ(appliedThemes.back(), ThemeId_Shifting);
        EXPECT_EQ(SavedConfig()["theme"], ThemeId_Shifting);
        EXPECT_EQ(SavedConfig()["language"], "ru");
        EXPECT_EQ(SavedConfig()["settings_changed_at"], later);
    }
    OpenSettings(0);
    EXPECT_NE(FrameText().find(app.Text("theme_shifting")), std::string::npos) << "the combo names the theme in use";
    EXPECT_EQ(Uploads(), 2u);  // (the one posted from elsewhere)
}

// A choice the back end never got (signed out, or offline) is sent at the next start instead of being
// replaced by the older settings there.
TEST_F(SettingsRestartTest, AChoiceTheBackEndMissedIsSentAtTheNextStart)
{
    Restart();
    started->SetTheme(ThemeId_Blue);
    started->SetSettingsChangedAt(1786000000);
    started->SaveConfig();
    Restart();
    EXPECT_EQ(started->GetTheme(), ThemeId_Blue);
    ASSERT_TRUE(WaitUntil([&] { return Uploads() == 1; }));
    const nlohmann::json sent = nlohmann::json::parse(backend.RequestsTo("POST", kSettingsPath)[0].body);
    EXPECT_EQ(sent["theme"], ThemeId_Blue);
    EXPECT_EQ(sent["changed_at"], 1786000000);
}

class StorageManagerTest : public SettingsWindowTest
{
protected:
    using SettingsWindowTest::SettingsWindowTest;
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        // Shortcuts an uninstall removes are looked for in the sandbox's home only.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            if (const char* old = std::getenv(name))
                savedEnv.emplace_back(name, old);
        setenv("HOME", (temp / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (temp / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (temp / "home/.local/share").c_str(), 1);

        defaultLibrary = (temp / "launcher" / "norvolibary").string();
        libraries = std::make_unique<LibraryManager>(defaultLibrary);
        games = std::make_unique<GameManager>(config.get(), network.get());
        games->SetLibraryManager(libraries.get());
        app.libraries = libraries.get();
        app.games = games.get();
        app.libraryPath = defaultLibrary;
        fs::create_directories(defaultLibrary);
        ASSERT_TRUE(libraries->AddFolder(defaultLibrary, true));
        InstallGame(defaultLibrary, 10, "Ten", 3000);
        InstallGame(defaultLibrary, 20, "Twenty", 5000);
        games->ScanGames();
    }
    void TearDown() override
    {
        games.reset();
        SettingsWindowTest::TearDown();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            unsetenv(name);
        for (const auto& [name, value] : savedEnv)
            setenv(name.c_str(), value.c_str(), 1);
    }

    static void InstallGame(const std::string& library, int appid, const std::string& title, std::size_t bytes)
    {
        testing_support::WriteFile(fs::path(library) / ("appmanifest_" + std::to_string(appid) + ".acf"),
                                   "appid=" + std::to_string(appid) + "\ntitle=" + title + "\napppath=" + title +
                                       "\nexecutelaunch=run.sh");
        testing_support::WriteFile(fs::path(library) / "common" / title / "run.sh", std::string(bytes, 'x'));
    }
    // Clicks the drive list's "add_folder" row; whether the folder dialog was asked for (the test's
    // pickFolder hands it to `dialog`).
    bool AskForALibraryFolder(std::shared_ptr<PathMailbox>& dialog)
    {
        dialog.reset();
        return ClickIn("right_pane", {"storage_section", "##storage_drive_combo"}) && ClickSuffix("##add_folder") && dialog;
    }
    // Adds a library inside a new folder "disk" (or `chosen`) through the folder dialog; its path once the
    // library manager has it, else empty.
    std::string AddLibraryThroughTheDialog(std::shared_ptr<PathMailbox>& dialog)
    {
        return AddLibraryThroughTheDialog(dialog, temp / "disk");
    }
    std::string AddLibraryThroughTheDialog(std::shared_ptr<PathMailbox>& dialog, const fs::path& chosen)
    {
        if (!AskForALibraryFolder(dialog))
            return {};
        fs::create_directories(chosen);
        dialog->Post(chosen.string());
        const std::string added = (chosen / "KZL-Ruzod" / "norvolibary").string();
        return FramesUntil([&] { return libraries->FindFolder(added) != nullptr; }) ? added : std::string();
    }
    // Installs the game "Forty" in `library` and asks, through the library's menu, to remove the library;
    // whether the menu's item was there.
    bool AskToRemoveLibraryWithAGame(const std::string& library)
    {
        InstallGame(library, 40, "Forty", 10);
        games->ScanGames();
        ui.InvalidateInstalledGames();
        Frames(2);
        return ClickSuffix("##storage_menu") && ClickKey("remove_library");
    }
    void PointTheHostAtTheBackEnd()
    {
        testing_support::WriteFile(temp / "kzlsystem/host.json",
                                   R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
        ASSERT_TRUE(config->LoadHostConfig());
    }
    // While it lives, the library folders' disk work goes to a background writer of its own, and the folder
    // dialog hands its mailbox to `dialog`.
    struct LibraryFolderWork
    {
        explicit LibraryFolderWork(StorageManagerTest& test)
            : app(test.app)
        {
            app.writer = &writer;
            test.ui.accountScreens.pickFolder = [this](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { dialog = mailbox; };
        }
        ~LibraryFolderWork() { app.writer = nullptr; }
        UIApp& app;
        BackgroundWriter writer;
        std::shared_ptr<PathMailbox> dialog;
    };
    // Adds a library through the dialog and asks to remove it (it holds "Forty"); then `hold` starts in it
    // what the removal waits for. The question's "yes" and then the menu's item wait, disabled, with the
    // line `waits`, and clicks remove nothing. `release` lets it end, with no frame drawn since (the menu,
    // whose last frame still held the line, narrows a frame after the line goes, and the item is clicked
    // where it is then); the library is then removed. Its path; empty when a step failed.
    std::string RemoveALibraryThatWaits(const std::string& waits, const std::function<void(const std::string& library)>& hold,
                                        const std::function<void()>& release)
    {
        LibraryFolderWork work(*this);
        OpenSettings(2);
        const std::string added = AddLibraryThroughTheDialog(work.dialog);
        if (added.empty() || !AskToRemoveLibraryWithAGame(added))
            return {};
        Frames(2);
        hold(added);
        EXPECT_NE(FrameText().find(waits), std::string::npos);
        EXPECT_TRUE(Click(KeyLabel(app.Text("yes"), "remove_yes")));
        Frames(2);
        if (!Click(KeyLabel(app.Text("cancel"), "remove_cancel")) || !ClickSuffix("##storage_menu"))
            return {};
        EXPECT_NE(FrameText().find(waits), std::string::npos);
        EXPECT_TRUE(ClickKey("remove_library"));
        Frames(2);
        EXPECT_EQ(FrameText().find(app.Text("remove_library_confirm")), std::string::npos);
        EXPECT_NE(libraries->FindFolder(added), nullptr);
        EXPECT_TRUE(fs::exists(fs::path(added) / "common/Forty"));

        release();
        EXPECT_EQ(FrameText().find(waits), std::string::npos);
        if (!ClickKey("remove_library"))
            return {};
        Frames(2);
        if (!Click(KeyLabel(app.Text("yes"), "remove_yes")) || !FramesUntil([&] { return libraries->FindFolder(added) == nullptr; }))
            return {};
        EXPECT_FALSE(fs::exists(temp / "disk" / "KZL-Ruzod"));
        return added;
    }
    // A log-out while a game runs: `look` at the running-games dialog, then, the game ended, at the log-out
    // question it goes on to, which is then cancelled.
    void LookAtTheLogOutDialogs(const std::function<void(const std::string& what)>& look)
    {
        games->SetGameRunning(10, true);
        ui.StartAccountAction(app, AccountAction::LogOut);
        look("the running games");
        games->SetGameRunning(10, false);
        look("the log-out question");
        EXPECT_TRUE(ClickKey("cancel"));
    }
    // `text` without its blanks and line ends (a wrapped line breaks where it has room).
    static std::string Bare(std::string text)
    {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    }
    const InstalledGameRow* Row(int appid) const
    {
        for (const InstalledGameRow& row : ui.accountScreens.installedGames)
            if (row.appid == appid)
                return &row;
        return nullptr;
    }

    std::vector<std::pair<std::string, std::string>> savedEnv;
    std::string defaultLibrary;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
};

TEST_F(StorageManagerTest, CardsOfTheLibraryWithSizesCountedOffTheUIThread)
{
    // A library whose path merely starts like the default one holds nothing of it; a copy of a game there
    // is a card of that library only.
    const std::string lookalike = defaultLibrary + "2";
    fs::create_directories(lookalike);
    ASSERT_TRUE(libraries->AddFolder(lookalike, false));
    InstallGame(lookalike, 30, "Thirty", 100);
    InstallGame(lookalike, 10, "Ten", 100);
    games->ScanGames();
    const std::uint64_t played = static_cast<std::uint64_t>(std::time(nullptr)) - 3 * 86400;
    games->SetLastPlayed(20, played);

    OpenSettings(2);
    ASSERT_TRUE(FramesUntil([&] { return Row(10) && Row(10)->sizeKnown && Row(20) && Row(20)->sizeKnown; }));
    EXPECT_EQ(ui.accountScreens.installedGames.size(), 2u);
    EXPECT_EQ(Row(10)->size, 3000u);
    EXPECT_EQ(Row(20)->size, 5000u);
    EXPECT_EQ(Row(10)->lastPlayed, app.Text("never"));
    EXPECT_EQ(Row(20)->lastPlayed, FormatRelativeDate(played));
    EXPECT_FALSE(Shown("##delete_selected"));
}

// The cards show what the library page shows while their library stays chosen: a game played since shows
// its new last-played time, and its size is walked again (a run may have written into its folder); so is
// the size of a copy once it no longer runs, and not while it does.
TEST_F(StorageManagerTest, CardsFollowPlaysAndCountTheSizeAgainOnceACopyIsNoLongerInUse)
{
    OpenSettings(2);
    ASSERT_TRUE(FramesUntil([&] { return Row(10) && Row(10)->sizeKnown; }));
    EXPECT_EQ(Row(10)->lastPlayed, app.Text("never"));
    EXPECT_EQ(Row(10)->size, 3000u);
    const fs::path folder = fs::path(defaultLibrary) / "common/Ten";

    testing_support::WriteFile(folder / "save.dat", std::string(700, 's'));
    const std::uint64_t played = static_cast<std::uint64_t>(std::time(nullptr)) - 3 * 86400;
    games->SetLastPlayed(10, played);
    ASSERT_TRUE(FramesUntil([&] { return Row(10)->size == 3700u; })) << Row(10)->size;
    EXPECT_EQ(Row(10)->lastPlayed, FormatRelativeDate(played));

    games->SetGameRunning(10, true);
    Frames(2);
    testing_support::WriteFile(folder / "save.dat", std::string(1000, 's'));
    Frames(2);
    EXPECT_FALSE(ui.accountScreens.sizeJob) << "walked while the game runs";
    EXPECT_EQ(Row(10)->size, 3700u);
    games->SetGameRunning(10, false);
    ASSERT_TRUE(FramesUntil([&] { return Row(10)->size == 4000u; })) << Row(10)->size;
    EXPECT_EQ(Row(20)->size, 5000u);
    EXPECT_EQ(ui.accountScreens.storageLibraryIndex, 0);
}

TEST_F(StorageManagerTest, MarkedGamesAreUninstalledOneAfterAnotherOnlyAfterYes)
{
    OpenSettings(2);
    Frames(2);
    ASSERT_TRUE(Click("##select_10"));
    Scroll("right_pane", -100.0f);
    ASSERT_TRUE(Click("##select_20"));
    ASSERT_TRUE(ClickSuffix("##delete_selected"));
    // Cancel keeps the marks and the button.
    ASSERT_TRUE(Click(KeyLabel(app.Text("cancel"), "delete_cancel")));
    EXPECT_TRUE(ui.accountScreens.storageMarked[10]);
    EXPECT_TRUE(ClickSuffix("##delete_selected"));
    ASSERT_TRUE(Click(KeyLabel(app.Text("cancel"), "delete_cancel")));
    EXPECT_TRUE(fs::exists(fs::path(defaultLibrary) / "common/Ten"));

    ASSERT_TRUE(ClickSuffix("##delete_selected"));
    ASSERT_TRUE(Click(KeyLabel(app.Text("yes"), "delete_yes")));
    EXPECT_TRUE(ui.accountScreens.storageMarked.empty() || !ui.accountScreens.storageMarked[10]);
    ASSERT_TRUE(FramesUntil([&] { return ui.accountScreens.pendingUninstalls.empty() && !games->IsDeleting(); }));
    EXPECT_FALSE(fs::exists(fs::path(defaultLibrary) / "common/Ten"));
    EXPECT_FALSE(fs::exists(fs::path(defaultLibrary) / "common/Twenty"));
}

// A copy being updated cannot be marked: its checkbox and card do nothing, and a line under the card says
// why. A marked copy whose update began after "yes" is left when its turn comes, and named until the
// notice is put away.
TEST_F(StorageManagerTest, ACopyBeingUpdatedIsNeitherMarkedNorUninstalled)
{
    testing_support::WriteFile(temp / "kzlsystem/host.json",
                               R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
    ASSERT_TRUE(config->LoadHostConfig());
    const auto holdUpdate = [&](int appid) {
        testing_support::FakeRoute package;
        package.path = "/api/games/" + std::to_string(appid) + "/update/download";
        package.reply = testing_support::TextReply("unavailable", 503);
        package.held = true;
        backend.SetRoute(package);
        games->Updates().StartUpdate(appid, defaultLibrary, package.path, "2.0");
        ASSERT_TRUE(games->Updates().IsUpdating(appid, defaultLibrary));
    };
    const auto updateEnds = [&] {
        backend.ReleaseHeldReplies();
        ASSERT_TRUE(FramesUntil([&] { return !games->Updates().IsUpdateInProgress(); }));
    };
    const std::string waits = app.Text("uninstall_waits_update");
    const std::string left = app.Text("uninstall_skipped_updating") + " Twenty";
    OpenSettings(2);
    Frames(2);

    holdUpdate(10);
    EXPECT_NE(FrameText().find(waits), std::string::npos);
    ASSERT_TRUE(Click("##select_10"));
    ASSERT_TRUE(Click("##click"));
    EXPECT_FALSE(ui.accountScreens.storageMarked[10]);
    EXPECT_FALSE(Shown("##delete_selected"));
    updateEnds();
    EXPECT_EQ(FrameText().find(waits), std::string::npos);

    // Both marked, and "yes"; the second copy's update begins before its turn.
    holdUpdate(20);
    ui.accountScreens.pendingUninstalls = {{10, defaultLibrary}, {20, defaultLibrary}};
    ASSERT_TRUE(FramesUntil([&] { return ui.accountScreens.pendingUninstalls.empty() && !games->IsDeleting(); }));
    EXPECT_FALSE(fs::exists(fs::path(defaultLibrary) / "common/Ten"));
    EXPECT_TRUE(fs::exists(fs::path(defaultLibrary) / "common/Twenty/run.sh"));
    EXPECT_NE(FrameText().find(left), std::string::npos);
    updateEnds();
    ASSERT_TRUE(ClickSuffix("##dismiss_uninstalls_left"));
    EXPECT_EQ(FrameText().find(left), std::string::npos);
}

// A copy that runs (here reported over the pipe, which names no copy) cannot be marked either, and says why;
// a marked copy whose game began to run before its turn is left and named.
TEST_F(StorageManagerTest, ACopyThatRunsIsNeitherMarkedNorUninstalled)
{
    const std::string waits = app.Text("uninstall_waits_run");
    const std::string left = app.Text("uninstall_skipped_running") + " Ten";
    OpenSettings(2);
    Frames(2);

    games->SetGameRunning(10, true);
    Frames(2);
    EXPECT_NE(FrameText().find(waits), std::string::npos);
    ASSERT_TRUE(Click("##select_10"));
    EXPECT_FALSE(ui.accountScreens.storageMarked[10]);
    EXPECT_FALSE(Shown("##delete_selected"));

    ui.accountScreens.pendingUninstalls = {{10, defaultLibrary}, {20, defaultLibrary}};
    ASSERT_TRUE(FramesUntil([&] { return ui.accountScreens.pendingUninstalls.empty() && !games->IsDeleting(); }));
    EXPECT_TRUE(fs::exists(fs::path(defaultLibrary) / "common/Ten/run.sh"));
    EXPECT_FALSE(fs::exists(fs::path(defaultLibrary) / "common/Twenty"));
    EXPECT_NE(FrameText().find(left), std::string::npos);
    games->SetGameRunning(10, false);
    Frames(2);
    EXPECT_EQ(FrameText().find(waits), std::string::npos);
    ASSERT_TRUE(ClickSuffix("##dismiss_uninstalls_left"));
    EXPECT_EQ(FrameText().find(left), std::string::npos);
}

// A marked copy whose game is being started (its cloud save on the way) waits in the queue, with the copies
// behind it, until its start has ended; then the queue goes on.
TEST_F(StorageManagerTest, AMarkedCopyBeingStartedWaitsForItsStartToEnd)
{
    backend.SetRoute(testing_support::HeldSyncRules(10));
    CloudSaveService cloud(network.get(), config.get(), defaultLibrary);
    cloud.SetTempFolder(temp.Path().string());
    games->SetCloudSaveService(&cloud);
    const ui_testing::EndRestoreAtExit endRestore{backend, *games};
    OpenSettings(2);
    Frames(2);

    ASSERT_TRUE(games->LaunchGame(0));
    ASSERT_TRUE(games->IsStartingCopy(10, defaultLibrary));
    ASSERT_TRUE(FramesUntil([&] { return !backend.RequestsTo("GET", "/api/games/10/sync_rules").empty(); }));
    ui.accountScreens.pendingUninstalls = {{10, defaultLibrary}, {20, defaultLibrary}};
    Frames(3);
    EXPECT_EQ(ui.accountScreens.pendingUninstalls.size(), 2u);
    EXPECT_FALSE(games->IsDeleting());
    EXPECT_TRUE(fs::exists(fs::path(defaultLibrary) / "common/Ten/run.sh"));

    backend.ReleaseHeldReplies();
    // (the launcher's frame hands the restored start back; this program cannot run, so it is refused)
    ASSERT_TRUE(FramesUntil([&] {
        games->FinishRestoredStart();
        return ui.accountScreens.pendingUninstalls.empty() && !games->IsDeleting();
    }));
    EXPECT_FALSE(fs::exists(fs::path(defaultLibrary) / "common/Ten"));
    EXPECT_FALSE(fs::exists(fs::path(defaultLibrary) / "common/Twenty"));
}

// A game copied into a second library folder: uninstalling either copy from its library's cards leaves
// the other its installed-version record, its desktop shortcut and its place in the library.
TEST_F(StorageManagerTest, UninstallingEitherCopyOfAGameLeavesTheOtherWhole)
{
    const std::string second = (temp / "second").string();
    fs::create_directories(second);
    ASSERT_TRUE(libraries->AddFolder(second, false));
    fs::create_directories(temp / "home/Desktop");
    const fs::path shortcut = temp / "home/Desktop/halvane-launcher-game-10.desktop";
    for (const std::string& gone : {defaultLibrary, second})
    {
        SCOPED_TRACE(gone);
        const std::string kept = gone == second ? defaultLibrary : second;
        InstallGame(defaultLibrary, 10, "Ten", 3000);
        InstallGame(second, 10, "Ten", 3000);
        games->ScanGames();
        ASSERT_TRUE(CreateDesktopShortcut(10, "Ten", games.get()));
        ASSERT_TRUE(games->Updates().SaveVersion(10, "3.1"));

        OpenSettings(2);
        const std::vector<DriveInfo> drives = libraries->GetDrives();
        const auto drive = std::find_if(drives.begin(), drives.end(), [&](const DriveInfo& d) { return d.libraryPath == gone; });
        ASSERT_NE(drive, drives.end());
        ui.accountScreens.storageLibraryIndex = static_cast<int>(drive - drives.begin());
        ui.InvalidateInstalledGames();
        Frames(2);
        ASSERT_TRUE(Row(10));
        ASSERT_EQ(Row(10)->libraryFolder, gone);
        ASSERT_TRUE(Click("##select_10"));
        Scroll("right_pane", -100.0f);
        ASSERT_TRUE(ClickSuffix("##delete_selected"));
        ASSERT_TRUE(Click(KeyLabel(app.Text("yes"), "delete_yes")));
        ASSERT_TRUE(FramesUntil([&] { return ui.accountScreens.pendingUninstalls.empty() && !games->IsDeleting(); }));
        EXPECT_FALSE(fs::exists(fs::path(gone) / "common/Ten"));
        EXPECT_TRUE(fs::exists(fs::path(kept) / "common/Ten/run.sh"));
        EXPECT_EQ(games->Updates().ReadInstalledVersion(10), "3.1");
        EXPECT_TRUE(fs::exists(shortcut));
        games->ScanGames();
        ASSERT_TRUE(games->FindGameCopy(10));
        EXPECT_EQ(games->FindGameCopy(10)->libraryFolder, kept);
    }
}

// (the folders are made and deleted on the background writer; the list follows in a later frame)
TEST_F(StorageManagerTest, AddedLibraryIsSelectedAndRemovingItWithGamesAsksFirst)
{
    BackgroundWriter writer;
    app.writer = &writer;
    std::shared_ptr<PathMailbox> dialog;
    ui.accountScreens.pickFolder = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { dialog = mailbox; };
    OpenSettings(2);
    const std::string added = AddLibraryThroughTheDialog(dialog);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(libraries->GetDrives()[static_cast<std::size_t>(ui.accountScreens.storageLibraryIndex)].libraryPath, added);
    EXPECT_EQ(config->GetLibraryFolders().size(), 2u);

    // A game in it: "remove_library" asks, naming the game; "cancel" keeps everything.
    ASSERT_TRUE(AskToRemoveLibraryWithAGame(added));
    Frames(2);
    EXPECT_NE(FrameText().find("Forty"), std::string::npos);
    ASSERT_TRUE(Click(KeyLabel(app.Text("cancel"), "remove_cancel")));
    EXPECT_NE(libraries->FindFolder(added), nullptr);
    EXPECT_TRUE(fs::exists(fs::path(added) / "common/Forty"));

    ASSERT_TRUE(ClickSuffix("##storage_menu"));
    ASSERT_TRUE(ClickKey("remove_library"));
    Frames(2);
    ASSERT_TRUE(Click(KeyLabel(app.Text("yes"), "remove_yes")));
    ASSERT_TRUE(FramesUntil([&] { return libraries->FindFolder(added) == nullptr; }));
    EXPECT_FALSE(fs::exists(temp / "disk" / "KZL-Ruzod"));
    EXPECT_EQ(config->GetLibraryFolders().size(), 1u);

    // The default library: "open_folder" hands the folder to the desktop, and it cannot be removed.
    Frames(2);
    ASSERT_TRUE(ClickSuffix("##storage_menu"));
    EXPECT_FALSE(Shown(KeyLabel(app.Text("remove_library"), "remove_library")));
    ASSERT_TRUE(ClickKey("open_folder"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program.filename(), "xdg-open");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{defaultLibrary});
    app.writer = nullptr;
}

// The question before a removal tells what the removal will do, by the rule the removal follows: the
// drive's folder made for the library goes with it only where it holds nothing else. Beside a file of the
// user's, the question says the files stay, and they do.
TEST_F(StorageManagerTest, TheRemovalQuestionTellsWhatTheRemovalWillDo)
{
    LibraryFolderWork work(*this);
    const fs::path drive = temp / "disk" / "KZL-Ruzod";
    const std::string deletes = app.Text("remove_library_deletes_folder");
    const std::string keeps = app.Text("remove_library_keeps_files");
    OpenSettings(2);
    for (const bool userFileBeside : {true, false})
    {
        SCOPED_TRACE(userFileBeside ? "a file of the user's beside the library" : "the library alone");
        const std::string added = AddLibraryThroughTheDialog(work.dialog);
        ASSERT_FALSE(added.empty());
        if (userFileBeside)
            testing_support::WriteFile(drive / "notes.txt", "mine");
        ASSERT_TRUE(AskToRemoveLibraryWithAGame(added));
        Frames(2);
        EXPECT_EQ(FrameText().find(deletes) != std::string::npos, !userFileBeside);
        EXPECT_EQ(FrameText().find(keeps) != std::string::npos, userFileBeside);
        ASSERT_TRUE(Click(KeyLabel(app.Text("yes"), "remove_yes")));
        ASSERT_TRUE(FramesUntil([&] { return libraries->FindFolder(added) == nullptr; }));
        EXPECT_EQ(fs::exists(drive), userFileBeside);
        if (userFileBeside)
        {
            EXPECT_EQ(testing_support::ReadFile(drive / "notes.txt"), "mine");
            EXPECT_TRUE(fs::exists(fs::path(added) / "common/Forty/run.sh"));
            fs::remove(drive / "notes.txt");
        }
    }
}

// The storage manager in the least window the launcher allows, in the launcher's own fonts.
class StorageManagerAtLeastSizeTest : public StorageManagerTest
{
protected:
    StorageManagerAtLeastSizeTest() : StorageManagerTest(ui_testing::LauncherLook(ImVec2(640.0f, 480.0f)))
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        iconsMerged = LoadLauncherFonts(DefaultFontFolders(), HALVANE_TEST_ICON_FONT).iconsMerged;
        // (lines drawn without the atlas' textures, so that only glyphs are textured from it)
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
        ImGui::SetCurrentContext(previous);
    }
    bool iconsMerged = false;
};

// At 640 x 480, in both languages, for a library deep in the folders that holds a game of a long title: the
// removal question lies inside the launcher window with every line whole inside it, whether it says the
// library's folder goes (and names it) or the files stay; its paths break only after a separator.
TEST_F(StorageManagerAtLeastSizeTest, TheRemovalQuestionIsWholeInTheLeastWindowInBothLanguages)
{
    ASSERT_FALSE(ui_testing::LauncherLook(ImVec2()).FontPath.empty()) << "the launcher's regular font is not installed";
    ASSERT_TRUE(iconsMerged);
    LibraryFolderWork work(*this);
    OpenSettings(2);
    const fs::path chosen = temp / "My Games Folder" / "Some Deep Folder" / "Another Long Folder Name";
    const std::string added = AddLibraryThroughTheDialog(work.dialog, chosen);
    ASSERT_FALSE(added.empty());
    InstallGame(added, 41, "Тайна старого маяка: возвращение смотрителя на остров туманов", 10);
    const std::string dialogName = std::string("###") + "RemoveLibraryConfirm";
    struct Case
    {
        const char* language;
        bool userFileBeside;  // (the files stay; else the library's folder goes, and is named)
    };
    for (const Case& c : {Case{"en", false}, Case{"en", true}, Case{"ru", false}, Case{"ru", true}})
    {
        SCOPED_TRACE(std::string(c.language) + (c.userFileBeside ? ", the files stay" : ", the folder goes"));
        language->SetLanguage(c.language);
        if (c.userFileBeside)
            testing_support::WriteFile(chosen / "KZL-Ruzod" / "notes.txt", "mine");
        else
            fs::remove(chosen / "KZL-Ruzod" / "notes.txt");
        ASSERT_TRUE(AskToRemoveLibraryWithAGame(added));
        Frames(2);
        const ImGuiWindow* dialog = DrawnWindow(dialogName.c_str());
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(FrameText().find(app.Text(c.userFileBeside ? "remove_library_keeps_files" : "remove_library_deletes_folder")),
                  std::string::npos);
        EXPECT_TRUE(ImRect(0.0f, 0.0f, 640.0f, 480.0f).Contains(dialog->Rect()))
            << "at " << dialog->Pos.x << ", " << dialog->Pos.y << " sized " << dialog->Size.x << " x " << dialog->Size.y;
        // (across, within the content's clipping; down, within the dialog, its title included)
        const ImRect inside(dialog->InnerClipRect.Min.x, dialog->Pos.y, dialog->InnerClipRect.Max.x, dialog->InnerClipRect.Max.y);
        EXPECT_LE(dialog->DC.CursorMaxPos.x, inside.Max.x + 0.5f) << "laid out beyond the right edge";
        for (const ui_testing::DrawnGlyph& glyph : ui_testing::DrawnGlyphs(*dialog))
            EXPECT_TRUE(glyph.rect.Min.x >= inside.Min.x - 0.5f && glyph.rect.Max.x <= inside.Max.x + 0.5f &&
                        glyph.rect.Min.y >= inside.Min.y - 0.5f && glyph.rect.Max.y <= inside.Max.y + 0.5f)
                << "glyph at (" << glyph.rect.Min.x << ", " << glyph.rect.Min.y << ") cut by the dialog's edge";
        // (each path as the frame logs its lines: broken after a separator, never inside a folder's name)
        std::vector<std::string> paths = {added};
        if (!c.userFileBeside)
            paths.push_back((chosen / "KZL-Ruzod").string());
        for (const std::string& path : paths)
        {
            const std::vector<std::string> lines = ui_testing::LinesShowing(FrameText(), path);
            ASSERT_FALSE(lines.empty()) << path << " is not shown whole";
            for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                EXPECT_EQ(lines[i].back(), '/') << "\"" << lines[i] << "\" then \"" << lines[i + 1] << "\"";
        }
        ASSERT_TRUE(Click(KeyLabel(app.Text("cancel"), "remove_cancel")));
        Frames(2);
        EXPECT_EQ(DrawnWindow(dialogName.c_str()), nullptr);
    }
    EXPECT_NE(libraries->FindFolder(added), nullptr);
    language->SetLanguage("en");
}

// A library with a copy being updated is not removed: the menu's item and the question's "yes" (asked
// before the update began) wait, disabled, with a line that says why, and clicks remove nothing. Once the
// update has ended the library goes, and updates may start in that folder again.
TEST_F(StorageManagerTest, ALibraryWithACopyBeingUpdatedWaitsToBeRemovedAndSaysWhy)
{
    PointTheHostAtTheBackEnd();
    const auto holdUpdate = [&](const std::string& library) {
        testing_support::FakeRoute package;
        package.path = "/api/games/40/update/download";
        package.reply = testing_support::TextReply("unavailable", 503);
        package.held = true;
        backend.SetRoute(package);
        games->Updates().StartUpdate(40, library, package.path, "2.0");
        return games->Updates().IsUpdating(40, library);
    };
    const std::string added = RemoveALibraryThatWaits(
        app.Text("remove_library_waits_update"), [&](const std::string& library) { ASSERT_TRUE(holdUpdate(library)); },
        [&] {
            backend.ReleaseHeldReplies();
            ASSERT_TRUE(WaitUntil([&] { return !games->Updates().IsUpdateInProgress(); }));
        });
    ASSERT_FALSE(added.empty());
    EXPECT_TRUE(holdUpdate(added)) << "the removal ended: nothing holds updates there back";
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(FramesUntil([&] { return !games->Updates().IsUpdateInProgress(); }));
}

// A library a game is being installed into is not removed either, and says why, until the installation
// has ended.
TEST_F(StorageManagerTest, ALibraryAGameIsBeingInstalledIntoWaitsToBeRemovedAndSaysWhy)
{
    PointTheHostAtTheBackEnd();
    DownloadManager downloads(network.get(), games.get());
    app.downloads = &downloads;
    games->SetInstallQueue([&downloads](const InstallRequest& r) {
        downloads.AddTask(r.appid, r.name, r.downloadUrl, r.manifestUrl, r.targetFolder, r.desktopShortcut,
                          r.startMenuShortcut, r.isDlc);
    });
    // (a test that stops half-way lets the held package go, so the installation ends before the queue)
    struct Ending
    {
        std::function<void()> run;
        ~Ending() { run(); }
    } ending{[&] {
        backend.ReleaseHeldReplies();
        network->CancelTransfers();
        downloads.Shutdown();
        games->SetInstallQueue({});
        app.downloads = nullptr;
    }};
    constexpr int kLighthouse = 1003;
    testing_support::FakeRoute package;
    package.path = "/api/games/1003/download";
    package.reply = testing_support::FileReply(testing_support::ReadFile(testing_support::DemoPackagePath(catalogue, kLighthouse)));
    package.held = true;
    backend.SetRoute(package);

    const std::string added = RemoveALibraryThatWaits(
        app.Text("remove_library_waits_install"),
        [&](const std::string& library) { games->InstallGame(kLighthouse, "Lighthouse", library, false, false, 0); },
        [&] {
            backend.ReleaseHeldReplies();
            ASSERT_TRUE(WaitUntil([&] { return IsFinalState(downloads.GetState(kLighthouse)); }, 60s));
            ASSERT_EQ(downloads.GetState(kLighthouse), DownloadState::Completed) << downloads.GetError(kLighthouse);
        });
    ASSERT_FALSE(added.empty());
    EXPECT_FALSE(downloads.IsInstallingIn(added));
}

// A library with a copy that is starting (its cloud save held by the back end) or running is not removed
// either, and says why, until the start or the game has ended.
TEST_F(StorageManagerTest, ALibraryWithACopyStartingOrRunningWaitsToBeRemovedAndSaysWhy)
{
    PointTheHostAtTheBackEnd();
    backend.SetRoute(testing_support::HeldSyncRules(40));
    CloudSaveService cloud(network.get(), config.get(), defaultLibrary);
    cloud.SetTempFolder(temp.Path().string());
    games->SetCloudSaveService(&cloud);
    const ui_testing::EndRestoreAtExit endRestore{backend, *games};
    const auto indexOf40 = [&] {
        const std::vector<GameInfo> list = games->GetGamesCopy();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].appid == 40)
                return static_cast<int>(i);
        return -1;
    };
    const std::string starting = RemoveALibraryThatWaits(
        app.Text("remove_library_waits_start"),
        [&](const std::string& library) {
            ASSERT_TRUE(games->LaunchGame(indexOf40()));
            ASSERT_TRUE(games->IsStartingCopy(40, library));
            EXPECT_FALSE(games->BeginLibraryRemoval(library));
            Frames(2);
        },
        [&] {
            backend.ReleaseHeldReplies();
            // (the launcher's frame hands the restored start back; this program cannot run, so it is refused)
            ASSERT_TRUE(FramesUntil([&] {
                games->FinishRestoredStart();
                return !games->IsGameStarting(40);
            }));
        });
    ASSERT_FALSE(starting.empty());

    const std::string running = RemoveALibraryThatWaits(
        app.Text("remove_library_waits_run"),
        [&](const std::string&) {
            games->SetGameRunning(40, true);
            Frames(2);
        },
        [&] { games->SetGameRunning(40, false); });
    ASSERT_FALSE(running.empty());
}

// A dialog that cannot open (no dialog provider on the desktop) is logged and told to the user, on both
// screens that open one; the next try clears the message.
TEST_F(StorageManagerTest, ADialogThatCannotOpenIsToldToTheUser)
{
    // The profile's "Change avatar".
    std::shared_ptr<PathMailbox> picture;
    ui.accountScreens.pickImageFile = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { picture = mailbox; };
    ui.SetActiveSection(NavSection_Profile);
    ASSERT_TRUE(FramesUntil([&] { return account->IsProfileLoaded(); }));
    Frame();
    ASSERT_TRUE(ClickKey("change_avatar"));
    ASSERT_TRUE(picture);
    std::thread([picture] { picture->PostFailure(""); }).join(); // (no reason given: still a failure)
    Frames(2);
    EXPECT_TRUE(TextShown("file_dialog_failed"));
    EXPECT_TRUE(backend.RequestsTo("POST", "/api/profile/avatar").empty());

    // The storage tab's "Add library folder"; the next try clears the message, and a cancel is no failure.
    std::shared_ptr<PathMailbox> dialog;
    ui.accountScreens.pickFolder = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { dialog = mailbox; };
    const std::size_t folders = libraries->GetDrives().size();
    OpenSettings(2);
    ASSERT_TRUE(ClickIn("right_pane", {"storage_section", "##storage_drive_combo"}));
    ASSERT_TRUE(ClickSuffix("##add_folder"));
    ASSERT_TRUE(dialog);
    dialog->PostFailure("no dialog provider");
    Frames(2);
    EXPECT_TRUE(TextShown("folder_dialog_failed"));
    EXPECT_EQ(libraries->GetDrives().size(), folders);
    dialog.reset();
    ASSERT_TRUE(ClickIn("right_pane", {"storage_section", "##storage_drive_combo"}));
    ASSERT_TRUE(ClickSuffix("##add_folder"));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(TextShown("folder_dialog_failed"));
    dialog->Post(std::nullopt);
    Frames(2);
    EXPECT_FALSE(TextShown("folder_dialog_failed"));
}

// The folder dialog's answer adds a library only where it names a folder by its absolute path: zenity's
// cancel (an empty path) and a relative path make nothing, in the working folder or where the path leads
// from it, and list nothing.
TEST_F(StorageManagerTest, AnEmptyOrRelativeAnswerOfTheFolderDialogAddsNoLibrary)
{
    // (a working folder of the test's own, given back after the writer has stopped: what a fault would
    // make lands there)
    const fs::path working = temp / "working";
    const testing_support::ScopedWorkingFolder inWorking(working);
    BackgroundWriter writer;
    app.writer = &writer;
    fs::create_directories(temp / "disk");
    const struct
    {
        const char* what;
        std::string answer;
        fs::path wouldBeMade;
    } cases[] = {
        {"zenity's cancel", "", working / "KZL-Ruzod"},
        {"a relative path", "../disk", temp / "disk/KZL-Ruzod"},
    };
    const std::size_t configured = config->GetLibraryFolders().size();
    OpenSettings(2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(fs::exists(c.wouldBeMade)) << "a folder of someone else's";
        ui.accountScreens.pickFolder = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) {
            AnswerThroughTheCallback(mailbox, c.answer);
        };
        ASSERT_TRUE(ClickIn("right_pane", {"storage_section", "##storage_drive_combo"}));
        ASSERT_TRUE(ClickSuffix("##add_folder"));
        ASSERT_TRUE(FramesUntil([&] { return !ui.accountScreens.folderPick && ui.accountScreens.libraryFolderWork.empty(); }));
        EXPECT_FALSE(fs::exists(c.wouldBeMade));
        EXPECT_EQ(libraries->GetFolders().size(), 1u);
        EXPECT_EQ(config->GetLibraryFolders().size(), configured);
        EXPECT_FALSE(TextShown("folder_dialog_failed"));
        EXPECT_FALSE(TextShown("add_folder_refused"));
    }
    app.writer = nullptr;
}

// A folder whose default access list would let another user write to what is made in it is refused before
// anything is made there, and Settings › Storage says so, naming it, with `setfacl -k` as what to do;
// once the list is gone, the same folder takes the library, trusted, and the notice goes.
TEST_F(StorageManagerTest, AFolderOpenByItsDefaultAccessListTakesNoLibraryUntilTheListIsGone)
{
    const fs::path chosen = temp / "disk";
    fs::create_directories(chosen);
    const int planted = testing_support::WriteAccessList(
        chosen, "u::rwx,u:" + std::to_string(geteuid() + 1) + ":rwx,g::r-x,m::rwx,o::r-x", true);
    if (planted == EOPNOTSUPP || planted == EINVAL)
        GTEST_SKIP() << "no default access list naming another user can be given here: " << std::strerror(planted);
    ASSERT_EQ(planted, 0) << std::strerror(planted);
    BackgroundWriter writer;
    app.writer = &writer;
    std::shared_ptr<PathMailbox> dialog;
    ui.accountScreens.pickFolder = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { dialog = mailbox; };
    OpenSettings(2);

    ASSERT_TRUE(AskForALibraryFolder(dialog));
    dialog->Post(chosen.string());
    ASSERT_TRUE(FramesUntil([&] { return ui.accountScreens.libraryFolderWork.empty(); }));
    ASSERT_TRUE(ui.accountScreens.addFolderNotice);
    const platform::FolderProblem refused = ui.accountScreens.addFolderNotice->problem;
    EXPECT_EQ(refused.path, fs::canonical(chosen));
    EXPECT_TRUE(refused.defaultList);
    EXPECT_NE(Bare(FrameText()).find(Bare(app.Text("add_folder_refused") + " " + UntrustedFolderText(app, refused))),
              std::string::npos);
    EXPECT_NE(UntrustedFolderText(app, refused).find("setfacl -k"), std::string::npos);
    EXPECT_FALSE(fs::exists(chosen / "KZL-Ruzod")) << "made inside a refused folder";
    EXPECT_EQ(libraries->GetFolders().size(), 1u);

    // `setfacl -k` on the named folder, as the notice says; the next try clears the notice.
    ASSERT_EQ(removexattr(refused.path.c_str(), "system.posix_acl_default"), 0) << std::strerror(errno);
    const std::string added = AddLibraryThroughTheDialog(dialog);
    ASSERT_FALSE(added.empty());
    EXPECT_TRUE(platform::CheckTrustedFolder(added).Ok()) << platform::CheckTrustedFolder(added).error;
    EXPECT_FALSE(ui.accountScreens.addFolderNotice);
    Frames(2);
    EXPECT_FALSE(TextShown("add_folder_refused"));
    EXPECT_EQ(FrameText().find("setfacl"), std::string::npos) << "the new library is refused in its turn";
    app.writer = nullptr;
}

// A chosen folder whose library folders another user could change, or that cannot be used, takes no
// library: nothing is made or written there, nor where a link leads, and the notice under the library combo
// names the folder and why, with what to do where another user could change it (the folder's owner, `chmod
// go-w` or `setfacl -k` on that folder). A chosen folder that is gone says so too, and so does one whose
// library is listed already. The next try puts the notice away.
TEST_F(StorageManagerTest, AFolderThatTakesNoLibrarySaysWhyUnderTheCombo)
{
    LibraryFolderWork work(*this);
    OpenSettings(2);
    // Chooses `chosen` in the folder dialog and waits for the writer's answer; whether the notice under the
    // combo then says "<add_folder_refused> <says>".
    const auto choose = [&](const fs::path& chosen, const std::string& says) {
        if (!AskForALibraryFolder(work.dialog))
            return false;
        EXPECT_FALSE(ui.accountScreens.addFolderNotice) << "left from the try before";
        work.dialog->Post(chosen.string());
        const std::string notice = Bare(app.Text("add_folder_refused") + " " + says);
        return FramesUntil([&] { return ui.accountScreens.libraryFolderWork.empty(); }) &&
               Bare(FrameText()).find(notice) != std::string::npos;
    };

    const fs::path root = temp / "disks";
    fs::create_directories(root);
    for (const testing_support::LibraryPlace& place : testing_support::LibraryPlaces(root))
    {
        SCOPED_TRACE(place.what);
        if (place.refused.empty())
            continue;  // (the places that take a library: the library manager's tests)
        if (const std::string skipped = place.plant(); !skipped.empty())
        {
            std::printf("skipped: %s: %s\n", place.what.c_str(), skipped.c_str());
            continue;
        }
        const std::vector<std::string> before = testing_support::ListTree(root);
        const std::string path = place.refused.string();
        std::string says;  // the folder, why, and what to do
        switch (place.refusal)
        {
        case platform::FolderRefusal::OtherUser:
            says = app.Text("untrusted_folder_owner") + " " + path + ". " + app.Text("untrusted_folder_owner_advice");
            break;
        case platform::FolderRefusal::OpenToOthers:
            says = place.defaultList ? app.Text("untrusted_folder_default_list") + " " + path + ". " +
                                           app.Text("untrusted_folder_default_list_advice") + " setfacl -k " + path
                                     : app.Text("untrusted_folder_open") + " " + path + ". " +
                                           app.Text("untrusted_folder_open_advice") + " chmod go-w " + path;
            break;
        case platform::FolderRefusal::DanglingLink: says = path + ": " + app.Text("folder_refused_link_nowhere") + "."; break;
        case platform::FolderRefusal::NotAFolder: says = path + ": " + app.Text("folder_refused_not_folder") + "."; break;
        default: FAIL() << "no notice written down for this refusal";
        }
        EXPECT_TRUE(choose(place.chosen, says)) << FrameText();
        EXPECT_EQ(testing_support::ListTree(root), before) << "made or written in a refused place";
        EXPECT_EQ(libraries->GetFolders().size(), 1u);
    }

    // The chosen folder is gone by the time the writer comes to it.
    const fs::path gone = temp / "unplugged";
    EXPECT_TRUE(choose(gone, gone.string() + ": " + app.Text("folder_refused_unusable") + " (" + std::strerror(ENOENT) + ")."));
    EXPECT_FALSE(fs::exists(gone));

    // A library listed already: said, and listed once; the next try puts the notice away.
    const std::string added = AddLibraryThroughTheDialog(work.dialog);
    ASSERT_FALSE(added.empty());
    EXPECT_TRUE(choose(temp / "disk", app.Text("add_folder_listed") + " " + added));
    EXPECT_EQ(libraries->GetFolders().size(), 2u);
    EXPECT_EQ(config->GetLibraryFolders().size(), 2u);
    ASSERT_TRUE(AskForALibraryFolder(work.dialog));
    Frames(2);
    EXPECT_FALSE(TextShown("add_folder_refused"));
}

// Every screen drawn in English shows no Cyrillic outside game titles and user data: each fixed text comes
// from the language pack.
TEST_F(StorageManagerTest, EveryScreenInEnglishShowsNoRussianText)
{
    std::vector<std::string> userData = {"Ten", "Twenty", catalogue.userName};
    for (const testing_support::DemoGame& game : catalogue.games)
        for (const std::string* text : {&game.title, &game.description, &game.company, &game.created})
            userData.push_back(*text);
    games->SetLastPlayed(10, static_cast<std::uint64_t>(std::time(nullptr)));
    games->SetLastPlayed(20, static_cast<std::uint64_t>(std::time(nullptr)) - 100000);
    ui.InvalidateInstalledGames();
    testing_support::WriteFile(temp / "kzlsystem/changelog.txt", "en:\n{\n1.9.0\n- Faster start\n}\n");

    const auto look = [&](const std::string& screen) {
        Frames(3);
        std::string text;
        harness.Frame([&] {
            ImGui::LogToBuffer();
            ui.Draw(app);
            ui.DrawChangelogWindow(app);
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        EXPECT_FALSE(text.empty()) << screen;
        // (longest first, so a title inside a longer one is taken out whole)
        std::sort(userData.begin(), userData.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& data : userData)
            for (std::size_t at; !data.empty() && (at = text.find(data)) != std::string::npos;)
                text.erase(at, data.size());
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            for (const char c : line)
                if (static_cast<unsigned char>(c) == 0xD0 || static_cast<unsigned char>(c) == 0xD1)
                {
                    ADD_FAILURE() << screen << ": " << line;
                    break;
                }
    };

    ui.SetActiveSection(NavSection_Profile);
    ASSERT_TRUE(FramesUntil([&] { return account->IsProfileLoaded(); }));
    look("profile");
    ui.SetActiveSection(NavSection_Ruzod);
    ASSERT_TRUE(FramesUntil([&] { return Shown("##ruzod_search"); }));
    look("store");
    ui.dialogs.gameDetails.ruzodGameId = ruzod->GetGames().front().id;
    ui.dialogs.gameDetails.show = true;
    look("store details");
    ASSERT_TRUE(ClickKey("close"));
    ui.SetActiveSection(NavSection_Library);
    look("library grid");
    ui.SelectGameInLibrary(app, 10);
    look("game page, played today");
    ui.SelectGameInLibrary(app, 20);
    look("game page, played yesterday");
    ui.SelectGameInLibrary(app, catalogue.games.front().appid);
    look("game page, owned");
    ui.OpenInstallDialog(catalogue.games.front().appid, catalogue.games.front().title, 0, false);
    look("install dialog");
    ASSERT_TRUE(ClickKey("cancel"));
    ui.SelectGameInLibrary(app, 10);
    ui.dialogs.propertiesGame = CopyOf(games->GetGame(0));
    look("game properties");
    ASSERT_TRUE(ClickKey("close_button"));
    ui.SetActiveSection(NavSection_Community);
    look("community");
    LookAtTheLogOutDialogs(look);
    ui.SetChangelogAvailable(true);
    look("changelog");
    ASSERT_TRUE(ClickKey("close"));
    for (int tab = 0; tab < 3; ++tab)
    {
        OpenSettings(tab);
        look("settings tab " + std::to_string(tab));
    }
}

// Every glyph of the launcher's frame, on every built-in theme, as drawn, on each screen that shows texts
// in colours of their own: the profile whose load failed and whose picture's dialog failed; the store's
// cards, its page without a connection and its details of a game whose installation failed; the
// running-games and log-out dialogs; the sign-in popup's message; the changelog with the colours its
// markup names; the storage tab's cards (title, size and last played, no image), its uninstall question,
// its failed folder dialog and its question before removing a library with games.
TEST_F(StorageManagerTest, EveryGlyphOfEachScreenReadsAsDrawnOnEveryTheme)
{
    const auto sweep = [&](const std::string& what) {
        ui_testing::ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), *config, [&] { Frames(3); }, what);
    };

    backend.SetRoute("GET", "/api/profile", testing_support::TextReply("down", 500));
    ui.SetActiveSection(NavSection_Profile);
    ASSERT_TRUE(FramesUntil([&] { return account->HasProfileError() && !account->IsProfileLoading(); }));
    sweep("the profile, its load failed");
    testing_support::AddDemoRoutes(backend, catalogue);
    ASSERT_TRUE(FramesUntil([&] { return account->IsProfileLoaded(); }));
    ui.accountScreens.avatarDialogFailed = true;
    sweep("the profile, its picture's dialog failed");

    ui.SetActiveSection(NavSection_Ruzod);
    ASSERT_TRUE(FramesUntil([&] { return Shown("##ruzod_search"); }));
    sweep("the store's cards");
    app.isOffline = [] { return true; };
    sweep("the store without a connection");
    app.isOffline = {};
    const RuzodGame shop = ruzod->GetGames().front();
    backend.SetRoute("GET", "/api/games/" + std::to_string(shop.appid) + "/download", testing_support::TextReply("gone", 404));
    DownloadManager downloads(network.get(), games.get());
    app.downloads = &downloads;
    downloads.AddTask(shop.appid, shop.title, network->BaseUrl() + "/api/games/" + std::to_string(shop.appid) + "/download",
                      "/api/games/" + std::to_string(shop.appid) + "/manifest", defaultLibrary, false, false, 0);
    ASSERT_TRUE(FramesUntil([&] { return downloads.GetState(shop.appid) == DownloadState::Failed; }));
    ui.dialogs.gameDetails = GameDetailsPopupState{true, shop.id};
    sweep("the store's details of a game whose installation failed");
    ASSERT_TRUE(ClickKey("close"));
    downloads.Shutdown();
    app.downloads = nullptr;

    LookAtTheLogOutDialogs(sweep);
    app.login.getLoginMessage = [] { return std::string("Wrong user name or password"); };
    ui.dialogs.login.requested = true;
    sweep("the sign-in popup's message");
    ASSERT_TRUE(DialogShown("###LoginPopup"));
    ASSERT_TRUE(ClickKey("cancel"));
    app.login.getLoginMessage = {};
    testing_support::WriteFile(temp / "kzlsystem/changelog.txt",
                               "en:\n{\n1.9.0\n- [color=warning]Careful[/color] [color=added]New[/color] [color=fixed]Fixed[/color]\n"
                               "- [color=#000000]Dark[/color] [color=#ffffff]Light[/color] [color=#808080]Grey[/color] plain\n}\n");
    ui.SetChangelogAvailable(true);
    sweep("the changelog");
    ASSERT_TRUE(DialogShown("###ChangelogWindow"));
    ASSERT_TRUE(ClickKey("close"));

    BackgroundWriter writer;
    app.writer = &writer;
    std::shared_ptr<PathMailbox> dialog;
    ui.accountScreens.pickFolder = [&](SDL_Window*, std::shared_ptr<PathMailbox> mailbox) { dialog = mailbox; };
    OpenSettings(2);
    ASSERT_TRUE(FramesUntil([&] { return Row(10) && Row(10)->sizeKnown && Row(20) && Row(20)->sizeKnown; }));
    sweep("the storage tab's cards");
    ASSERT_TRUE(Click("##select_10"));
    Scroll("right_pane", -100.0f);
    ASSERT_TRUE(ClickSuffix("##delete_selected"));
    sweep("the uninstall question");
    ASSERT_TRUE(Click(KeyLabel(app.Text("cancel"), "delete_cancel")));
    Scroll("right_pane", 100.0f);
    ASSERT_TRUE(AskForALibraryFolder(dialog));
    dialog->PostFailure("no dialog provider");
    Frames(2);
    ASSERT_TRUE(TextShown("folder_dialog_failed"));
    sweep("the storage tab, its folder dialog failed");
    const std::string added = AddLibraryThroughTheDialog(dialog);
    ASSERT_FALSE(added.empty());
    ASSERT_TRUE(AskToRemoveLibraryWithAGame(added));
    sweep("the question before removing a library with games");
    ASSERT_TRUE(Click(KeyLabel(app.Text("cancel"), "remove_cancel")));
    app.writer = nullptr;
}

} // namespace
