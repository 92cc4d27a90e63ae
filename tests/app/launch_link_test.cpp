/*
 * Checks the launch-link helpers directly, without starting the program: reading a leading number,
 * choosing a road from the command line, writing and reading the hand-over file
 * pending_launch.txt, refusing linked cache folders through a message box, reading host.json for
 * the update check, and turning a refused start into a notice. Most tests are tables of cases
 * walked by one loop. Each failed expectation carries the case's text or name, so a broken row can
 * be found. Every test works in its own TempDir folders, so no state passes between tests.
 */
#include "app/app_entry.h"
#include "app/app_launch_link.h"
#include "core/language_manager.h"

#include "support/linked_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

namespace fs = std::filesystem;
using testing_support::Describe;
using testing_support::LinkedFolder;
using testing_support::PlantLinkedFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The rows expect ParseLeadingInt32 to skip leading whitespace, take one optional sign and then
// digits, and stop at the first non-digit ("570/" gives 570, "1e3" gives 1). It gives nothing when
// no digit follows the sign or the value leaves the 32-bit int range: both limits pass, while
// "2147483648" and "-2147483649" fail.
TEST(LaunchLinkTest, LeadingNumber)
{
    // The lowest row is written as -2147483647 - 1 because 2147483648 alone does not fit an int
    // literal, so negating it would not give an int.
    struct Case
    {
        const char* text;
        std::optional<int> value;
    } const cases[] = {
        {"123", 123},       {"570/", 570},       {"  42", 42},          {"\t\n7x", 7},
        {"+5", 5},          {"-1", -1},          {"0", 0},              {"-2147483648", -2147483647 - 1},
        {"2147483647", 2147483647},              {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},           {"99999999999999999999", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt},{"-", std::nullopt},  {" +x1", std::nullopt},
        {"1e3", 1},
    };
    // The text is printed in quotes so that empty and whitespace-only cases can be told apart in a
    // failure.
    for (const Case& c : cases)
        EXPECT_EQ(ParseLeadingInt32(c.text), c.value) << '"' << c.text << '"';
}

// One row: the arguments given after the program name, the road expected, the link number expected
// (-1 when no link is taken) and the user name expected.
struct CommandLineCase
{
    std::vector<std::string_view> arguments;
    LaunchRoad road;
    int appid;
    std::string userName;
};

TEST(LaunchLinkTest, CommandLineChoosesTheRoad)
{
    const CommandLineCase cases[] = {
        {{}, LaunchRoad::PlainStart, -1, ""},
        {{"--loginsuccessfull"}, LaunchRoad::PlainStart, -1, ""},
        {{"--skip-update"}, LaunchRoad::UpdateCheck, -1, ""},
        {{"--loginsuccessfull", "--skip-update", "--username=ann"}, LaunchRoad::SignedIn, -1, "ann"},
        {{"--skip-update", "--loginsuccessfull", "--username=a", "--username=b"}, LaunchRoad::SignedIn, -1, "b"},
        {{"--skip-update", "--loginsuccessfull", "--username="}, LaunchRoad::SignedIn, -1, ""},
        {{"--Skip-Update", "--loginsuccessful"}, LaunchRoad::PlainStart, -1, ""},
        {{"kzl://launch/123"}, LaunchRoad::LaunchLink, 123, ""},
        {{"--skip-update", "rvo://launch/123"}, LaunchRoad::LaunchLink, 123, ""},
        {{"--skip-update", "kzl://launch/570/"}, LaunchRoad::LaunchLink, 570, ""},
        {{"kzl://launch/5", "rvo://launch/6"}, LaunchRoad::LaunchLink, 5, ""},
        {{"--skip-update", "--loginsuccessfull", "kzl://launch/9"}, LaunchRoad::LaunchLink, 9, ""},
        {{"--skip-update", "kzl://launch/-1"}, LaunchRoad::UpdateCheck, -1, ""},
        {{"kzl://launch/-1", "kzl://launch/8"}, LaunchRoad::PlainStart, -1, ""},
        {{"--skip-update", "kzl://launch/abc"}, LaunchRoad::InvalidLaunchLink, -1, ""},
        {{"kzl://launch/4294967296"}, LaunchRoad::InvalidLaunchLink, -1, ""},
        {{"kzl://launch/"}, LaunchRoad::InvalidLaunchLink, -1, ""},
        {{"KZL://launch/5", "kzl://Launch/5"}, LaunchRoad::PlainStart, -1, ""},
    };
    // A link whose number is not digits, overflows or is missing gives InvalidLaunchLink with
    // appid left at -1.
    for (const CommandLineCase& c : cases)
    {
        // Parsing and choosing are two steps: ChooseLaunchRoad works only from the parsed result.
        const LauncherCommandLine parsed = ParseLauncherCommandLine(c.arguments);
        std::string joined;
        for (const std::string_view argument : c.arguments)
            joined += std::string(argument) + " ";
        EXPECT_EQ(ChooseLaunchRoad(parsed), c.road) << joined;
        EXPECT_EQ(parsed.launchAppid, c.appid) << joined;
        EXPECT_EQ(parsed.userName, c.userName) << joined;
    }
}

// The file holds just the decimal number, with no newline. The cache folder is created when
// missing, and a second write replaces the first (123, then -7). Nothing but the file itself is
// left in the folder.
TEST(LaunchLinkTest, HandOverFileHoldsTheNumberOnly)
{
    TempDir dir;
    const fs::path cache = dir / "appcache";
    ASSERT_TRUE(WritePendingLaunchFile(cache, 123).ok);
    EXPECT_EQ(ReadFile(cache / "pending_launch.txt"), "123");
    ASSERT_TRUE(WritePendingLaunchFile(cache, -7).ok);
    EXPECT_EQ(ReadFile(cache / "pending_launch.txt"), "-7");
    EXPECT_EQ(testing_support::ListTree(cache), std::vector<std::string>{"pending_launch.txt"});
}

// A plain file where the cache folder belongs makes the write report ok false with a non-empty
// error text, rather than throw.
TEST(LaunchLinkTest, HandOverFileFailureIsReported)
{
    TempDir dir;
    WriteFile(dir / "appcache", "a file where the folder should be");
    const PendingLaunchWrite written = WritePendingLaunchFile(dir / "appcache", 5);
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.empty());
}

// A cache folder moved elsewhere and linked back takes the hand-over when it leads to a folder of ours
// closed to others; any other link is refused, and since whoever clicked the link reads no terminal, the
// user is told in a message box naming the folder and why, in their language (English after Russian).
TEST(LaunchLinkTest, ALinkedCacheFolderTakesTheHandOverOrTheUserIsTold)
{
    // The expected English box text for a given cache path, which the refusal names as it was
    // given, not as the link resolves.
    const auto english = [](const std::string& cache) {
        return "The launch link could not be handed to the launcher: its cache folder cannot be used.\n" + cache +
               " is a symbolic link to a folder other users can write.";
    };
    // The Russian text, then a blank line, then the English text.
    const auto russian = [&](const std::string& cache) {
        return "Ссылку запуска не удалось передать лаунчеру: его папку кэша нельзя использовать.\n" + cache +
               " — символическая ссылка на папку, в которую могут писать другие пользователи.\n\n" + english(cache);
    };
    struct Case
    {
        const char* name;
        unsigned mode; // of the folder the link leads to
        const char* locale;
        std::function<std::string(const std::string& cache)> told; // null: handed over
    };
    // Mode 0755 lets the hand-over through, while 0777 (writable by others) is refused.
    const Case cases[] = {
        {"ours, closed to others", 0755, "en_GB.UTF-8", nullptr},
        {"open to others", 0777, "en_GB.UTF-8", english},
        {"open to others, Russian", 0777, "ru_RU.UTF-8", russian},
    };
    // Each case builds its folders afresh, so a file handed over in one case cannot be seen by the
    // next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path cache = dir / "launcher/appcache";
        fs::create_directories(dir / "launcher");
        fs::create_directories(dir / "other-disk/cache");
        // chmod sets the mode exactly, whatever the umask, so 0777 really leaves the folder
        // writable by others.
        chmod((dir / "other-disk/cache").c_str(), c.mode);
        // The cache path is the link itself; its parent "launcher" was created first so the link
        // can be made there.
        fs::create_directory_symlink(dir / "other-disk/cache", cache);
        std::vector<std::string> boxes;
        // The callback collects the box texts instead of showing them, so the test can compare
        // every message asked for.
        const bool handedOver =
            HandOverLaunchLinkFile(cache, 570, c.locale, [&](const std::string& text) { boxes.push_back(text); });
        if (!c.told)
        {
            EXPECT_TRUE(handedOver);
            EXPECT_TRUE(boxes.empty());
            // Written through the link, the file lands in the target folder, and reading it back
            // through the link gives the same number.
            EXPECT_EQ(ReadFile(dir / "other-disk/cache/pending_launch.txt"), "570");
            EXPECT_EQ(ReadPendingLaunchFile(cache / "pending_launch.txt").appid, 570);
            continue;
        }
        EXPECT_FALSE(handedOver);
        EXPECT_EQ(boxes, std::vector<std::string>{c.told(cache.string())});
        // A refused hand-over leaves the target folder without any file at all.
        EXPECT_TRUE(fs::is_empty(dir / "other-disk/cache"));
    }
    // A folder of ours in a folder others can write (reached directly or through a second link) could be
    // swapped for theirs: refused alike, the folder on its way named.
    for (const LinkedFolder kind : {LinkedFolder::InFolderOthersCanWrite, LinkedFolder::LinkIntoFolderOthersCanWrite})
    {
        SCOPED_TRACE(Describe(kind));
        TempDir dir, scratch;
        const fs::path cache = dir / "launcher/appcache";
        // PlantLinkedFolder gives the folder the link finally leads to; the message must name that
        // folder's parent, the one others can write.
        const fs::path target = PlantLinkedFolder(scratch.Path(), cache, kind);
        std::vector<std::string> boxes;
        // With the "C" locale the message is English alone, with no second language before it.
        EXPECT_FALSE(HandOverLaunchLinkFile(cache, 570, "C", [&](const std::string& text) { boxes.push_back(text); }));
        EXPECT_EQ(boxes, std::vector<std::string>{"The launch link could not be handed to the launcher: its cache folder cannot "
                                                  "be used.\nOther users can write to " + target.parent_path().string() + "."});
        EXPECT_TRUE(fs::is_empty(target));
    }
}

// ReadPendingLaunchFile reports exists whenever anything is at the path, even a folder. appid is a
// leading number, with surrounding whitespace allowed (" 12\n" gives 12), and nothing for empty or
// non-numeric content.
TEST(LaunchLinkTest, ReadingTheHandOverFile)
{
    struct Case
    {
        const char* content;
        std::optional<int> appid;
    } const cases[] = {{"999", 999}, {" 12\n", 12}, {"0", 0}, {"-5", -5}, {"abc", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases)
    {
        TempDir dir;
        WriteFile(dir / "pending_launch.txt", c.content);
        const PendingLaunchFile file = ReadPendingLaunchFile(dir / "pending_launch.txt");
        EXPECT_TRUE(file.exists) << c.content;
        EXPECT_EQ(file.appid, c.appid) << c.content;
    }
    TempDir dir;
    EXPECT_FALSE(ReadPendingLaunchFile(dir / "pending_launch.txt").exists);
    fs::create_directory(dir / "pending_launch.txt");
    const PendingLaunchFile folder = ReadPendingLaunchFile(dir / "pending_launch.txt");
    EXPECT_TRUE(folder.exists);
    EXPECT_FALSE(folder.appid);
    // A number cut off where the reader stops is not taken for a smaller one.
    WriteFile(dir / "long.txt", std::string(250, ' ') + "123456789");
    EXPECT_FALSE(ReadPendingLaunchFile(dir / "long.txt").appid);
}

// Two reads of an unchanged file give equal stamps. Rewriting even the same number gives a new
// stamp, so a second hand-over of one number can be told from the first.
TEST(LaunchLinkTest, AReplacedHandOverFileHasANewStamp)
{
    TempDir dir;
    const fs::path cache = dir / "appcache";
    ASSERT_TRUE(WritePendingLaunchFile(cache, 1).ok);
    const FileStamp first = ReadPendingLaunchFile(cache / "pending_launch.txt").stamp;
    EXPECT_EQ(ReadPendingLaunchFile(cache / "pending_launch.txt").stamp, first);
    ASSERT_TRUE(WritePendingLaunchFile(cache, 1).ok);
    EXPECT_NE(ReadPendingLaunchFile(cache / "pending_launch.txt").stamp, first);
}

// The default is kDefaultServerAddress and port 8090 when there is no file, the file is not JSON
// or it is not an object. A non-string address discards the whole file: the address-5 row also
// drops its valid port 9002. A bad port only falls back to 8090 on its own, whether it is the
// string "9003", 1e12, -1 or even 443.0.
TEST(LaunchLinkTest, UpdateCheckHost)
{
    struct Case
    {
        const char* hostJson; // nullptr: no file
        std::string address;
        int port;
    } const cases[] = {
        {nullptr, kDefaultServerAddress, 8090},
        {"not json", kDefaultServerAddress, 8090},
        {"[1,2]", kDefaultServerAddress, 8090},
        {R"({"address":"10.0.0.5","port":9000})", "10.0.0.5", 9000},
        {R"({"port":9001})", kDefaultServerAddress, 9001},
        {R"({"address":"h"})", "h", 8090},
        {R"({"address":5,"port":9002})", kDefaultServerAddress, 8090},
        {R"({"address":"h","port":"9003"})", "h", 8090},
        {R"({"address":"h","port":1e12})", "h", 8090},
        {R"({"address":"h","port":-1})", "h", 8090},
        {R"({"address":"h","port":443.0})", "h", 8090},
    };
    // A null hostJson leaves the folder without host.json, giving the no-file case.
    for (const Case& c : cases)
    {
        TempDir dir;
        if (c.hostJson)
            WriteFile(dir / "host.json", c.hostJson);
        const HostConfig host = ReadUpdateCheckHost(dir.Path());
        EXPECT_EQ(host.address, c.address) << (c.hostJson ? c.hostJson : "(none)");
        EXPECT_EQ(host.port, c.port) << (c.hostJson ? c.hostJson : "(none)");
    }
}

// A start that a launch link or the tray's menu asked for, refused because another user could change the
// game, is told in a message box: the folder or file and what to do in the launcher's language, followed
// by the English text where that language is another. Every other refusal is left to the game's page.
TEST(LaunchLinkTest, AStartRefusedBecauseAnotherUserCouldChangeTheGameIsToldInAMessageBox)
{
    // Two real language tables from the data folder; the lambdas turn them into key lookups of the
    // kind RefusedOutsideStartNotice takes.
    LanguageManager russian(HALVANE_DATA_DIR, "ru");
    LanguageManager english(HALVANE_DATA_DIR, "en");
    const auto ru = [&](std::string_view key) { return russian.Get(key); };
    const auto en = [&](std::string_view key) { return english.Get(key); };
    platform::FolderProblem folder;
    folder.path = "/games/lib/common/NorthernFrontier";
    folder.refusal = platform::FolderRefusal::OtherUser;
    // The one refusal that earns a box: reason Untrusted, carrying a folder problem of kind
    // OtherUser that names the game's folder.
    const std::optional<RefusedLaunch> refused = RefusedLaunch{1001, "/games/lib", LaunchRefusal::Untrusted, folder};

    const std::string englishText =
        "The game could not be started: another user owns the folder /games/lib/common/NorthernFrontier.\nOnly its "
        "owner or an administrator can change it: choose a library folder of your own and install the game there again.";
    // With English as the only lookup and an empty second one, the notice is the English text
    // alone. With Russian first and English second, it is the Russian text, a blank line, then the
    // English.
    EXPECT_EQ(RefusedOutsideStartNotice(refused, en, {}), englishText);
    EXPECT_EQ(RefusedOutsideStartNotice(refused, ru, en),
              "Не удалось запустить игру: другой пользователь владеет папкой /games/lib/common/NorthernFrontier.\n"
              "Изменить это могут только владелец или администратор: выберите свою папку библиотеки и установите игру "
              "туда заново.\n\n" + englishText);

    // Every other reason, with no folder problem, gives no notice, and so does no refusal at all.
    for (const LaunchRefusal reason : {LaunchRefusal::ProgramMissing, LaunchRefusal::GameFolderMissing,
                                       LaunchRefusal::ProgramOutsideFolder, LaunchRefusal::GameStillRunning, LaunchRefusal::AnotherStarting,
                                       LaunchRefusal::ElevationDeclined, LaunchRefusal::StartFailed})
        EXPECT_EQ(RefusedOutsideStartNotice(RefusedLaunch{1001, "/games/lib", reason, std::nullopt}, en, {}), std::nullopt);
    EXPECT_EQ(RefusedOutsideStartNotice(std::nullopt, en, {}), std::nullopt);
}

} // namespace
