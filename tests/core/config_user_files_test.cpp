/*
 * Tests the three user files the ConfigManager store reads and writes: per-game settings in
 * games_config.json, logo placement in appcache/logo_positions.json, and the login data in
 * userdata/u/user.json. Each test runs in StoreTest's fresh launcher folder with the log captured.
 * It writes an input file, calls the store, and checks the records, getters, saved text or log
 * lines. Failed loads are checked for how far they got before stopping. Saves are compared as
 * exact text, with keys in alphabetical order and four-space indents. The last group sends saves
 * through a BackgroundWriter whose writes are held, so the store's own reads can be checked
 * against queued contents that are not yet on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core_fixtures.h"
#include "support/held_writes.h"

using core_testing::LauncherFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

// Stands in for the game library's record: the store only needs these fields.
struct GameRecord
{
    // appid is the key of the record's entry in games_config.json. The five fields after it are
    // the settings an entry sets or resets.
    int appid = 0;
    bool favorite = false;
    std::string commandLine;
    std::string language;
    bool runAsAdmin = false;
    std::string compatibilityMode;
};

GameRecord Configured(int appid)
{
    // Every setting differs from its default, so a test can tell whether a load reset a field, set
    // it, or left it alone.
    return GameRecord{ appid, true, "-old", "ru", true, "win7" };
}

GameRecord Unconfigured(int appid)
{
    // Only the appid is set, so any setting that is not a default afterwards came from the loaded
    // file.
    GameRecord game;
    game.appid = appid;
    return game;
}

class UserFilesTest : public core_testing::StoreTest
{
protected:
    // The store for user "u" keeps its login data under Root()/userdata/u, beside the data folder
    // rather than inside it.
    fs::path UserFile() const { return UserFolder() / "user.json"; }
    // The logo file sits in appcache next to the data folder, so it is reached from Root() and not
    // through Data().
    fs::path LogoFile() const { return folder.Root() / "appcache/logo_positions.json"; }
};

// ---- games_config.json

TEST_F(UserFilesTest, GamesConfigEntrySetsAllFiveSettings)
{
    // Entry "10" has only favorite, entry "20" has the four other settings, and record 30 gets no
    // entry at all.
    WriteFile(folder.Data("games_config.json"),
              R"({"10": {"favorite": true}, "20": {"commandLine": "-fast", "language": "en", "runAsAdmin": true, "compatibilityMode": "x"}})");
    std::vector<GameRecord> games = { Configured(10), Unconfigured(20), Configured(30) };
    // favorite is cleared first, so a true value after the load can only have come from entry
    // "10".
    games[0].favorite = false;
    ASSERT_TRUE(config.LoadGamesConfig(games));
    // An entry resets the keys it lacks to their defaults.
    EXPECT_TRUE(games[0].favorite);
    // Record 10 started with "-old". It ends with "" because its entry omits commandLine, and a
    // missing key means the default.
    EXPECT_EQ(games[0].commandLine, "");
    EXPECT_EQ(games[0].language, "");
    EXPECT_FALSE(games[0].runAsAdmin);
    EXPECT_EQ(games[0].compatibilityMode, "");
    EXPECT_EQ(games[1].commandLine, "-fast");
    EXPECT_EQ(games[1].language, "en");
    EXPECT_TRUE(games[1].runAsAdmin);
    EXPECT_EQ(games[1].compatibilityMode, "x");
    // A record without an entry keeps its settings.
    EXPECT_EQ(games[2].commandLine, "-old");
    EXPECT_TRUE(games[2].favorite);
}

TEST_F(UserFilesTest, GamesConfigFailures)
{
    struct Case
    {
        const char* what;
        const char* text; // nullptr: no file
        // firstUpdated tells whether the load applied entry "10" before it hit the bad entry "20".
        // Whole-file failures apply nothing.
        bool firstUpdated;
    };
    const Case cases[] = {
        { "no file", nullptr, false },
        { "invalid JSON", "{\"10\": ", false },
        { "root is an array", "[]", false },
        { "wrong type in the second entry", R"({"10": {"favorite": false}, "20": {"runAsAdmin": "yes"}, "30": {}})", true },
        { "second entry is not an object", R"({"10": {"favorite": false}, "20": 5, "30": {}})", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file is removed for every case, so the "no file" case really has none and no case
        // sees the previous case's text.
        fs::remove(folder.Data("games_config.json"));
        if (c.text)
            WriteFile(folder.Data("games_config.json"), c.text);
        std::vector<GameRecord> games = { Configured(10), Configured(20), Configured(30) };
        EXPECT_FALSE(config.LoadGamesConfig(games));
        // In the "wrong type" case, entry "10" sets favorite to false before entry "20" fails, so
        // games[0].favorite is false, which equals !true. When the whole file is rejected, the
        // record keeps true.
        EXPECT_EQ(games[0].favorite, !c.firstUpdated);
        // The failing entry resets nothing. Entry "30" is {}, so applying it would have reset the
        // record to "", and "-old" on the next line shows the load stopped first.
        EXPECT_EQ(games[1].commandLine, "-old");
        EXPECT_EQ(games[2].commandLine, "-old");
    }
}

TEST_F(UserFilesTest, SaveGamesConfigWritesTheListOnly)
{
    // The pre-existing entry "99" must be gone after the save, because the save writes only the
    // list it is given.
    WriteFile(folder.Data("games_config.json"), R"({"99": {"favorite": true}})");
    config.SaveGamesConfig(std::vector<GameRecord>{ Configured(570) });
    EXPECT_EQ(ReadFile(folder.Data("games_config.json")), R"({
    "570": {
        "commandLine": "-old",
        "compatibilityMode": "win7",
        "favorite": true,
        "language": "ru",
        "runAsAdmin": true
    }
})");
    // Loading the saved file back into a record with only defaults recovers "win7", so the save
    // and the load agree.
    std::vector<GameRecord> games = { Unconfigured(570) };
    ASSERT_TRUE(config.LoadGamesConfig(games));
    EXPECT_EQ(games[0].compatibilityMode, "win7");
}

// ---- logo_positions.json

TEST_F(UserFilesTest, LogoPositionsReading)
{
    struct Expected
    {
        int appid;
        float x, y, scaleX, scaleY;
    };
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<Expected> present;
        std::vector<int> absent;
    };
    // The cases pin the defaults that the getter reports: x and y are 0.5 and each scale is 0.3.
    // "scale" overrides scaleX and scaleY. Keys are parsed from their leading number, so " 12"
    // becomes 12, "-3" becomes -3 and "5abc" becomes 5.
    const Case cases[] = {
        { "one scale for both", R"({"10": {"x": 0.2, "scale": 0.5}})", { { 10, 0.2f, 0.5f, 0.5f, 0.5f } }, {} },
        { "scale wins over scaleX", R"({"10": {"scale": 0.4, "scaleX": 0.9, "scaleY": 0.8}})", { { 10, 0.5f, 0.5f, 0.4f, 0.4f } }, {} },
        { "separate scales and defaults", R"({"7": {"scaleX": 0.9}})", { { 7, 0.5f, 0.5f, 0.9f, 0.3f } }, {} },
        { "keys read like strtol", R"({" 12": {"x": 0.1}, "-3": {"x": 0.3}, "5abc": {"x": 0.4}})",
          { { 12, 0.1f, 0.5f, 0.3f, 0.3f }, { -3, 0.3f, 0.5f, 0.3f, 0.3f }, { 5, 0.4f, 0.5f, 0.3f, 0.3f } }, {} },
        { "a key that is no number ends the load", R"({"1": {"x": 0.1}, "abc": {"x": 0.2}, "zz9": {"x": 0.3}})",
          { { 1, 0.1f, 0.5f, 0.3f, 0.3f } }, { 9 } },
        { "a wrongly typed value ends the load", R"({"1": {"x": 0.1}, "2": {"x": "far"}, "3": {"x": 0.3}})",
          { { 1, 0.1f, 0.5f, 0.3f, 0.3f } }, { 2, 3 } },
        { "an appid beyond int ends the load", R"({"1": {"x": 0.1}, "99999999999": {"x": 0.2}})", { { 1, 0.1f, 0.5f, 0.3f, 0.3f } }, {} },
        { "invalid JSON", "{\"1\": {", {}, { 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a new folder because the constructor reads the logo file only once.
        LauncherFolder fresh;
        WriteFile(fresh.Root() / "appcache/logo_positions.json", c.text);
        const ConfigManager loaded(fresh.DataFolder(), "u"); // (the constructor loads the file)
        for (const Expected& e : c.present)
        {
            // The outputs start at 0, so the expected 0.5 and 0.3 defaults must be written by the
            // getter.
            float x = 0, y = 0, sx = 0, sy = 0;
            loaded.GetLogoPosition(e.appid, x, y, sx, sy);
            EXPECT_EQ(x, e.x) << e.appid;
            EXPECT_EQ(y, e.y) << e.appid;
            EXPECT_EQ(sx, e.scaleX) << e.appid;
            EXPECT_EQ(sy, e.scaleY) << e.appid;
        }
        // These appids have no stored entry, either because the load stopped before them or
        // because nothing loaded. The getter fills in the defaults for them.
        for (const int appid : c.absent)
        {
            float x = 0, y = 0, sx = 0, sy = 0;
            loaded.GetLogoPosition(appid, x, y, sx, sy);
            EXPECT_EQ(x, 0.5f);
            EXPECT_EQ(sx, 0.3f);
        }
    }
}

TEST_F(UserFilesTest, SetLogoPositionSavesAtOnce)
{
    // All four values are exact binary fractions, so the saved text shows them exactly, for
    // example 0.125 rather than a rounded decimal.
    config.SetLogoPosition(42, 0.25f, 0.75f, 0.5f, 0.125f);
    EXPECT_EQ(ReadFile(LogoFile()), R"({
    "42": {
        "scaleX": 0.5,
        "scaleY": 0.125,
        "x": 0.25,
        "y": 0.75
    }
})");
    // A new store reads the file that SetLogoPosition wrote, which shows the change reached the
    // disk without any other save call.
    const ConfigManager reloaded(folder.DataFolder(), "u");
    float x = 0, y = 0, sx = 0, sy = 0;
    reloaded.GetLogoPosition(42, x, y, sx, sy);
    EXPECT_EQ(y, 0.75f);
    EXPECT_EQ(sy, 0.125f);
}

// ---- user.json

TEST_F(UserFilesTest, LoadUserDataForms)
{
    struct Case
    {
        const char* what;
        const char* text; // nullptr: no file
        bool result;
        const char* token;
        const char* username;
        bool loggedIn;
    };
    // "flat without isLoggedIn" returns false but still keeps the token "t4" and the username
    // "dan", so fields read before the failed check stay set. "auth" with only a token and
    // "neither form" both count as success.
    const Case cases[] = {
        { "flat", R"({"token": "t1", "username": "bob", "isLoggedIn": true})", true, "t1", "bob", true },
        { "auth object with the token alone", R"({"auth": {"token": "t2"}})", true, "t2", "", false },
        { "auth object complete", R"({"auth": {"token": "t3", "username": "eve", "isLoggedIn": true}})", true, "t3", "eve", true },
        { "flat without isLoggedIn", R"({"token": "t4", "username": "dan"})", false, "t4", "dan", false },
        { "flat without username", R"({"token": "t5", "isLoggedIn": true})", false, "t5", "", false },
        { "flat token of the wrong type", R"({"token": 5, "username": "x", "isLoggedIn": true})", false, "", "", false },
        { "auth value of the wrong type", R"({"auth": {"token": "t6", "username": 1}})", false, "t6", "", false },
        { "auth is not an object", R"({"auth": "t7"})", false, "", "", false },
        { "neither form", R"({"other": 1})", true, "", "", false },
        { "invalid JSON", "{", false, "", "", false },
        { "no file", nullptr, false, "", "", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LauncherFolder fresh;
        // The store is built before the file exists, so only LoadUserData can read the file.
        ConfigManager store(fresh.DataFolder(), "u");
        const fs::path file = fresh.Root() / "userdata/u/user.json";
        if (c.text)
            WriteFile(file, c.text);
        // Only the log lines written from here on belong to this case.
        const size_t logBefore = log.Text().size();
        EXPECT_EQ(store.LoadUserData(), c.result);
        EXPECT_EQ(store.GetToken(), c.token);
        EXPECT_EQ(store.GetUsername(), c.username);
        // The logged-in flag has no getter in this test, so it is read back from the saved file
        // instead.
        store.SaveUserData();
        EXPECT_EQ(nlohmann::json::parse(ReadFile(file))["isLoggedIn"], c.loggedIn);

        const std::string lines = log.Text().substr(logBefore);
        if (c.text)
        {
            // When a file exists, the load or save logs a "Config: " line with the user folder and
            // no error line, even if the load returned false.
            EXPECT_NE(lines.find("Config: " + (fresh.Root() / "userdata/u").string()), std::string::npos);
            EXPECT_EQ(lines.find("[ERROR]"), std::string::npos);
        }
        else
        {
            // A missing file is reported by its full path.
            EXPECT_NE(lines.find("Cannot open user data file: " + file.string()), std::string::npos);
        }
    }
}

TEST_F(UserFilesTest, SettersSaveTheUserFileAtOnce)
{
    WriteFile(UserFile(), R"({"token": "abc", "username": "bob", "isLoggedIn": true})");
    ASSERT_TRUE(config.LoadUserData());
    // An empty token is still written and leaves the other keys as they were, as the exact text
    // shows.
    config.SetToken("");
    EXPECT_EQ(ReadFile(UserFile()), R"({
    "isLoggedIn": true,
    "token": "",
    "username": "bob"
})");
    config.SetUsername("Пётр");
    config.SetLoggedIn(false);
    // The file is parsed before comparing, so the check on the non-ASCII name does not depend on
    // how it is escaped.
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(UserFile()));
    EXPECT_EQ(saved["username"], "Пётр");
    EXPECT_EQ(saved["isLoggedIn"], false);
}

// With a background writer the saves return before the disk has the files, and the store's own reads (a
// rescan applies games_config.json again) see what the queued writes will leave; a removal of the user
// file comes after the writes queued before it.
TEST_F(UserFilesTest, SavesGoThroughTheWriterAndTheStoresReadsSeeThemQueued)
{
    BackgroundWriter writer;
    // It is declared after the writer, so it is destroyed first and lets any held write go before
    // the writer stops.
    testing_support::HeldWrites held;  // (lets go before the writer stops)
    writer.SetFileWriter(held.Writer());
    config.SetBackgroundWriter(&writer);

    config.SaveGamesConfig(std::vector<GameRecord>{ Configured(570) });
    // Waiting until the first save has reached the held writer puts every later save in the queue
    // behind it.
    ASSERT_TRUE(held.WaitForWrites(1));
    GameRecord changed = Configured(570);
    changed.favorite = false;
    config.SaveGamesConfig(std::vector<GameRecord>{ changed });
    config.SetToken("secret");
    config.SetLogoPosition(570, 0.25f, 0.75f, 0.5f, 0.5f);
    // The removal is queued after the token save, so the user file must be absent once everything
    // runs.
    config.RemoveUserData();
    // No write has reached the disk yet, because the first one is still held.
    EXPECT_FALSE(fs::exists(folder.Data("games_config.json")));

    std::vector<GameRecord> games = { Unconfigured(570) };
    // The load returns the newest queued settings, with favorite false, not the first save and not
    // the empty disk.
    ASSERT_TRUE(config.LoadGamesConfig(games));
    EXPECT_FALSE(games[0].favorite) << "the newest queued settings";
    EXPECT_EQ(games[0].commandLine, "-old");
    EXPECT_FALSE(config.LoadUserData()) << "its removal is queued";

    // Releasing the held write and then stopping the writer lets every queued write run before the
    // files are checked.
    held.Release();
    writer.Stop();
    // The writer is detached before it goes out of scope, so later saves from the store do not use
    // it.
    config.SetBackgroundWriter(nullptr);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(folder.Data("games_config.json")))["570"]["favorite"], false);
    EXPECT_FALSE(fs::exists(UserFile()));
    EXPECT_NE(ReadFile(LogoFile()).find("0.25"), std::string::npos);
}

TEST_F(UserFilesTest, UserFileIsPrivate)
{
    WriteFile(UserFile(), "{}");
    // The file is first made readable by everyone, so the 0600 mode checked afterwards must come
    // from the store's save.
    fs::permissions(UserFile(), fs::perms(0644), fs::perm_options::replace);
    config.SetToken("secret");
    struct stat st = {};
    ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
    // Only the owner may read or write the saved token file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(UserFile().parent_path().c_str(), &st), 0);
    // The user folder is limited to its owner as well.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
