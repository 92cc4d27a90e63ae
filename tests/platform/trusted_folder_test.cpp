#include "platform/trusted_folder.h"

#include "platform/temp_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;
using platform::FolderRefusal;
using testing_support::ModeOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr uid_t kNobody = 65534;

// A folder made with `mode` exactly (whatever the umask).
void MakeFolder(const fs::path& path, unsigned mode)
{
    fs::create_directories(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void GiveToNobody(const fs::path& path)
{
    ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
}

// A library folder "lib" (with "common/Game" below it) inside "<temp>/outer", each folder as the case
// leaves it: trusted when no other user can change the way to it, refused at the first folder that
// someone else could change, with that folder and why.
TEST(TrustedFolderTest, EveryFolderOnTheWayMustBeClosedToOtherUsers)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& outer)> plant;  // changes what MakeFolder made, 0755 each
        fs::path folder = "lib";                            // checked, below "outer"
        fs::path below = "common/Game";
        const char* refused = nullptr;                      // the folder refused, below "outer"; null: trusted
        FolderRefusal refusal = FolderRefusal::OpenToOthers;
        bool needsAnotherUser = false;
        fs::path real = {};                                 // the real path given back, below "outer", where it is
                                                            // not `folder` / `below`
    };
    const std::vector<Case> cases = {
        {"ours, closed to others", [](const fs::path&) {}},
        {"the library open to others", [](const fs::path& o) { MakeFolder(o / "lib", 0777); }, "lib", {}, "lib"},

        {"the library open but sticky", [](const fs::path& o) { MakeFolder(o / "lib", 01777); }},
        {"a folder above it open to others", [](const fs::path& o) { MakeFolder(o, 0777); }, "lib", {}, ""},
        {"a sticky folder above it", [](const fs::path& o) { MakeFolder(o, 01777); }},
        {"common open to others", [](const fs::path& o) { MakeFolder(o / "lib/common", 0777); }, "lib", "common/Game",
         "lib/common"},
        {"common open but sticky (below the library only our own closed folders count)",
         [](const fs::path& o) { MakeFolder(o / "lib/common", 01777); }, "lib", "common/Game", "lib/common"},
        {"the game's folder open to others", [](const fs::path& o) { MakeFolder(o / "lib/common/Game", 0707); },
         "lib", "common/Game", "lib/common/Game"},
        {"the game's folder missing", [](const fs::path& o) { fs::remove(o / "lib/common/Game"); }},
        {"common missing (so is all below it)", [](const fs::path& o) { fs::remove_all(o / "lib/common"); }},
        {"a file in place of the library", [](const fs::path& o) {
             fs::remove_all(o / "lib");
             WriteFile(o / "lib", "x");
         }, "lib", {}, "lib", FolderRefusal::NotAFolder},
        {"a missing library", [](const fs::path&) {}, "nowhere", {}, "nowhere", FolderRefusal::CannotOpen},
        {"a link in the way to a folder inside an open one",
         [](const fs::path& o) {
             MakeFolder(o / "open/real", 0755);
             MakeFolder(o / "open", 0777);
             fs::create_directory_symlink(o / "open/real", o / "link");
         },
         "link", {}, "open"},
        {"a link in the way to a closed folder", [](const fs::path& o) { fs::create_directory_symlink(o / "lib", o / "link"); },
         "link", "common/Game", nullptr, FolderRefusal::OpenToOthers, false, "lib/common/Game"},
        {"a link to a link into an open folder",
         [](const fs::path& o) {
             MakeFolder(o / "open/real", 0755);
             MakeFolder(o / "open", 0777);
             fs::create_directory_symlink(o / "open/real", o / "hop");
             fs::create_directory_symlink(o / "hop", o / "link");
         },
         "link", {}, "open"},
        {"common a link of ours to a closed folder of ours",
         [](const fs::path& o) {
             MakeFolder(o / "elsewhere/Game", 0755);
             fs::remove_all(o / "lib/common");
             fs::create_directory_symlink(o / "elsewhere", o / "lib/common");
         },
         "lib", "common/Game", nullptr, FolderRefusal::OpenToOthers, false, "elsewhere/Game"},
        {"common a link to a link to a closed folder of ours in an open one",
         [](const fs::path& o) {
             MakeFolder(o / "open/elsewhere/Game", 0755);
             MakeFolder(o / "open", 0777);
             fs::remove_all(o / "lib/common");
             fs::create_directory_symlink(o / "open/elsewhere", o / "hop");
             fs::create_directory_symlink(o / "hop", o / "lib/common");
         },
         "lib", "common/Game", "open"},
        {"common a link to an open folder",
         [](const fs::path& o) {
             MakeFolder(o / "elsewhere", 0777);
             fs::remove_all(o / "lib/common");
             fs::create_directory_symlink(o / "elsewhere", o / "lib/common");
         },
         "lib", "common/Game", "elsewhere"},
        {"the library another user's", [](const fs::path& o) { GiveToNobody(o / "lib"); }, "lib", {}, "lib",
         FolderRefusal::OtherUser, true},
        {"the game's folder another user's", [](const fs::path& o) { GiveToNobody(o / "lib/common/Game"); }, "lib",
         "common/Game", "lib/common/Game", FolderRefusal::OtherUser, true},
        {"a link to another user's link to a closed folder of ours: taken by its real path",
         [](const fs::path& o) {
             MakeFolder(o / "sticky", 01777);
             fs::create_directory_symlink(o / "lib", o / "sticky/theirs");
             GiveToNobody(o / "sticky/theirs");
             fs::create_directory_symlink(o / "sticky/theirs", o / "link");
         },
         "link", "common/Game", nullptr, FolderRefusal::OpenToOthers, true, "lib/common/Game"},
        {"a link to a link into another user's folder",
         [](const fs::path& o) {
             MakeFolder(o / "theirs/lib", 0755);
             GiveToNobody(o / "theirs");
             fs::create_directory_symlink(o / "theirs/lib", o / "hop");
             fs::create_directory_symlink(o / "hop", o / "link");
         },
         "link", {}, "theirs", FolderRefusal::OtherUser, true},
        {"common a link to a link into another user's folder",
         [](const fs::path& o) {
             MakeFolder(o / "theirs/common/Game", 0755);
             GiveToNobody(o / "theirs");
             fs::remove_all(o / "lib/common");
             fs::create_directory_symlink(o / "theirs/common", o / "hop");
             fs::create_directory_symlink(o / "hop", o / "lib/common");
         },
         "lib", "common/Game", "theirs", FolderRefusal::OtherUser, true},
        {"common a link of another user's to our own folder",
         [](const fs::path& o) {
             MakeFolder(o / "elsewhere/Game", 0755);
             fs::remove_all(o / "lib/common");
             fs::create_directory_symlink(o / "elsewhere", o / "lib/common");
             GiveToNobody(o / "lib/common");
         },
         "lib", "common/Game", "lib/common", FolderRefusal::OtherUser, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsAnotherUser && geteuid() != 0)
            continue;  // (needs root to hand a folder to another user)
        TempDir temp;
        const fs::path outer = temp / "outer";
        MakeFolder(outer / "lib/common/Game", 0755);
        for (const fs::path& folder : {outer, outer / "lib", outer / "lib/common"})
            MakeFolder(folder, 0755);
        c.plant(outer);
        const unsigned before = ModeOf(outer / "lib");

        const platform::FolderResult result = platform::CheckTrustedFolder(outer / c.folder, c.below);
        EXPECT_EQ(ModeOf(outer / "lib"), before);  // (nothing is changed)
        if (!c.refused)
        {
            EXPECT_TRUE(result.Ok()) << result.error;
            // (the real path: the caller goes on with it, never through the links)
            EXPECT_EQ(result.path, fs::canonical(outer) / (c.real.empty() ? c.folder / c.below : c.real));
            continue;
        }
        ASSERT_FALSE(result.Ok());
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0].path, *c.refused ? fs::canonical(outer) / c.refused : fs::canonical(outer));
        EXPECT_EQ(result.problems[0].refusal, c.refusal) << result.error;
        EXPECT_EQ(platform::IsTrustRefusal(result),
                  c.refusal == FolderRefusal::OpenToOthers || c.refusal == FolderRefusal::OtherUser);
        if (c.refusal == FolderRefusal::OpenToOthers)
        {
            EXPECT_EQ(result.error, "refusing " + result.problems[0].path.string() + ": other users can write to it");
        }
    }
}

// Group write is the user's own where the group's accounts are the user alone (a Debian or Ubuntu
// account's private group, with umask 002); any other account in it keeps the folder refused.
TEST(TrustedFolderTest, GroupWriteCountsAsOursOnlyInAGroupOfOursAlone)
{
    struct Case
    {
        const char* name;
        platform::GroupAccounts group;
        bool ours;
    };
    const std::vector<Case> cases = {
        {"our primary group, no members", {{}, {1000}}, true},
        {"our primary group, ourselves listed", {{"me"}, {1000}}, true},
        {"a group listing only us", {{"me"}, {}}, true},
        {"nobody's group", {{}, {}}, false},
        {"another member listed", {{"me", "guest"}, {1000}}, false},
        {"another account's primary group too", {{}, {1000, 1001}}, false},
        {"another account's primary group", {{}, {1001}}, false},
        {"listed by another name", {{"guest"}, {}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::GroupIsOnlyUser(c.group, 1000, "me"), c.ours) << c.name;
    EXPECT_FALSE(platform::GroupIsOnlyUser({{""}, {}}, 1000, "")) << "a user the database cannot name";

    // Others' write bit is never ours, whatever the group.
    EXPECT_TRUE(platform::OthersCanWrite(0757, getegid()));
    EXPECT_FALSE(platform::OthersCanWrite(0755, getegid()));

    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another group";
    // As folders: root's own group (root is its only account on Debian) and nobody's ("nogroup", whose
    // account is "nobody").
    TempDir temp;
    MakeFolder(temp / "lib", 0775);
    ASSERT_EQ(lchown((temp / "lib").c_str(), 0, 0), 0);
    EXPECT_TRUE(platform::CheckTrustedFolder(temp / "lib", "common").Ok());
    ASSERT_EQ(lchown((temp / "lib").c_str(), 0, kNobody), 0);
    const platform::FolderResult refused = platform::CheckTrustedFolder(temp / "lib", "common");
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.problems[0].refusal, FolderRefusal::OpenToOthers);
    EXPECT_FALSE(refused.problems[0].groupName.empty());
    EXPECT_EQ(refused.error, "refusing " + fs::canonical(temp / "lib").string() + ": the members of group " +
                                 refused.problems[0].groupName + " can write to it");
    EXPECT_EQ(platform::UntrustedFolderReason(refused.problems[0]),
              "Folder open to group " + refused.problems[0].groupName + ": " + fs::canonical(temp / "lib").string());
}

// The start closes what it made for itself: a folder of ours loses the write bits of group and others;
// links, other users' folders and missing ones stay as they are.
TEST(TrustedFolderTest, CloseOwnFolderClosesOnlyARealFolderOfOurs)
{
    TempDir temp;
    MakeFolder(temp / "ours", 01777);
    MakeFolder(temp / "target", 0777);
    fs::create_directory_symlink(temp / "target", temp / "link");
    for (const char* name : {"ours", "link", "missing"})
        EXPECT_TRUE(platform::CloseOwnFolder(temp / name).Ok()) << name;
    EXPECT_EQ(ModeOf(temp / "ours"), 01755u);
    EXPECT_EQ(ModeOf(temp / "target"), 0777u);
    EXPECT_FALSE(fs::exists(temp / "missing"));

    if (geteuid() != 0)
        return;  // (needs root to hand a folder to another user)
    MakeFolder(temp / "theirs", 0777);
    GiveToNobody(temp / "theirs");
    EXPECT_TRUE(platform::CloseOwnFolder(temp / "theirs").Ok());
    EXPECT_EQ(ModeOf(temp / "theirs"), 0777u);
}

// The reason a refused installation keeps for the screens gives back the folder and why.
TEST(TrustedFolderTest, AReasonNamesTheRefusedFolder)
{
    for (const FolderRefusal refusal : {FolderRefusal::OpenToOthers, FolderRefusal::OtherUser})
    {
        const platform::FolderProblem problem = platform::RefusedFolder("/srv/games: one/lib", refusal);
        const std::optional<platform::FolderProblem> parsed =
            platform::ParseUntrustedFolderReason(platform::UntrustedFolderReason(problem));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->path, problem.path);
        EXPECT_EQ(parsed->refusal, refusal);
    }
    EXPECT_EQ(platform::UntrustedFolderReason(platform::RefusedFolder("/srv/lib", FolderRefusal::OpenToOthers)),
              "Folder open to other users: /srv/lib");
    for (const char* other : {"Download failed", "Folder open to other users: ", "Folder open to group : /x", ""})
        EXPECT_FALSE(platform::ParseUntrustedFolderReason(other)) << other;

    // A file, and a folder only its group can write, are given back as such.
    platform::FolderProblem file = platform::RefusedFolder("/srv/lib/common/Game/game.sh", FolderRefusal::OtherUser);
    file.file = true;
    platform::FolderProblem grouped = platform::RefusedFolder("/srv/lib: x", FolderRefusal::OpenToOthers);
    grouped.groupName = "staff";
    for (const platform::FolderProblem& problem : {file, grouped})
    {
        const std::optional<platform::FolderProblem> parsed =
            platform::ParseUntrustedFolderReason(platform::UntrustedFolderReason(problem));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->path, problem.path);
        EXPECT_EQ(parsed->refusal, problem.refusal);
        EXPECT_EQ(parsed->file, problem.file);
        EXPECT_EQ(parsed->groupName, problem.groupName);
    }
    EXPECT_EQ(platform::UntrustedFolderReason(file), "File of another user: /srv/lib/common/Game/game.sh");
}

} // namespace
