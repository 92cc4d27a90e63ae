// Shortcuts and the autostart entry in temporary XDG folders, the escaping of desktop entries, the icon
// file, relative dates and ending a process by its name.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>

#include "core/config_manager.h"
#include "games/game_manager.h"
#include "games/game_helpers.h"
#include "games/shortcuts.h"
#include "games_fixtures.h"
#include "platform/process.h"
#include "platform/url_scheme.h"
#include "support/demo_catalogue.h"

namespace {

using games_test::GamesTest;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// The lines of a desktop entry as key -> raw value; every line must be a group header or "key=value".
std::multimap<std::string, std::string> EntryKeys(const std::string& text)
{
    // A multimap keeps repeated keys, so a title that smuggled in a second Exec would show up as a
    // count of two.
    std::multimap<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line == "[Desktop Entry]")
            continue;
        const size_t equals = line.find('=');
        // A line without '=' fails the test but is skipped, so the remaining keys are still
        // collected for the checks that follow.
        EXPECT_NE(equals, std::string::npos) << "stray line: " << line;
        if (equals != std::string::npos)
            keys.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return keys;
}

unsigned FileMode(const fs::path& path)
{
    struct stat info{};
    // Only the permission bits are returned; a failed stat gives 0, which no expected mode equals.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(ShortcutNamesTest, FileNamesLoseReservedAndControlCharacters)
{
    // Reserved and control characters are dropped, a title left empty becomes "Game", and
    // non-Latin letters and spaces are kept.
    const struct
    {
        const char* title;
        const char* safe;
    } cases[] = {
        {"A:B?D", "ABD"},
        {"a/b\\c*d\"e<f>g|h", "abcdefgh"},
        {"???", "Game"},
        {"", "Game"},
        {"Line\nBreak\t", "LineBreak"},
        {"Северный рубеж", "Северный рубеж"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizeFileName(c.title), c.safe) << c.title;
    EXPECT_EQ(LaunchLink(1001), "kzl://launch/1001");
}

TEST(ShortcutNamesTest, TitlesCannotAddKeysToADesktopEntry)
{
    // A title with line breaks cannot add keys or change the command.
    const std::string text = BuildDesktopEntry({"Evil\nExec=rm -rf ~\n[Desktop Entry]\nX", "xdg-open kzl://launch/1", ""});
    const auto keys = EntryKeys(text);
    EXPECT_EQ(keys.count("Exec"), 1u);
    EXPECT_EQ(keys.find("Exec")->second, "xdg-open kzl://launch/1");
    EXPECT_EQ(keys.count("Icon"), 0u);
    // Each line break becomes the two characters backslash and n, so the whole title stays one
    // value.
    EXPECT_EQ(keys.find("Name")->second, "Evil\\nExec=rm -rf ~\\n[Desktop Entry]\\nX");
}

class ShortcutsTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        env.home = (temp / "home").string();
        // Without a Desktop folder in the home, CreateDesktopShortcut fails and logs "Failed to
        // get desktop path", as the end of the next test shows.
        fs::create_directories(temp / "home/Desktop");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        games = std::make_unique<GameManager>(config.get(), nullptr);
    }

    // Cached icons for a game are looked up in <cache dir>/games/<appid>.
    fs::path GameCache(int appid) const { return fs::path(config->GetAppCacheDir()) / "games" / std::to_string(appid); }

    platform::UserEnvironment env;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<GameManager> games;
};

TEST_F(ShortcutsTest, DesktopShortcutOpensTheLaunchLinkWithAConvertedIcon)
{
    fs::create_directories(GameCache(1001));
    WriteFile(GameCache(1001) / "icon.png", testing_support::MakeDemoPng(64, 64, 0x3A6EA5));

    ASSERT_TRUE(CreateDesktopShortcut(1001, "Северный рубеж", games.get(), env));
    // The file is named after the appid, not the title, so a Cyrillic title does not change the
    // path.
    const fs::path shortcut = temp / "home/Desktop/halvane-launcher-game-1001.desktop";
    const auto keys = EntryKeys(ReadFile(shortcut));
    EXPECT_EQ(keys.find("Exec")->second, "xdg-open kzl://launch/1001");
    EXPECT_EQ(keys.find("Name")->second, "Северный рубеж");
    EXPECT_EQ(keys.find("Type")->second, "Application");
    const fs::path ico = GameCache(1001) / "icon.ico";
    EXPECT_EQ(keys.find("Icon")->second, ico.string());
    EXPECT_EQ(FileMode(shortcut), 0755u);
    // An ICO file opens with a reserved zero word followed by type 1 in little-endian order, which
    // shows that the PNG was converted.
    EXPECT_EQ(ReadFile(ico).substr(0, 4), std::string("\0\0\1\0", 4));
    EXPECT_TRUE(Logged("Shortcut created: " + shortcut.string()));

    // The icon file is made once.
    WriteFile(ico, std::string("\0\0\1\0kept", 8));
    ASSERT_TRUE(CreateDesktopShortcut(1001, "Северный рубеж", games.get(), env));
    EXPECT_EQ(ReadFile(ico), std::string("\0\0\1\0kept", 8));

    // Titles made only of characters that file names cannot hold still get a file each.
    ASSERT_TRUE(CreateDesktopShortcut(5, "???", games.get(), env));
    ASSERT_TRUE(CreateDesktopShortcut(6, "**", games.get(), env));
    const auto five = EntryKeys(ReadFile(temp / "home/Desktop/halvane-launcher-game-5.desktop"));
    EXPECT_EQ(five.find("Exec")->second, "xdg-open kzl://launch/5");
    EXPECT_EQ(five.find("Name")->second, "???");
    // Game 5 has nothing cached, so its entry has no Icon key.
    EXPECT_EQ(five.count("Icon"), 0u);
    EXPECT_EQ(EntryKeys(ReadFile(temp / "home/Desktop/halvane-launcher-game-6.desktop")).find("Exec")->second,
              "xdg-open kzl://launch/6");

    EXPECT_FALSE(CreateDesktopShortcut(5, "x", nullptr, env));
    platform::UserEnvironment noDesktop;
    noDesktop.home = (temp / "nobody").string();
    // This home has no Desktop folder, so creation fails and logs.
    EXPECT_FALSE(CreateDesktopShortcut(5, "x", games.get(), noDesktop));
    EXPECT_TRUE(Logged("Failed to get desktop path"));
}

TEST_F(ShortcutsTest, StartMenuEntryGoesToTheApplicationsFolder)
{
    ASSERT_TRUE(CreateStartMenuShortcut(7, "Pixel Harbor", games.get(), env));
    const fs::path entry = temp / "home/.local/share/applications/halvane-launcher-game-7.desktop";
    const auto keys = EntryKeys(ReadFile(entry));
    EXPECT_EQ(keys.find("Exec")->second, "xdg-open kzl://launch/7");
    // Nothing is cached for game 7 yet, so the entry has no Icon key.
    EXPECT_EQ(keys.count("Icon"), 0u);
    EXPECT_TRUE(Logged("Start Menu shortcut created: " + entry.string()));

    // The cached picture is the icon; a PNG goes before an ICO.
    fs::create_directories(GameCache(7));
    WriteFile(GameCache(7) / "icon.ico", "ico");
    // Only the file names matter here; the contents are not pictures.
    EXPECT_EQ(FindCachedIcon(7, config->GetAppCacheDir()), (GameCache(7) / "icon.ico").string());
    WriteFile(GameCache(7) / "icon.png", "png");
    EXPECT_EQ(FindCachedIcon(7, config->GetAppCacheDir()), (GameCache(7) / "icon.png").string());
    // Appid 0 or an empty cache dir yields an empty path.
    EXPECT_EQ(FindCachedIcon(0, config->GetAppCacheDir()), "");
    EXPECT_EQ(FindCachedIcon(7, ""), "");
    ASSERT_TRUE(CreateStartMenuShortcut(7, "Pixel Harbor", games.get(), env));
    // Unlike the desktop shortcut, which points at the converted icon.ico, the menu entry points
    // at the cached PNG directly.
    EXPECT_EQ(EntryKeys(ReadFile(entry)).find("Icon")->second, (GameCache(7) / "icon.png").string());

    EXPECT_FALSE(CreateStartMenuShortcut(7, "x", nullptr, env));
    EXPECT_TRUE(Logged("CreateStartMenuShortcut: gameManager is null"));
}

TEST_F(ShortcutsTest, GameEntriesNeverCollideWithOtherEntriesOrEachOther)
{
    const fs::path desktop = temp / "home/Desktop";
    const fs::path menu = temp / "home/.local/share/applications";
    // Entries of others: the launch-link handler, another program, the user's own desktop file, and a
    // file that happens to carry the name of game 8's entry.
    const std::map<fs::path, std::string> foreign = {
        {menu / "halvane-launcher-links.desktop", "[Desktop Entry]\nType=Application\nName=links\nExec=/opt/h %u\n"},
        {menu / "firefox-esr.desktop", "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox-esr %u\n"},
        {desktop / "Notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=xdg-open kzl://launch/70\n"},
        {menu / "halvane-launcher-game-8.desktop", "[Desktop Entry]\nType=Application\nName=Eight\nExec=eight\n"},
    };
    for (const auto& [path, text] : foreign)
        WriteFile(path, text);

    const struct
    {
        int appid;
        std::string title;
        std::string name;  // the Name key as the file holds it
    } cases[] = {
        {1, "halvane-launcher-links", "halvane-launcher-links"},
        {2, "firefox-esr", "firefox-esr"},
        {3, "Twin", "Twin"},
        {4, "Twin", "Twin"},
        {5, "a/b\\c:d", "a/b\\\\c:d"},
        {6, "", "Game"},
        {7, "Notes", "Notes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.appid);
        ASSERT_TRUE(CreateDesktopShortcut(c.appid, c.title, games.get(), env));
        ASSERT_TRUE(CreateStartMenuShortcut(c.appid, c.title, games.get(), env));
        for (const fs::path& folder : {desktop, menu})
        {
            const fs::path file = folder / ("halvane-launcher-game-" + std::to_string(c.appid) + ".desktop");
            const auto keys = EntryKeys(ReadFile(file));
            EXPECT_EQ(keys.find("Name")->second, c.name);
            EXPECT_EQ(keys.find("Exec")->second, "xdg-open kzl://launch/" + std::to_string(c.appid));
            // IsGameShortcutFile ties a file to its own appid, so the same file checked against
            // appid + 10 must be rejected.
            EXPECT_TRUE(IsGameShortcutFile(file.string(), c.appid));
            EXPECT_FALSE(IsGameShortcutFile(file.string(), c.appid + 10));
        }
    }
    // A file of game 8's name that is not ours is not replaced.
    EXPECT_FALSE(CreateStartMenuShortcut(8, "Eight", games.get(), env));
    EXPECT_TRUE(Logged("Not replacing a desktop file that is not ours: " + (menu / "halvane-launcher-game-8.desktop").string()));

    // Removing a game's shortcuts takes its own files, and one an earlier version named after its title,
    // and nothing else: not the other game of the same title, not another program's or the user's file.
    WriteFile(desktop / "Twin.desktop", "[Desktop Entry]\nType=Application\nName=Twin\nExec=xdg-open kzl://launch/3\n");
    RemoveGameShortcuts(3, "Twin", env);
    RemoveGameShortcuts(7, "Notes", env);
    RemoveGameShortcuts(8, "Eight", env);
    for (const int appid : {3, 7})
        for (const fs::path& folder : {desktop, menu})
            EXPECT_FALSE(fs::exists(folder / ("halvane-launcher-game-" + std::to_string(appid) + ".desktop"))) << appid;
    EXPECT_FALSE(fs::exists(desktop / "Twin.desktop"));
    // Game 4 shares the title "Twin" with game 3, yet both of its files survive the removal of
    // game 3.
    EXPECT_TRUE(IsGameShortcutFile((desktop / "halvane-launcher-game-4.desktop").string(), 4));
    EXPECT_TRUE(IsGameShortcutFile((menu / "halvane-launcher-game-4.desktop").string(), 4));
    // Every foreign file must be unchanged byte for byte, including the user file named like game
    // 7's title and the one holding game 8's entry name.
    for (const auto& [path, text] : foreign)
        EXPECT_EQ(ReadFile(path), text) << path;
}

// Every desktop file the launcher writes passes the desktop's own checker, whatever the titles hold.
TEST_F(ShortcutsTest, EveryFileWePassesDesktopFileValidate)
{
    // `command -v` exits non-zero when the tool is missing, which turns the test into a skip
    // rather than a failure.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup installs desktop-file-utils)";
    fs::create_directories(GameCache(1001));
    WriteFile(GameCache(1001) / "icon.png", testing_support::MakeDemoPng(64, 64, 0x3A6EA5));
    std::vector<fs::path> files;
    // The titles mix Cyrillic, quotes, shell characters, a tab, a line break, a trailing backslash
    // and an empty title.
    const std::string titles[] = {"Северный рубеж", "\"Quotes\" & $HOME `ls` ; rm -rf ~", " lead\tand\nbreak\\", ""};
    int appid = 1001;
    for (const std::string& title : titles)
    {
        ASSERT_TRUE(CreateDesktopShortcut(appid, title, games.get(), env));
        ASSERT_TRUE(CreateStartMenuShortcut(appid, title, games.get(), env));
        files.push_back(temp / "home/Desktop" / GameShortcutFileName(appid));
        files.push_back(temp / "home/.local/share/applications" / GameShortcutFileName(appid));
        ++appid;
    }
    // The launcher path contains quotes and a dollar sign, which the autostart Exec value has to
    // carry intact.
    SetAutoStart(true, env, (temp / "My Games/Halvane \"x\" $1/HalvaneLauncher").string());
    files.push_back(temp / "home/.config/autostart/HalvaneLauncher.desktop");
    platform::UrlSchemeRegistration links;
    links.desktopFileName = "halvane-launcher-links.desktop";
    links.displayName = "Halvane Launcher";
    // The executable path contains %u, which has to be written so that it is not read as a field
    // code of the links entry.
    links.executable = temp / "My Games/Halvane \"x\" %u/HalvaneLauncher";
    links.arguments = {"--skip-update"};
    links.schemes = {"kzl", "rvo"};
    ASSERT_TRUE(platform::RegisterUrlSchemes(links, env).entryWritten);
    files.push_back(temp / "home/.local/share/applications/halvane-launcher-links.desktop");

    for (const fs::path& file : files)
    {
        // The path is wrapped in single quotes for the shell, and 2>&1 collects the validator's
        // diagnostics into the output.
        const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        // fread returns 0 at the end of the output, which ends the loop.
        while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, read);
        EXPECT_EQ(pclose(pipe), 0) << file << "\n" << ReadFile(file) << output;
        // The validator must exit with 0 and print no "error:" line; other lines in its output are
        // tolerated.
        EXPECT_EQ(output.find("error:"), std::string::npos) << file << "\n" << output;
    }
}

TEST_F(ShortcutsTest, IconFilesComeFromAnyPictureOrNotAtAll)
{
    // Appid 0, an empty cache dir and a missing icon.png all give an empty path.
    EXPECT_EQ(ConvertIconToIco(0, config->GetAppCacheDir()), "");
    EXPECT_EQ(ConvertIconToIco(3, ""), "");
    EXPECT_EQ(ConvertIconToIco(3, config->GetAppCacheDir()), "");  // no source
    fs::create_directories(GameCache(3));
    WriteFile(GameCache(3) / "icon.png", "not a picture at all");
    EXPECT_EQ(ConvertIconToIco(3, config->GetAppCacheDir()), "");
    EXPECT_TRUE(Logged("Failed to load image: " + (GameCache(3) / "icon.png").string()));
    // A source that cannot be decoded is logged and leaves no icon.ico behind.
    EXPECT_FALSE(fs::exists(GameCache(3) / "icon.ico"));
    EXPECT_EQ(LoadExeIconTexture("/usr/bin/env"), 0u);

    // A picture larger than an icon can hold is scaled down rather than lost.
    fs::create_directories(GameCache(4));
    // A 300x200 PNG is larger than the icon allows, so it must be scaled down.
    WriteFile(GameCache(4) / "icon.png", testing_support::MakeDemoPng(300, 200, 0x4C9A6A));
    const std::string ico = ConvertIconToIco(4, config->GetAppCacheDir());
    ASSERT_EQ(ico, (GameCache(4) / "icon.ico").string());
    // The bytes after the type word give an image count of 1 in little-endian order.
    EXPECT_EQ(ReadFile(ico).substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    // No .tmp file may remain next to the icon once it has been written.
    EXPECT_FALSE(fs::exists(ico + ".tmp"));
}

TEST_F(ShortcutsTest, AutostartEntryStartsTheLauncherWithoutArguments)
{
    const std::string launcher = (temp / "My Games/HalvaneLauncher").string();
    const fs::path entry = temp / "home/.config/autostart/HalvaneLauncher.desktop";
    SetAutoStart(true, env, launcher);
    // Enabling twice must still leave a single file in the autostart folder, as the directory
    // count below checks.
    SetAutoStart(true, env, launcher);
    // Exec is only the quoted launcher path, with no arguments after it.
    EXPECT_EQ(EntryKeys(ReadFile(entry)).find("Exec")->second, "\"" + launcher + "\"");
    EXPECT_EQ(fs::directory_entry(entry.parent_path()).exists(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);
    SetAutoStart(false, env, launcher);
    EXPECT_FALSE(fs::exists(entry));
    // Disabling again when there is no entry does nothing and still leaves no file.
    SetAutoStart(false, env, launcher);
    EXPECT_FALSE(fs::exists(entry));
}

TEST(RelativeDateTest, DatesAreToldByTheirAge)
{
    const std::int64_t now = 1'700'000'000;
    // The expected dates are formatted in the machine's local time zone, the same way the code
    // under test sees them.
    auto localDate = [](std::int64_t time) {
        std::tm local{};
        const std::time_t stamp = time;
        localtime_r(&stamp, &local);
        char text[64];
        std::strftime(text, sizeof text, "%d.%m.%Y", &local);
        return std::string(text);
    };

    // Time 0 reads "never" and a future time gets its own text; an age under 24 h counts as today,
    // 36 h as yesterday, and 2 or 5 days show the local date as dd.mm.yyyy.
    const struct
    {
        std::uint64_t time;
        std::string text;
    } cases[] = {
        {0, "Никогда"},
        {static_cast<std::uint64_t>(now + 10), "В будущем?!"},
        {static_cast<std::uint64_t>(now), "Сегодня"},
        {static_cast<std::uint64_t>(now - 23 * 3600), "Сегодня"},
        {static_cast<std::uint64_t>(now - 36 * 3600), "Вчера"},
        {static_cast<std::uint64_t>(now - 172800), localDate(now - 172800)},
        {static_cast<std::uint64_t>(now - 5 * 86400), localDate(now - 5 * 86400)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRelativeDate(c.time, now), c.text) << c.time;
    EXPECT_EQ(GetLauncherVersion(), "1.9.0");
    // A folder that does not exist has size 0.
    EXPECT_EQ(GetDirectorySize("/nonexistent/folder"), 0u);
}

//-----------------------------------------------------------------------------------------------------------
// Ending a process by its name
//-----------------------------------------------------------------------------------------------------------

class KillProcessTest : public GamesTest
{
protected:
    platform::ProcessId Start(const fs::path& program)
    {
        platform::ProcessStartOptions options;
        options.program = program;
        options.arguments = {"30"};
        const platform::ProcessStartResult started = platform::StartProcess(options);
        EXPECT_TRUE(started.ok) << started.error;
        // Each pid is recorded so that TearDown can end it even when the test fails early.
        started_.push_back(started.pid);
        return started.pid;
    }
    bool Ended(platform::ProcessId pid, std::chrono::milliseconds wait)
    {
        // True only when the process has exited within `wait`.
        return platform::WaitProcess(pid, wait).state == platform::ProcessWaitState::Exited;
    }
    void TearDown() override
    {
        for (platform::ProcessId pid : started_)
        {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            platform::WaitProcess(pid, std::chrono::milliseconds(2000));
        }
        GamesTest::TearDown();
    }
    std::vector<platform::ProcessId> started_;
};

TEST_F(KillProcessTest, OnlyTheFirstProcessOfThatNameEnds)
{
    // Adding the test's pid keeps the name apart from processes of other runs.
    const std::string name = "halvane-kill-" + std::to_string(::getpid());
    const fs::path program = temp / name;
    // A copy of sleep gives both processes an executable name that no other process has.
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    platform::ProcessId a = Start(program);
    platform::ProcessId b = Start(program);
    // The wait lasts until b's executable link names the copy, so its name is in place before the
    // kill is tried.
    ASSERT_TRUE(games_test::WaitUntil([&] { return fs::exists("/proc/" + std::to_string(b) + "/exe") &&
                                                   fs::read_symlink("/proc/" + std::to_string(b) + "/exe") == program; }));
    // The lower pid counts as the first process, and only that one is expected to end on the first
    // call.
    const platform::ProcessId first = std::min(a, b), second = std::max(a, b);

    // Case is ignored; the folder part and Windows separators do not matter.
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An upper-case name behind a Windows path still matches: case is ignored and the part up to
    // the last backslash is dropped.
    KillProcessByName("C:\\Games\\" + upper);
    EXPECT_TRUE(Ended(first, std::chrono::milliseconds(3000)));
    // The second process has to survive the 200 ms wait, which shows that only one process was
    // ended.
    EXPECT_FALSE(Ended(second, std::chrono::milliseconds(200)));
    KillProcessByName(program.string());
    EXPECT_TRUE(Ended(second, std::chrono::milliseconds(3000)));
    // With no process of that name left, the call must simply return.
    KillProcessByName(program.string());  // none left: nothing happens
}

TEST_F(KillProcessTest, AScriptIsFoundByItsOwnName)
{
    const std::string name = "halvane-kill-" + std::to_string(::getpid()) + ".sh";
    const fs::path script = temp / name;
    WriteFile(script, "#!/bin/sh\nwhile :; do sleep 0.1; done\n");
    fs::permissions(script, fs::perms::owner_all);
    const platform::ProcessId pid = Start(script);
    // The script runs under /bin/sh, so the wait lasts until its own name shows up in the command
    // line, which is where the match must find it.
    ASSERT_TRUE(games_test::WaitUntil([&] {
        return ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find(name) != std::string::npos;
    }));
    // Only the file name counts, so a different folder still finds the script.
    KillProcessByName("/elsewhere/" + name);
    EXPECT_TRUE(Ended(pid, std::chrono::milliseconds(3000)));
}

} // namespace
