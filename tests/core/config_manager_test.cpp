/*
 * Exercises ConfigManager, the launcher's settings store, inside a throw-away launcher folder. The
 * tests cover construction and the rules for user-folder names, the refusal of linked folders that
 * other users could change, and loading config.json and host.json key by key. They also cover the
 * exact bytes SaveConfig writes, the custom colour set, the static gradient table, and use from
 * several threads at once. Each test builds a ConfigManager over the folder its LauncherFolder
 * provides, often after writing a file by hand, then checks the getters, the files on disk and the
 * lines LogCapture collected. Table-driven tests loop over Case arrays and name the failing row
 * through SCOPED_TRACE or a streamed message.
 */
#include "core/config_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/style_slots.h"
#include "core_fixtures.h"
#include "support/linked_folder.h"
#include "imgui.h"  // (the gradients are compared with Dear ImGui's own packing)

using core_testing::LauncherFolder;
using core_testing::LogCapture;
using testing_support::Describe;
using testing_support::kLinkedFolders;
using testing_support::LinkedFolder;
using testing_support::PlantLinkedFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

// Returns the permission bits of a path. Masking with 07777 drops the file-type bits that stat
// puts in st_mode, so a directory made with mode 0700 compares equal to 0700u. A failed stat is
// reported as a test failure and, with the zero-initialised struct, yields 0.
unsigned ModeOf(const fs::path& path)
{
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The capture is declared before the folder, so it is built first and already records what a
// ConfigManager logs during construction; members are destroyed in reverse order, the folder
// first.
class ConfigManagerTest : public ::testing::Test
{
protected:
    LogCapture log;
    LauncherFolder folder;
};

// ---- Folders and user names

TEST_F(ConfigManagerTest, ConstructionCreatesTheFoldersAndLogsTheUser)
{
    // Construction alone is expected to make the four folders below and to restrict the user's
    // folder to its owner (0700).
    ConfigManager config(folder.DataFolder(), "alice");
    for (const char* sub : { "kzlsystem", "userdata/alice", "appcache", "appcache/avatars" })
        EXPECT_TRUE(fs::is_directory(folder.Root() / sub)) << sub;
    EXPECT_EQ(ModeOf(folder.Root() / "userdata/alice"), 0700u);
    EXPECT_EQ(config.GetRootDir(), folder.DataFolder());
    EXPECT_EQ(config.GetConfigPath(), folder.DataFolder() + "/config.json");
    EXPECT_EQ(config.GetAppCacheDir(), (folder.Root() / "appcache").string());
    EXPECT_EQ(config.GetUserDataPath(), (folder.Root() / "userdata/alice").string());
    EXPECT_TRUE(log.Contains("User1: alice"));
    EXPECT_TRUE(log.Contains("User2: alice"));
}

TEST_F(ConfigManagerTest, UserNamesSelectOnlyAFolderUnderUserdata)
{
    struct Case
    {
        std::string name;
        std::string folder; // under userdata
        bool warned;
    };
    // Each row maps a requested name to the folder expected under userdata and says whether a
    // warning should appear. Names that are dot-only or contain '..', a slash, a backslash, or a
    // control byte such as newline, NUL or DEL fall back to "default" with a warning. The empty
    // name falls back silently. Non-ASCII names are kept as they are. The NUL row passes its
    // length, because a plain literal would end at the NUL.
    const Case cases[] = {
        { "bob", "bob", false },
        { "Иван Петров", "Иван Петров", false },
        { "default", "default", false },
        { "", "default", false },
        { "..", "default", true },
        { ".", "default", true },
        { "../escape", "default", true },
        { "a..b", "default", true },
        { "/etc", "default", true },
        { "a/b", "default", true },
        { "a\\b", "default", true },
        { "line\nbreak", "default", true },
        { std::string("nul\0byte", 8), "default", true },
        { "del\x7f", "default", true },
    };
    // One ConfigManager serves all rows, so each row also shows that switching away from whatever
    // the previous row chose works.
    ConfigManager config(folder.DataFolder(), "first");
    for (const Case& c : cases)
    {
        // Remembering the log's length lets the search below start there and see only what this
        // row's call logged.
        const size_t logBefore = log.Text().size();
        config.SetUserDataPath(c.name);
        const fs::path expected = folder.Root() / "userdata" / c.folder;
        EXPECT_EQ(config.GetUserDataPath(), expected.string()) << c.name;
        EXPECT_TRUE(fs::is_directory(expected)) << c.name;
        const bool warned = log.Text().find("cannot name a folder", logBefore) != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.name;
        // Worked through the formula: "bob" gives folder bob, so it is safe; "default" is safe by
        // its name; "" maps to default without a warning yet is still not a safe name; ".." maps
        // to default and is unsafe.
        EXPECT_EQ(IsSafeUserFolderName(c.name), c.folder != "default" || c.name == "default") << c.name;
    }
    // Nothing was created beside "userdata" or outside the launcher folder.
    EXPECT_FALSE(fs::exists(folder.Root() / "escape"));
    EXPECT_FALSE(fs::exists(folder.Root() / "a"));
    // The log line never carries a raw line break.
    config.SetUserDataPath("x\ny");
    // Control bytes in a logged name are written as '?', so a name with a newline cannot split the
    // log line in two.
    EXPECT_EQ(log.Text().find("x\ny"), std::string::npos);
    EXPECT_TRUE(log.Contains("x?y"));
}

TEST_F(ConfigManagerTest, SetUserDataPathLogsThePaths)
{
    // An empty name at construction is accepted; this test only looks at the lines the later
    // SetUserDataPath call writes.
    ConfigManager config(folder.DataFolder(), "");
    config.SetUserDataPath("carol");
    const std::string user = (folder.Root() / "userdata/carol").string();
    // Each derived path is logged in full; user.json and data.cst both sit directly in the user's
    // folder.
    EXPECT_TRUE(log.Contains("SetUserDataPath: carol"));
    EXPECT_TRUE(log.Contains("m_userDataPath: " + user));
    EXPECT_TRUE(log.Contains("m_userDataFilePath: " + user + "/user.json"));
    EXPECT_TRUE(log.Contains("m_dataCstPath: " + user + "/data.cst"));
}

// A folder of the launcher's that a symlink stands in for (moved to another disk and linked back) is used
// by its real path when the link leads to a folder of ours whose whole way is closed to others: the store's
// files land there, also once the link has been turned elsewhere. One whose way others can write, or a link
// to a link into such a way, could be swapped for theirs between the check and the use: it is refused
// (the folder on its way named), its getter is empty, and nothing of the store is written there.
TEST_F(ConfigManagerTest, ALinkedFolderIsUsedByItsRealPathOnlyWhenNoOtherUserCanChangeItsWay)
{
    // One row per linked folder. Member-function pointers let one loop call the matching path
    // getter and refusal getter for each of the three folders.
    struct Folder
    {
        const char* link;      // in the launcher folder
        const char* below;     // the folder the store uses, below the one the link leads to ("" for that one)
        const char* file;      // what the store writes in it
        std::string (ConfigManager::*path)() const;
        std::optional<platform::FolderProblem> (ConfigManager::*refusal)() const;
    };
    const Folder folders[] = {
        { "kzlsystem", "", "config.json", &ConfigManager::GetRootDir, &ConfigManager::GetDataFolderRefusal },
        { "userdata", "alice", "user.json", &ConfigManager::GetUserDataPath, &ConfigManager::GetUserFolderRefusal },
        { "appcache", "", "logo_positions.json", &ConfigManager::GetAppCacheDir, &ConfigManager::GetAppCacheRefusal },
    };
    for (const Folder& f : folders)
    {
        // Each kind in kLinkedFolders is planted in turn; only LinkedFolder::ClosedWay is expected
        // to be accepted, and every other kind refused.
        for (const LinkedFolder kind : kLinkedFolders)
        {
            SCOPED_TRACE(std::string(f.link) + ", " + Describe(kind));
            // Fresh folders in each round keep a link planted in one round from affecting the
            // next.
            const testing_support::TempDir launcher, scratch;
            // The link is planted before the ConfigManager exists, so the check happens during
            // construction; the returned target is the real folder the link leads to.
            const fs::path target = PlantLinkedFolder(scratch.Path(), launcher / f.link, kind);
            ConfigManager config((launcher / "kzlsystem").string(), "alice");
            // (turned to another folder of ours: the store goes on with the folder it checked)
            const fs::path elsewhere = scratch / "elsewhere";
            // Turning the link to another folder after construction checks that the store keeps
            // the path it resolved and checked, instead of following the link again when it
            // writes.
            fs::create_directory(elsewhere);
            fs::remove(launcher / f.link);
            fs::create_directory_symlink(elsewhere, launcher / f.link);
            // Between them these calls are relied on to write into the config folder, the user
            // folder and the app cache, so whichever folder this round links is given its file or
            // refused it.
            config.SaveConfig();
            config.SetToken("secret");
            config.SetLogoPosition(1, 0.5f, 0.5f, 1.0f, 1.0f);
            config.SaveAllData({ { 1, 60 } }, {});

            // Nothing may land in the redirected folder, whether the linked folder was accepted or
            // refused.
            EXPECT_TRUE(fs::is_empty(elsewhere));
            const std::optional<platform::FolderProblem> refusal = (config.*f.refusal)();
            if (kind == LinkedFolder::ClosedWay)
            {
                // below is empty for the config folder and the cache, so the folder used is the
                // target itself; for userdata it is target/alice.
                const fs::path used = *f.below ? target / f.below : target;
                EXPECT_EQ((config.*f.path)(), used.string());
                EXPECT_FALSE(refusal);
                EXPECT_TRUE(fs::is_regular_file(used / f.file));
                continue;
            }
            EXPECT_EQ((config.*f.path)(), "");
            ASSERT_TRUE(refusal);
            // The refusal is expected to name the target's parent, the folder on the way that
            // others can write, not the target itself.
            EXPECT_EQ(refusal->path, target.parent_path());
            EXPECT_EQ(refusal->refusal, platform::FolderRefusal::OpenToOthers);
            // A refused folder receives none of the store's files.
            EXPECT_TRUE(fs::is_empty(target));
            EXPECT_TRUE(log.Contains("ConfigManager: ") && log.Contains(target.parent_path().string()));
        }
    }
}

// The user of a sign-in through the popup is remembered in config.json; a log-out forgets only its own
// user; what the file holds becomes a folder name only when it is one plain name.
TEST_F(ConfigManagerTest, TheRememberedUserIsKeptForgottenAndChecked)
{
    {
        // Scoped so that the first ConfigManager is gone before a second one reads the file back.
        ConfigManager config(folder.DataFolder(), "");
        config.SetUserDataPath("demo");
        config.RememberSignedInUser();
        config.SetUserDataPath("other");
        // Forgetting while "other" is the current user leaves "demo" remembered, which the reload
        // below confirms.
        config.ForgetSignedInUser();  // (another user's log-out)
        config.SaveConfig();
    }
    ConfigManager reloaded(folder.DataFolder(), "");
    ASSERT_TRUE(reloaded.LoadConfig());
    EXPECT_EQ(reloaded.GetRememberedUser(), "demo");
    reloaded.SetUserDataPath("demo");
    reloaded.ForgetSignedInUser();
    reloaded.SaveConfig();
    // After demo's own log-out is saved, the key disappears from the file altogether rather than
    // being written empty.
    EXPECT_EQ(ReadFile(folder.Data("config.json")).find("last_signed_in_user"), std::string::npos);

    struct Case
    {
        std::string text;
        std::string remembered;
    };
    // Only a string that is a safe folder name is taken. Traversal, absolute paths, line breaks
    // and non-string values all leave the remembered user empty.
    const Case cases[] = {
        { R"({"last_signed_in_user": "Иван"})", "Иван" },
        { R"({"last_signed_in_user": "../../escape"})", "" },
        { R"({"last_signed_in_user": "/etc"})", "" },
        { R"({"last_signed_in_user": "a\nb"})", "" },
        { R"({"last_signed_in_user": 7})", "" },
        // (a broken setting after it does not lose it)
        { R"({"last_signed_in_user": "demo", "theme": "3"})", "demo" },
    };
    for (const Case& c : cases)
    {
        WriteFile(folder.Data("config.json"), c.text);
        ConfigManager config(folder.DataFolder(), "");
        // The result is not checked: the row with a text theme makes LoadConfig report failure,
        // yet the remembered user is still expected to be read.
        config.LoadConfig();
        EXPECT_EQ(config.GetRememberedUser(), c.remembered) << c.text;
    }
    EXPECT_TRUE(log.Contains("remembered user \"../../escape\" cannot name a folder, ignored"));
}

// ---- config.json: loading

TEST_F(ConfigManagerTest, DefaultsWithoutConfigFile)
{
    // With no config.json, LoadConfig returns false and the getters below keep their built-in
    // values.
    ConfigManager config(folder.DataFolder(), "u");
    EXPECT_FALSE(config.LoadConfig());
    EXPECT_EQ(config.GetTheme(), 0);
    EXPECT_EQ(config.GetLanguageSetting(), 0);
    EXPECT_EQ(config.GetLanguageCode(), "en");
    EXPECT_FALSE(config.GetAutoRun());
    EXPECT_TRUE(config.GetAlwaysAskSwitchAccount());
    EXPECT_FALSE(config.GetUseCustomTheme());
    EXPECT_TRUE(config.GetLibraryFolders().empty());
    const UISettings ui = config.GetUISettings();
    EXPECT_EQ(ui.title_bar_height, 40.0f);
    EXPECT_EQ(ui.play_button_width, 200.0f);
    EXPECT_EQ(ui.left_panel_width, 360.0f);
    EXPECT_EQ(ui.window_min_width, 640);
    EXPECT_EQ(ui.window_min_height, 480);
    EXPECT_EQ(ui.default_section, 1);
    EXPECT_EQ(ui.window_scale_ui, 1.0f);
    const HostConfig host = config.GetHostConfig();
    EXPECT_EQ(host.address, kDefaultServerAddress);
    EXPECT_EQ(host.port, 8080);
    // The custom colours start as Dear ImGui's dark set.
    const StyleSlotColors dark = BuiltInStyleSlotColors(false);
    // Red and alpha of every slot are compared with BuiltInStyleSlotColors(false) to show the
    // custom set starts as the dark set.
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
    {
        EXPECT_EQ(config.GetCustomColors()[slot].r, dark[slot].r) << slot;
        EXPECT_EQ(config.GetCustomColors()[slot].a, dark[slot].a) << slot;
    }
}

TEST_F(ConfigManagerTest, LoadConfigTypeRules)
{
    // The folder must exist, because library folders whose path is missing are dropped on load.
    const std::string existing = (folder.Root() / "games").string();
    fs::create_directories(existing);
    // (the relative path leads from a working folder of the test's own)
    const testing_support::ScopedWorkingFolder inWorking(folder.Root() / "working");
    const std::string relativeToExisting = "../games";

    struct Case
    {
        const char* what;
        std::string text;
        bool result;
        std::function<void(const ConfigManager&)> check;
    };
    // Each row gives the file text, LoadConfig's expected result and a check run afterwards. A
    // value of the wrong JSON type makes LoadConfig return false and stop, keeping what it had
    // already applied. A value of the right type but out of range is skipped and loading goes on.
    // Numbers that do not fit an int, such as 3000000000 or 1e10, count as the wrong type.
    // Fractions are cut, 2.7 to 2.
    const Case cases[] = {
        { "invalid JSON", "{\"theme\": 3,", false, [](const ConfigManager& c) { EXPECT_EQ(c.GetTheme(), 0); } },
        { "root is not an object", "[1, 2]", false, [](const ConfigManager& c) { EXPECT_EQ(c.GetTheme(), 0); } },
        { "theme out of range is ignored", R"({"theme": 21, "language": "ru"})", true,
          [](const ConfigManager& c) {
              EXPECT_EQ(c.GetTheme(), 0);
              EXPECT_EQ(c.GetLanguageSetting(), 1);
          } },
        { "negative theme is ignored", R"({"theme": -1, "auto_run": true})", true,
          [](const ConfigManager& c) {
              EXPECT_EQ(c.GetTheme(), 0);
              EXPECT_TRUE(c.GetAutoRun());
          } },
        { "fractional theme is cut", R"({"theme": 2.7})", true, [](const ConfigManager& c) { EXPECT_EQ(c.GetTheme(), 2); } },
        { "theme as text stops the load", R"({"theme": "3", "language": "ru"})", false,
          [](const ConfigManager& c) { EXPECT_EQ(c.GetLanguageSetting(), 0); } },
        { "theme beyond int counts as wrong type", R"({"theme": 3000000000, "language": "ru"})", false,
          [](const ConfigManager& c) {
              EXPECT_EQ(c.GetTheme(), 0);
              EXPECT_EQ(c.GetLanguageSetting(), 0);
          } },
        { "theme 1e10 counts as wrong type", R"({"theme": 1e10})", false, [](const ConfigManager& c) { EXPECT_EQ(c.GetTheme(), 0); } },
        { "language is compared exactly", R"({"language": "RU"})", true,
          [](const ConfigManager& c) { EXPECT_EQ(c.GetLanguageSetting(), 0); } },
        { "wrong type midway keeps the keys before it", R"({"theme": 5, "language": "ru", "auto_run": 1, "always_ask_switch_account": false})",
          false,
          [](const ConfigManager& c) {
              // "Before" follows the loader's own reading order: theme and language are taken, the
              // integer 1 for auto_run stops the load, and always_ask_switch_account keeps its
              // default true.
              EXPECT_EQ(c.GetTheme(), 5);
              EXPECT_EQ(c.GetLanguageSetting(), 1);
              EXPECT_FALSE(c.GetAutoRun());
              EXPECT_TRUE(c.GetAlwaysAskSwitchAccount());
          } },
        { "one ui field alone", R"({"ui": {"window_min_width": 800}})", true,
          [](const ConfigManager& c) {
              const UISettings ui = c.GetUISettings();
              EXPECT_EQ(ui.window_min_width, 800);
              EXPECT_EQ(ui.window_min_height, 480);
              EXPECT_EQ(ui.title_bar_height, 40.0f);
          } },
        { "every ui key", R"({"ui": {"play_button_width": 210.5, "gear_button_size": 51, "gear_button_padding": 11, "title_bar_height": 41,
                                     "window_min_width": 700.9, "window_min_height": 500, "window_scale_ui": 1.25, "default_section": 3,
                                     "left_panel_width": 999}})",
          true,
          [](const ConfigManager& c) {
              const UISettings ui = c.GetUISettings();
              EXPECT_EQ(ui.play_button_width, 210.5f);
              EXPECT_EQ(ui.gear_button_size, 51.0f);
              EXPECT_EQ(ui.gear_button_padding, 11.0f);
              EXPECT_EQ(ui.title_bar_height, 41.0f);
              // 700.9 is cut to 700 for the integer field.
              EXPECT_EQ(ui.window_min_width, 700);
              EXPECT_EQ(ui.window_min_height, 500);
              EXPECT_EQ(ui.window_scale_ui, 1.25f);
              EXPECT_EQ(ui.default_section, 3);
              EXPECT_EQ(ui.left_panel_width, 360.0f); // (not a key of the file)
          } },
        { "ui value of the wrong type", R"({"ui": {"play_button_width": 300, "title_bar_height": "big"}, "auto_run": true})", false,
          [](const ConfigManager& c) {
              // play_button_width was applied before the text title_bar_height stopped the load,
              // and auto_run, outside the ui object, was never reached.
              EXPECT_EQ(c.GetUISettings().play_button_width, 300.0f);
              EXPECT_FALSE(c.GetAutoRun());
          } },
        { "ui float beyond float's range", R"({"ui": {"title_bar_height": 1e300}})", false,
          [](const ConfigManager& c) { EXPECT_EQ(c.GetUISettings().title_bar_height, 40.0f); } },
        { "ui integer beyond int's range", R"({"ui": {"window_min_width": -1e12}})", false,
          [](const ConfigManager& c) { EXPECT_EQ(c.GetUISettings().window_min_width, 640); } },
        { "ui is not an object", R"({"ui": 5})", false, [](const ConfigManager&) {} },
        { "booleans", R"({"auto_run": true, "always_ask_switch_account": false})", true,
          [](const ConfigManager& c) {
              EXPECT_TRUE(c.GetAutoRun());
              EXPECT_FALSE(c.GetAlwaysAskSwitchAccount());
          } },
        { "library folders: [] empties the list", R"({"library_folders": []})", true,
          [](const ConfigManager& c) { EXPECT_TRUE(c.GetLibraryFolders().empty()); } },
        { "library folders: {} keeps the list", R"({"library_folders": {}})", true,
          [](const ConfigManager& c) { EXPECT_EQ(c.GetLibraryFolders().size(), 1u); } },
        { "library folders: missing and vanished paths are dropped",
          R"({"library_folders": [{"isDefault": true}, {"path": "", "isDefault": true}, {"path": "/no/such/folder"},
                                  {"path": ")" + existing + R"(", "isDefault": true}]})",
          true,
          [&existing](const ConfigManager& c) {
              // Of the four entries only the one with an existing path survives; isDefault comes
              // from the file, while freeSpace stays 0.
              const std::vector<LibraryFolder> folders = c.GetLibraryFolders();
              ASSERT_EQ(folders.size(), 1u);
              EXPECT_EQ(folders[0].path, existing);
              EXPECT_TRUE(folders[0].isDefault);
              EXPECT_EQ(folders[0].freeSpace, 0u);
          } },
        // (a relative path means whatever the working folder holds: the folder dialog's empty answer once
        // stored "KZL-Ruzod/norvolibary", which came back as a library wherever the launcher started from)
        { "library folders: relative paths are left out",
          R"({"library_folders": [{"path": "."}, {"path": ")" + relativeToExisting + R"("}, {"path": ")" + existing + R"("}]})",
          true,
          [&](const ConfigManager& c) {
              // "." and "../games" are both dropped although both exist when seen from the test's
              // working folder.
              const std::vector<LibraryFolder> folders = c.GetLibraryFolders();
              ASSERT_EQ(folders.size(), 1u);
              EXPECT_EQ(folders[0].path, existing);
              EXPECT_TRUE(log.Contains("LoadConfig: library folder \"" + relativeToExisting + "\" is not an absolute path, left out"));
          } },
        { "library folder path of the wrong type", R"({"library_folders": [{"path": 5}]})", false,
          [](const ConfigManager& c) { EXPECT_TRUE(c.GetLibraryFolders().empty()); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new LauncherFolder and ConfigManager for each row keep one row's file and values from
        // leaking into the next.
        LauncherFolder fresh;
        ConfigManager config(fresh.DataFolder(), "u");
        // The preset shows what a load leaves untouched: {} keeps this one entry, while []
        // replaces the list with nothing. The preset path need not exist, because the load never
        // checks it.
        config.SetLibraryFolders({ LibraryFolder{ "/preset", false, 0, 0 } });
        WriteFile(fresh.Data("config.json"), c.text);
        EXPECT_EQ(config.LoadConfig(), c.result);
        c.check(config);
    }
}

// ---- config.json: saving

constexpr const char* kDefaultConfigText = R"({
    "always_ask_switch_account": true,
    "auto_run": false,
    "language": "en",
    "library_folders": [],
    "theme": 0,
    "ui": {
        "default_section": 1,
        "gear_button_padding": 10.0,
        "gear_button_size": 50.0,
        "play_button_width": 200.0,
        "title_bar_height": 40.0,
        "window_min_height": 480,
        "window_min_width": 640,
        "window_scale_ui": 1.0
    }
})";

TEST_F(ConfigManagerTest, SaveConfigWritesTheDefaultsByteForByte)
{
    ConfigManager config(folder.DataFolder(), "u");
    config.SaveConfig();
    // The defaults are written with sorted keys, a four-space indent and no trailing newline;
    // left_panel_width and the custom-theme keys do not appear.
    EXPECT_EQ(ReadFile(folder.Data("config.json")), kDefaultConfigText);
    // Only the file itself is left: no temporary file beside it.
    std::vector<std::string> names;
    // Listing the data folder afterwards shows that the save left no second file beside
    // config.json.
    for (const auto& entry : fs::directory_iterator(folder.Data("")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{ "config.json" });
}

TEST_F(ConfigManagerTest, SaveConfigWritesValuesAndRoundTrips)
{
    // The library folder is created because loading drops paths that do not exist; its non-ASCII
    // name checks that UTF-8 paths are written as they are.
    const fs::path library = folder.Root() / "Библиотека";
    fs::create_directories(library);
    {
        ConfigManager config(folder.DataFolder(), "u");
        config.SetTheme(12);
        config.SetLanguageSetting(1);
        config.SetAutoRun(true);
        config.SetAlwaysAskSwitchAccount(false);
        config.SetSettingsChangedAt(1786000000);
        UISettings ui = config.GetUISettings();
        // 0.7f is not exact in binary. Widened to double it prints as 0.699999988079071, and
        // reading that back into a float gives 0.7f again, which the reload checks.
        ui.play_button_width = 0.7f;
        ui.default_section = 0;
        config.SetUISettings(ui);
        config.SetLibraryFolders({ LibraryFolder{ library.string(), true, 5, 9 } });
        config.SaveConfig();
    }
    const std::string text = ReadFile(folder.Data("config.json"));
    // Language setting 1 is saved as the code "ru", matching the load side, where "ru" gives
    // setting 1.
    EXPECT_NE(text.find("\"language\": \"ru\""), std::string::npos);
    EXPECT_NE(text.find("\"play_button_width\": 0.699999988079071"), std::string::npos) << text;
    EXPECT_NE(text.find("\"path\": \"" + library.string() + "\""), std::string::npos) << "UTF-8 is written as is";
    // freeSpace is not written to the file, whatever value the folder held.
    EXPECT_EQ(text.find("freeSpace"), std::string::npos);
    EXPECT_NE(text.back(), '\n');

    ConfigManager reloaded(folder.DataFolder(), "u");
    ASSERT_TRUE(reloaded.LoadConfig());
    EXPECT_EQ(reloaded.GetTheme(), 12);
    EXPECT_EQ(reloaded.GetLanguageCode(), "ru");
    EXPECT_TRUE(reloaded.GetAutoRun());
    EXPECT_FALSE(reloaded.GetAlwaysAskSwitchAccount());
    EXPECT_EQ(reloaded.GetSettingsChangedAt(), 1786000000);
    EXPECT_EQ(reloaded.GetUISettings().play_button_width, 0.7f);
    EXPECT_EQ(reloaded.GetUISettings().default_section, 0);
    ASSERT_EQ(reloaded.GetLibraryFolders().size(), 1u);
    EXPECT_TRUE(reloaded.GetLibraryFolders()[0].isDefault);
}

TEST_F(ConfigManagerTest, SaveConfigReplacesInvalidUtf8InsteadOfThrowing)
{
    ConfigManager config(folder.DataFolder(), "u");
    // These two bytes are not valid UTF-8; the JSON writer would throw on such text, so the save
    // is expected to replace them.
    config.SetLibraryFolders({ LibraryFolder{ "/games/\xff\xfe", false, 0, 0 } });
    config.SaveConfig();
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(folder.Data("config.json")));
    // Each of the two bad bytes becomes its own three-byte replacement sequence.
    EXPECT_EQ(saved["library_folders"][0]["path"], "/games/\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(ConfigManagerTest, CustomColoursSurviveSaveConfig)
{
    ConfigManager config(folder.DataFolder(), "u");
    // SaveConfig runs first so that the file already holds theme 4; SaveCustomTheme must add its
    // keys without dropping it.
    config.SetTheme(4);
    config.SaveConfig();
    config.SetUseCustomTheme(true);
    config.GetCustomColors()[StyleSlot_Button] = Rgba{ 0.25f, 0.5f, 0.75f, 1.0f };
    config.GetCustomColors()[StyleSlot_UnsavedMarker] = Rgba{ 0.125f, 0.25f, 0.375f, 0.5f };
    config.SaveCustomTheme();

    nlohmann::json saved = nlohmann::json::parse(ReadFile(folder.Data("config.json")));
    EXPECT_EQ(saved["theme"], 4) << "the other keys stay";
    EXPECT_EQ(saved["use_custom_theme"], true);
    // The whole array is written, not only the two slots that were changed.
    ASSERT_EQ(saved["custom_theme"].size(), 60u);
    EXPECT_EQ(saved["custom_theme"][StyleSlot_Button], nlohmann::json({ 0.25, 0.5, 0.75, 1.0 }));
    EXPECT_EQ(saved["custom_theme"][StyleSlot_UnsavedMarker], nlohmann::json({ 0.125, 0.25, 0.375, 0.5 }));

    // A later SaveConfig must carry use_custom_theme and custom_theme over from the earlier save.
    config.SetTheme(6);
    config.SaveConfig();
    saved = nlohmann::json::parse(ReadFile(folder.Data("config.json")));
    EXPECT_EQ(saved["theme"], 6);
    EXPECT_EQ(saved["use_custom_theme"], true) << "SaveConfig keeps the user's saved colours";
    EXPECT_EQ(saved["custom_theme"][StyleSlot_Button], nlohmann::json({ 0.25, 0.5, 0.75, 1.0 }));

    // A fresh ConfigManager reads the colours back through LoadCustomTheme alone, without
    // LoadConfig.
    ConfigManager reloaded(folder.DataFolder(), "u");
    reloaded.LoadCustomTheme();
    EXPECT_TRUE(reloaded.GetUseCustomTheme());
    EXPECT_EQ(reloaded.GetCustomColors()[StyleSlot_Button].b, 0.75f);
    EXPECT_EQ(reloaded.GetCustomColors()[StyleSlot_UnsavedMarker].a, 0.5f);
}

TEST_F(ConfigManagerTest, LoadCustomThemeTakesOnlyFourNumberEntries)
{
    // Only the first entry is four numbers that fit a float. Three numbers, a string, a text
    // channel and 1e300 are each skipped, so slots 1 to 4 keep the dark colours, as do the slots
    // the array never reaches.
    WriteFile(folder.Data("config.json"),
              R"({"use_custom_theme": true, "custom_theme": [[0.5, 0.5, 0.5, 1], [1, 2, 3], "x", [0.1, 0.2, 0.3, "a"], [0, 0, 1e300, 1]]})");
    ConfigManager config(folder.DataFolder(), "u");
    const StyleSlotColors dark = BuiltInStyleSlotColors(false);
    config.LoadCustomTheme();
    EXPECT_TRUE(config.GetUseCustomTheme());
    EXPECT_EQ(config.GetCustomColors()[0].r, 0.5f);
    for (int slot = 1; slot < kStyleSlotCount; ++slot)
        EXPECT_EQ(config.GetCustomColors()[slot].r, dark[slot].r) << slot;

    WriteFile(folder.Data("config.json"), "not json");
    // A file that is not JSON leaves the flag as the previous load set it.
    config.LoadCustomTheme(); // (swallowed)
    EXPECT_TRUE(config.GetUseCustomTheme());
}

TEST_F(ConfigManagerTest, SaveCustomThemeOverAnInvalidFile)
{
    WriteFile(folder.Data("config.json"), "{ broken");
    ConfigManager config(folder.DataFolder(), "u");
    // Over an unreadable file SaveCustomTheme still writes a valid file holding the default flag
    // false and the full colour array.
    config.SaveCustomTheme();
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(folder.Data("config.json")));
    EXPECT_EQ(saved["use_custom_theme"], false);
    EXPECT_EQ(saved["custom_theme"].size(), 60u);
}

TEST_F(ConfigManagerTest, FailedSaveIsLoggedAndLeavesNoFile)
{
    ConfigManager config(folder.DataFolder(), "u");
    // Removing the data folder after construction makes the write fail. The save neither recreates
    // the folder nor leaves a partial file, and it logs under its own name.
    fs::remove_all(folder.DataFolder());
    config.SaveConfig();
    EXPECT_FALSE(fs::exists(folder.Data("config.json")));
    EXPECT_TRUE(log.Contains("SaveConfig: "));
}

// ---- host.json

TEST_F(ConfigManagerTest, LoadHostConfigTypeRules)
{
    struct Case
    {
        const char* text; // nullptr: no file
        bool result;
        const char* address;
        int port;
    };
    // Only a file that parses and whose fields are all valid returns true. A non-string address
    // stops the read with both fields at their defaults, while a bad port keeps the address
    // already read. The port must be a whole number, not negative and below 65536. "+443" is not
    // valid JSON, so the whole parse fails and even the address stays default. An unknown scheme
    // returns false but keeps the address and port.
    const Case cases[] = {
        { nullptr, false, kDefaultServerAddress, 8080 },
        { R"({"address": "10.0.0.5", "port": 9000})", true, "10.0.0.5", 9000 },
        { R"({"port": 8090.9})", false, kDefaultServerAddress, 8080 },
        { R"({"address": "h", "port": -1})", false, "h", 8080 },
        { R"({"address": "h", "port": 65536})", false, "h", 8080 },
        { R"({"address": "h", "port": +443})", false, kDefaultServerAddress, 8080 },
        { R"({"address": "h", "port": "8080"})", false, "h", 8080 },
        { R"({"address": 5, "port": 1})", false, kDefaultServerAddress, 8080 },
        { R"({"address": "h", "port": 1e12})", false, "h", 8080 },
        { "{", false, kDefaultServerAddress, 8080 },
        { "{}", true, kDefaultServerAddress, 8080 },
        { R"({"address": "h", "port": 443, "scheme": "https"})", true, "h", 443 },
        { R"({"address": "h", "port": 443, "scheme": "ftp"})", false, "h", 443 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // A fresh folder for each row means a row without a file really has none.
        LauncherFolder fresh;
        ConfigManager config(fresh.DataFolder(), "u");
        if (c.text)
            WriteFile(fresh.Data("host.json"), c.text);
        EXPECT_EQ(config.LoadHostConfig(), c.result);
        EXPECT_EQ(config.GetHostConfig().address, c.address);
        EXPECT_EQ(config.GetHostConfig().port, c.port);
        // Only the https row contains this text; the ftp row is rejected and its URL stays http.
        const bool https = c.text && std::string(c.text).find("\"https\"") != std::string::npos;
        EXPECT_EQ(HostBaseUrl(config.GetHostConfig()), (https ? "https://" : "http://") + std::string(c.address) + ":" +
                                                           std::to_string(c.port));
    }
}

// ---- Gradient colours

TEST(GradientColors, CornersOfTheGradientThemes)
{
    const std::array<ImU32, 4> none = { 0, 0, 0, 0 };
    // Themes with no gradient, including the out-of-range -1 and 21, give four zero colours.
    for (const int theme : { -1, 0, 7, 20, 21 })
        EXPECT_EQ(ConfigManager::GetGradientColors(theme), none) << theme;
    // GetGradientColors is static, so these checks need no ConfigManager or folder.
    EXPECT_EQ(ConfigManager::GetGradientColors(8),
              (std::array<ImU32, 4>{ IM_COL32(88, 101, 242, 255), IM_COL32(114, 137, 218, 255), IM_COL32(32, 34, 37, 255),
                                     IM_COL32(47, 49, 54, 255) }));
    EXPECT_EQ(ConfigManager::GetGradientColors(15),
              (std::array<ImU32, 4>{ IM_COL32(0, 80, 120, 255), IM_COL32(200, 120, 0, 255), IM_COL32(0, 40, 60, 255),
                                     IM_COL32(150, 80, 0, 255) }));
    // Themes 18 and 19 share one set of corners.
    EXPECT_EQ(ConfigManager::GetGradientColors(19), ConfigManager::GetGradientColors(18));
    EXPECT_EQ(ConfigManager::GetGradientColors(18)[0], 0xFF0000FFu) << "red in the lowest byte, alpha in the highest";
}

// ---- Threads

TEST_F(ConfigManagerTest, WritersOnSeveralThreadsLeaveValidFiles)
{
    // Four threads share one ConfigManager, each doing 25 rounds of setting the token and theme
    // and saving both files; reads in between must never see a torn value.
    ConfigManager config(folder.DataFolder(), "u");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&config, t] {
            std::map<int, std::uint64_t> stats = { { t, 60 } };
            for (int i = 0; i < 25; ++i)
            {
                config.SetToken("token-" + std::to_string(t) + "-" + std::to_string(i));
                // i % 21 keeps the theme between 0 and 20.
                config.SetTheme(i % 21);
                config.SaveConfig();
                config.SaveAllData(stats, stats);
                // rfind from position 0 only compares at the start, so this checks that the token
                // still begins with "token-".
                EXPECT_EQ(config.GetToken().rfind("token-", 0), 0u);
                EXPECT_FALSE(config.GetHostConfig().address.empty());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const fs::path user = folder.Root() / "userdata/u";
    // After every thread has joined, each file must parse as whole JSON, so no save was
    // interleaved with another.
    EXPECT_NO_THROW(nlohmann::json::parse(ReadFile(user / "user.json")));
    EXPECT_NO_THROW(nlohmann::json::parse(ReadFile(folder.Data("config.json"))));
    // Every thread saves a one-entry map, so the expected size of data.cst does not depend on
    // which thread wrote last.
    EXPECT_EQ(ReadFile(user / "data.cst").size(), 26u);
}

} // namespace
