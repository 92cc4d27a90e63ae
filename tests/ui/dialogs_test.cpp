// The update and account dialogs, reached through the title bar's menus, and their timed hand-overs: the
// real process start with stub programs that record how they were started.
#include "ui_fixture.h"

#include "games/game_manager.h"
#include "games/library_manager.h"
#include "online/network_client.h"
#include "platform/program_name.h"
#include "support/fake_backend.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

using ui_testing::UITest;

// An offer needs a JSON object whose "version" is a non-empty string other than the running one
// and whose "url" is a non-empty string; a number in place of the version, an array, an HTML error
// page or an empty reply all count as no offer.
TEST(LauncherUpdateOffer, OnlyAnotherVersionWithAnAddressCounts)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"version":"2.0.0","url":"/files/launcher.zip"})", true},
        {R"({"version":"1.9.0","url":"/files/launcher.zip"})", false}, // the same version
        {R"({"version":"2.0.0"})", false},                              // no address
        {R"({"version":"2.0.0","url":""})", false},
        {R"({"version":"","url":"/x"})", false},
        {R"({"version":2,"url":"/x"})", false},                         // not a string
        {R"(["version","url"])", false},
        {"<html>502 Bad Gateway</html>", false},
        {"", false},
    };
    for (const auto& [reply, offered] : cases)
        EXPECT_EQ(IsLauncherUpdateOffered(reply, "1.9.0"), offered) << reply;
}

// The timer gains one step per call and the call returns true on the step that reaches the limit:
// 0.5, 1.0 and 1.5 return false, so three frames are counted, and 2.0 returns true.
TEST(HandOverTimer, ReachesItsLimitOnTheFrameThatCrossesIt)
{
    float timer = 0.0f;
    int frames = 0;
    while (!AdvanceHandOverTimer(timer, 0.5f, 2.0f))
        ++frames;
    EXPECT_EQ(frames, 3); // the fourth half second reaches 2 s
}

// The launcher's folder holds stubs of the update program and the web helper.
class HandOverTest : public UITest
{
protected:
    // The hand-over's process start is replaced with the real detached start, so each hand-over
    // launches an actual program.
    HandOverTest()
    {
        app.handOver.startProcess = platform::StartDetachedProcess;
        for (std::string_view program : {platform::kUpdaterProgram, platform::kWebHelperProgram})
        {
            // Each stub is the recording shell script, copied under the platform's file name for
            // that program into the launcher folder.
            const fs::path stub = Launcher() / platform::ProgramFileName(program);
            fs::create_directories(stub.parent_path());
            // Without overwrite_existing, copy_file would fail on a file of that name already
            // there.
            fs::copy_file(fs::path(HALVANE_STUB_DIR) / "record_start.sh", stub, fs::copy_options::overwrite_existing);
            // The stub is started as a program, so the owner needs the execute bit along with read
            // and write.
            fs::permissions(stub, fs::perms::owner_all);
        }
    }
    fs::path Launcher() const { return temp / "launcher"; }

    // How the stub was started ("cwd=..." then one "arg=..." per argument); nothing within `timeout`.
    std::optional<std::vector<std::string>> StubStart(std::string_view program, std::chrono::milliseconds timeout = 5s) const
    {
        // The stub leaves "<program file name>.started" beside itself. The file is polled every 20
        // ms until it appears or the deadline passes; with a 0 ms timeout that is about one look,
        // which asserts that nothing was started.
        const fs::path record = Launcher() / (platform::ProgramFileName(program) + ".started");
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!fs::exists(record))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Frames of 1/60 s for that many seconds of user-interface time.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
};

// The version route is held, so the checking dialog can be seen while the request is still
// outstanding.
TEST_F(HandOverTest, AnOfferedUpdateStartsTheUpdateProgramFourSecondsLater)
{
    testing_support::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    // (the answer is held until the test has looked at the checking dialog)
    testing_support::FakeRoute version;
    version.path = "/api/launcher/version";
    version.reply = testing_support::JsonReply(R"({"version":"2.0.0","url":"/files/launcher.zip"})");
    version.held = true;
    backend.SetRoute(version);
    NetworkClient network("127.0.0.1", backend.Port());
    app.network = &network;

    Frame();
    ASSERT_TRUE(Click("kzl_button"));
    ASSERT_TRUE(Click("Check for updates"));
    // The flag is set on the click itself, before any reply.
    EXPECT_TRUE(ui.updateCheck.Flags().showUpdateCheckDialog);
    Frame();
    EXPECT_TRUE(DialogShown("UpdateCheckDialog"));
    // A second choice while the check runs changes nothing.
    ui.StartUpdateCheck(app);
    backend.ReleaseHeldReplies();

    // The check runs on a worker thread, so its flags are polled in wall time without drawing
    // frames, for at most 10 s.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ui.updateCheck.Flags().showUpdateDialog && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(ui.updateCheck.Flags().showUpdateDialog);
    EXPECT_FALSE(ui.updateCheck.Flags().showUpdateCheckDialog);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/launcher/version").size(), 1u);

    // The hand-over is timed in interface frames, not wall time. 3.9 s is 234 frames: the dialog
    // is still up and nothing has quit. The next 0.2 s (12 frames) crosses 4 s.
    Seconds(3.9f);
    EXPECT_TRUE(DialogShown("UpdateDialog"));
    EXPECT_EQ(quits, 0);
    Seconds(0.2f);
    EXPECT_FALSE(ui.updateCheck.Flags().showUpdateDialog);
    EXPECT_EQ(quits, 1);
    const auto start = StubStart(platform::kUpdaterProgram);
    ASSERT_TRUE(start);
    // Only the "cwd=" line was recorded, so the updater got no arguments and the test's own
    // working directory.
    ASSERT_EQ(start->size(), 1u); // no arguments, in our own working directory
    EXPECT_EQ((*start)[0], "cwd=" + fs::current_path().string());
    // No delay was asked for, unlike the log-out hand-over, which records 500.
    EXPECT_TRUE(delays.empty());
}

// The reply is delayed 300 ms so that the controller is destroyed while its worker still waits on
// the request.
TEST(UpdateCheckWorker, AControllerGoingAwayWaitsForItsWorker)
{
    testing_support::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    testing_support::FakeRoute slow;
    slow.path = "/api/launcher/version";
    slow.reply = testing_support::JsonReply(R"({"version":"2.0.0","url":"/x"})");
    slow.delay = 300ms;
    backend.SetRoute(slow);
    NetworkClient network("127.0.0.1", backend.Port());
    auto controller = std::make_unique<UIController>();
    UIApp app;
    app.network = &network;
    controller->StartUpdateCheck(app);
    ASSERT_TRUE(backend.WaitForRequests(1, 5s));
    // (the worker is still waiting for its reply: the controller joins it instead of leaving it behind)
    controller.reset();
    // Still one request after the reset, so destroying the controller did not start another.
    EXPECT_EQ(backend.RequestsTo("GET", "/api/launcher/version").size(), 1u);
}

TEST_F(HandOverTest, NoAnswerOrTheSameVersionEndsInNoUpdate)
{
    // Without a reachable back end the worker finds no offer.
    ui.StartUpdateCheck(app);
    // Join waits for the worker, so the flags read next are its final ones.
    ui.updateCheck.Join();
    const UpdateDialogFlags flags = ui.updateCheck.Flags();
    EXPECT_FALSE(flags.showUpdateCheckDialog);
    EXPECT_TRUE(flags.showNoUpdateDialog);
    EXPECT_FALSE(flags.showUpdateDialog);
    Frame();
    EXPECT_TRUE(DialogShown("NoUpdateDialog"));
    ASSERT_TRUE(Click("OK"));
    Frame();
    EXPECT_FALSE(DialogShown("NoUpdateDialog"));
    EXPECT_FALSE(ui.updateCheck.Flags().showNoUpdateDialog);
    // The updater must never have started; the 0 ms timeout only looks once.
    EXPECT_FALSE(StubStart(platform::kUpdaterProgram, 0ms));
}

TEST_F(HandOverTest, LogOutRemovesTheUserFileAndHandsOverToTheWebHelper)
{
    // The user file sits in the configured user-data folder; log-out is expected to delete it only
    // when the spinner ends.
    const fs::path userFile = fs::path(config->GetUserDataPath()) / "user.json";
    WriteFile(userFile, R"({"token":"t"})");
    Frame();
    ASSERT_TRUE(Click("##profile_btn"));
    ASSERT_TRUE(Click("Log out##logout"));
    Frame();
    ASSERT_TRUE(DialogShown("LogoutDialog"));
    // Cancel closes it; the second time, ok goes on to the spinner.
    ASSERT_TRUE(Click("Cancel"));
    Frame();
    EXPECT_FALSE(ui.dialogs.showLogoutDialog);
    EXPECT_FALSE(DialogShown("LogoutDialog"));
    ASSERT_TRUE(Click("##profile_btn"));
    ASSERT_TRUE(Click("Log out##logout"));
    // The OK click follows without a frame in between, since the menu item leaves the dialog ready
    // to click.
    ASSERT_TRUE(Click("OK"));
    EXPECT_FALSE(ui.dialogs.showLogoutDialog);
    EXPECT_TRUE(ui.dialogs.logoutSpinner.show);

    // At 1.9 s the spinner still shows and the file is still there. Crossing 2 s ends the spinner,
    // removes the file, records one 500 delay and quits once.
    Seconds(1.9f);
    EXPECT_TRUE(DialogShown("LogoutSpinner"));
    EXPECT_TRUE(fs::exists(userFile));
    Seconds(0.2f);
    EXPECT_FALSE(ui.dialogs.logoutSpinner.show);
    EXPECT_FALSE(fs::exists(userFile));
    EXPECT_EQ(delays, std::vector<std::uint32_t>{500});
    EXPECT_EQ(quits, 1);
    const auto start = StubStart(platform::kWebHelperProgram);
    ASSERT_TRUE(start);
    // Unlike the updater, the web helper starts in the launcher folder, compared here by its
    // canonical path, with "--force".
    EXPECT_EQ(*start, (std::vector<std::string>{"cwd=" + fs::canonical(Launcher()).string(), "arg=--force"}));
}

TEST_F(HandOverTest, SwitchingAccountsHandsOverAfterTwoSeconds)
{
    Frame();
    ASSERT_TRUE(Click("##profile_btn"));
    ASSERT_TRUE(Click("Switch account##login_another_account"));
    EXPECT_TRUE(ui.dialogs.switchSpinner.show);
    Seconds(2.1f);
    EXPECT_EQ(quits, 1);
    const auto start = StubStart(platform::kWebHelperProgram);
    ASSERT_TRUE(start);
    // Switching accounts adds "--show-user-selection" after "--force". 2.1 s is 126 frames, past
    // the two-second limit.
    EXPECT_EQ(*start, (std::vector<std::string>{"cwd=" + fs::canonical(Launcher()).string(), "arg=--force",
                                                "arg=--show-user-selection"}));
}

TEST_F(HandOverTest, WithoutTheWebHelperTheLauncherSignsOutAndOpensItsOwnSignInPopup)
{
    // Without the web-helper stub, both spinners have to fall back to signing out inside the
    // launcher.
    fs::remove(Launcher() / platform::ProgramFileName(platform::kWebHelperProgram));
    int logouts = 0;
    app.login.logout = [&] { ++logouts; };
    // Both spinners share this loop: the logout count is reset for each one, while quits must stay
    // 0 across both.
    for (HandOverSpinnerState* spinner : {&ui.dialogs.switchSpinner, &ui.dialogs.logoutSpinner})
    {
        logouts = 0;
        // The spinner is switched on directly, without the menus.
        spinner->show = true;
        Seconds(2.1f);
        EXPECT_FALSE(spinner->show);
        EXPECT_EQ(logouts, 1);
        Frames(2);
        // The launcher stays, with the sign-in popup in front.
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(DialogShown(PopupTitle("Sign in", kLoginPopupId).c_str()));
        // The popup is cancelled so that the second spinner's popup is seen fresh.
        ASSERT_TRUE(Click("Cancel##cancel"));
        Frames(1);
        EXPECT_FALSE(DialogShown(PopupTitle("Sign in", kLoginPopupId).c_str()));
    }
    // The helper was never started by either spinner.
    EXPECT_FALSE(StubStart(platform::kWebHelperProgram, 0ms));
}

TEST_F(HandOverTest, TheAccountSwitchConfirmationStoresAlwaysAsk)
{
    ui.dialogs.switchAccount.show = true;
    Frames(3); // (an auto-sized window settles its size first)
    ASSERT_TRUE(DialogShown("SwitchAccountDialog"));
    ASSERT_TRUE(Click("Always ask before switching accounts"));
    EXPECT_TRUE(ui.dialogs.switchAccount.alwaysAsk);
    // The stored setting is cleared after the box is ticked, so the true read back below can only
    // come from OK writing the dialog's choice into the configuration and its file.
    config->SetAlwaysAskSwitchAccount(false);
    ASSERT_TRUE(Click("OK"));
    EXPECT_TRUE(config->GetAlwaysAskSwitchAccount());
    EXPECT_NE(ReadFile(temp / "kzlsystem/config.json").find("\"always_ask_switch_account\": true"), std::string::npos);
    EXPECT_FALSE(ui.dialogs.switchAccount.show);
    // Confirming moves on to the switch spinner.
    EXPECT_TRUE(ui.dialogs.switchSpinner.show);
}

// A game library with one installed game, "Северный ветер" (appid 77).
class RunningGameTest : public UITest
{
protected:
    // The library folder gets its marker file, a manifest for appid 77 and the launch script the
    // manifest names. The game manager scans it so that game 77 is known before any test marks it
    // running.
    RunningGameTest()
    {
        const fs::path library = temp / "library";
        WriteFile(library / "lib.qdf", "qdf::true");
        WriteFile(library / "appmanifest_77.acf", "appid=77\ntitle=Северный ветер\napppath=Wind\nexecutelaunch=wind.sh");
        WriteFile(library / "common/Wind/wind.sh", "#!/bin/sh\n");
        libraries = std::make_unique<LibraryManager>(library.string());
        libraries->AddFolder(library.string(), true);
        games = std::make_unique<GameManager>(config.get(), nullptr);
        games->SetLibraryManager(libraries.get());
        games->ScanGames();
        app.games = games.get();
    }
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<GameManager> games;
};

TEST_F(RunningGameTest, WhileAGameRunsBothAccountItemsShowTheRunningGames)
{
    // Game 77 is marked running without starting any process.
    games->SetGameRunning(77, true);
    for (const char* item : {"Log out##logout", "Switch account##login_another_account"})
    {
        SCOPED_TRACE(item);
        Frame();
        ASSERT_TRUE(Click("##profile_btn"));
        ASSERT_TRUE(Click(item));
        EXPECT_TRUE(ui.dialogs.gamesRunning.show);
        EXPECT_FALSE(ui.dialogs.showLogoutDialog);
        EXPECT_FALSE(ui.dialogs.switchSpinner.show);
        Frame();
        ASSERT_TRUE(DialogShown("GamesRunningDialog"));
        // The greyed "ok" does nothing; "cancel" closes the dialog.
        ASSERT_TRUE(Click("OK"));
        Frame();
        EXPECT_TRUE(DialogShown("GamesRunningDialog"));
        ASSERT_TRUE(Click("Cancel"));
        Frame();
        EXPECT_FALSE(ui.dialogs.gamesRunning.show);
        EXPECT_FALSE(DialogShown("GamesRunningDialog"));
    }
    EXPECT_EQ(quits, 0);
    // No game was started and nothing quit.
    EXPECT_TRUE(started.empty());
}

// The dialog holds its action while the game runs and goes on with it when the game ends; a cancelled
// dialog forgets its action.
TEST_F(RunningGameTest, TheDialogGoesOnWithItsActionOnceNoGameRuns)
{
    // An ASSERT inside this lambda returns only from the lambda, not from the test.
    const auto chooseWhileRunning = [&](const char* item) {
        games->SetGameRunning(77, true);
        Frame();
        ASSERT_TRUE(Click("##profile_btn"));
        ASSERT_TRUE(Click(item));
        Frame();
        ASSERT_TRUE(DialogShown("GamesRunningDialog"));
    };

    chooseWhileRunning("Log out##logout");
    EXPECT_FALSE(ui.dialogs.showLogoutDialog);
    games->SetGameRunning(77, false);
    // Two frames: one in which the dialog sees that no game runs and lets go of its held action,
    // and one for the log-out question it hands on to.
    Frames(2);
    EXPECT_FALSE(ui.dialogs.gamesRunning.show);
    EXPECT_FALSE(DialogShown("GamesRunningDialog"));
    EXPECT_TRUE(ui.dialogs.showLogoutDialog);
    ASSERT_TRUE(Click("Cancel")); // (the log-out question's own cancel)
    Frame();

    // Cancelled, the game's end later does nothing.
    chooseWhileRunning("Log out##logout");
    // This is the games-running dialog's cancel, which drops the held action before the game ends.
    ASSERT_TRUE(Click("Cancel"));
    games->SetGameRunning(77, false);
    Frames(2);
    EXPECT_FALSE(ui.dialogs.showLogoutDialog);
    EXPECT_EQ(ui.dialogs.gamesRunning.heldAction, AccountAction::None);

    // The product menu's quit waits for the game too, then quits.
    games->SetGameRunning(77, true);
    // Quit is started the same way as the menu's quit, held while the game runs.
    ui.StartAccountAction(app, AccountAction::Quit);
    Frame();
    ASSERT_TRUE(DialogShown("GamesRunningDialog"));
    EXPECT_EQ(quits, 0);
    games->SetGameRunning(77, false);
    Frames(2);
    // Once the game ends, the held quit goes through with no further click.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(DialogShown("GamesRunningDialog"));

    chooseWhileRunning("Switch account##login_another_account");
    // While the game runs, the switch spinner is held back, and it starts once the game ends.
    EXPECT_FALSE(ui.dialogs.switchSpinner.show);
    games->SetGameRunning(77, false);
    Frames(2);
    EXPECT_FALSE(DialogShown("GamesRunningDialog"));
    EXPECT_TRUE(ui.dialogs.switchSpinner.show);
}

// The dialog says what happens once the games are closed, for the action it holds, in both languages.
TEST_F(RunningGameTest, TheDialogSaysWhatGoesOnOnceTheGamesAreClosed)
{
    // Each held action maps to its own instruction text; None gets a generic one.
    const std::pair<AccountAction, const char*> cases[] = {
        {AccountAction::Quit, "The launcher quits by itself as soon as they are closed."},
        {AccountAction::LogOut, "As soon as they are closed, the launcher asks whether to log out."},
        {AccountAction::SwitchAccount, "As soon as they are closed, the launcher closes and opens the account selection."},
        {AccountAction::None, "The launcher goes on by itself as soon as they are closed."},
    };
    for (const auto& [action, english] : cases)
    {
        EXPECT_EQ(app.Text(GamesRunningInstructionKey(action)), english);
        // Each Russian check is followed by a switch back to English, so the next case's English
        // text is compared in English.
        language->SetLanguage("ru");
        EXPECT_NE(app.Text(GamesRunningInstructionKey(action)).find("только они будут закрыты"), std::string::npos);
        language->SetLanguage("en");
    }
}

} // namespace
