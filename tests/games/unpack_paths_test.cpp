// Every road that unpacks a package through the shared zip reader, side by side: a game's install (and
// content merged into a game, which unpacks the same way), a game update, a cloud-save restore, the update
// program's own unpacking and the launcher's start-up check. A link entry (archivers such as 7z, bsdtar
// and "zip -y" store them) is skipped with a warning on each, and the rest is unpacked; a package that
// yields no file fails on each. Then the update's and the cloud restore's log lines for what ends an
// unpacking, in their own words.

#include <gtest/gtest.h>

#include <functional>

#include "app/startup_update_check.h"
#include "core/config_manager.h"
#include "games/download_manager.h"
#include "games/game_manager.h"
#include "games_fixtures.h"
#include "online/cloud_save_service.h"
#include "support/zip_fixture.h"
#include "updater/package_install.h"
#include "updater/progress_view.h"

namespace {

using games_test::GamesTest;
using testing_support::BuildZip;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

class UnpackPathsTest : public GamesTest
{
protected:
    void SetUp() override
    {
        GamesTest::SetUp();
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        games = std::make_unique<GameManager>(config.get(), nullptr);
        cloud = std::make_unique<CloudSaveService>(nullptr, config.get(), (temp / "lib").string());
    }

    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<GameManager> games;
    std::unique_ptr<CloudSaveService> cloud;
};

struct UnpackPath
{
    const char* name;
    std::function<bool(const fs::path& zip, const fs::path& target)> unpack;
    // What the path says (in the log, or on the update program's standard error) ahead of the link
    // entry's name it skipped, and ahead of the shared reader's words when it unpacked no file; empty:
    // the path reports nothing (the start-up check runs before any log is open).
    std::string linkWarning;
    std::string failurePrefix;
};

std::vector<UnpackPath> EveryUnpackPath(GameManager& games, CloudSaveService& cloud, updater::ProgressView& view)
{
    return {
        {"install and content merge",
         [](const fs::path& zip, const fs::path& target) { return DownloadManager::UnzipFile(zip, target, {}); },
         "UnzipFile: link entry skipped: ", "UnzipFile: "},
        {"game update", [&](const fs::path& zip, const fs::path& target) { return games.Updates().UnzipArchive(zip, target); },
         "Unzip: link entry skipped: ", "Unzip: "},
        {"cloud-save restore", [&](const fs::path& zip, const fs::path& target) { return cloud.ExtractZip(zip, target, 7); },
         "ExtractZip: link entry skipped: ", "ExtractZip: "},
        {"update program", [&](const fs::path& zip, const fs::path& target) { return updater::ExtractPackage(zip, target, view); },
         "ExtractPackage: link entry skipped: ", "ExtractPackage: "},
        {"start-up check", [](const fs::path& zip, const fs::path& target) { return UnzipToFolder(zip, target); }, "", ""},
    };
}

TEST_F(UnpackPathsTest, EveryPathSkipsALinkEntryWithAWarningAndUnpacksTheRest)
{
    updater::ProgressView view;
    BuildZip(temp / "package.zip", {{.name = "data/"},
                                    {.name = "data/current", .data = "/etc", .unixMode = 0120777},
                                    {.name = "data/level1.dat", .data = "level"}});
    for (const UnpackPath& path : EveryUnpackPath(*games, *cloud, view))
    {
        SCOPED_TRACE(path.name);
        const fs::path target = temp / "target" / path.name;
        testing::internal::CaptureStderr();
        const bool unpacked = path.unpack(temp / "package.zip", target);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(unpacked);
        EXPECT_EQ(ReadFile(target / "data/level1.dat"), "level");
        EXPECT_FALSE(fs::exists(fs::symlink_status(target / "data/current")));
        const std::string warning = path.linkWarning + "data/current";
        EXPECT_TRUE(path.linkWarning.empty() || Logged(warning) || errors.find(warning) != std::string::npos) << errors;
    }
}

// A package of one link entry "installed" nothing and still counted as installed; so did one of a folder
// and an entry that would leave the target. Whatever the path, an unpacking that wrote no file fails,
// says so, and leaves the target's files as they were.
TEST_F(UnpackPathsTest, APackageThatYieldsNoFileFailsOnEveryPath)
{
    updater::ProgressView view;
    int round = 0;
    for (const testing_support::NamedZipFixture& archive : testing_support::ZipsThatYieldNoFile("HalvaneLauncher"))
        for (const UnpackPath& path : EveryUnpackPath(*games, *cloud, view))
        {
            SCOPED_TRACE(archive.name + ", " + path.name);
            const fs::path zip = temp / "zips" / (std::to_string(round) + ".zip");
            const fs::path target = temp / "targets" / std::to_string(round++) / "game";
            BuildZip(zip, archive.entries);
            WriteFile(target / "HalvaneLauncher", "old launcher");
            testing::internal::CaptureStderr();
            const bool unpacked = path.unpack(zip, target);
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(unpacked);
            const std::string report = path.failurePrefix + "archive \"" + zip.string() + "\" holds no file that could be unpacked";
            EXPECT_TRUE(path.failurePrefix.empty() || Logged(report) || errors.find(report) != std::string::npos)
                << errors << LogText();
            EXPECT_EQ(ReadFile(target / "HalvaneLauncher"), "old launcher");
            EXPECT_FALSE(fs::is_symlink(target / "HalvaneLauncher"));
            for (const std::string& entry : ListTree(target.parent_path()))
                EXPECT_TRUE(entry == "game" || entry == "game/HalvaneLauncher" || entry == "game/data") << entry;
            EXPECT_FALSE(fs::exists(target.parent_path().parent_path() / "escape.txt"));
        }
    EXPECT_FALSE(fs::exists(temp / "escape.txt"));
}

// Sets the compression method of every entry of a stored archive to one no reader knows, so its data
// cannot be opened while its directory still reads.
void MakeMethodUnknown(const fs::path& zip)
{
    std::string bytes = ReadFile(zip);
    const auto patch = [&](const std::string& signature, size_t methodOffset) {
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1))
            bytes[at + methodOffset] = 99;
    };
    patch(std::string("PK\x03\x04", 4), 8);
    patch(std::string("PK\x01\x02", 4), 10);
    WriteFile(zip, bytes);
}

// Sets the entry counts of the archive's end record to 0, so that a reader that trusts them sees no
// entries, while its entries and directory stay in place ("unzip -l" still lists them).
void ClearEndRecordCounts(const fs::path& zip)
{
    std::string bytes = ReadFile(zip);
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    bytes.replace(end + 8, 4, 4, '\0');  // (entries on this disk, entries in all)
    WriteFile(zip, bytes);
}

struct FailureCase
{
    const char* name;
    std::function<void(const fs::path& zip, const fs::path& target)> make;
    std::string updateLine;  // "%Z": the archive's path, "%T": the target's
    std::string cloudLine;
    bool cloudFails = true;  // (an empty save is nothing to restore)
};

TEST_F(UnpackPathsTest, WhatEndsAnUnpackingIsLoggedInEachReadersWords)
{
    const FailureCase cases[] = {
        {"not a zip", [](const fs::path& zip, const fs::path&) { WriteFile(zip, "no zip at all"); },
         "Failed to open zip file: %Z", "unzOpen failed for %Z"},
        {"no entries", [](const fs::path& zip, const fs::path&) { BuildZip(zip, {}); },
         "Zip has no files", "Cloud save %Z is empty: nothing to restore", false},
        {"an end record counting no entries before entries",
         [](const fs::path& zip, const fs::path&) {
             BuildZip(zip, {{.name = "a.txt", .data = "a"}});
             ClearEndRecordCounts(zip);
         },
         "Zip has no files", "Empty zip or cannot go to first file in %Z"},
        {"entry data cannot be opened",
         [](const fs::path& zip, const fs::path&) {
             BuildZip(zip, {{.name = "a.txt", .data = "a", .store = true}});
             MakeMethodUnknown(zip);
         },
         "Failed to open current file in zip: a.txt", "unzOpenCurrentFile failed for a.txt"},
        {"damaged data", [](const fs::path& zip, const fs::path&) { BuildZip(zip, {{.name = "a.txt", .data = "data", .corruptCrc = true}}); },
         "Error reading from zip: -105", "ExtractZip: CRC mismatch in entry \"a.txt\""},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path zip = temp / (std::string(c.name) + ".zip");
        const fs::path target = temp / "out" / c.name;
        c.make(zip, target);
        const size_t logged = LogText().size();
        const auto lineSince = [&](const std::string& line) { return LogText().find(line, logged) != std::string::npos; };
        const auto expand = [&](std::string line) {
            for (const auto& [mark, value] : {std::pair{"%Z", zip.string()}, std::pair{"%T", target.string()}})
                for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
                    line.replace(at, 2, value);
            return line;
        };
        EXPECT_FALSE(games->Updates().UnzipArchive(zip, target));
        EXPECT_TRUE(lineSince(expand(c.updateLine))) << LogText();
        EXPECT_EQ(cloud->ExtractZip(zip, target, 7), !c.cloudFails);
        EXPECT_TRUE(lineSince(expand(c.cloudLine))) << LogText();
        EXPECT_FALSE(fs::exists(target / "a.txt"));
    }
    EXPECT_TRUE(Logged("Unzip failed"));
}

} // namespace
