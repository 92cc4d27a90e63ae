// The launcher's screens in a real window on the test display (Xvfb): what the application wires
// between the screens and the back end, a failed install kept on its page, and the launcher's own sign-in
// popup.
#include "screens_fixture.h"

namespace {

using namespace app_testing;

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

// Signed out, with no web helper beside the launcher to sign the user in: the launcher's own sign-in
// popup is open from the start, and its sign-in goes on as after the web helper (token stored, profile
// loaded).
TEST_F(LauncherScreensTest, SignedOutWithoutTheWebHelperTheLaunchersOwnPopupSignsIn)
{
    const Look looks[] = {{"dark", 0, "en"}, {"dark", 0, "ru"}, {"light", 1, "en"}, {"light", 1, "ru"}};
    for (const Look& look : looks)
    {
        SCOPED_TRACE(std::string(look.name) + " " + look.language);
        StartLauncher(look, false);
        UIController& ui = *app->GetUIController();
        const std::string title = PopupTitle(app->GetLanguageManager()->Get("login_popup_title"), kLoginPopupId);
        const auto popupShown = [&] {
            const ImGuiWindow* popup = ImGui::FindWindowByName(title.c_str());
            return popup && popup->Active;
        };
        Frames(2);
        ASSERT_TRUE(popupShown());
        Shoot(look, "sign_in");

        // A wrong password leaves the popup open with the account's message in red.
        std::snprintf(ui.dialogs.login.username, sizeof(ui.dialogs.login.username), "demo");
        std::snprintf(ui.dialogs.login.password, sizeof(ui.dialogs.login.password), "wrong");
        // (as the popup's "login" button does; the headless tests click it)
        const auto signIn = [&] {
            app->GetAccountService()->ResetLoginState();
            app->GetAccountService()->Login(ui.dialogs.login.username, ui.dialogs.login.password);
        };
        signIn();
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline && app->GetAccountService()->GetLoginMessage().empty())
            Frames(1);
        EXPECT_FALSE(app->GetAccountService()->GetLoginMessage().empty());
        EXPECT_TRUE(popupShown());
        Shoot(look, "sign_in_failed");

        std::snprintf(ui.dialogs.login.password, sizeof(ui.dialogs.login.password), "demo");
        signIn();
        deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline &&
               (popupShown() || !app->GetAccountService()->IsProfileLoaded()))
            Frames(1);
        EXPECT_FALSE(popupShown());
        EXPECT_TRUE(app->GetAccountService()->IsProfileLoaded());
        EXPECT_EQ(app->GetConfig()->GetToken(), "demo-token");
        EXPECT_EQ(ui.dialogs.login.username[0], '\0'); // (the fields are emptied)
        StopLauncher();
    }
}

// A sign-in through the launcher's own popup outlasts the launcher: a later start that names no user (a
// menu entry's, with no web helper beside the launcher) opens that user signed in. A log-out forgets
// it, and the next such start is signed out.
TEST_F(LauncherScreensTest, APopupSignInOutlastsARestartUntilTheLogOut)
{
    StartLauncher({"dark", 0, "en"}, false);  // (started for "demo", whose folder holds no token)
    app->GetAccountService()->Login("demo", "demo");  // (as the popup's "login" button does)
    const auto waitForProfile = [&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline && !app->GetAccountService()->IsProfileLoaded())
            Frames(1);
        return app->GetAccountService()->IsProfileLoaded();
    };
    ASSERT_TRUE(waitForProfile());
    StopLauncher();

    const auto startNamingNoUser = [&] {
        app = std::make_unique<AppCore>(sandbox.Environment());
        std::string noUser;
        ASSERT_TRUE(app->Init(0, nullptr, noUser, -1));
        Frames(2);
    };
    const auto popupShown = [&] {
        const std::string title = PopupTitle(app->GetLanguageManager()->Get("login_popup_title"), kLoginPopupId);
        const ImGuiWindow* popup = ImGui::FindWindowByName(title.c_str());
        return popup && popup->Active;
    };
    startNamingNoUser();
    EXPECT_EQ(app->GetConfig()->GetUserDataPath(), (sandbox.Launcher() / "userdata/demo").string());
    EXPECT_EQ(app->GetConfig()->GetToken(), "demo-token");
    EXPECT_FALSE(popupShown());
    EXPECT_TRUE(waitForProfile());
    app->GetAccountService()->Logout();  // (what the profile menu's log-out ends with without the web helper)
    StopLauncher();

    startNamingNoUser();
    EXPECT_EQ(app->GetConfig()->GetUserDataPath(), (sandbox.Launcher() / "userdata/default").string());
    EXPECT_EQ(app->GetConfig()->GetToken(), "");
    EXPECT_TRUE(popupShown());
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
        ui.selection.selectedRuzodAppid = 1001;
        ui.selection.libraryView = LibraryView::Game;
        Frames(30);
        EXPECT_EQ(app->GetDownloadManager()->GetState(1001), DownloadState::Failed) << "kept over the frames";
        Shoot(look, "library_install_failed");
        StopLauncher();
    }
}

} // namespace
