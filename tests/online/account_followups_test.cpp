// The account's follow-up services: the favourites file, the avatar cache, download, texture hand-over
// and upload, and the settings download and upload, against the fake back end.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/background_writer.h"
#include "online/account_service.h"
#include "online/avatar_service.h"
#include "online/favorites_service.h"
#include "online/user_settings_service.h"
#include "platform/atomic_file.h"
#include "online_fixtures.h"
#include "support/held_writes.h"

namespace {

using namespace online_test;
using nlohmann::json;
namespace fs = std::filesystem;

// The PNG signature followed by a body; the explicit length keeps all eight signature bytes,
// including the 0x1a byte.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "png-body";
// The JPEG start bytes followed by a body; the fourth byte matters, since the three-byte prefix
// alone is typed as nothing in the helper test below.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg-body";
// A RIFF container naming WEBP; the explicit length of 20 (4 + 4 + 4 + 8) is needed because the
// size field holds NUL bytes, where a plain C string would end.
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 body", 20);

//-----------------------------------------------------------------------------------------------------------
// Favourites
//-----------------------------------------------------------------------------------------------------------

// A signed-in user "tester" with the token "T-123".
class SignedInTest : public OnlineTest
{
protected:
    // Each derived SetUp here calls the base first, so the config is made only after the base
    // fixture has set up.
    void SetUp() override
    {
        OnlineTest::SetUp();
        config = MakeConfig("T-123");
    }
    // Owned by the fixture and handed to services as a raw pointer, so every service made from it
    // must be gone before the fixture ends.
    std::unique_ptr<ConfigManager> config;
};

using FavoritesTest = SignedInTest;

// AddFavorite returns false when it adds a number and true when the number was already there.
// Removal keeps the remaining order of insertion, so adding 30, 10 and 20 and then removing 10
// leaves [30,20] rather than a sorted list.
TEST_F(FavoritesTest, ChangesAreWrittenAndReadBackOnlyWhenTheyChangeSomething)
{
    FavoritesService favorites(config.get());
    EXPECT_FALSE(favorites.AddFavorite(30));
    EXPECT_FALSE(favorites.AddFavorite(10));
    EXPECT_FALSE(favorites.AddFavorite(20));
    favorites.RemoveFavorite(10);
    const std::string path = favorites.GetFavoritesPath();
    EXPECT_EQ(json::parse(testing_support::ReadFile(path)), json::parse(R"({"favorites":[30,20]})"));
    // The file text is compared exactly: four-space indents and no trailing newline.
    EXPECT_EQ(testing_support::ReadFile(path), "{\n    \"favorites\": [\n        30,\n        20\n    ]\n}");

    // An existing favourite and a missing one change nothing, the file included.
    testing_support::WriteFile(path, "sentinel");
    // If this or the removal of a missing number wrote the file, the sentinel would be
    // overwritten; it survives, so neither wrote.
    EXPECT_TRUE(favorites.AddFavorite(30));
    favorites.RemoveFavorite(99);
    EXPECT_EQ(testing_support::ReadFile(path), "sentinel");
    EXPECT_TRUE(favorites.IsFavorite(20));
    EXPECT_FALSE(favorites.IsFavorite(10));

    // An explicit save replaces the sentinel, so a second service reading the same path gets
    // [30,20] back.
    favorites.SaveFavorites();
    FavoritesService reread(config.get());
    reread.LoadFavorites();
    EXPECT_EQ(reread.GetFavorites(), (std::vector<int>{30, 20}));
    // (written through a temporary file that is gone afterwards)
    EXPECT_EQ(testing_support::ListTree(fs::path(path).parent_path()).size(), 2u);  // user.json and favorites.json
}

// A mark goes to the background writer; a profile load while the disk still holds the write reads the list
// as the write will leave it, instead of bringing back the old file's.
TEST_F(FavoritesTest, ALoadWhileTheWriteIsHeldKeepsTheNewList)
{
    // A fresh writer for this test only; favourites given to it are saved off the calling thread.
    BackgroundWriter writer;
    testing_support::HeldWrites held;  // (lets go before the writer stops)
    // Each write is routed into the holder, which keeps it unfinished until Release, so the disk
    // still holds the seeded [1] meanwhile.
    writer.SetFileWriter(held.Writer());
    FavoritesService favorites(config.get(), &writer);
    testing_support::WriteFile(favorites.GetFavoritesPath(), R"({"favorites":[1]})");
    favorites.LoadFavorites();
    // False because 2 is new; the write it queues is what the holder catches.
    EXPECT_FALSE(favorites.AddFavorite(2));
    // Without this wait the load below could run before the write exists, and would test nothing.
    ASSERT_TRUE(held.WaitForWrites(1));
    // The disk still says [1] here; the load must still give [1,2], the list the pending write
    // will leave.
    favorites.LoadFavorites();
    EXPECT_EQ(favorites.GetFavorites(), (std::vector<int>{1, 2}));
    // Release comes before Stop, as the note on the holder requires; only then does the file on
    // disk reach [1,2].
    held.Release();
    writer.Stop();
    EXPECT_EQ(json::parse(testing_support::ReadFile(favorites.GetFavoritesPath())), json::parse(R"({"favorites":[1,2]})"));
}

// Text that is not JSON, a map or a string in place of the list, a bare array and an empty file
// each leave the loaded [1,2] untouched. So does a missing file.
TEST_F(FavoritesTest, ABrokenFileKeepsTheList)
{
    FavoritesService favorites(config.get());
    testing_support::WriteFile(favorites.GetFavoritesPath(), R"({"favorites":[1,2]})");
    favorites.LoadFavorites();
    for (const char* text : {"not json", R"({"favorites":{"a":1}})", R"({"favorites":[1,"x"]})", R"([3])", ""})
    {
        testing_support::WriteFile(favorites.GetFavoritesPath(), text);
        favorites.LoadFavorites();
        EXPECT_EQ(favorites.GetFavorites(), (std::vector<int>{1, 2})) << text;
    }
    fs::remove(favorites.GetFavoritesPath());
    favorites.LoadFavorites();
    EXPECT_EQ(favorites.GetFavorites(), (std::vector<int>{1, 2}));
}

//-----------------------------------------------------------------------------------------------------------
// Settings
//-----------------------------------------------------------------------------------------------------------

using UserSettingsTest = SignedInTest;

// Each row gives a reply, whether it parses, and the fields expected; an empty optional means the
// field was not taken.
TEST_F(UserSettingsTest, ReplyTable)
{
    struct Case
    {
        const char* reply;
        bool parsed;
        std::optional<int> theme;
        std::optional<int> language;
        std::optional<bool> autoRun;
        std::int64_t changedAt;
    };
    // "ru" maps to 1 and "en" to 0. A theme of 21, -1 or 5.7 is dropped, and so is a non-number
    // changed_at, which leaves 0, while the reply still parses. A wrong type for language or
    // auto_run rejects the whole reply.
    const Case cases[] = {
        {R"({"theme":5,"language":"ru","auto_run":true,"changed_at":1786000000})", true, 5, 1, true, 1786000000},
        {R"({"theme":21})", true, {}, {}, {}, 0},
        {R"({"theme":-1,"language":"en"})", true, {}, 0, {}, 0},
        {R"({"theme":5.7,"language":"de","changed_at":"soon"})", true, {}, 0, {}, 0},
        {R"({})", true, {}, {}, {}, 0},
        {R"(not json)", false, {}, {}, {}, 0},
        {R"({"theme":7,"language":1})", false, {}, {}, {}, 0},  // (nothing of a broken reply is taken)
        {R"({"auto_run":"yes"})", false, {}, {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        const std::optional<CloudSettings> settings = UserSettingsService::ParseSettingsReply(c.reply);
        ASSERT_EQ(settings.has_value(), c.parsed);
        if (!settings)
            continue;
        EXPECT_EQ(settings->theme, c.theme);
        EXPECT_EQ(settings->language, c.language);
        EXPECT_EQ(settings->autoRun, c.autoRun);
        EXPECT_EQ(settings->changedAt, c.changedAt);
    }
    // At least one rejected reply must have logged this prefix.
    EXPECT_NE(LogText().find("Failed to parse cloud settings: "), std::string::npos);
}

// The user's latest choice wins: the arrived settings only when they are newer, the local ones are sent
// when they are, and equal times (no choice on either side, as for a new user) change nothing.
TEST(UserSettingsRule, TheLatestChoiceWins)
{
    // Builds settings in which only the time of the choice is set; the rule under test reads
    // nothing else.
    const auto at = [](std::int64_t time) {
        CloudSettings settings;
        settings.changedAt = time;
        return settings;
    };
    // The first argument is the local time. Equal times keep both sides; a newer arrival is
    // adopted (100 against 200); a newer local choice is uploaded (200 against 100).
    EXPECT_EQ(ChooseSettingsSync(0, at(0)), SettingsSync::Keep);
    EXPECT_EQ(ChooseSettingsSync(100, at(100)), SettingsSync::Keep);
    EXPECT_EQ(ChooseSettingsSync(0, at(100)), SettingsSync::Adopt);
    EXPECT_EQ(ChooseSettingsSync(100, at(200)), SettingsSync::Adopt);
    EXPECT_EQ(ChooseSettingsSync(100, at(0)), SettingsSync::Upload);
    EXPECT_EQ(ChooseSettingsSync(200, at(100)), SettingsSync::Upload);
}

TEST_F(UserSettingsTest, DownloadHandsTheReplyOverWithoutWritingIt)
{
    // The token getter reads `token` by reference, so clearing it further down signs the service
    // out without rebuilding it.
    ServeJson("/api/user/data/settings", R"({"theme":5,"language":"ru","auto_run":true})");
    std::string token = "T-123";
    UserSettingsService settings(client.get(), config.get(), [&token] { return token; });
    settings.LoadUserSettings();
    // The download runs off the test's thread; the test polls until the loading flag drops.
    ASSERT_TRUE(WaitUntil([&] { return !settings.IsLoading(); }));
    const auto requests = backend.RequestsTo("GET", "/api/user/data/settings");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer T-123");
    // Downloading alone must not create the config file; only adoption writes.
    EXPECT_FALSE(fs::exists(config->GetConfigPath())) << "nothing is written before it is adopted";
    // The arrived settings are handed over once; a second take gives nothing.
    const std::optional<CloudSettings> arrived = settings.TakeArrivedSettings();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->theme, 5);
    EXPECT_FALSE(settings.TakeArrivedSettings()) << "taken once";

    // Adoption writes to the config file; the language goes in as the code "ru" even though the
    // parsed settings hold it as 1.
    UserSettingsService::AdoptSettings(*arrived, *config);
    const json written = json::parse(testing_support::ReadFile(config->GetConfigPath()));
    EXPECT_EQ(written.value("theme", -1), 5);
    EXPECT_EQ(written.value("language", ""), "ru");
    EXPECT_EQ(written.value("auto_run", false), true);

    // With an empty token the load returns at once, with no loading flag and no second request to
    // the back end.
    token.clear();  // (signed out: nothing is asked)
    settings.LoadUserSettings();
    EXPECT_FALSE(settings.IsLoading());
    EXPECT_EQ(backend.RequestsTo("GET", "/api/user/data/settings").size(), 1u);
}

TEST_F(UserSettingsTest, LateReplyAppliesNothingAndStopEndsTheWait)
{
    // The back end holds this reply until released, so the download's wait runs out first.
    testing_support::FakeRoute late;  // (held until the download has stopped waiting for it)
    late.path = "/api/user/data/settings";
    late.reply = testing_support::JsonReply(R"({"theme":9})");
    late.held = true;
    backend.SetRoute(late);
    UserSettingsTimings timings;
    // A short wait keeps the test fast; after it the loading flag drops with nothing arrived.
    timings.downloadWait = 50ms;
    UserSettingsService settings(client.get(), config.get(), [] { return std::string("T-123"); }, timings);
    settings.LoadUserSettings();
    ASSERT_TRUE(WaitUntil([&] { return !settings.IsLoading(); }));
    EXPECT_FALSE(settings.TakeArrivedSettings());
    // The reply is let go only after the service has stopped waiting, so it arrives late.
    backend.ReleaseHeldReplies();
    // A reply reaching the service after its wait has ended must still not be handed over.
    settings.Stop();  // (joins the worker, which has the late reply by then)
    EXPECT_FALSE(settings.TakeArrivedSettings());
    // After Stop, loading is refused: the flag never rises.
    settings.LoadUserSettings();  // (stopped: refused)
    EXPECT_FALSE(settings.IsLoading());
}

// The sixteen settings and the time of the choice, which the next download compares: each under its key
// with its value (none of them the default), and nothing else (the scale and the start section stay on
// this machine).
TEST_F(UserSettingsTest, UploadPostsTheSixteenSettingsAndTheirTime)
{
    // Every value differs from its default, so a field sent from defaults would show. The default
    // section and the window scale are set too and must be absent from the body.
    const UISettings ui{.title_bar_height = 44.5f, .play_button_width = 180.25f, .gear_button_size = 48.0f,
                        .gear_button_padding = 6.5f, .window_min_width = 800, .window_min_height = 600,
                        .left_panel_width = 300.5f, .right_panel_width = 120.0f, .library_icon_size = 24,
                        .library_columns = 3, .ruzod_columns = 4, .animation_speed = 0.75f,
                        .enable_animations = false, .default_section = 3, .window_scale_ui = 1.25f};
    config->SetUISettings(ui);
    config->SetTheme(7);
    // 1 is sent as "ru", the reverse of the reply parsing above.
    config->SetLanguageSetting(1);
    config->SetAutoRun(true);
    config->SetSettingsChangedAt(1786000000);
    UserSettingsService settings(client.get(), config.get(), [] { return std::string("T-123"); });
    // The request count is checked right after this call with no waiting, so the upload is
    // recorded by the time the call returns.
    settings.UploadUserSettings();
    const auto requests = backend.RequestsTo("POST", "/api/user/data/settings");
    ASSERT_EQ(requests.size(), 1u);
    // The body is compared as parsed JSON, so key order and spacing do not matter, but an extra or
    // missing key fails.
    EXPECT_EQ(json::parse(requests[0].body), json::parse(R"({
        "title_bar_height": 44.5, "play_button_width": 180.25, "gear_button_size": 48.0,
        "gear_button_padding": 6.5, "window_min_width": 800, "window_min_height": 600,
        "left_panel_width": 300.5, "right_panel_width": 120.0, "library_icon_size": 24,
        "library_columns": 3, "ruzod_columns": 4, "animation_speed": 0.75, "enable_animations": false,
        "theme": 7, "language": "ru", "auto_run": true, "changed_at": 1786000000})"));
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer T-123");
}

//-----------------------------------------------------------------------------------------------------------
// Avatar
//-----------------------------------------------------------------------------------------------------------

TEST(AvatarHelpers, PictureTypeAndDownloadAddress)
{
    // Turns a test string into the byte span the type detector takes.
    const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // A RIFF container naming AVI, a bare "RIFF", three JPEG bytes, GIF data and an empty input
    // all give no extension.
    const std::pair<std::string, std::string> types[] = {
        {kPng, ".png"}, {kJpeg, ".jpg"}, {kWebp, ".webp"}, {std::string("RIFF\x10\0\0\0AVI x", 14), ""}, {"RIFF", ""},
        {"\xFF\xD8\xFF", ""}, {"GIF89a....", ""}, {"", ""},
    };
    for (const auto& [content, extension] : types)
        EXPECT_EQ(AvatarService::DetectImageExtension(std::span<const std::uint8_t>(bytes(content))), extension)
            << content;
    // The path overload gives no extension for a file that cannot be read.
    EXPECT_EQ(AvatarService::DetectImageExtension(std::string("/no/such/file")), "");

    // A relative path, with or without a leading slash, is joined to the configured host and port;
    // a full http or https address is kept as it is.
    EXPECT_EQ(AvatarService::BuildAvatarDownloadUrl("/a/u.png", "h", 81), "http://h:81/a/u.png");
    EXPECT_EQ(AvatarService::BuildAvatarDownloadUrl("a/u.png", "h", 81), "http://h:81/a/u.png");
    EXPECT_EQ(AvatarService::BuildAvatarDownloadUrl("https://cdn/u.png", "h", 81), "https://cdn/u.png");
    EXPECT_EQ(AvatarService::BuildAvatarDownloadUrl("http://cdn/u.png", "h", 81), "http://cdn/u.png");
}

// Fake textures: a file makes a texture unless it starts with "BAD".
struct FakeTextures
{
    // Paths each texture load was asked for, in order.
    std::vector<std::string> loaded;
    // Texture ids handed to the delete hook, in order.
    std::vector<std::uint32_t> deleted;
    // Ids start at 100, so 0 is only ever returned for a failed load.
    std::uint32_t next = 100;

    AvatarTextureLink Link()
    {
        AvatarTextureLink link;
        // Records the path, then fails with 0 when the file starts with "BAD" (rfind at position 0
        // tests only the start), else hands out the next id.
        link.loadTexture = [this](const std::string& path) -> std::uint32_t {
            loaded.push_back(path);
            return testing_support::ReadFile(path).rfind("BAD", 0) == 0 ? 0 : next++;
        };
        link.deleteTexture = [this](std::uint32_t texture) { deleted.push_back(texture); };
        return link;
    }
};

class AvatarTest : public SignedInTest
{
protected:
    void SetUp() override
    {
        SignedInTest::SetUp();
        // Both services get links to the same fake, so loads and deletes from either land in one
        // record.
        account = std::make_unique<AccountService>(client.get(), config.get(), textures.Link());
        avatar = std::make_unique<AvatarService>(client.get(), config.get(), account.get(), textures.Link());
    }

    // The avatar service goes first, since it was given a raw pointer to the account; both go
    // before the base tear-down, so neither outlives the client or config it uses.
    void TearDown() override
    {
        avatar.reset();
        account.reset();
        SignedInTest::TearDown();
    }

    // Avatars live in an "avatars" folder under the application cache folder.
    fs::path AvatarDir() const { return fs::path(config->GetAppCacheDir()) / "avatars"; }
    std::vector<std::string> AvatarFiles() const { return testing_support::ListTree(AvatarDir()); }

    // Runs the frame pump until no avatar load runs.
    bool PumpUntilIdle()
    {
        // The pump runs on every poll because a finished download becomes a texture only inside
        // ProcessPendingAvatar.
        return WaitUntil([&] {
            avatar->ProcessPendingAvatar();
            return !avatar->IsAvatarLoading();
        });
    }

    void ServeAvatar(const std::string& bytes)
    {
        // The route is served as a file reply, and the account gets a full address, which the
        // download address rule keeps unchanged.
        backend.SetRoute("GET", "/a/u", testing_support::FileReply(bytes));
        account->SetAvatarUrl(backend.BaseUrl() + "/a/u");
    }

    FakeTextures textures;
    std::unique_ptr<AccountService> account;
    std::unique_ptr<AvatarService> avatar;
};

TEST_F(AvatarTest, CachePathIsAPlainFileInTheAvatarFolder)
{
    // The cache path is the user name with no extension; the extension comes later from the
    // picture's content.
    EXPECT_EQ(avatar->GetAvatarCachePath(), (AvatarDir() / "tester").string());
    // Names with separators or "..", a 201-character name and one with a newline all give an empty
    // path, so nothing is cached for them.
    for (const std::string& name : std::vector<std::string>{"../x", "a/b", "..", "a\\b", std::string(201, 'n'), "a\nb"})
    {
        // A config with its own token, whose user name is then replaced by the name under test.
        auto named = MakeConfig("T-1", "tester");
        named->SetUsername(name);
        AccountService other(client.get(), named.get());
        AvatarService service(client.get(), named.get(), &other, {});
        EXPECT_EQ(service.GetAvatarCachePath(), "") << name;
    }
}

TEST_F(AvatarTest, DownloadedPictureIsStoredByContentAndBecomesTheTexture)
{
    // Bytes of no known type are still stored, as .png.
    const std::pair<std::string, std::string> cases[] = {
        {kPng, "tester.png"}, {kJpeg, "tester.jpg"}, {kWebp, "tester.webp"}, {"unknown bytes", "tester.png"}};
    for (const auto& [bytes, file] : cases)
    {
        // Emptying the folder each round keeps the previous round's file from being taken as a
        // cached picture.
        fs::remove_all(AvatarDir());
        fs::create_directories(AvatarDir());
        ServeAvatar(bytes);
        // Cleared so that each round counts only its own request.
        backend.ClearRequests();
        avatar->LoadAvatar();
        ASSERT_TRUE(PumpUntilIdle()) << file;
        EXPECT_EQ(AvatarFiles(), std::vector<std::string>{file});  // (no temporary file left)
        EXPECT_EQ(testing_support::ReadFile(AvatarDir() / file), bytes);
        // The avatar's texture is the last id the fake handed out.
        EXPECT_EQ(account->GetAvatarTexture(), textures.next - 1);
        const auto requests = backend.RequestsTo("GET", "/a/u");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Header("Authorization"), "Bearer T-123");  // (the configured back end)
        // Clears the texture so that the next round starts with none.
        account->SetAvatarTexture(0);
    }
    EXPECT_NE(LogText().find("Avatar texture loaded: "), std::string::npos);
}

// The cached jpg loads as a failed texture and is removed; the webp gives the texture with no
// request made.
TEST_F(AvatarTest, CachedPictureIsUsedAndABrokenOneIsFetchedAgain)
{
    ServeAvatar(kPng);
    testing_support::WriteFile(AvatarDir() / "tester.jpg", "BAD");
    testing_support::WriteFile(AvatarDir() / "tester.webp", kWebp);
    avatar->LoadAvatar();
    // A usable cached picture is applied during LoadAvatar itself, so no load is left running.
    EXPECT_FALSE(avatar->IsAvatarLoading());
    EXPECT_EQ(AvatarFiles(), std::vector<std::string>{"tester.webp"});
    EXPECT_NE(account->GetAvatarTexture(), 0u);
    EXPECT_TRUE(backend.RequestsTo("GET", "/a/u").empty());

    fs::remove(AvatarDir() / "tester.webp");
    // With only a broken cached file left, the picture is fetched again and the broken file is
    // overwritten.
    testing_support::WriteFile(AvatarDir() / "tester.png", "BAD");
    avatar->LoadAvatar();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(backend.RequestsTo("GET", "/a/u").size(), 1u);
    EXPECT_EQ(testing_support::ReadFile(AvatarDir() / "tester.png"), kPng);
}

TEST_F(AvatarTest, RequestFromAWorkerRunsAtTheNextFrameAndFailuresClearTheFlag)
{
    ServeAvatar(kPng);
    // A load asked for on another thread makes no texture there; the work waits for the next
    // frame's pump.
    std::thread([&] { avatar->LoadAvatar(); }).join();
    EXPECT_FALSE(avatar->IsAvatarLoading());
    EXPECT_TRUE(textures.loaded.empty());
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(AvatarFiles(), std::vector<std::string>{"tester.png"});

    fs::remove(AvatarDir() / "tester.png");
    // A 404 with an empty body yields no bytes: nothing is stored, and the loading flag still
    // clears, or the pump below would time out.
    account->SetAvatarUrl(backend.BaseUrl() + "/missing");  // (404 with an empty body: no bytes)
    backend.SetNotFoundReply(testing_support::TextReply("", 404));
    avatar->LoadAvatar();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(AvatarFiles().empty());
}

TEST_F(AvatarTest, TheCacheFileIsWrittenOffTheFrameThatGoesOnMeanwhile)
{
    ServeAvatar(kPng);
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::thread::id writerThread;
    // The hook blocks until released, like a slow disk, then writes the file whole through the
    // atomic writer.
    avatar->SetFileWriter([&](const std::string& path, std::span<const std::uint8_t> bytes) {
        std::unique_lock lock(mutex);
        entered = true;
        writerThread = std::this_thread::get_id();
        changed.notify_all();
        changed.wait(lock, [&] { return released; });  // (a disk that takes its time to flush)
        return platform::WriteFileAtomically(path, bytes);
    });
    avatar->LoadAvatar();
    {
        std::unique_lock lock(mutex);
        // Up to ten seconds for the write to begin; the lock is dropped at the end of the scope so
        // the hook can wait.
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return entered; }));
    }
    // The write hangs: the frame's pump returns every time, and no texture is made from a file not there.
    for (int frame = 0; frame < 100; ++frame)
        avatar->ProcessPendingAvatar();
    // The write ran on a thread other than the test's, so the frame did not block on it.
    EXPECT_NE(writerThread, std::this_thread::get_id());
    EXPECT_TRUE(avatar->IsAvatarLoading());
    // No texture exists yet, because the file it would be made from is not written.
    EXPECT_EQ(account->GetAvatarTexture(), 0u);
    {
        std::lock_guard lock(mutex);
        // Set under the lock so the hook's wait cannot miss it; the notify follows.
        released = true;
    }
    changed.notify_all();
    // Once released, the write finishes and the next pumps turn the file into the texture.
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(AvatarFiles(), std::vector<std::string>{"tester.png"});
    EXPECT_NE(account->GetAvatarTexture(), 0u);
}

class AvatarUploadTest : public AvatarTest
{
protected:
    // Uploads `path` and waits for the outcome.
    std::string Upload(const std::string& path)
    {
        // The upload runs off the test's thread; the helper waits for the uploading flag to drop,
        // then returns the status text.
        avatar->UploadAvatar(path);
        // A wait that times out is reported here, but the status is still returned, so the
        // caller's check shows too.
        EXPECT_TRUE(WaitUntil([&] { return !avatar->IsUploadingAvatar(); }));
        return avatar->GetUploadStatus();
    }
    // Sets the JSON reply the upload route gives.
    void ReplyWith(const std::string& body) { backend.SetRoute("POST", "/api/profile/avatar", testing_support::JsonReply(body)); }
};

TEST_F(AvatarUploadTest, FilesThatAreNotSentAndTheSizeLimit)
{
    // A non-ASCII file name; it appears unchanged in the form's filename field below.
    const fs::path picture = temp / "картинка.png";
    ReplyWith(R"({"error":"nope"})");
    // Bytes that are not valid UTF-8 are refused before any file is opened.
    EXPECT_EQ(Upload("bad\xff\xfe.png"), "Invalid path");
    EXPECT_EQ(Upload((temp / "missing.png").string()), "Cannot open file");
    // A folder cannot be opened as a file.
    EXPECT_EQ(Upload(temp.Path().string()), "Cannot open file");
    testing_support::WriteFile(picture, "");
    EXPECT_EQ(Upload(picture.string()), "File is empty or too large (max 5 MB)");
    // One byte over the limit is refused as too large; an empty file gets the same message.
    testing_support::WriteFile(picture, std::string(AvatarService::kMaxUploadBytes + 1, 'x'));
    EXPECT_EQ(Upload(picture.string()), "File is empty or too large (max 5 MB)");
    // None of the refused files reached the back end.
    EXPECT_TRUE(backend.RequestsTo("POST", "/api/profile/avatar").empty());

    // Exactly the limit is sent, so the limit is inclusive; the server's error text becomes the
    // status.
    testing_support::WriteFile(picture, std::string(AvatarService::kMaxUploadBytes, 'x'));
    EXPECT_EQ(Upload(picture.string()), "nope");
    const auto requests = backend.RequestsTo("POST", "/api/profile/avatar");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer T-123");
    const std::string& body = requests[0].body;
    // The body exceeds the file's size because of the multipart headers around it.
    EXPECT_EQ(body.size() > AvatarService::kMaxUploadBytes, true);
    // The content type follows the .png name, since the file itself holds only 'x' bytes.
    EXPECT_NE(body.find("Content-Disposition: form-data; name=\"avatar\"; filename=\"" + picture.string() +
                        "\"\r\nContent-Type: image/png\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(requests[0].Header("Content-Type").find("boundary=----NorvoGameBoundary"), std::string::npos);
}

TEST_F(AvatarUploadTest, ReplyTable)
{
    const fs::path picture = temp / "p.png";
    testing_support::WriteFile(picture, kPng);
    // An error field gives its text; an object without the expected fields, an array and an empty
    // body each get a fixed message.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"error":"Too big"})", "Too big"},
        {R"({})", "Unknown server response"},
        {R"([1])", "Unknown server response"},
        {"", "Empty response from server"},
    };
    for (const auto& [reply, status] : cases)
    {
        ReplyWith(reply);
        EXPECT_EQ(Upload(picture.string()), status) << reply;
    }
    ReplyWith("not json");
    // Text that is not JSON gives a status starting with this prefix followed by the parser's
    // words.
    EXPECT_EQ(Upload(picture.string()).rfind("JSON parse error: ", 0), 0u);
    // Clearing leaves an empty status.
    avatar->ClearUploadStatus();
    EXPECT_EQ(avatar->GetUploadStatus(), "");
}

TEST_F(AvatarUploadTest, AcceptedUploadReplacesTheAvatarUnderTheSameName)
{
    // A first avatar, so that the replacement has a texture to delete.
    ServeAvatar(kPng);
    avatar->LoadAvatar();
    ASSERT_TRUE(PumpUntilIdle());
    const std::uint32_t before = account->GetAvatarTexture();
    // A stray file under the user's name; it must be gone after the replacement.
    testing_support::WriteFile(AvatarDir() / "tester.png.jpg", "doubled");

    const std::string newPicture = kPng + "-new";
    backend.SetRoute("GET", "/a/new", testing_support::FileReply(newPicture));
    // An accepted upload replies with the new picture's address, which the back end serves with
    // new bytes.
    ReplyWith(json{{"avatar_url", backend.BaseUrl() + "/a/new"}}.dump());
    const fs::path picture = temp / "p.png";
    testing_support::WriteFile(picture, newPicture);
    // An empty status means the upload was accepted.
    EXPECT_EQ(Upload(picture.string()), "");
    EXPECT_EQ(account->GetAvatarUrl(), backend.BaseUrl() + "/a/new");

    // Pumps until the new picture is loaded and the account has a texture again.
    ASSERT_TRUE(WaitUntil([&] {
        avatar->ProcessPendingAvatar();
        return !avatar->IsAvatarLoading() && account->GetAvatarTexture() != 0;
    }));
    EXPECT_NE(account->GetAvatarTexture(), before);
    // The old texture is deleted exactly once, and the new picture is stored as tester.png in its
    // place.
    EXPECT_EQ(textures.deleted, std::vector<std::uint32_t>{before});
    EXPECT_EQ(AvatarFiles(), std::vector<std::string>{"tester.png"});
    EXPECT_EQ(testing_support::ReadFile(AvatarDir() / "tester.png"), newPicture);
}

} // namespace
