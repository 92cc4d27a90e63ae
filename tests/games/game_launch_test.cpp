// Starting games and watching them: the argument vector, the one-game-at-a-time rule, the copy of a game
// in a second library folder started (with its cloud save) in its own folder, refused starts told with
// their reason, stopping a game (launched or reported over the pipe), elevation, and shut-down with a
// game still running.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/config_manager.h"
#include "games/game_launch.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "games_fixtures.h"
#include "online/cloud_save_service.h"
#include "online/network_client.h"
#include "platform/process.h"
#include "platform/process_watch.h"
#include "platform/zip.h"
#include "support/fake_routes_online.h"
#include "support/zip_fixture.h"

namespace {

using games_test::GamesTest;
using games_test::WaitUntil;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ArgumentCase
{
    const char* manifest;
    const char* user;
    std::vector<std::string> expected;
};

TEST(LaunchArguments, JoinAndSplitAsTheGamesRuntimeWould)
{
    const ArgumentCase cases[] = {
        {"-windowed", "-nosound", {"-windowed", "-nosound"}},
        {"-windowed", "", {"-windowed"}},
        {"", "-nosound", {"-nosound"}},
        {"", "", {}},
        {"-name \"Big Map\" -x", "", {"-name", "Big Map", "-x"}},
        {"", "-path \"C:\\Program Files\\Game\" -v", {"-path", "C:\\Program Files\\Game", "-v"}},
        {"a\\\\\"b c\"", "", {"a\\b c"}},       // 2n backslashes: n, and the quote opens
        {"a\\\"b", "", {"a\"b"}},               // 2n+1: n and a plain quote
        {"a\\\\b", "", {"a\\\\b"}},             // not before a quote: plain
        {"\"say \"\"hi\"\"\"", "", {"say \"hi\""}},
        {"\"\"", "-x", {"", "-x"}},             // an empty quoted argument stays
        {"  -a\t -b ", "", {"-a", "-b"}},
        {"-a; rm -rf ~", "$(id)", {"-a;", "rm", "-rf", "~", "$(id)"}},  // no shell ever sees them
    };
    for (const ArgumentCase& c : cases)
        EXPECT_EQ(SplitCommandLine(JoinLaunchArguments(c.manifest, c.user)), c.expected)
            << "manifest [" << c.manifest << "] user [" << c.user << "]";
    EXPECT_EQ(JoinLaunchArguments("", "-nosound"), "-nosound");
    EXPECT_EQ(JoinLaunchArguments("-windowed", "-nosound"), "-windowed -nosound");
}

TEST(LaunchArguments, TheLoggedLineSplitsBackIntoTheSameArguments)
{
    const std::vector<std::string> arguments = {"-x", "two words", "quote\"d", "trail\\", "", "back\\\"slash"};
    const std::string line = FormatCommandLine("/g/my game/game.exe", arguments);
    EXPECT_EQ(line.rfind("\"/g/my game/game.exe\" -x \"two words\"", 0), 0u) << line;
    std::vector<std::string> split = SplitCommandLine(line);
    ASSERT_FALSE(split.empty());
    EXPECT_EQ(split.front(), "/g/my game/game.exe");
    split.erase(split.begin());
    EXPECT_EQ(split, arguments);
}

class GameLaunchTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        config->SetUserDataPath("u");
        library = MakeLibrary("lib with space");
        libraries = std::make_unique<LibraryManager>(library);
        libraries->SetFolders({{library, true, 0, 0}});
        games = std::make_unique<GameManager>(config.get(), nullptr);
        games->SetLibraryManager(libraries.get());
        games->SetPlayClock([this] { return clock.load(); });
        games->LoadStats();
    }

    void TearDown() override
    {
        games->Shutdown();
        for (const fs::path& program : started)
            while (platform::KillProcessRunning(program))
            {
            }
        GamesTest::TearDown();
    }

    fs::path GameFolder(int appid) const { return fs::path(library) / "common" / ("Game " + std::to_string(appid)); }

    // Game `appid` whose program is a copy of sleep(1) named "game.exe", run with `cmdline`.
    fs::path AddSleepingGame(int appid, const std::string& cmdline)
    {
        const fs::path folder = GameFolder(appid);
        fs::create_directories(folder);
        fs::copy_file("/bin/sleep", folder / "game.exe", fs::copy_options::overwrite_existing);
        WriteManifest(library, "appmanifest_" + std::to_string(appid) + ".acf",
                      "appid=" + std::to_string(appid) + "\ntitle=Game " + std::to_string(appid) + "\napppath=Game " +
                          std::to_string(appid) + "\nexecutelaunch=game.exe\ncmdline=" + cmdline);
        started.push_back(folder / "game.exe");
        return folder / "game.exe";
    }

    // Game `appid` whose program is a script that writes its working folder and arguments to "args.txt".
    void AddRecordingGame(int appid, const std::string& cmdline)
    {
        const fs::path folder = GameFolder(appid) / "bin";
        fs::create_directories(folder);
        WriteFile(folder / "game.exe", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > args.tmp && mv args.tmp args.txt\n");
        fs::permissions(folder / "game.exe", fs::perms::owner_all);
        WriteManifest(library, "appmanifest_" + std::to_string(appid) + ".acf",
                      "appid=" + std::to_string(appid) + "\napppath=Game " + std::to_string(appid) +
                          "\nexecutelaunch=bin/game.exe\ncmdline=" + cmdline);
    }

    int IndexOf(int appid) const
    {
        const std::vector<GameInfo> list = games->GetGamesCopy();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].appid == appid)
                return static_cast<int>(i);
        return -1;
    }

    // Cloud saves for the game library: the demo back end (which keeps saves, its rules name "saves"), a
    // client of it, and the service of the signed-in user ("tok") with its temporary archive in the test's
    // folder. (TearDown ends the watcher before they go.)
    void UseCloudSaves()
    {
        cloudBackend = std::make_unique<testing_support::FakeBackend>();
        ASSERT_TRUE(cloudBackend->Start());
        testing_support::AddOnlineRoutes(*cloudBackend, testing_support::DemoCatalogue{});
        cloudClient = std::make_unique<NetworkClient>("127.0.0.1", cloudBackend->Port());
        config->SetToken("tok");
        cloud = std::make_unique<CloudSaveService>(cloudClient.get(), config.get(), library);
        fs::create_directories(temp / "tmp");
        cloud->SetTempFolder((temp / "tmp").string());
        games->SetCloudSaveService(cloud.get());
    }

    // The launcher's frames, handing back the start that waits for its cloud save until it has gone on;
    // what became of it.
    std::optional<FinishedStart> FinishStart()
    {
        std::optional<FinishedStart> finished;
        WaitUntil([&] {
            if (!finished)
                finished = games->FinishRestoredStart();
            return finished.has_value();
        });
        return finished;
    }
    bool StartedAfterItsRestore()
    {
        const std::optional<FinishedStart> finished = FinishStart();
        return finished && finished->started;
    }

    // Game `appid` is not started, and the refusal names `path` (by its real path) and why.
    void ExpectRefusedAsUntrusted(int appid, const fs::path& path, platform::FolderRefusal refusal, bool file)
    {
        EXPECT_FALSE(games->LaunchGame(IndexOf(appid)));
        EXPECT_FALSE(games->IsAnyGameRunning());
        const std::optional<RefusedLaunch>& refused = games->GetRefusedLaunch();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->reason, LaunchRefusal::Untrusted);
        ASSERT_TRUE(refused->folder);
        EXPECT_EQ(refused->folder->path, fs::canonical(path));
        EXPECT_EQ(refused->folder->refusal, refusal);
        EXPECT_EQ(refused->folder->file, file);
    }

    std::map<int, std::uint64_t> StatsFilePlayTime() const
    {
        std::map<int, std::uint64_t> playTime;
        std::map<int, std::uint64_t> lastPlayed;
        ConfigManager reader((temp / "kzlsystem").string(), "u");
        reader.SetUserDataPath("u");
        reader.LoadAllData(playTime, lastPlayed);
        return playTime;
    }

    std::atomic<std::int64_t> clock{1'000'000};  // the play clock, milliseconds: moved by the tests
    std::unique_ptr<ConfigManager> config;
    std::string library;
    std::unique_ptr<LibraryManager> libraries;
    std::unique_ptr<testing_support::FakeBackend> cloudBackend;  // (UseCloudSaves)
    std::unique_ptr<NetworkClient> cloudClient;
    std::unique_ptr<CloudSaveService> cloud;
    std::unique_ptr<GameManager> games;
    std::vector<fs::path> started;
};

TEST_F(GameLaunchTest, TheProgramGetsItsArgumentsOneByOneInItsOwnFolder)
{
    AddRecordingGame(5, "-windowed \"two words\"");
    games->ScanGames();
    games->GetGames()[static_cast<size_t>(IndexOf(5))].commandLine = "-nosound $(touch x)";
    ASSERT_TRUE(games->LaunchGame(IndexOf(5)));
    const fs::path out = GameFolder(5) / "bin" / "args.txt";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out); }));
    EXPECT_EQ(ReadFile(out), (GameFolder(5) / "bin").string() + "\n-windowed\ntwo words\n-nosound\n$(touch\nx)\n");
    EXPECT_TRUE(Logged("Final command line: \"" + (GameFolder(5) / "bin" / "game.exe").string() +
                       "\" -windowed \"two words\" -nosound $(touch x)"));
    // The last start is written at once; a run under a second books nothing.
    EXPECT_EQ(games->GetLastPlayedMap().count(5), 1u);
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(games->GetPlayTime(5), 0u);
    EXPECT_EQ(StatsFilePlayTime().count(5), 0u);
}

TEST_F(GameLaunchTest, RefusedStarts)
{
    AddSleepingGame(1, "30");
    AddSleepingGame(2, "30");
    // A program that is a symlink out of the game's folder, one that went away after the scan, and a game
    // whose manifest did.
    fs::create_directories(GameFolder(3));
    fs::create_symlink("/bin/sleep", GameFolder(3) / "game.exe");
    WriteManifest(library, "appmanifest_3.acf", "appid=3\napppath=Game 3\nexecutelaunch=game.exe\ncmdline=30");
    AddSleepingGame(4, "30");
    AddSleepingGame(5, "30");
    games->ScanGames();
    fs::remove(GameFolder(4) / "game.exe");
    fs::remove(fs::path(library) / "appmanifest_5.acf");

    // Each is logged and kept, with its copy, for the game's page to tell.
    struct Case
    {
        int appid;
        LaunchRefusal reason;
        const char* logged;
    };
    const Case cases[] = {
        {3, LaunchRefusal::ProgramOutsideFolder, "program outside the game folder"},
        {4, LaunchRefusal::ProgramMissing, "program not found"},
        {5, LaunchRefusal::GameFolderMissing, "game folder not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.appid);
        ASSERT_GE(IndexOf(c.appid), 0);
        EXPECT_FALSE(games->LaunchGame(IndexOf(c.appid)));
        ASSERT_TRUE(games->GetRefusedLaunch());
        EXPECT_EQ(games->GetRefusedLaunch()->appid, c.appid);
        EXPECT_EQ(games->GetRefusedLaunch()->libraryFolder, library);
        EXPECT_EQ(games->GetRefusedLaunch()->reason, c.reason);
        EXPECT_TRUE(Logged("Launch refused for game " + std::to_string(c.appid) + " in " + library + ": " + c.logged));
    }
    games->DismissRefusedLaunch();
    EXPECT_FALSE(games->LaunchGame(-1));
    EXPECT_FALSE(games->LaunchGame(99));
    EXPECT_TRUE(Logged("Launch refused: no game at index 99"));
    EXPECT_FALSE(games->GetRefusedLaunch());

    // A game reported over the pipe does not block a start; a launched one does.
    games->SetGameRunning(2, true);
    ASSERT_TRUE(games->LaunchGame(IndexOf(1)));
    EXPECT_FALSE(games->LaunchGame(IndexOf(2)));
    ASSERT_TRUE(games->GetRefusedLaunch());
    EXPECT_EQ(games->GetRefusedLaunch()->reason, LaunchRefusal::GameStillRunning);
    EXPECT_TRUE(games->IsGameRunning(1));
    EXPECT_TRUE(games->IsGameRunning(2));
    EXPECT_EQ(games->GetRunningGameTitles(), (std::vector<std::string>{"Game 1", "Game 2"}));
    games->SetGameRunning(1, true);  // the launched game reports itself too: still named once
    EXPECT_EQ(games->GetRunningGameTitles(), (std::vector<std::string>{"Game 1", "Game 2"}));
    games->SetGameRunning(1, false);
    games->SetGameRunning(2, false);
    games->SetGameRunning(77, true);  // not installed: running, but no title
    EXPECT_EQ(games->GetRunningGameTitles(), (std::vector<std::string>{"Game 1"}));
}

TEST_F(GameLaunchTest, StopGameEndsTheLaunchedGameAndItsSecondsAreBooked)
{
    AddSleepingGame(1, "30");
    games->ScanGames();
    ASSERT_TRUE(games->LaunchGame(IndexOf(1)));
    clock += 1999;  // (whole seconds are booked)
    games->StopGame(1);
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(games->GetPlayTime(1), 1u);
    EXPECT_EQ(StatsFilePlayTime()[1], 1u);
    // A new start is allowed once the watcher is done.
    EXPECT_TRUE(games->LaunchGame(IndexOf(1)));
}

TEST_F(GameLaunchTest, StopEndsALaunchScriptTogetherWithTheGameItStartedAndNothingElse)
{
    // The game's program is a script that starts the real game and waits for it.
    fs::create_directories(GameFolder(8));
    WriteFile(GameFolder(8) / "start.sh", "#!/bin/sh\nsleep 30 &\necho $! > game.tmp && mv game.tmp game.pid\nwait\n");
    fs::permissions(GameFolder(8) / "start.sh", fs::perms::owner_all);
    WriteManifest(library, "appmanifest_8.acf", "appid=8\ntitle=Game 8\napppath=Game 8\nexecutelaunch=start.sh");
    const fs::path outside = AddSleepingGame(9, "");
    const platform::ProcessStartResult other = platform::StartDetachedProcess({outside, {"30"}, {}});
    ASSERT_TRUE(other.ok) << other.error;
    games->ScanGames();
    ASSERT_TRUE(games->LaunchGame(IndexOf(8)));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(GameFolder(8) / "game.pid"); }));
    const platform::ProcessId game = std::stoll(ReadFile(GameFolder(8) / "game.pid"));
    ASSERT_TRUE(platform::IsProcessRunning(game));

    games->StopGame(8);
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_TRUE(WaitUntil([&] { return !platform::IsProcessRunning(game); }));
    EXPECT_TRUE(platform::IsProcessRunning(other.pid));
}

TEST_F(GameLaunchTest, ShutDownWithAGameRunningReturnsAndLeavesItRunning)
{
    const fs::path program = AddSleepingGame(1, "120");
    games->ScanGames();
    ASSERT_TRUE(games->LaunchGame(IndexOf(1)));
    clock += 1999;
    const auto before = std::chrono::steady_clock::now();
    games->Shutdown();
    // (only a bound for a shut-down that waits for the game: that one would take the game's two minutes)
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);
    EXPECT_EQ(games->GetPlayTime(1), 1u);
    EXPECT_EQ(StatsFilePlayTime()[1], 1u);
    EXPECT_FALSE(games->LaunchGame(IndexOf(1)));
    // Still running: the stop by program finds it.
    EXPECT_TRUE(platform::KillProcessRunning(program));
}

TEST_F(GameLaunchTest, StopGameOfAReportedGameEndsOnlyTheProcessRunningItsProgram)
{
    const fs::path program = AddSleepingGame(4, "30");
    games->ScanGames();
    // Another program of the same file name, started first (so it has the lower id).
    fs::create_directories(temp / "other");
    fs::copy_file("/bin/sleep", temp / "other" / "game.exe");
    started.push_back(temp / "other" / "game.exe");
    const platform::ProcessStartResult other = platform::StartDetachedProcess({temp / "other" / "game.exe", {"30"}, {}});
    const platform::ProcessStartResult game = platform::StartDetachedProcess({program, {"30"}, {}});
    ASSERT_TRUE(other.ok && game.ok);
    // (a just-started process may not have replaced its image yet: StopGame looks for the program's file)
    const auto runs = [](pid_t pid, const fs::path& file) {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == file;
    };
    ASSERT_TRUE(WaitUntil([&] { return runs(game.pid, fs::canonical(program)) && runs(other.pid, fs::canonical(temp / "other" / "game.exe")); }));

    games->StopGame(4);  // not reported: nothing
    EXPECT_TRUE(platform::IsProcessRunning(game.pid));
    games->SetGameRunning(4, true);
    games->StopGame(4);
    EXPECT_TRUE(WaitUntil([&] { return !platform::IsProcessRunning(game.pid); }));
    EXPECT_TRUE(platform::IsProcessRunning(other.pid));
    EXPECT_TRUE(games->IsGameRunning(4));  // until the pipe reports the end
}

TEST_F(GameLaunchTest, ElevatedStartGoesThroughTheElevatorAndADeclineIsFalse)
{
    AddRecordingGame(6, "-a");
    games->ScanGames();
    games->GetGames()[static_cast<size_t>(IndexOf(6))].runAsAdmin = true;

    WriteFile(temp / "decline", "#!/bin/sh\nexit 126\n");
    fs::permissions(temp / "decline", fs::perms::owner_all);
    games->SetElevator((temp / "decline").string());
    EXPECT_FALSE(games->LaunchGame(IndexOf(6)));
    EXPECT_FALSE(games->IsAnyGameRunning());
    ASSERT_TRUE(games->GetRefusedLaunch());
    EXPECT_EQ(games->GetRefusedLaunch()->reason, LaunchRefusal::ElevationDeclined);

    WriteFile(temp / "accept", "#!/bin/sh\nexec \"$@\"\n");
    fs::permissions(temp / "accept", fs::perms::owner_all);
    games->SetElevator((temp / "accept").string());
    ASSERT_TRUE(games->LaunchGame(IndexOf(6)));
    EXPECT_FALSE(games->GetRefusedLaunch());  // (a start puts the last refusal away)
    const fs::path out = GameFolder(6) / "bin" / "args.txt";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out); }));
    EXPECT_EQ(ReadFile(out), (GameFolder(6) / "bin").string() + "\n-a\n");
}

// A copy another user could change does not start: its library folder, its "common", its own folder or
// the program's folder open to others, its program or its manifest open to others, and (where the test
// may hand them to another user) its folder or manifest of another user. No process runs, and the refusal
// names the folder or file as the page tells it; closed again, the copy starts by its real paths.
TEST_F(GameLaunchTest, ACopyAnotherUserCouldChangeIsNotStartedAndTheRefusalNamesWhat)
{
    // The program, reached through a link of the user's own, notes the path it was started by and its
    // working folder in the test's folder.
    const fs::path marker = temp / "ran.txt";
    const fs::path folder = GameFolder(20);
    fs::create_directories(folder / "bin-real");
    fs::create_directory_symlink("bin-real", folder / "bin");
    const fs::path program = folder / "bin-real/game.sh";
    WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$PWD\" > '" + marker.string() + ".tmp' && mv '" +
                           marker.string() + ".tmp' '" + marker.string() + "'\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    WriteManifest(library, "appmanifest_20.acf", "appid=20\napppath=Game 20\nexecutelaunch=bin/game.sh");
    const fs::path manifest = fs::path(library) / "appmanifest_20.acf";
    games->ScanGames();
    ASSERT_GE(IndexOf(20), 0);

    struct Case
    {
        const char* what;
        fs::path path;
        mode_t open;    // the mode that opens it to others
        mode_t closed;  // its own mode
        bool file;
        bool otherOwner = false;  // handed to another user instead (root only)
    };
    std::vector<Case> cases = {
        {"library folder", library, 0777, 0755, false},
        {"common", fs::path(library) / "common", 0777, 0755, false},
        {"game folder", folder, 0777, 0755, false},
        {"the program's folder", folder / "bin-real", 0757, 0755, false},
        {"program 0777", program, 0777, 0755, true},
        {"program 0646", program, 0646, 0755, true},
        {"manifest", manifest, 0666, 0644, true},
    };
    if (geteuid() == 0)
    {
        cases.push_back({"game folder of another user", folder, 0, 0755, false, true});
        cases.push_back({"manifest of another user", manifest, 0, 0644, true, true});
        cases.push_back({"program of another user", program, 0, 0755, true, true});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int opened = c.otherOwner ? chown(c.path.c_str(), 65534, 65534) : chmod(c.path.c_str(), c.open);
        ASSERT_EQ(opened, 0);
        ExpectRefusedAsUntrusted(20, c.path, c.otherOwner ? platform::FolderRefusal::OtherUser : platform::FolderRefusal::OpenToOthers,
                                 c.file);
        EXPECT_TRUE(Logged("Launch refused for game 20 in " + library + ": another user could change the game"));
        const int closed = c.otherOwner ? chown(c.path.c_str(), geteuid(), getegid()) : 0;
        ASSERT_EQ(closed, 0);
        ASSERT_EQ(chmod(c.path.c_str(), c.closed), 0);
    }
    std::this_thread::sleep_for(200ms);  // (a program started by mistake would have written by now)
    EXPECT_FALSE(fs::exists(marker));

    ASSERT_TRUE(games->LaunchGame(IndexOf(20))) << LogText();
    EXPECT_FALSE(games->GetRefusedLaunch());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker); }));
    const fs::path real = fs::canonical(folder / "bin-real");
    EXPECT_EQ(ReadFile(marker), (real / "game.sh").string() + "\n" + real.string() + "\n");
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
}

// A game another account planted into the library folder while it was open to others: it is listed (so
// its page can tell why it does not start), and its program never runs, whether the library is still
// open, sticky, or closed again since.
TEST_F(GameLaunchTest, AGamePlantedByAnotherUserIsListedButNotStarted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing files to another user needs root";
    const fs::path marker = temp / "planted-ran";
    const fs::path common = fs::path(library) / "common";
    const fs::path manifest = fs::path(library) / "appmanifest_1001.acf";
    fs::create_directories(common / "NorthernFrontier");
    WriteFile(common / "NorthernFrontier/game.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    ASSERT_EQ(chmod((common / "NorthernFrontier/game.sh").c_str(), 0755), 0);
    WriteManifest(library, "appmanifest_1001.acf", "appid=1001\napppath=NorthernFrontier\nexecutelaunch=game.sh");
    for (const fs::path& path : {manifest, common, common / "NorthernFrontier", common / "NorthernFrontier/game.sh"})
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    struct Case
    {
        mode_t library;
        fs::path refused;
        platform::FolderRefusal refusal;
    };
    const Case cases[] = {
        {0777, library, platform::FolderRefusal::OpenToOthers},
        {01777, manifest, platform::FolderRefusal::OtherUser},
        {0755, manifest, platform::FolderRefusal::OtherUser},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "library mode " << std::oct << c.library);
        ASSERT_EQ(chmod(library.c_str(), c.library), 0);
        games->ScanGames();
        ASSERT_GE(IndexOf(1001), 0);
        ExpectRefusedAsUntrusted(1001, c.refused, c.refusal, c.refused == manifest);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(marker));
}

// A game copied into a second library folder is two records; each starts in its own copy's folder, and its
// cloud save comes down into that folder before the start and goes up from it after the end.
TEST_F(GameLaunchTest, EachCopyOfAGameStartsAndKeepsItsSaveInItsOwnFolder)
{
    ASSERT_NO_FATAL_FAILURE(UseCloudSaves());
    NetworkClient& client = *cloudClient;

    // The game notes the save it found and its working folder, then saves where it runs.
    const std::string second = MakeLibrary("second lib");
    libraries->SetFolders({{library, true, 0, 0}, {second, false, 0, 0}});
    for (const std::string& folder : {library, second})
    {
        const fs::path bin = fs::path(folder) / "common/Twelve/bin";
        fs::create_directories(bin);
        WriteFile(bin / "game.exe", "#!/bin/sh\ncat ../saves/slot.txt > found.txt\nprintf '%s' \"$PWD\" > ../saves/slot.txt\n"
                                    "printf '%s\\n' \"$PWD\" > ran.tmp && mv ran.tmp ran.txt\n");
        fs::permissions(bin / "game.exe", fs::perms::owner_all);
        WriteManifest(folder, "appmanifest_12.acf", "appid=12\napppath=Twelve\nexecutelaunch=bin/game.exe");
    }
    testing_support::BuildZip(temp / "save.zip", {{.name = "saves/slot.txt", .data = "from the cloud"}});
    ASSERT_TRUE(client.UploadGameSave(12, (temp / "save.zip").string(), "tok"));
    games->ScanGames();
    const auto indexIn = [&](const std::string& folder) {
        const std::vector<GameInfo> list = games->GetGamesCopy();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].appid == 12 && list[i].libraryFolder == folder)
                return static_cast<int>(i);
        return -1;
    };
    const auto storedSave = [&] {
        const std::vector<std::uint8_t> stored = client.DownloadGameSave(12, "tok");
        WriteFile(temp / "stored.zip", std::string(stored.begin(), stored.end()));
        fs::remove_all(temp / "unpacked");
        (void)platform::ExtractZip(temp / "stored.zip", temp / "unpacked");
        return ReadFile(temp / "unpacked/saves/slot.txt");
    };

    // The second copy first: the first copy's folder is not touched.
    const fs::path secondBin = fs::path(second) / "common/Twelve/bin";
    const fs::path firstBin = fs::path(library) / "common/Twelve/bin";
    ASSERT_TRUE(games->LaunchGame(indexIn(second))) << LogText();
    ASSERT_TRUE(StartedAfterItsRestore()) << LogText();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(secondBin / "ran.txt"); }));
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(ReadFile(secondBin / "ran.txt"), secondBin.string() + "\n");
    EXPECT_EQ(ReadFile(secondBin / "found.txt"), "from the cloud");
    EXPECT_FALSE(fs::exists(fs::path(library) / "common/Twelve/saves"));
    EXPECT_EQ(storedSave(), secondBin.string());

    // Then the first copy, which finds the save the second one left.
    ASSERT_TRUE(games->LaunchGame(indexIn(library)));
    ASSERT_TRUE(StartedAfterItsRestore());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(firstBin / "ran.txt"); }));
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(ReadFile(firstBin / "ran.txt"), firstBin.string() + "\n");
    EXPECT_EQ(ReadFile(firstBin / "found.txt"), secondBin.string());
    EXPECT_EQ(storedSave(), firstBin.string());
    EXPECT_FALSE(games->GetRefusedLaunch());
}

// A cache folder linked to one others can write keeps the save from being restored: the game starts with
// the saves it has, and the start keeps which folder was refused and why for the copy's page to tell;
// the next start, with the link's folder closed to others, restores and tells nothing.
TEST_F(GameLaunchTest, ARestoreKeptFromItsCacheFolderIsKeptForThePageAndTheGameStarts)
{
    ASSERT_NO_FATAL_FAILURE(UseCloudSaves());
    NetworkClient& client = *cloudClient;

    const fs::path cache = config->GetAppCacheDir();
    fs::remove_all(cache);
    fs::create_directories(temp / "other-disk");
    chmod((temp / "other-disk").c_str(), 0777);
    fs::create_directory_symlink(temp / "other-disk", cache);
    const fs::path bin = GameFolder(12) / "bin";
    fs::create_directories(bin);
    WriteFile(bin / "game.exe", "#!/bin/sh\nprintf x > ran.tmp && mv ran.tmp ran.txt\n");
    fs::permissions(bin / "game.exe", fs::perms::owner_all);
    WriteManifest(library, "appmanifest_12.acf", "appid=12\napppath=Game 12\nexecutelaunch=bin/game.exe");
    testing_support::BuildZip(temp / "save.zip", {{.name = "saves/slot.txt", .data = "from the cloud"}});
    ASSERT_TRUE(client.UploadGameSave(12, (temp / "save.zip").string(), "tok"));
    games->ScanGames();

    ASSERT_TRUE(games->LaunchGame(IndexOf(12))) << LogText();
    ASSERT_TRUE(StartedAfterItsRestore());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(bin / "ran.txt"); }));
    EXPECT_FALSE(fs::exists(GameFolder(12) / "saves/slot.txt"));
    const std::optional<RefusedRestore>& refused = games->GetRefusedRestore();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->appid, 12);
    EXPECT_EQ(refused->libraryFolder, library);
    EXPECT_EQ(refused->folder.path, cache);
    EXPECT_EQ(refused->folder.refusal, platform::FolderRefusal::LinkToFolderOthersCanWrite);
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));

    chmod((temp / "other-disk").c_str(), 0755);
    ASSERT_TRUE(client.UploadGameSave(12, (temp / "save.zip").string(), "tok"));
    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    EXPECT_FALSE(games->GetRefusedRestore());
    ASSERT_TRUE(StartedAfterItsRestore());
    EXPECT_FALSE(games->GetRefusedRestore());
    EXPECT_EQ(ReadFile(GameFolder(12) / "saves/slot.txt"), "from the cloud");
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
}

// While the back end holds the game's save rules, the start is under way and the caller goes on: the copy
// is starting, a second start of the game adds nothing, another game's start is refused as while a
// launched game runs, and the copy is not uninstalled. Once the rules come, the save is restored, then the
// game starts, once.
TEST_F(GameLaunchTest, AStartWaitingForItsCloudSaveHoldsNoCallerAndTheGameStartsOnceAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(UseCloudSaves());
    cloudBackend->SetRoute(testing_support::HeldSyncRules(12, testing_support::kDemoSyncRules));
    const fs::path bin = GameFolder(12) / "bin";
    fs::create_directories(bin);
    WriteFile(bin / "game.exe", "#!/bin/sh\ncat ../saves/slot.txt > found.txt\necho started >> starts.txt\n");
    fs::permissions(bin / "game.exe", fs::perms::owner_all);
    WriteManifest(library, "appmanifest_12.acf", "appid=12\napppath=Game 12\nexecutelaunch=bin/game.exe");
    AddSleepingGame(13, "30");
    testing_support::BuildZip(temp / "save.zip", {{.name = "saves/slot.txt", .data = "from the cloud"}});
    ASSERT_TRUE(cloudClient->UploadGameSave(12, (temp / "save.zip").string(), "tok"));
    games->ScanGames();
    const auto rulesAsked = [&] { return cloudBackend->RequestsTo("GET", "/api/games/12/sync_rules").size(); };

    ASSERT_TRUE(games->LaunchGame(IndexOf(12))) << LogText();
    ASSERT_TRUE(WaitUntil([&] { return rulesAsked() == 1; }));
    EXPECT_TRUE(games->IsStartingCopy(12, library));
    EXPECT_FALSE(games->IsStartingCopy(12, (temp / "other lib").string()));
    EXPECT_FALSE(games->IsAnyGameRunning());
    EXPECT_FALSE(games->FinishRestoredStart());

    EXPECT_TRUE(games->LaunchGame(IndexOf(12)));  // (already on its way)
    EXPECT_FALSE(games->LaunchGame(IndexOf(13)));
    ASSERT_TRUE(games->GetRefusedLaunch());
    EXPECT_EQ(games->GetRefusedLaunch()->appid, 13);
    EXPECT_EQ(games->GetRefusedLaunch()->reason, LaunchRefusal::AnotherStarting);
    EXPECT_FALSE(games->DeleteGameAsync(12, library));
    EXPECT_TRUE(Logged("DeleteGameAsync: game 12 in " + library + " is starting; it is not uninstalled"));
    EXPECT_TRUE(fs::exists(bin / "game.exe"));
    EXPECT_FALSE(fs::exists(bin / "starts.txt"));

    cloudBackend->ReleaseHeldReplies();
    const std::optional<FinishedStart> finished = FinishStart();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->appid, 12);
    EXPECT_TRUE(finished->started) << LogText();
    EXPECT_FALSE(games->IsGameStarting(12));
    EXPECT_FALSE(games->GetRefusedLaunch());  // (the start that went on puts the other game's refusal away)
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(ReadFile(bin / "found.txt"), "from the cloud");  // (restored before the start)
    EXPECT_EQ(ReadFile(bin / "starts.txt"), "started\n");
    // One restore and the upload after the end: the second start asked for nothing.
    EXPECT_EQ(rulesAsked(), 2u);
    EXPECT_EQ(cloudBackend->RequestsTo("GET", "/api/user/saves/12").size(), 1u);
    EXPECT_FALSE(games->FinishRestoredStart());
}

// A quit while the back end holds the save's rules ends the restore (the client's transfers are cancelled
// first, as the launcher's shut-down does) and returns; the game never starts.
TEST_F(GameLaunchTest, AQuitWhileTheCloudSaveIsHeldReturnsAndStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(UseCloudSaves());
    cloudBackend->SetRoute(testing_support::HeldSyncRules(12));
    const fs::path marker = temp / "started";
    fs::create_directories(GameFolder(12));
    WriteFile(GameFolder(12) / "game.exe", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(GameFolder(12) / "game.exe", fs::perms::owner_all);
    WriteManifest(library, "appmanifest_12.acf", "appid=12\napppath=Game 12\nexecutelaunch=game.exe");
    games->ScanGames();

    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    ASSERT_TRUE(WaitUntil([&] { return !cloudBackend->RequestsTo("GET", "/api/games/12/sync_rules").empty(); }));
    const auto before = std::chrono::steady_clock::now();
    cloudClient->CancelTransfers();
    games->Shutdown();
    // (only a bound for a shut-down that waits out the held reply: that one takes the client's 30 s)
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_TRUE(Logged("Start of game 12 dropped: the launcher is ending"));
    EXPECT_FALSE(games->IsGameStarting(12));
    EXPECT_FALSE(games->FinishRestoredStart());
    EXPECT_FALSE(games->LaunchGame(IndexOf(12)));
    std::this_thread::sleep_for(200ms);  // (a program started by mistake would have written by now)
    EXPECT_FALSE(fs::exists(marker));
}

// A sign-out while the back end holds the save's rules drops the start at the next frame: its own
// transfer ends while the reply is still held (the client's other transfers go on), no file of the save
// is written once the rules come, and the game never starts. Signed in again, the game starts with its
// save.
TEST_F(GameLaunchTest, ASignOutWhileTheCloudSaveIsHeldDropsTheStartAndItsTransfer)
{
    ASSERT_NO_FATAL_FAILURE(UseCloudSaves());
    cloudBackend->SetRoute(testing_support::HeldSyncRules(12, testing_support::kDemoSyncRules));
    std::atomic<std::uint64_t> signOuts{0};
    games->SetSignOutCount([&] { return signOuts.load(); });
    const fs::path bin = GameFolder(12) / "bin";
    fs::create_directories(bin);
    WriteFile(bin / "game.exe", "#!/bin/sh\ncat ../saves/slot.txt > found.txt\necho started >> starts.txt\n");
    fs::permissions(bin / "game.exe", fs::perms::owner_all);
    WriteManifest(library, "appmanifest_12.acf", "appid=12\napppath=Game 12\nexecutelaunch=bin/game.exe");
    testing_support::BuildZip(temp / "save.zip", {{.name = "saves/slot.txt", .data = "from the cloud"}});
    ASSERT_TRUE(cloudClient->UploadGameSave(12, (temp / "save.zip").string(), "tok"));
    games->ScanGames();

    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    ASSERT_TRUE(WaitUntil([&] { return !cloudBackend->RequestsTo("GET", "/api/games/12/sync_rules").empty(); }));
    EXPECT_FALSE(games->FinishRestoredStart());
    ++signOuts;
    const std::optional<FinishedStart> finished = games->FinishRestoredStart();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->appid, 12);
    EXPECT_FALSE(finished->started);
    EXPECT_TRUE(finished->dropped);
    EXPECT_TRUE(Logged("Start of game 12 dropped: the user signed out"));
    EXPECT_FALSE(games->IsGameStarting(12));
    EXPECT_FALSE(games->GetRefusedLaunch());
    EXPECT_FALSE(games->FinishRestoredStart());
    ASSERT_TRUE(WaitUntil([&] { return Logged("DownloadAndExtractSave: ended for appid=12: the start was dropped"); }))
        << LogText();
    EXPECT_FALSE(cloudClient->IsCancelled());

    cloudBackend->ReleaseHeldReplies();
    std::this_thread::sleep_for(200ms);  // (a save or a program that came by mistake would be there by now)
    EXPECT_FALSE(fs::exists(GameFolder(12) / "saves/slot.txt"));
    EXPECT_FALSE(fs::exists(bin / "starts.txt"));
    EXPECT_EQ(cloudBackend->RequestsTo("GET", "/api/user/saves/12").size(), 0u);

    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    ASSERT_TRUE(StartedAfterItsRestore()) << LogText();
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(ReadFile(bin / "found.txt"), "from the cloud");
    EXPECT_EQ(ReadFile(bin / "starts.txt"), "started\n");
}

// Holds the restoring thread at each file unpacked while it is closed, until it is opened again. It opens
// when it goes, and its hook shares its state, so a test that stops early leaves no restore held or dangling.
class UnpackGate
{
public:
    ~UnpackGate() { Open(); }
    std::function<void(const fs::path&)> Hook()
    {
        return [state = m_state](const fs::path&) {
            std::unique_lock lock(state->mutex);
            ++state->arrived;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->open; });
        };
    }
    void Close()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->open = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->changed.notify_all();
    }
    // Waits until a restoring thread has come to the gate since the last wait (10 s at most).
    bool WaitForHeld()
    {
        std::unique_lock lock(m_state->mutex);
        const bool came = m_state->changed.wait_for(lock, 10s, [&] { return m_state->arrived > m_state->seen; });
        m_state->seen = m_state->arrived;
        return came;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        int arrived = 0;
        int seen = 0;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A sign-out confirmed while a start's save is being unpacked drops the start at once: the restore stops
// at its next file and writes nothing into the game's folder, and until its worker has ended the copy
// stays in use (no uninstall, no removal of its library). A start asked meanwhile waits for that worker,
// then restores the save itself and the game starts once.
TEST_F(GameLaunchTest, ADroppedRestoreStopsAtItsNextFileAndKeepsItsCopyUntilItsWorkerEnds)
{
    ASSERT_NO_FATAL_FAILURE(UseCloudSaves());
    UnpackGate gate;
    cloud->SetUnpackedFileHook(gate.Hook());
    const fs::path bin = GameFolder(12) / "bin";
    fs::create_directories(bin);
    WriteFile(bin / "game.exe", "#!/bin/sh\nls ../saves > found.txt\necho started >> starts.txt\n");
    fs::permissions(bin / "game.exe", fs::perms::owner_all);
    WriteManifest(library, "appmanifest_12.acf", "appid=12\napppath=Game 12\nexecutelaunch=bin/game.exe");
    std::vector<testing_support::ZipFixtureEntry> save;
    for (int i = 1; i <= 4; ++i)
        save.push_back({.name = "saves/slot" + std::to_string(i) + ".txt", .data = "from the cloud"});
    testing_support::BuildZip(temp / "save.zip", save);
    ASSERT_TRUE(cloudClient->UploadGameSave(12, (temp / "save.zip").string(), "tok"));
    games->ScanGames();

    // Dropped while held at its first file: in use until the worker has ended, then nothing written.
    gate.Close();
    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    ASSERT_TRUE(gate.WaitForHeld()) << LogText();
    games->DropStartForSignOut();
    EXPECT_TRUE(Logged("Start of game 12 dropped: the user signed out"));
    EXPECT_FALSE(games->IsGameStarting(12));
    EXPECT_EQ(games->CopyInUse(12, library), CopyUse::Starting);
    EXPECT_EQ(games->LibraryInUse(library), CopyUse::Starting);
    EXPECT_FALSE(games->DeleteGameAsync(12, library));
    EXPECT_TRUE(Logged("DeleteGameAsync: game 12 in " + library + " is starting; it is not uninstalled"));
    EXPECT_FALSE(games->BeginLibraryRemoval(library));
    const std::optional<FinishedStart> told = games->FinishRestoredStart();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->appid, 12);
    EXPECT_TRUE(told->dropped);
    EXPECT_FALSE(told->started);
    EXPECT_EQ(games->CopyInUse(12, library), CopyUse::Starting);  // (told, but its worker still holds it)
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return Logged("DownloadAndExtractSave: ended for appid=12: the start was dropped"); }))
        << LogText();
    EXPECT_TRUE(Logged("ExtractZip: stopped for game 12 after 1 files unpacked, none restored"));
    ASSERT_TRUE(WaitUntil([&] {
        EXPECT_FALSE(games->FinishRestoredStart());
        return games->CopyInUse(12, library) == CopyUse::None;
    }));
    EXPECT_EQ(games->LibraryInUse(library), CopyUse::None);
    EXPECT_FALSE(fs::exists(GameFolder(12) / "saves"));
    EXPECT_FALSE(fs::exists(bin / "starts.txt"));

    // Dropped again, and started again while the dropped worker is held: the new start waits for it.
    gate.Close();
    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    ASSERT_TRUE(gate.WaitForHeld());
    games->DropStartForSignOut();
    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    EXPECT_TRUE(games->IsStartingCopy(12, library));
    gate.Open();
    const std::optional<FinishedStart> dropped = FinishStart();
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(dropped->dropped);
    ASSERT_TRUE(StartedAfterItsRestore()) << LogText();
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
    EXPECT_EQ(ReadFile(bin / "found.txt"), "slot1.txt\nslot2.txt\nslot3.txt\nslot4.txt\n");
    EXPECT_EQ(ReadFile(bin / "starts.txt"), "started\n");
}

// A copy that runs, launched here or reported over the pipe (which names no copy), is in use: it is not
// uninstalled and its library is not removed until it has ended. A copy whose library is being removed, or
// that is being uninstalled, does not start.
TEST_F(GameLaunchTest, ACopyThatRunsKeepsItsFilesAndACopyLosingThemDoesNotStart)
{
    AddSleepingGame(12, "30");
    games->ScanGames();
    const std::string elsewhere = (temp / "other lib").string();
    for (const bool launched : {true, false})
    {
        SCOPED_TRACE(launched ? "launched" : "reported over the pipe");
        if (launched)
            ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
        else
            games->SetGameRunning(12, true);
        EXPECT_EQ(games->CopyInUse(12, library), CopyUse::Running);
        EXPECT_EQ(games->CopyInUse(12, elsewhere), launched ? CopyUse::None : CopyUse::Running);
        EXPECT_EQ(games->LibraryInUse(library), CopyUse::Running);
        EXPECT_EQ(games->LibraryInUse(elsewhere), CopyUse::None);
        EXPECT_FALSE(games->DeleteGameAsync(12, library));
        EXPECT_TRUE(Logged("DeleteGameAsync: game 12 in " + library + " is running; it is not uninstalled"));
        EXPECT_FALSE(games->BeginLibraryRemoval(library));
        EXPECT_TRUE(Logged("Library " + library + " is not removed: a game in it is running"));
        EXPECT_TRUE(fs::exists(GameFolder(12) / "game.exe"));
        if (launched)
            games->StopGame(12);
        else
            games->SetGameRunning(12, false);
        ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
        EXPECT_EQ(games->CopyInUse(12, library), CopyUse::None);
        EXPECT_EQ(games->LibraryInUse(library), CopyUse::None);
    }

    ASSERT_TRUE(games->BeginLibraryRemoval(library));
    EXPECT_FALSE(games->LaunchGame(IndexOf(12)));
    ASSERT_TRUE(games->GetRefusedLaunch());
    EXPECT_EQ(games->GetRefusedLaunch()->reason, LaunchRefusal::BeingRemoved);
    EXPECT_FALSE(games->IsAnyGameRunning());
    games->EndLibraryRemoval(library);
    ASSERT_TRUE(games->LaunchGame(IndexOf(12)));
    games->StopGame(12);
    ASSERT_TRUE(WaitUntil([&] { return !games->IsAnyGameRunning(); }));
}

} // namespace
