// Library folders: adding and removing with their markers, the default rules, the start-up list and the
// drive descriptions from mountinfo and by-label fixtures.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/library_manager.h"
#include "games_fixtures.h"
#include "support/library_places.h"

#include <sys/stat.h>

namespace {

using games_test::GamesTest;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

class LibraryManagerTest : public GamesTest
{
protected:
    std::string Folder(const std::string& name)
    {
        const fs::path folder = temp / name;
        fs::create_directories(folder);
        return folder.string();
    }
    std::string DefaultPath() const { return (temp / "launcher" / "norvolibary").string(); }
    static std::vector<std::string> Paths(const LibraryManager& libraries)
    {
        std::vector<std::string> paths;
        for (const LibraryFolder& folder : libraries.GetFolders())
            paths.push_back(folder.path + (folder.isDefault ? "*" : ""));
        return paths;
    }
};

TEST_F(LibraryManagerTest, AddingWritesTheMarkerOnceAndRefusesDuplicatesAndMissingFolders)
{
    LibraryManager libraries(DefaultPath());
    const std::string a = Folder("a");
    ASSERT_TRUE(libraries.AddFolder(a, false));
    EXPECT_EQ(ReadFile(fs::path(a) / "lib.qdf"), "qdf::true");
    EXPECT_TRUE(Logged("AddFolder: created lib.qdf in " + a));
    EXPECT_TRUE(Logged("AddFolder: added library " + a + ", default=0"));
    EXPECT_GT(libraries.GetFolders()[0].totalSpace, 0u);

    EXPECT_FALSE(libraries.AddFolder(a, true));
    EXPECT_TRUE(Logged("AddFolder: folder already exists: " + a));
    EXPECT_FALSE(libraries.AddFolder((temp / "missing").string(), true));
    EXPECT_TRUE(Logged("AddFolder: path does not exist: "));
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{a}));

    // An existing marker is left as it is; other spellings of a path are other folders.
    const std::string b = Folder("b");
    WriteFile(fs::path(b) / "lib.qdf", "kept");
    ASSERT_TRUE(libraries.AddFolder(b, false));
    EXPECT_EQ(ReadFile(fs::path(b) / "lib.qdf"), "kept");
    EXPECT_TRUE(libraries.AddFolder(b + "/", false));
}

TEST_F(LibraryManagerTest, DefaultFlagRules)
{
    LibraryManager libraries(DefaultPath());
    EXPECT_EQ(libraries.GetDefaultFolder(), "");
    const std::string a = Folder("a"), b = Folder("b"), c = Folder("c");
    libraries.AddFolder(a, true);
    libraries.AddFolder(b, false);
    EXPECT_EQ(libraries.GetDefaultFolder(), a);
    libraries.AddFolder(c, true);  // a new default takes the flag from the others
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{a, b, c + "*"}));
    libraries.SetDefaultFolder("nowhere");
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(libraries.GetDefaultFolder(), a);  // none flagged: the first one
    ASSERT_NE(libraries.FindFolder(b), nullptr);
    EXPECT_EQ(libraries.FindFolder(b)->path, b);
    EXPECT_EQ(libraries.FindFolder(b + "/"), nullptr);

    // A handed-over list keeps its flags and gets its space read.
    libraries.SetFolders({{a, true, 0, 0}, {b, true, 0, 0}, {(temp / "gone").string(), false, 5, 5}});
    EXPECT_EQ(libraries.GetDefaultFolder(), a);
    EXPECT_GT(libraries.GetFolders()[1].freeSpace, 0u);
    EXPECT_EQ(libraries.GetFolders()[2].freeSpace, 0u);
    EXPECT_EQ(libraries.GetFolders()[2].totalSpace, 0u);
}

TEST_F(LibraryManagerTest, RemovingTheDefaultLibraryKeepsItsGames)
{
    const std::string launcherLibrary = Folder("launcher/norvolibary");
    LibraryManager libraries(DefaultPath());
    libraries.AddFolder(launcherLibrary, true);
    const std::string b = Folder("b"), c = Folder("c");
    libraries.AddFolder(b, false);
    libraries.AddFolder(c, false);
    MakeGameFiles(launcherLibrary, "Game", {"game.exe"});

    ASSERT_TRUE(libraries.RemoveFolder(launcherLibrary));
    EXPECT_FALSE(fs::exists(fs::path(launcherLibrary) / "lib.qdf"));
    EXPECT_TRUE(fs::exists(fs::path(launcherLibrary) / "common/Game/game.exe"));
    EXPECT_TRUE(Logged("RemoveFolder: removed " + launcherLibrary + "/lib.qdf"));
    EXPECT_TRUE(Logged("RemoveFolder: library removed from list: " + launcherLibrary));
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{b + "*", c}));  // the first remaining is default

    EXPECT_FALSE(libraries.RemoveFolder(launcherLibrary));
    EXPECT_TRUE(Logged("RemoveFolder: folder not found: " + launcherLibrary));
}

TEST_F(LibraryManagerTest, RemovingADriveLibraryDeletesItsKzlRuzodFolderOnlyWhenNothingElseLivesThere)
{
    LibraryManager libraries(DefaultPath());
    // The layout the storage settings make: the whole KZL-Ruzod folder goes, games included.
    const std::string drive = Folder("drive1/KZL-Ruzod/norvolibary");
    libraries.AddFolder(drive, false);
    MakeGameFiles(drive, "Game", {"game.exe"});
    ASSERT_TRUE(libraries.RemoveFolder(drive));
    EXPECT_FALSE(fs::exists(temp / "drive1/KZL-Ruzod"));
    EXPECT_TRUE(fs::exists(temp / "drive1"));
    EXPECT_TRUE(Logged("RemoveFolder: removed entire KZL-Ruzod: " + (temp / "drive1/KZL-Ruzod").string()));

    // Something of the user's beside it: only the marker goes.
    const std::string shared = Folder("drive2/KZL-Ruzod/norvolibary");
    libraries.AddFolder(shared, false);
    WriteFile(temp / "drive2/KZL-Ruzod/notes.txt", "mine");
    ASSERT_TRUE(libraries.RemoveFolder(shared));
    EXPECT_TRUE(fs::exists(temp / "drive2/KZL-Ruzod/notes.txt"));
    EXPECT_TRUE(fs::exists(shared));
    EXPECT_FALSE(fs::exists(fs::path(shared) / "lib.qdf"));

    // A library of another name inside KZL-Ruzod is not the launcher's layout either.
    const std::string other = Folder("drive3/KZL-Ruzod/games");
    libraries.AddFolder(other, false);
    ASSERT_TRUE(libraries.RemoveFolder(other));
    EXPECT_TRUE(fs::exists(other));

    // Anywhere else: only the marker, with the warning.
    const std::string plain = Folder("plain");
    libraries.AddFolder(plain, false);
    ASSERT_TRUE(libraries.RemoveFolder(plain));
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_FALSE(fs::exists(fs::path(plain) / "lib.qdf"));
    EXPECT_TRUE(Logged("RemoveFolder: unexpected path structure, removed only lib.qdf and record"));
    EXPECT_TRUE(libraries.GetFolders().empty());
}

TEST_F(LibraryManagerTest, ALibraryOnAVanishedDriveStaysListed)
{
    LibraryManager libraries(DefaultPath());
    const std::string gone = (temp / "unplugged/KZL-Ruzod/norvolibary").string();
    libraries.SetFolders({{gone, false, 0, 0}});
    EXPECT_FALSE(libraries.RemoveFolder(gone));
    EXPECT_TRUE(Logged("RemoveFolder: failed to remove KZL-Ruzod: " + (temp / "unplugged/KZL-Ruzod").string()));
    EXPECT_EQ(libraries.GetFolders().size(), 1u);
}

TEST_F(LibraryManagerTest, StartUpListMakesTheLauncherLibraryTheDefault)
{
    const std::string data = (temp / "launcher/kzlsystem").string();
    const std::string library = DefaultPath();
    const std::string other = Folder("D/KZL-Ruzod/norvolibary");

    {
        // First start: no list configured.
        ConfigManager config(data, "u");
        LibraryManager libraries(library);
        SetUpLibraryFolders(libraries, config, library);
        EXPECT_EQ(ReadFile(fs::path(library) / "lib.qdf"), "qdf::true");
        EXPECT_EQ(Paths(libraries), (std::vector<std::string>{library + "*"}));
        const std::string saved = ReadFile(fs::path(data) / "config.json");
        EXPECT_NE(saved.find("\"isDefault\": true"), std::string::npos) << saved;
    }
    {
        // A list that marks another folder as the default: the launcher's library is the default again.
        ConfigManager config(data, "u");
        config.SetLibraryFolders({{other, true, 0, 0}, {library, false, 0, 0}});
        LibraryManager libraries(library);
        SetUpLibraryFolders(libraries, config, library);
        EXPECT_EQ(Paths(libraries), (std::vector<std::string>{other, library + "*"}));
        EXPECT_FALSE(config.GetLibraryFolders()[0].isDefault);
    }
    {
        // A list without it: it is added as the default.
        ConfigManager config(data, "u");
        config.SetLibraryFolders({{other, true, 0, 0}});
        LibraryManager libraries(library);
        SetUpLibraryFolders(libraries, config, library);
        EXPECT_EQ(Paths(libraries), (std::vector<std::string>{other, library + "*"}));
        EXPECT_EQ(config.GetLibraryFolders().size(), 2u);
    }
}

// A relative path names whatever the working folder holds at the time (the folder dialog's empty answer
// once listed "KZL-Ruzod/norvolibary" there): on no road does one become a library, even where it leads
// to a real library folder.
TEST_F(LibraryManagerTest, ARelativePathIsNeverALibrary)
{
    const std::string library = DefaultPath();
    const std::string absolute = Folder("D/KZL-Ruzod/norvolibary");
    WriteFile(fs::path(absolute) / "lib.qdf", "qdf::true");
    Folder("unmarked");
    // (the relative paths lead from a working folder of the test's own)
    const testing_support::ScopedWorkingFolder inWorking(temp / "working");
    const std::string relative = "../D/KZL-Ruzod/norvolibary";
    const std::string unmarked = "../unmarked";
    ASSERT_TRUE(fs::is_directory(relative));

    LibraryManager libraries(library);
    EXPECT_FALSE(libraries.AddFolder(unmarked, false));
    EXPECT_FALSE(libraries.AddFolder(relative, false));
    EXPECT_FALSE(libraries.AddFolder("", false));
    EXPECT_FALSE(fs::exists(fs::path(unmarked) / "lib.qdf")) << "a marker written through a relative path";
    EXPECT_TRUE(Logged("AddFolder: not an absolute path, no library: \"" + relative + "\""));
    EXPECT_TRUE(libraries.GetFolders().empty());

    // The list of the configuration at start (as the fault stored it), and a configuration document.
    ConfigManager config((temp / "launcher/kzlsystem").string(), "u");
    config.SetLibraryFolders({{relative, false, 0, 0}, {absolute, false, 0, 0}});
    SetUpLibraryFolders(libraries, config, library);
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{absolute, library + "*"}));
    EXPECT_EQ(config.GetLibraryFolders().size(), 2u) << "saved back with the relative entry";
    EXPECT_TRUE(Logged("SetFolders: not an absolute path, no library: \"" + relative + "\""));
    libraries.LoadFromConfig({{"library_folders", nlohmann::json::array({{{"path", relative}}, {{"path", absolute}}})}});
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{absolute}));
    EXPECT_TRUE(Logged("LoadFromConfig: ignoring invalid library: " + relative));
}

// A library is made in a chosen folder only where its own folders there ("KZL-Ruzod", "norvolibary" and
// its "common", wherever they exist) are the user's, closed to others, or the user's links to such
// folders: everything is checked before anything is made. Another user's folder, a link to a folder others
// can write, a default access list that opens what is made in the folder, a link that leads nowhere, a file
// in the folder's place, an open "common", and a chosen folder that is gone are refused, naming the folder
// and why, and nothing is made or written there or where a link leads. A link of the user's to a folder of
// theirs closed to others is used as that folder: the marker is written there, the library listed by the
// link's name.
TEST_F(LibraryManagerTest, ALibraryIsMadeInAChosenFolderOnlyWhereItsOwnFoldersAreTheUsers)
{
    std::vector<testing_support::LibraryPlace> places = testing_support::LibraryPlaces(temp.Path());
    const fs::path common = temp / "open common";
    places.push_back({"a \"common\" others can write", common,
                      [&] {
                          fs::create_directories(common / "KZL-Ruzod/norvolibary/common");
                          for (const char* folder : {"", "KZL-Ruzod", "KZL-Ruzod/norvolibary"})
                              chmod((common / folder).c_str(), 0755);
                          chmod((common / "KZL-Ruzod/norvolibary/common").c_str(), 0777);
                          return std::string();
                      },
                      common / "KZL-Ruzod/norvolibary/common", platform::FolderRefusal::OpenToOthers, false, {}});
    const fs::path gone = temp / "gone";
    places.push_back({"a chosen folder that is gone", gone, [] { return std::string(); }, gone, platform::FolderRefusal::CannotOpen, false, {}});

    for (const testing_support::LibraryPlace& place : places)
    {
        SCOPED_TRACE(place.what);
        if (const std::string skipped = place.plant(); !skipped.empty())
        {
            std::printf("skipped: %s: %s\n", place.what.c_str(), skipped.c_str());
            continue;
        }
        const std::vector<std::string> before = testing_support::ListTree(temp.Path());

        const LibraryAddResult result = PrepareLibraryIn(place.chosen.string());
        if (!place.refused.empty())
        {
            const bool trust = place.refusal == platform::FolderRefusal::OtherUser ||
                               place.refusal == platform::FolderRefusal::OpenToOthers;
            EXPECT_EQ(result.outcome, trust ? LibraryAddOutcome::Refused : LibraryAddOutcome::Unusable);
            EXPECT_EQ(result.problem.path, place.refused);
            EXPECT_EQ(result.problem.refusal, place.refusal);
            EXPECT_EQ(result.problem.defaultList, place.defaultList);
            EXPECT_EQ(testing_support::ListTree(temp.Path()), before) << "made or written in a refused place";
            continue;
        }
        EXPECT_EQ(result.outcome, LibraryAddOutcome::Ready);
        EXPECT_EQ(result.library.path, (place.chosen / "KZL-Ruzod/norvolibary").string());
        EXPECT_GT(result.library.totalSpace, 0u);
        EXPECT_EQ(ReadFile(place.library / "lib.qdf"), "qdf::true");
        EXPECT_EQ(testing_support::FoldersWritableByOthers(place.library), std::vector<std::string>{});
    }
    // (the system's words say why a folder could not be used)
    EXPECT_EQ(PrepareLibraryIn(gone.string()).problem.systemError, std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(gone));
}

//-----------------------------------------------------------------------------------------------------------
// Drives
//-----------------------------------------------------------------------------------------------------------

std::string FixturePath(const std::string& name)
{
    return std::string(HALVANE_GAMES_FIXTURES) + "/" + name;
}

TEST(DriveTest, MountInfoFieldsAndLabelNamesAreUnescaped)
{
    EXPECT_EQ(DecodeMountInfoField("/media/my\\040disk\\011x\\134y"), "/media/my disk\tx\\y");
    EXPECT_EQ(DecodeMountInfoField("\\04"), "\\04");
    EXPECT_EQ(DecodeLabelLinkName("My\\x20Disk\\x2f"), "My Disk/");
    EXPECT_EQ(DecodeLabelLinkName("bad\\xZZ"), "bad\\xZZ");
}

TEST(DriveTest, MountPointsComeFromTheLongestMatchingMount)
{
    const std::vector<MountEntry> mounts = ParseMountInfo(ReadFile(FixturePath("mountinfo.txt")));
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[3].mountPoint, "/media/my disk");
    EXPECT_EQ(mounts[3].source, "/dev/sdc1");
    EXPECT_EQ(mounts[2].major, 8u);
    EXPECT_EQ(mounts[2].minor, 17u);

    const struct
    {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        {"/home/user/games", "/"},
        {"/media/games/KZL-Ruzod/norvolibary", "/media/games"},
        {"/media/games", "/media/games"},
        {"/media/games2/x", "/media/games2"},  // not below "/media/games"
        {"/media/games/nested/a", "/media/games/nested"},
        {"/media/my disk/KZL-Ruzod", "/media/my disk"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const MountEntry* mount = FindMountOf(mounts, c.path);
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(mount->mountPoint, c.mountPoint);
    }
    EXPECT_EQ(FindMountOf({}, "/x"), nullptr);
}

TEST(DriveTest, LabelsComeFromByLabelLinksToTheMountedDevice)
{
    const std::vector<MountEntry> mounts = ParseMountInfo(ReadFile(FixturePath("mountinfo.txt")));
    const std::string byLabel = FixturePath("by-label");
    EXPECT_EQ(FindVolumeLabel(*FindMountOf(mounts, "/media/games/x"), byLabel), "GAMES");
    EXPECT_EQ(FindVolumeLabel(*FindMountOf(mounts, "/media/my disk"), byLabel), "My Disk");
    EXPECT_EQ(FindVolumeLabel(*FindMountOf(mounts, "/media/games2"), byLabel), "Игры");
    EXPECT_EQ(FindVolumeLabel(*FindMountOf(mounts, "/media/nolabel"), byLabel), "");  // empty stays empty
    EXPECT_EQ(FindVolumeLabel(*FindMountOf(mounts, "/media/games"), "/nonexistent"), "");
}

TEST_F(LibraryManagerTest, ConfigDocumentRoundTripKeepsOnlyRealLibraries)
{
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    const std::string unmarked = Folder("unmarked");
    WriteFile(fs::path(a) / "lib.qdf", "qdf::true");
    WriteFile(fs::path(b) / "lib.qdf", "qdf::true");
    const std::string missing = (temp / "missing").string();
    const nlohmann::json config = {
        { "library_folders", nlohmann::json::array({
            { { "path", a } },
            { { "path", unmarked }, { "isDefault", true } },
            { { "path", missing } },
            { { "isDefault", true } },
            { { "path", 7 } },
            "not an object",
            { { "path", b }, { "isDefault", true } },
        }) },
    };

    LibraryManager libraries(DefaultPath());
    ASSERT_TRUE(libraries.AddFolder(Folder("replaced"), true));
    libraries.LoadFromConfig(config);
    EXPECT_EQ(Paths(libraries), (std::vector<std::string>{a, b + "*"}));
    EXPECT_GT(libraries.GetFolders()[0].totalSpace, 0u);
    for (const std::string& ignored : { unmarked, missing, std::string(), std::string("{\"path\":7}"),
                                        std::string("\"not an object\"") })
        EXPECT_TRUE(Logged("LoadFromConfig: ignoring invalid library: " + ignored)) << ignored;

    nlohmann::json written = { { "theme", 3 } };
    libraries.SaveToConfig(written);
    EXPECT_EQ(written["theme"], 3);
    EXPECT_EQ(written["library_folders"], nlohmann::json::parse(R"([{"path":")" + a + R"(","isDefault":false},
                                                                    {"path":")" + b + R"(","isDefault":true}])"));

    LibraryManager reloaded(DefaultPath());
    reloaded.LoadFromConfig(written);
    EXPECT_EQ(Paths(reloaded), Paths(libraries));
    reloaded.LoadFromConfig(nlohmann::json::object());
    EXPECT_TRUE(reloaded.GetFolders().empty());
}

TEST_F(LibraryManagerTest, DrivesDescribeEveryLibraryFolder)
{
    // A mountinfo that mounts the temporary folder from the labelled device of the fixtures.
    const std::string root = fs::canonical(temp.Path()).string();
    const std::string mountInfo = (temp / "mountinfo").string();
    WriteFile(mountInfo, "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                         "40 28 8:17 / " + root + " rw - ext4 /dev/sdb1 rw\n");
    LibraryManager libraries(DefaultPath());
    libraries.SetDriveLookup({mountInfo, FixturePath("by-label")});
    const std::string a = Folder("a"), b = Folder("b");
    libraries.AddFolder(a, true);
    libraries.AddFolder(b, false);
    libraries.SetFolders({{a, true, 0, 0}, {"", false, 0, 0}, {b, false, 0, 0}, {(temp / "gone").string(), false, 0, 0}});

    const std::vector<DriveInfo> drives = libraries.GetDrives();
    ASSERT_EQ(drives.size(), 3u);  // no entry for the empty path
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(drives[i].drive, root);
        EXPECT_EQ(drives[i].label, "GAMES");
        EXPECT_TRUE(drives[i].hasLibrary);
        EXPECT_GT(drives[i].totalBytes, 0u);
        EXPECT_GE(drives[i].totalBytes, drives[i].freeBytes);
    }
    EXPECT_EQ(drives[0].libraryPath, a);
    EXPECT_EQ(drives[1].libraryPath, b);
    EXPECT_EQ(drives[0].totalBytes, drives[1].totalBytes);
    // A folder whose volume cannot be asked.
    EXPECT_EQ(drives[2].label, "Local Disk");
    EXPECT_EQ(drives[2].totalBytes, 0u);
    EXPECT_EQ(drives[2].freeBytes, 0u);

    // An unreadable mount table: the volume answers but cannot be named.
    libraries.SetDriveLookup({(temp / "no-mountinfo").string(), FixturePath("by-label")});
    EXPECT_EQ(libraries.GetDrives()[0].label, "Local Disk");
    EXPECT_EQ(libraries.GetDrives()[0].drive, "");
}

} // namespace
