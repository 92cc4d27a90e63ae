// Cloud saves: sync rules, packing and upload after play, download and unpacking before a launch, with
// hostile rules and hostile archives that must not reach outside the game's folder, unreadable save
// files, the backup of replaced files, and the statistics cache.

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>

#include "online/cloud_save_service.h"
#include "online/online_fixtures.h"
#include "platform/zip.h"
#include "support/demo_catalogue.h"
#include "support/fake_routes_online.h"
#include "support/linked_folder.h"
#include "support/test_certificates.h"
#include "support/zip_fixture.h"

namespace {

using online_test::OnlineTest;
using online_test::WaitUntil;
using testing_support::Describe;
using testing_support::JsonReply;
using testing_support::LinkedFolder;
using testing_support::PlantLinkedFolder;
using testing_support::ReadFile;
using testing_support::RecordedRequest;
using testing_support::WriteFile;
namespace fs = std::filesystem;

constexpr int kAppid = 7;

// While it lives, this thread cannot read files its permissions deny, even as root (the capabilities that
// override file permissions leave its effective set).
class PermissionsBind
{
public:
    PermissionsBind()
    {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~PermissionsBind() { syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};

class CloudSaveTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        config = MakeConfig("tok");
        cloud = std::make_unique<CloudSaveService>(client.get(), config.get(), (temp / "lib").string());
        cloud->SetTempFolder((temp / "tmp").string());
        fs::create_directories(temp / "tmp");
        game = temp / "game";
        fs::create_directories(game);
        // The demo back end keeps the last upload and hands it out again.
        testing_support::AddOnlineRoutes(backend, testing_support::DemoCatalogue{});
    }

    void Rules(const std::string& json) { backend.SetRoute("GET", "/api/games/7/sync_rules", JsonReply(json)); }

    void StoreArchive(const std::vector<testing_support::ZipFixtureEntry>& entries)
    {
        testing_support::BuildZip(temp / "fixture.zip", entries);
        ASSERT_TRUE(client->UploadGameSave(kAppid, (temp / "fixture.zip").string(), "tok"));
    }

    // name -> contents of every file of the stored archive.
    std::map<std::string, std::string> StoredEntries()
    {
        const std::vector<std::uint8_t> stored = client->DownloadGameSave(kAppid, "tok");
        WriteFile(temp / "stored.zip", std::string(stored.begin(), stored.end()));
        fs::remove_all(temp / "unpacked");
        platform::ExtractZip(temp / "stored.zip", temp / "unpacked");
        return FilesBelow(temp / "unpacked");
    }

    static std::map<std::string, std::string> FilesBelow(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file())
                files[it->path().lexically_relative(folder).generic_string()] = ReadFile(it->path());
        return files;
    }

    void Put(const std::string& relative, const std::string& contents)
    {
        fs::create_directories((game / relative).parent_path());
        WriteFile(game / relative, contents);
    }

    std::vector<std::string> RequestLine()
    {
        std::vector<std::string> lines;
        for (const RecordedRequest& request : backend.Requests())
            lines.push_back(request.method + " " + request.path);
        return lines;
    }

    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<CloudSaveService> cloud;
    fs::path game;
};

TEST_F(CloudSaveTest, PackUploadDownloadAndUnpackRoundTrip)
{
    Rules(R"([{"path":"saves","type":"folder"},{"path":"cfg\\options.ini","type":"file"},)"
          R"({"path":"other","type":"Folder"},{"path":"missing.dat","type":"file"}])");
    Put("saves/s1.dat", "one");
    Put("saves/sub/s2.dat", "two");
    fs::create_directories(game / "saves" / "empty");
    Put("cfg/options.ini", "volume=3");
    Put("other/o.dat", "not named by a known rule type");
    Put("game.exe", "program");

    ASSERT_TRUE(cloud->UploadCloudSave(kAppid, game.string()));
    EXPECT_EQ(RequestLine(), (std::vector<std::string>{"GET /api/games/7/sync_rules", "POST /api/user/saves/7"}));
    const auto upload = backend.RequestsTo("POST", "/api/user/saves/7").front();
    EXPECT_EQ(upload.Header("Authorization"), "Bearer tok");
    EXPECT_EQ(StoredEntries(), (std::map<std::string, std::string>{
                                   {"cfg/options.ini", "volume=3"}, {"saves/s1.dat", "one"}, {"saves/sub/s2.dat", "two"}}));

    // Unpacked over another copy of the game: missing folders made, files there replaced.
    fs::remove_all(game);
    Put("saves/s1.dat", "stale");
    ASSERT_TRUE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_EQ(FilesBelow(game), (std::map<std::string, std::string>{
                                    {"cfg/options.ini", "volume=3"}, {"saves/s1.dat", "one"}, {"saves/sub/s2.dat", "two"}}));
    EXPECT_TRUE(LogText().find("Extracted 3 files from") != std::string::npos);
    // The temporary archive is gone after both roads, and nothing is left staged.
    EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    EXPECT_FALSE(fs::exists(fs::path(config->GetAppCacheDir()) / "cloudsave_staging" / "7"));
}

TEST_F(CloudSaveTest, HostileRulesPackNothingFromOutsideTheGamesFolder)
{
    fs::create_directories(temp / "outside");
    WriteFile(temp / "outside" / "secret.txt", "secret");
    WriteFile(temp / "outside.txt", "secret");
    fs::create_directory_symlink(temp / "outside", game / "linkdir");
    Put("saves/ok.dat", "ok");
    fs::create_symlink(temp / "outside" / "secret.txt", game / "saves" / "leak.dat");
    fs::create_symlink(temp / "outside" / "secret.txt", game / "leak.txt");
    Rules(R"([{"path":"/etc/hostname","type":"file"},{"path":"../outside.txt","type":"file"},)"
          R"({"path":"saves/../../outside.txt","type":"file"},{"path":"C:\\outside.txt","type":"file"},)"
          R"({"path":"linkdir","type":"folder"},{"path":"linkdir/secret.txt","type":"file"},)"
          R"({"path":"leak.txt","type":"file"},{"path":".","type":"folder"},{"path":"saves","type":"folder"}])");
    ASSERT_TRUE(cloud->UploadCloudSave(kAppid, game.string()));
    EXPECT_EQ(StoredEntries(), (std::map<std::string, std::string>{{"saves/ok.dat", "ok"}}));
    EXPECT_TRUE(LogText().find("Rule outside install folder skipped: ../outside.txt") != std::string::npos);
    EXPECT_TRUE(LogText().find("Rule outside install folder skipped: linkdir/secret.txt") != std::string::npos);
}

TEST_F(CloudSaveTest, TheRoundTripGoesOverHttpsWhenTheBackEndIsConfiguredForIt)
{
    // The back end behind TLS, with a certificate of a test authority that only this client trusts.
    const testing_support::TestCertificates certificates = testing_support::MakeTestCertificates(temp / "tls");
    testing_support::FakeBackend secure;
    ASSERT_TRUE(secure.StartTls(certificates.certificate.string(), certificates.key.string()));
    testing_support::AddOnlineRoutes(secure, testing_support::DemoCatalogue{});
    secure.SetRoute("GET", "/api/games/7/sync_rules", JsonReply(R"([{"path":"saves","type":"folder"}])"));
    NetworkClient tlsClient("127.0.0.1", secure.Port(), "https", certificates.authority.string());
    CloudSaveService secureSaves(&tlsClient, config.get(), (temp / "lib").string());
    secureSaves.SetTempFolder((temp / "tmp").string());

    Put("saves/slot1.sav", "progress");
    ASSERT_TRUE(secureSaves.UploadCloudSave(kAppid, game.string()));
    fs::remove_all(game / "saves");
    ASSERT_TRUE(secureSaves.DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_EQ(ReadFile(game / "saves/slot1.sav"), "progress");
    std::vector<std::string> requests;
    for (const RecordedRequest& request : secure.Requests())
        requests.push_back(request.method + " " + request.path);
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /api/games/7/sync_rules", "POST /api/user/saves/7",
                                                  "GET /api/games/7/sync_rules", "GET /api/user/saves/7"}));
    EXPECT_EQ(backend.RequestCount(), 0u);  // (nothing went to the plain back end)

    // The certificate is verified: a client that does not trust the test authority gets nothing.
    const NetworkClient untrusting("127.0.0.1", secure.Port(), "https");
    EXPECT_TRUE(untrusting.DownloadGameSave(kAppid, "tok").empty());
    EXPECT_TRUE(untrusting.DownloadGameSave(kAppid, "tok", kDownloadStallLimits).empty());
    EXPECT_FALSE(tlsClient.DownloadGameSave(kAppid, "tok", kDownloadStallLimits).empty());
}

TEST_F(CloudSaveTest, HostileArchivesWriteNothingOutsideTheGamesFolder)
{
    Rules(R"([{"path":"saves","type":"folder"}])");
    fs::create_directories(temp / "outside");
    fs::create_directory_symlink(temp / "outside", game / "sub");
    StoreArchive({{"../evil.txt", "x"},
                  {"/abs-evil.txt", "x"},
                  {"saves\\..\\..\\evil2.txt", "x"},
                  {"C:\\evil3.txt", "x"},
                  {"link", "/etc", 0120777},
                  {"sub/through-link.txt", "x"},
                  {"saves\\good.dat", "good"}});
    EXPECT_FALSE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_EQ(ReadFile(game / "saves" / "good.dat"), "good");
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
    EXPECT_FALSE(fs::exists(temp / "evil.txt"));
    EXPECT_FALSE(fs::exists(temp / "evil2.txt"));
    EXPECT_FALSE(fs::exists("/abs-evil.txt"));
    EXPECT_FALSE(fs::exists(game / "link"));
    EXPECT_TRUE(fs::is_symlink(game / "sub"));
}

TEST_F(CloudSaveTest, AnUnreadableSaveFileIsLeftOutNotStoredEmpty)
{
    Rules(R"([{"path":"saves","type":"folder"},{"path":"locked.cfg","type":"file"}])");
    Put("saves/a.dat", "a");
    Put("saves/b.dat", "b");
    Put("locked.cfg", "c");
    fs::permissions(game / "saves" / "b.dat", fs::perms::none);
    fs::permissions(game / "locked.cfg", fs::perms::none);
    {
        const PermissionsBind bind;
        ASSERT_TRUE(cloud->UploadCloudSave(kAppid, game.string()));
    }
    EXPECT_EQ(StoredEntries(), (std::map<std::string, std::string>{{"saves/a.dat", "a"}}));
    EXPECT_TRUE(LogText().find("not packed") != std::string::npos);
}

TEST_F(CloudSaveTest, ReplacedFilesAreKeptAsOneBackupGeneration)
{
    Rules(R"([{"path":"saves","type":"folder"}])");
    Put("saves/s1.dat", "newer local play");
    Put("saves/s2.dat", "same");
    StoreArchive({{"saves/s1.dat", "stale cloud"}, {"saves/s2.dat", "same"}, {"saves/s3.dat", "fresh"}});
    ASSERT_TRUE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    const fs::path backup = cloud->GetBackupFolder(kAppid);
    EXPECT_EQ(FilesBelow(game / "saves"),
              (std::map<std::string, std::string>{{"s1.dat", "stale cloud"}, {"s2.dat", "same"}, {"s3.dat", "fresh"}}));
    EXPECT_EQ(FilesBelow(backup), (std::map<std::string, std::string>{{"saves/s1.dat", "newer local play"}}));

    // A download that changes nothing keeps the backup; the next one that changes something replaces it.
    ASSERT_TRUE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_EQ(FilesBelow(backup), (std::map<std::string, std::string>{{"saves/s1.dat", "newer local play"}}));
    StoreArchive({{"saves/s3.dat", "other"}});
    ASSERT_TRUE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_EQ(FilesBelow(backup), (std::map<std::string, std::string>{{"saves/s3.dat", "fresh"}}));
}

// A restore told to stop (its start was dropped) writes no further file: stopped while the archive is
// unpacked, nothing reaches the game's folder; stopped while the files are put in place (in name order),
// none after the next. Either way it is no success, and its staging folder goes.
TEST_F(CloudSaveTest, AStoppedRestoreWritesNoFurtherFile)
{
    std::vector<testing_support::ZipFixtureEntry> entries;
    for (int i = 1; i <= 5; ++i)
        entries.push_back({.name = "saves/s" + std::to_string(i) + ".dat", .data = "cloud " + std::to_string(i)});
    testing_support::BuildZip(temp / "save.zip", entries);
    std::atomic<int> unpacked{0};
    cloud->SetUnpackedFileHook([&](const fs::path&) { ++unpacked; });
    const fs::path staging = fs::path(config->GetAppCacheDir()) / "cloudsave_staging" / "7";
    using Files = std::map<std::string, std::string>;
    const struct
    {
        const char* when;
        std::function<bool()> stopped;
        int unpacked;
        Files after;
        const char* logged;
    } cases[] = {
        {"while unpacking, after the second file", [&] { return unpacked.load() >= 2; }, 2,
         Files{{"saves/s2.dat", "local"}}, "ExtractZip: stopped for game 7 after 2 files unpacked, none restored"},
        {"while placing, after the first file", [&] { return FilesBelow(game).size() > 1; }, 5,
         Files{{"saves/s1.dat", "cloud 1"}, {"saves/s2.dat", "local"}},
         "ExtractZip: stopped for game 7 after 1 of 5 files restored"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.when);
        fs::remove_all(game);
        Put("saves/s2.dat", "local");
        unpacked = 0;
        EXPECT_FALSE(cloud->ExtractZip((temp / "save.zip").string(), game.string(), kAppid, nullptr, c.stopped));
        EXPECT_EQ(unpacked.load(), c.unpacked);
        EXPECT_EQ(FilesBelow(game), c.after);
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_TRUE(LogText().find(c.logged) != std::string::npos) << LogText();
    }
}

// Whatever the umask, the folders and files a restore makes (in the game's folder, for the backup, and the
// game's folder itself when it is missing) are closed to other local users; a staging folder an earlier
// run left open to them is made anew.
TEST_F(CloudSaveTest, UnderUmask000NothingARestoreMakesIsWritableByOthers)
{
    Rules(R"([{"path":"saves","type":"folder"}])");
    Put("saves/deep/s1.dat", "local");
    const fs::path staging = fs::path(config->GetAppCacheDir()) / "cloudsave_staging";
    WriteFile(staging / "7/saves/deep/s1.dat", "left by an earlier run");
    for (const fs::path& folder : {staging, staging / "7", staging / "7/saves", staging / "7/saves/deep"})
        fs::permissions(folder, fs::perms::all);
    StoreArchive({{"saves/deep/s1.dat", "cloud"}, {"saves/new/more/s2.dat", "fresh"}});
    const fs::path backup = cloud->GetBackupFolder(kAppid);
    const fs::path fresh = temp / "fresh/game";
    {
        const testing_support::ScopedUmask scopedUmask(0);
        ASSERT_TRUE(cloud->DownloadAndExtractSave(kAppid, game.string()));
        ASSERT_TRUE(cloud->DownloadAndExtractSave(kAppid, fresh.string()));
    }
    EXPECT_EQ(FilesBelow(backup), (std::map<std::string, std::string>{{"saves/deep/s1.dat", "local"}}));
    EXPECT_EQ(FilesBelow(fresh), (std::map<std::string, std::string>{{"saves/deep/s1.dat", "cloud"},
                                                                     {"saves/new/more/s2.dat", "fresh"}}));
    EXPECT_EQ(testing_support::EntriesWritableByOthers(game / "saves"), std::vector<std::string>{});
    EXPECT_EQ(testing_support::EntriesWritableByOthers(backup.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(testing_support::EntriesWritableByOthers(staging), std::vector<std::string>{});
    EXPECT_EQ(testing_support::EntriesWritableByOthers(temp / "fresh"), std::vector<std::string>{});
}

// A staging or backup folder that another user put among the launcher's (before it closed its folders) is
// neither used nor removed: the restore fails (the game then starts with the saves it has), nothing of
// theirs reaches the game's folder, no save of the player reaches theirs, and the log says whose it is.
TEST_F(CloudSaveTest, AStagingOrBackupFolderOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    Rules(R"([{"path":"saves","type":"folder"}])");
    StoreArchive({{"saves/s1.dat", "cloud"}});
    for (const char* name : {"cloudsave_staging", "cloudsave_backup"})
    {
        SCOPED_TRACE(name);
        Put("saves/s1.dat", "local");
        const fs::path planted = fs::path(config->GetAppCacheDir()) / name;
        WriteFile(planted / "7/saves/s1.dat", "theirs");
        for (const fs::path& path : {planted, planted / "7", planted / "7/saves", planted / "7/saves/s1.dat"})
        {
            fs::permissions(path, fs::perms::all);
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }

        EXPECT_FALSE(cloud->DownloadAndExtractSave(kAppid, game.string()));
        EXPECT_EQ(ReadFile(game / "saves/s1.dat"), "local");
        EXPECT_EQ(FilesBelow(planted), (std::map<std::string, std::string>{{"7/saves/s1.dat", "theirs"}}));
        EXPECT_NE(LogText().find("refusing " + planted.string() + ": it belongs to user "), std::string::npos);
        fs::remove_all(planted);
    }
}

// A cache folder refused when the store took it (one of ours in a folder others can write, reached directly
// or through a second link) is not used for the rest of the run: a restore is refused and the caller learns
// which folder and why; nothing is written there, and the save files stay as they were.
TEST_F(CloudSaveTest, ACacheRefusedAtTheStartIsNotUsedByARestore)
{
    Rules(R"([{"path":"saves","type":"folder"}])");
    StoreArchive({{"saves/s1.dat", "cloud"}});
    for (const LinkedFolder kind : {LinkedFolder::InFolderOthersCanWrite, LinkedFolder::LinkIntoFolderOthersCanWrite})
    {
        SCOPED_TRACE(Describe(kind));
        Put("saves/s1.dat", "local");
        fs::remove_all(temp / "appcache");
        const testing_support::TempDir scratch;
        const fs::path target = PlantLinkedFolder(scratch.Path(), temp / "appcache", kind);
        const std::unique_ptr<ConfigManager> refusing = MakeConfig("tok");
        CloudSaveService service(client.get(), refusing.get(), (temp / "lib").string());
        service.SetTempFolder((temp / "tmp").string());

        std::optional<platform::FolderProblem> refused;
        EXPECT_FALSE(service.DownloadAndExtractSave(kAppid, game.string(), &refused));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->path, target.parent_path());
        EXPECT_EQ(refused->refusal, platform::FolderRefusal::OpenToOthers);
        EXPECT_EQ(ReadFile(game / "saves/s1.dat"), "local");
        EXPECT_TRUE(fs::is_empty(target));
    }
}

// A cache moved to another disk and linked back still stages and backs up the restore when the link leads
// to a folder of ours closed to others. A link to one others can write is refused, the restore is not
// made, and the caller learns which folder and why (the player is waiting on it).
TEST_F(CloudSaveTest, ARestoreGoesThroughALinkedCacheOnlyWhenItLeadsToAFolderClosedToOthers)
{
    struct Case
    {
        const char* name;
        const char* link;   // below the cache folder ("" for the cache folder itself)
        unsigned mode;      // of the folder it leads to
        bool restored;
    };
    const Case cases[] = {
        {"the cache, to a folder of ours", "", 0755, true},
        {"the cache, to a folder others can write", "", 0777, false},
        {"the backups, to a folder others can write", "cloudsave_backup", 0777, false},
    };
    Rules(R"([{"path":"saves","type":"folder"}])");
    StoreArchive({{"saves/s1.dat", "cloud"}});
    const fs::path cache = config->GetAppCacheDir();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put("saves/s1.dat", "local");
        fs::remove_all(cache);
        fs::remove_all(temp / "other-disk");
        fs::create_directories(cache.parent_path());
        const fs::path link = std::string(c.link).empty() ? cache : cache / c.link;
        fs::create_directories(link.parent_path());
        fs::create_directories(temp / "other-disk");
        chmod((temp / "other-disk").c_str(), c.mode);
        fs::create_directory_symlink(temp / "other-disk", link);

        std::optional<platform::FolderProblem> refused;
        EXPECT_EQ(cloud->DownloadAndExtractSave(kAppid, game.string(), &refused), c.restored);
        if (c.restored)
        {
            EXPECT_FALSE(refused);
            EXPECT_EQ(ReadFile(game / "saves/s1.dat"), "cloud");
            EXPECT_EQ(FilesBelow(temp / "other-disk"),
                      (std::map<std::string, std::string>{{"cloudsave_backup/7/saves/s1.dat", "local"}}));
            EXPECT_TRUE(fs::is_symlink(link));
            continue;
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->path, link);
        EXPECT_EQ(refused->refusal, platform::FolderRefusal::LinkToFolderOthersCanWrite);
        EXPECT_EQ(ReadFile(game / "saves/s1.dat"), "local");
        EXPECT_TRUE(fs::is_empty(temp / "other-disk"));
        EXPECT_EQ(fs::status(temp / "other-disk").permissions(), fs::perms::all);
    }
}

TEST_F(CloudSaveTest, RuleRepliesAndTheirLogLines)
{
    struct Case
    {
        std::string reply;
        bool ok;
        size_t rules;
        std::string logged;
    };
    const Case cases[] = {
        {R"({"path":"saves"})", false, 0, "Sync rules response is not an array for game 7"},
        {R"([{"path":"a","type":"file"},3])", false, 0, "JSON parse error in FetchSyncRules for game 7: "},
        {R"([{"path":"a","type":1}])", false, 0, "JSON parse error in FetchSyncRules for game 7: "},
        {R"([{"type":"file"},{"path":"a","type":"file"}])", true, 1, R"(Invalid rule entry: {"type":"file"})"},
        {R"([{"path":"a","type":"FOLDER"}])", true, 1, "Parsed 1 rules for game 7"},
        {"", false, 0, "Empty response for game 7"},
    };
    for (const Case& c : cases)
    {
        Rules(c.reply);
        std::vector<SyncRule> rules;
        EXPECT_EQ(cloud->FetchSyncRules(kAppid, rules), c.ok) << c.reply;
        if (c.ok)
        {
            EXPECT_EQ(rules.size(), c.rules) << c.reply;
        }
        EXPECT_TRUE(LogText().find(c.logged) != std::string::npos) << c.logged;
    }

    // No rules: no download before a launch and no upload after it.
    Rules("[]");
    backend.ClearRequests();
    EXPECT_FALSE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_FALSE(cloud->UploadCloudSave(kAppid, game.string()));
    EXPECT_TRUE(LogText().find("DownloadAndExtractSave: no sync rules, skipping download for appid=7") != std::string::npos);
    EXPECT_TRUE(LogText().find("No sync rules for game 7, skip upload") != std::string::npos);
    EXPECT_EQ(RequestLine().size(), 2u);

    // Without a token nothing is asked.
    config->SetToken("");
    backend.ClearRequests();
    EXPECT_FALSE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_TRUE(LogText().find("FetchSyncRules: no token for game 7") != std::string::npos);
    EXPECT_EQ(backend.RequestCount(), 0u);
}

TEST_F(CloudSaveTest, AnUploadCountsOnlyWhenTheBackEndSaysOk)
{
    Rules(R"([{"path":"saves","type":"folder"}])");
    Put("saves/a.dat", "a");
    backend.SetRoute("POST", "/api/user/saves/7", JsonReply(R"({"error":"bad token"})"));
    EXPECT_FALSE(cloud->UploadCloudSave(kAppid, game.string()));
    EXPECT_TRUE(fs::is_empty(temp / "tmp"));

    // No target exists: an archive without entries still goes up.
    backend.SetRoute("POST", "/api/user/saves/7", JsonReply(R"({"status":"ok"})"));
    fs::remove_all(game / "saves");
    EXPECT_TRUE(cloud->UploadCloudSave(kAppid, game.string()));
    const auto upload = backend.RequestsTo("POST", "/api/user/saves/7").back();
    const size_t start = upload.body.find("\r\n\r\n");
    WriteFile(temp / "empty.zip", upload.body.substr(start + 4, upload.body.rfind("\r\n--") - start - 4));
    EXPECT_EQ(platform::ExtractZip(temp / "empty.zip", temp / "unpacked").failure, platform::ZipFailure::NoEntries);
}

// A save that holds nothing (what a game whose save files do not exist yet uploads) is nothing to restore:
// every launch takes it without an error line. An archive with entries of which none can be unpacked (a
// link, a name that leaves the game's folder) still fails and says so. Neither changes the game's files.
TEST_F(CloudSaveTest, AnEmptySaveIsNothingToRestoreButOneThatYieldsNoFileFails)
{
    Rules(R"([{"path":"saves","type":"folder"}])");
    Put("keep.txt", "kept");
    ASSERT_TRUE(cloud->UploadCloudSave(kAppid, game.string()));  // (no "saves" folder: no entries)
    for (int launch = 0; launch < 2; ++launch)
        EXPECT_TRUE(cloud->DownloadAndExtractSave(kAppid, game.string()));
    EXPECT_EQ(LogText().find("[ERROR]"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("is empty: nothing to restore"), std::string::npos);
    EXPECT_EQ(FilesBelow(game), (std::map<std::string, std::string>{{"keep.txt", "kept"}}));

    for (const testing_support::NamedZipFixture& archive : testing_support::ZipsThatYieldNoFile("keep.txt"))
    {
        SCOPED_TRACE(archive.name);
        StoreArchive(archive.entries);
        const std::size_t logged = LogText().size();
        EXPECT_FALSE(cloud->DownloadAndExtractSave(kAppid, game.string()));
        const std::string lines = LogText().substr(logged);
        EXPECT_NE(lines.find("[ERROR]"), std::string::npos) << lines;
        EXPECT_NE(lines.find("holds no file that could be unpacked"), std::string::npos) << lines;
        EXPECT_EQ(FilesBelow(game), (std::map<std::string, std::string>{{"keep.txt", "kept"}}));
        EXPECT_FALSE(fs::is_symlink(game / "keep.txt"));
    }
}

// The cache is a second writer of the statistics file: a file it could not read stays byte for byte (what
// this run adds stays in memory), while a file it read, or none, takes the new totals. The test itself reads
// the unreadable file only while its owner may (before it is closed to reading and after it is opened
// again), so it holds for any user.
TEST_F(CloudSaveTest, TheStatisticsCacheNeverReplacesAStatsFileItCouldNotRead)
{
    const fs::path file = fs::path(config->GetUserDataPath()) / "data.cst";
    const struct
    {
        const char* name;
        std::function<void()> make;
        bool denyReading;  // owner-write-only while the cache runs, read as a user without root's override
        bool readable;
        std::uint64_t savedSeconds;  // 0: the file is kept as it was
    } cases[] = {
        {"too large",
         [&] {
             WriteFile(file, "not statistics");
             fs::resize_file(file, 64ull * 1024 * 1024);  // (larger than any statistics file)
         },
         false, false, 0},
        {"no read access", [&] { config->SaveAllData({{3, 40}}, {}); }, true, false, 0},
        {"readable", [&] { config->SaveAllData({{3, 40}}, {}); }, false, true, 60},
        {"none", [] {}, false, false, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        c.make();
        const std::string before = fs::exists(file) ? ReadFile(file) : "";
        if (c.denyReading)
            fs::permissions(file, fs::perms::owner_write);
        {
            const auto bind = c.denyReading ? std::make_unique<PermissionsBind>() : nullptr;
            CloudSaveService service(nullptr, config.get(), "");
            EXPECT_EQ(service.LoadStatsCache(), c.readable);
            service.AddPlaytime(3, 20);
            service.SaveStatsCache();
            EXPECT_EQ(service.GetPlayTimeCache()[3], c.savedSeconds == 0 ? 20u : c.savedSeconds);
        }
        if (c.savedSeconds == 0)
        {
            if (c.denyReading)
                fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            EXPECT_TRUE(ReadFile(file) == before) << "the unreadable file was replaced";
            continue;
        }
        std::map<int, std::uint64_t> playTime;
        std::map<int, std::uint64_t> lastPlayed;
        ASSERT_TRUE(config->LoadAllData(playTime, lastPlayed));
        EXPECT_EQ(playTime, (std::map<int, std::uint64_t>{{3, c.savedSeconds}}));
        EXPECT_EQ(lastPlayed.count(3), 1u);
    }
}

TEST_F(CloudSaveTest, StatisticsCacheReadsTheStatsFileAndPushesItsTotals)
{
    config->SaveAllData({{3, 40}}, {{3, 1000}});
    CloudSaveService service(client.get(), config.get(), "");
    EXPECT_EQ(service.GetPlayTimeCache(), (std::map<int, std::uint64_t>{{3, 40}}));

    backend.SetRoute("POST", "/api/user/stats", JsonReply(R"({"status":"fail"})"));
    service.AddPlaytime(3, 20);
    ASSERT_TRUE(WaitUntil([&] { return service.GetPushState() == CloudSaveService::PushState::Failed; }));
    std::map<int, std::uint64_t> playTime;
    std::map<int, std::uint64_t> lastPlayed;
    config->LoadAllData(playTime, lastPlayed);
    EXPECT_EQ(playTime, (std::map<int, std::uint64_t>{{3, 60}}));
    EXPECT_GT(lastPlayed[3], 1000u);

    backend.SetRoute("POST", "/api/user/stats", JsonReply(R"({"status":"ok"})"));
    service.RetryFailedPush();
    ASSERT_TRUE(WaitUntil([&] { return service.GetPushState() == CloudSaveService::PushState::Succeeded; }));
    const std::string body = backend.RequestsTo("POST", "/api/user/stats").back().body;
    EXPECT_EQ(body, R"({"last_played":{"3":)" + std::to_string(lastPlayed[3]) + R"(},"stats":{"3":60}})");
}

} // namespace
