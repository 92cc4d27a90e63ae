/*
 * Tests the startup check of the updater: the plain-text search of the back end's version reply,
 * how a package address is built from its url, what a failed transfer prints, and the whole check
 * run against a fake back end. The fixture starts a FakeBackend, points the check at a temp
 * folder, and records error messages and process starts instead of showing or running them. Each
 * test sets the version route with Offer and the package route with ServePackage, then calls
 * Check. Afterwards it looks at what was started, which requests the back end saw, and that the
 * launcher folder holds no package or unpack folder.
 */
#include "app/startup_update_check.h"
#include "platform/sha256.h"

#include "platform/program_name.h"
#include "support/fake_backend.h"
#include "support/linked_folder.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The updater's program file name as the platform spells it. It is used both as the name of the
// entry in the package and as the name expected at the copy and at the target.
const std::string kUpdater = platform::ProgramFileName(platform::kUpdaterProgram);
// The bytes every test package holds for the program; reading the copy must give them back
// unchanged.
constexpr const char* kProgramBytes = "#!/bin/sh\necho new updater\n";

// A package whose only entry leaves the unpack folder: nothing in it may be unpacked.
std::string RefusedEntriesOnly(const fs::path& scratch)
{
    // The path goes two folders down and three up, so it ends one level above the unpack folder.
    // An unpack with only this entry writes nothing and returns false, as UnpackingRules checks.
    BuildZip(scratch, {{"a/b/../../../" + kUpdater, kProgramBytes}});
    // Returns the zip's bytes so they can be served; the built file stays at scratch.
    return ReadFile(scratch);
}

// Lets a case table alter a reply made by a helper in one expression: the reply is taken by value,
// changed and returned.
template <class Change>
FakeReply Changed(FakeReply reply, Change change)
{
    change(reply);
    return reply;
}

// FindUpdaterOffer searches the reply as text, not as parsed JSON: a key must be followed at once
// by a colon and a quote, and the value runs to the next quote.
TEST(UpdaterOfferTest, ReplyTextSearch)
{
    struct Case
    {
        const char* reply;
        std::string version, url;
    } const cases[] = {
        {R"({"version":"1.4.0","url":"/u.zip"})", "1.4.0", "/u.zip"},
        {R"({"url":"/u.zip","version":"1.4.0"})", "1.4.0", "/u.zip"},
        {R"({"version": "1.4.0", "url": "/u.zip"})", "", ""},        // a blank after the colon hides the value
        {R"({"version":"1.3.9 ","url":""})", "1.3.9 ", ""},
        {R"({"version":"a\"b","url":"/x"})", "a\\", "/x"},            // escapes are not decoded
        {R"({"version":"1.4.0)", "", ""},                             // no closing quote
        {R"({"x":{"version":"2"},"version":"3","url":"/p"})", "2", "/p"}, // the first occurrence counts
        {"", "", ""},
    };
    // Both fields are checked for every case, and the reply is printed with any failure.
    for (const Case& c : cases)
    {
        const UpdaterOffer offer = FindUpdaterOffer(c.reply);
        EXPECT_EQ(offer.version, c.version) << c.reply;
        EXPECT_EQ(offer.url, c.url) << c.reply;
    }
}

// An address is made only from a url that starts with "/" and is joined to the base, or from a
// complete http or https url that is passed through; anything else gives nullopt.
TEST(UpdaterOfferTest, PackageAddress)
{
    struct Case
    {
        std::string url;
        std::optional<std::string> address;
    } const cases[] = {
        {"/pkg/updater.zip", "http://h:8090/pkg/updater.zip"},
        {"http://cdn.example/u.zip", "http://cdn.example/u.zip"},
        {"https://cdn.example/u.zip", "https://cdn.example/u.zip"},
        {"pkg/updater.zip", std::nullopt},      // would run into the port: "http://h:8090pkg/..."
        {"@evil.example/u.zip", std::nullopt},  // would turn the host into a user name
        {"file:///etc/passwd", std::nullopt},
        {"ftp://x/u.zip", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdaterPackageUrl("http://h:8090", c.url), c.address) << c.url;
}

// Port 1 on loopback refuses the connection at once. Each failed transfer must print curl's reason
// and the host with its port, but neither the query's key nor the user info of the url.
TEST(UpdateCheckTransferTest, AFailedTransferTellsTheTerminalItsHostAndReasonButNoSecret)
{
    TempDir folder;
    testing::internal::CaptureStderr();
    // A failed text request gives an empty string.
    EXPECT_EQ(HttpGetString("http://127.0.0.1:1/api/updater/version?key=s3cr3t"), "");
    EXPECT_FALSE(HttpDownloadFile("http://user:pw@127.0.0.1:1/u.zip", folder / "u.zip"));
    const std::string terminal = testing::internal::GetCapturedStderr();
    const std::string line =
        "HalvaneLauncher: update check: Couldn't connect to server (host 127.0.0.1:1: Failed to connect to 127.0.0.1 port 1";
    const size_t first = terminal.find(line);
    ASSERT_NE(first, std::string::npos) << terminal;
    // Searching again after the first hit shows that the second transfer printed its own line.
    EXPECT_NE(terminal.find(line, first + 1), std::string::npos) << terminal;  // (both transfers)
    EXPECT_EQ(terminal.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(terminal.find("pw"), std::string::npos);
}

class StartupUpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Paired with curl_global_cleanup in TearDown, so each test has its own initialisation
        // around its transfers.
        curl_global_init(CURL_GLOBAL_ALL);
        ASSERT_TRUE(backend.Start());
        environment.tempFolder = temp.Path();
        // Messages are kept as "caption: text", so tests can compare exact strings such as "Error:
        // Failed to start temp updater".
        environment.showError = [this](const char* caption, const char* text) {
            errors.push_back(std::string(caption) + ": " + text);
        };
        // Nothing is run: the options are recorded, and the outcome follows startSucceeds.
        environment.startProcess = [this](const platform::ProcessStartOptions& options) {
            started.push_back(options);
            platform::ProcessStartResult result;
            result.ok = startSucceeds;
            return result;
        };
        // No wait after starting the copy, which keeps the tests fast.
        environment.settleTime = std::chrono::milliseconds(0);
    }
    void TearDown() override { curl_global_cleanup(); }

    // Each call sets the reply that later version requests get, so loops and repeated checks can
    // change the offer.
    void Offer(const std::string& reply) { backend.SetRoute("GET", "/api/updater/version", JsonReply(reply)); }
    void ServePackage(const std::vector<ZipFixtureEntry>& entries)
    {
        // The zip is built in temp, served from memory and then removed, so temp holds only what
        // the check itself makes.
        BuildZip(temp / "fixture.zip", entries);
        backend.SetRoute("GET", "/u.zip", FileReply(ReadFile(temp / "fixture.zip")));
        fs::remove(temp / "fixture.zip");
    }
    bool Check()
    {
        // When no data folder is found, the check is not called and Check returns false.
        const std::optional<fs::path> dataFolder = UpdateCheckDataFolder(launcher.Path());
        return dataFolder && CheckUpdaterUpdate(HostConfig{"127.0.0.1", backend.Port()}, launcher.Path(), *dataFolder, environment);
    }
    // Neither the package nor its unpack folder stays in the launcher's folder.
    void ExpectCleanLauncherFolder()
    {
        EXPECT_FALSE(fs::exists(launcher / "updater_update.zip"));
        EXPECT_FALSE(fs::exists(launcher / "updater_update.zip.part"));
        EXPECT_FALSE(fs::exists(launcher / "_updater_update"));
    }

    FakeBackend backend;
    TempDir launcher;
    TempDir temp;
    UpdateCheckEnvironment environment;
    std::vector<std::string> errors;
    std::vector<platform::ProcessStartOptions> started;
    // Set to false to make the fake start fail.
    bool startSucceeds = true;
};

// The program is found inside a subfolder of the package, copied into temp/KZLUpdaterTemp and
// started with the target path and the two paths to clean up.
TEST_F(StartupUpdateCheckTest, ANewVersionStartsTheTemporaryCopy)
{
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{"bin/"}, {"bin/" + kUpdater, kProgramBytes}, {"readme.txt", "x"}});
    ASSERT_TRUE(Check());

    ASSERT_EQ(started.size(), 1u);
    const fs::path copy = temp / "KZLUpdaterTemp" / kUpdater;
    EXPECT_EQ(started[0].program, copy);
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::string>{"--replace-me", (launcher / kUpdater).string(), "--cleanup",
                                        (launcher / "updater_update.zip").string(), (launcher / "_updater_update").string()}));
    EXPECT_TRUE(started[0].workingDirectory.empty()); // inherited
    EXPECT_EQ(ReadFile(copy), kProgramBytes);
    struct stat info{};
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    // Only the permission bits are compared: the copy must be executable by all, while its folder
    // is closed to everyone but the owner.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    struct stat folder{};
    ASSERT_EQ(stat((temp / "KZLUpdaterTemp").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(errors.empty());
    ExpectCleanLauncherFolder();

    // Exactly two requests, in order: the version query and then the package.
    const auto requests = backend.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/updater/version");
    EXPECT_EQ(requests[1].path, "/u.zip");
}

TEST_F(StartupUpdateCheckTest, APackageMustMatchTheGivenSha256BeforeItRuns)
{
    BuildZip(temp / "package.zip", {{kUpdater, kProgramBytes}});
    backend.SetRoute("GET", "/u.zip", FileReply(ReadFile(temp / "package.zip")));
    // The digest of the served package, in upper case (any case counts).
    std::string digest = platform::Sha256OfFile((temp / "package.zip").string());
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // A digest that does not match the served package: the check fails, starts nothing and leaves
    // nothing behind.
    Offer(R"({"version":"1.4.0","url":"/u.zip","sha256":"0000000000000000000000000000000000000000000000000000000000000000"})");
    EXPECT_FALSE(Check());
    EXPECT_TRUE(started.empty());
    ExpectCleanLauncherFolder();

    // The real digest in upper case is accepted, so the comparison ignores case.
    Offer(R"({"version":"1.4.0","url":"/u.zip","sha256":")" + digest + R"("})");
    EXPECT_TRUE(Check());
    EXPECT_EQ(started.size(), 1u);
    ExpectCleanLauncherFolder();
}

TEST_F(StartupUpdateCheckTest, RepliesThatOfferNothing)
{
    // The built-in version text; an offer of exactly this text is no update.
    const std::string builtIn = HALVANE_UPDATER_VERSION;
    // In order: a blank after a colon hides the values, the built-in version, an empty url, an
    // empty version, a url without a leading "/", and an empty reply.
    const std::string replies[] = {
        R"({"version": "1.4.0", "url": "/u.zip"})",
        R"({"version":")" + builtIn + R"(","url":"/u.zip"})",
        R"({"version":"1.4.0","url":""})",
        R"({"version":"","url":"/u.zip"})",
        R"({"version":"1.4.0","url":"u.zip"})",
        "",
    };
    for (const std::string& reply : replies)
    {
        backend.ClearRequests();
        Offer(reply);
        EXPECT_FALSE(Check()) << reply;
        // The package is never asked for when the reply offers nothing.
        EXPECT_EQ(backend.RequestCount(), 1u) << reply; // only the version request
    }
    // With no server, the check fails quietly: no message is shown.
    backend.Stop();
    EXPECT_FALSE(Check()); // no server at all
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(StartupUpdateCheckTest, AnyOtherVersionTextCounts)
{
    // Compared as text: a trailing blank or an older version still replaces.
    for (const std::string& version : {std::string(HALVANE_UPDATER_VERSION) + " ", std::string("1.0.0")})
    {
        started.clear();
        // Removing the record of the offer installed makes each round independent of the previous
        // one.
        fs::remove(launcher / "kzlsystem" / kUpdaterInstalledOfferFile);
        Offer(R"({"version":")" + version + R"(","url":"/u.zip"})");
        ServePackage({{kUpdater, kProgramBytes}});
        EXPECT_TRUE(Check()) << version;
        EXPECT_EQ(started.size(), 1u) << version;
    }
}

TEST_F(StartupUpdateCheckTest, TheSameOfferIsNotInstalledTwiceInARow)
{
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{kUpdater, kProgramBytes}});
    ASSERT_TRUE(Check());
    // After a successful start the version is recorded in the data folder. The same version is
    // then refused, while a new one is installed again.
    EXPECT_EQ(ReadFile(launcher / "kzlsystem" / kUpdaterInstalledOfferFile), "1.4.0");
    EXPECT_FALSE(Check());
    Offer(R"({"version":"1.5.0","url":"/u.zip"})");
    EXPECT_TRUE(Check());
    EXPECT_EQ(started.size(), 2u);
}

// A data folder moved elsewhere and linked back keeps the record of the offer installed, at its real path,
// when the link leads to a folder of ours whose whole way is closed to others. Where others can write on
// that way (the folder itself, or one above it, also through a second link), whoever can could name the
// back end in its host.json: the check is not made at all, and nothing is written there.
TEST_F(StartupUpdateCheckTest, ALinkedDataFolderIsUsedOnlyWhenNoOtherUserCanChangeItsWay)
{
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{kUpdater, kProgramBytes}});
    struct Case
    {
        std::string name;
        std::function<fs::path(const fs::path& scratch, const fs::path& link)> plant;
    };
    std::vector<Case> cases;
    // One case for each kind of link the support code can plant, plus a link to a folder anyone
    // can write.
    for (const LinkedFolder kind : kLinkedFolders)
        cases.push_back({Describe(kind), [kind](const fs::path& scratch, const fs::path& link) { return PlantLinkedFolder(scratch, link, kind); }});
    cases.push_back({"a link to a folder others can write", [](const fs::path& scratch, const fs::path& link) {
                         fs::create_directories(scratch / "open");
                         // Set explicitly, because create_directories honours the umask.
                         chmod((scratch / "open").c_str(), 0777);
                         fs::create_directory_symlink(scratch / "open", link);
                         return scratch / "open";
                     }});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TempDir scratch;
        // remove_all removes a link itself, not its target, so the previous case's target is left
        // alone.
        fs::remove_all(launcher / "kzlsystem");
        const fs::path target = c.plant(scratch.Path(), launcher / "kzlsystem");
        // Only the link whose whole way is closed to others may be used.
        const bool used = c.name == Describe(LinkedFolder::ClosedWay);
        started.clear();
        backend.ClearRequests();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Check(), used);
        const std::string terminal = testing::internal::GetCapturedStderr();
        if (used)
        {
            EXPECT_EQ(ReadFile(target / kUpdaterInstalledOfferFile), "1.4.0");
            // The refusal shows that the record is read back through the link.
            EXPECT_FALSE(Check());  // (the record is read back where it was written)
            EXPECT_EQ(started.size(), 1u);
            continue;
        }
        EXPECT_NE(terminal.find("HalvaneLauncher: update check not made: "), std::string::npos) << terminal;
        EXPECT_EQ(backend.RequestCount(), 0u);
        EXPECT_TRUE(started.empty());
        // Nothing is written into a refused target.
        EXPECT_TRUE(fs::is_empty(target));
        ExpectCleanLauncherFolder();
    }
}

TEST_F(StartupUpdateCheckTest, APackageFromACompleteAddress)
{
    // A complete address pointing at the back end itself is fetched as given.
    Offer(R"({"version":"1.4.0","url":")" + backend.BaseUrl() + R"(/u.zip"})");
    ServePackage({{kUpdater, kProgramBytes}});
    EXPECT_TRUE(Check());
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(StartupUpdateCheckTest, PackagesThatAreRefused)
{
    struct Case
    {
        const char* what;
        FakeReply reply;
    } const cases[] = {
        {"an error page", TextReply("<html>not found</html>", 404)},
        {"a server error with a zip body", Changed(FileReply("PK\x03\x04"), [](FakeReply& r) { r.status = 500; })},
        {"an empty body", FileReply("")},
        {"a body that is no zip", FileReply("<html>hello</html>")},
        {"a cut-off transfer", Changed(FileReply(std::string(4096, 'z')), [](FakeReply& r) { r.cutAfter = 100; })},
        {"every entry refused", FileReply(RefusedEntriesOnly(temp / "refused.zip"))},
    };
    for (const Case& c : cases)
    {
        Offer(R"({"version":"1.4.0","url":"/u.zip"})");
        backend.SetRoute("GET", "/u.zip", c.reply);
        EXPECT_FALSE(Check()) << c.what;
        ExpectCleanLauncherFolder();
    }
    EXPECT_TRUE(started.empty());
    // The escaping entry did not land beside the launcher folder.
    EXPECT_FALSE(fs::exists(launcher.Path().parent_path() / kUpdater));
    // A failed package is never recorded as installed.
    EXPECT_FALSE(fs::exists(launcher / "kzlsystem" / kUpdaterInstalledOfferFile));
}

TEST_F(StartupUpdateCheckTest, ThePackageMustHoldTheProgramUnderItsExactName)
{
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    std::string upper = kUpdater;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An upper-case name does not match, so the name is compared exactly.
    ServePackage({{upper, kProgramBytes}, {"sub/other", "x"}});
    EXPECT_FALSE(Check());
    ExpectCleanLauncherFolder();
    // A folder of that name does not count either.
    ServePackage({{kUpdater + "/", ""}, {kUpdater + "/x", "y"}});
    EXPECT_FALSE(Check());
    EXPECT_TRUE(started.empty());
}

TEST_F(StartupUpdateCheckTest, AnOldUnpackFolderDoesNotSupplyTheProgram)
{
    // A stale program left in an old unpack folder: the copy must hold the package's bytes, not
    // these.
    fs::create_directories(launcher / "_updater_update/a");
    WriteFile(launcher / "_updater_update/a" / kUpdater, "stale");
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{"z/" + kUpdater, kProgramBytes}});
    ASSERT_TRUE(Check());
    EXPECT_EQ(ReadFile(temp / "KZLUpdaterTemp" / kUpdater), kProgramBytes);
}

// Under umask 000 the check leaves nothing another user may write: not the unpack folder (while the new
// program is read from it, a swap would run their program), not the data folder, not the partial package,
// which is a file of ours made anew and never one found under its name (a link is not followed).
TEST_F(StartupUpdateCheckTest, UnderUmask000NothingTheCheckMakesIsWritableByOthers)
{
    WriteFile(temp / "elsewhere", "not to be written");
    // A link planted under the name of the partial download: writing through it would change the
    // file it points to.
    fs::create_symlink(temp / "elsewhere", launcher / "updater_update.zip.part");
    fs::create_directories(launcher / "_updater_update/left");
    // fs::perms::all gives everyone read, write and search on the leftover folders.
    fs::permissions(launcher / "_updater_update", fs::perms::all);
    fs::permissions(launcher / "_updater_update/left", fs::perms::all);
    std::vector<std::string> openWhileRead{"not looked at"};
    environment.startProcess = [&](const platform::ProcessStartOptions& options) {
        started.push_back(options);
        // Sampled when the copy is started, which is the point at which the new program has been
        // read from the unpack folder.
        openWhileRead = EntriesWritableByOthers(launcher / "_updater_update");
        return platform::ProcessStartResult{true, 1, {}};
    };
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{"bin/"}, {"bin/" + kUpdater, kProgramBytes}});
    {
        // The umask is 0 only for this scope, so nothing the check makes is masked.
        const ScopedUmask mask(0);
        ASSERT_TRUE(Check());
    }
    EXPECT_EQ(openWhileRead, std::vector<std::string>{});
    EXPECT_EQ(EntriesWritableByOthers(launcher.Path()), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(launcher / "kzlsystem" / kUpdaterInstalledOfferFile));
    EXPECT_EQ(ReadFile(temp / "elsewhere"), "not to be written");
    ExpectCleanLauncherFolder();
}

// An unpack folder of another user is neither unpacked into nor removed: the check ends without starting
// anything and says why on the terminal.
TEST_F(StartupUpdateCheckTest, AnUnpackFolderOfAnotherUserIsNeitherUsedNorRemoved)
{
    // Handing a folder to another user needs chown, which only root may do.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    const fs::path planted = launcher / "_updater_update";
    WriteFile(planted / kUpdater, "theirs");
    for (const fs::path& path : {planted, planted / kUpdater})
    {
        fs::permissions(path, fs::perms::all);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{kUpdater, kProgramBytes}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Check());
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_NE(terminal.find("HalvaneLauncher: update check: refusing " + planted.string() + ": it belongs to user "),
              std::string::npos) << terminal;
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(ReadFile(planted / kUpdater), "theirs");
    EXPECT_FALSE(fs::exists(launcher / "updater_update.zip"));
}

// A failure after an update was found still makes Check return true, but shows a message and
// records nothing.
TEST_F(StartupUpdateCheckTest, FailuresOfTheTemporaryCopyShowAMessageAndEndTheCheck)
{
    Offer(R"({"version":"1.4.0","url":"/u.zip"})");
    ServePackage({{kUpdater, kProgramBytes}});
    startSucceeds = false;
    EXPECT_TRUE(Check());
    EXPECT_EQ(errors, std::vector<std::string>{"Error: Failed to start temp updater"});
    ExpectCleanLauncherFolder();
    // Not recorded as installed: the next start tries again.
    EXPECT_FALSE(fs::exists(launcher / "kzlsystem" / kUpdaterInstalledOfferFile));

    errors.clear();
    // With no temp folder, the copy cannot be made.
    environment.tempFolder.clear();
    EXPECT_TRUE(Check());
    EXPECT_EQ(errors, std::vector<std::string>{"Error: Failed to copy updater to temp"});
    ExpectCleanLauncherFolder();
}

TEST_F(StartupUpdateCheckTest, UnpackingRules)
{
    // The fifth entry is built with the fixture's extra arguments and must come out as a folder.
    BuildZip(temp / "p.zip", {{"noext", ""},            // empty and without a dot: a folder
                              {"empty.txt", ""},        // empty with a dot: a file
                              {"a\\b\\c.txt", "back"},  // backslashes
                              {"/d/e.txt", "lead"},     // a leading separator is dropped
                              {"f", "", std::nullopt, true},
                              {"../escape.txt", "no"}});
    const fs::path out = temp / "out";
    EXPECT_TRUE(UnzipToFolder(temp / "p.zip", out));
    EXPECT_TRUE(fs::is_directory(out / "noext"));
    EXPECT_TRUE(fs::is_regular_file(out / "empty.txt"));
    EXPECT_EQ(ReadFile(out / "a/b/c.txt"), "back");
    EXPECT_EQ(ReadFile(out / "d/e.txt"), "lead");
    EXPECT_TRUE(fs::is_directory(out / "f"));
    // The entry that climbs out is skipped, yet the unpack still succeeds because other entries
    // were written.
    EXPECT_FALSE(fs::exists(temp / "escape.txt"));
    EXPECT_FALSE(UnzipToFolder(temp / "missing.zip", temp / "out2"));
    RefusedEntriesOnly(temp / "refused.zip");
    // A package whose only entry is refused fails, even into a folder whose parents do not exist,
    // and writes nothing there.
    EXPECT_FALSE(UnzipToFolder(temp / "refused.zip", temp / "x" / "y" / "out3"));
    EXPECT_FALSE(fs::exists(temp / "x" / "y" / kUpdater));
}

} // namespace
