#include "platform/trusted_folder.h"

#include "platform/temp_folder.h"

#include "support/access_list.h"
#include "support/temp_dir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using platform::FolderRefusal;
using testing_support::AccessListBytes;
using testing_support::ModeOf;
using testing_support::TempDir;
using testing_support::WriteAccessList;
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

// A user id that is not this user's (a list may name any id; no account needs to have it).
std::string OtherUserId()
{
    return std::to_string(geteuid() + 1);
}

// A group id the group database does not know.
unsigned UnknownGroupId()
{
    unsigned group = 4000000000u;
    while (getgrgid(group))
        --group;
    return group;
}

// Whether the file system under `folder` keeps access lists (a list that only mirrors a mode is folded
// into it).
bool KeepsAccessLists(const fs::path& folder)
{
    return WriteAccessList(folder, "u::rwx,g::r-x,o::r-x") != EOPNOTSUPP;
}

// The group accounts the checks learn from `reader` while this lives, the system's databases after.
class ScopedGroupReader
{
public:
    explicit ScopedGroupReader(platform::GroupAccountsReader reader) { platform::SetGroupAccountsReader(std::move(reader)); }
    ~ScopedGroupReader() { platform::SetGroupAccountsReader({}); }
    ScopedGroupReader(const ScopedGroupReader&) = delete;
    ScopedGroupReader& operator=(const ScopedGroupReader&) = delete;
};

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
        {"common a link of ours that leads nowhere",
         [](const fs::path& o) {
             fs::remove_all(o / "lib/common");
             fs::create_directory_symlink(o / "gone", o / "lib/common");
         },
         "lib", "common/Game", "lib/common", FolderRefusal::DanglingLink},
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
        {"our primary group, no members", {{}, {1000}, true}, true},
        {"our primary group, ourselves listed", {{"me"}, {1000}, true}, true},
        {"a group listing only us", {{"me"}, {}, true}, true},
        {"nobody's group", {{}, {}, true}, false},
        {"another member listed", {{"me", "guest"}, {1000}, true}, false},
        {"another account's primary group too", {{}, {1000, 1001}, true}, false},
        {"another account's primary group", {{}, {1001}, true}, false},
        {"listed by another name", {{"guest"}, {}, true}, false},
        // (what could not be read in full may hold anyone)
        {"our primary group, the databases not read in full", {{}, {1000}, false}, false},
        {"listing only us, the databases not read in full", {{"me"}, {}, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::GroupIsOnlyUser(c.group, 1000, "me"), c.ours) << c.name;
    EXPECT_FALSE(platform::GroupIsOnlyUser({{""}, {}, true}, 1000, "")) << "a user the database cannot name";

    // Others' write bit is never ours, whatever the group.
    EXPECT_TRUE(platform::OthersCanWrite(0757, getegid(), {}));
    EXPECT_FALSE(platform::OthersCanWrite(0755, getegid(), {}));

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

// With an access list, its entries say who may write a name, within its mask, in place of the mode's
// group bits; a folder's default list counts as well, for what is made in the folder gets it. Groups:
// 100 is ours alone, 200 has another account, 300 could not be read in full.
TEST(TrustedFolderTest, WhoMayWriteByAnAccessList)
{
    const ScopedGroupReader groups([](unsigned group) {
        if (group == 200)
            return platform::GroupAccounts{{}, {geteuid(), geteuid() + 1}, true};
        return platform::GroupAccounts{{}, {geteuid()}, group == 100};
    });
    const std::string other = OtherUserId();
    const std::string me = std::to_string(geteuid());
    const std::string list = AccessListBytes("u::rwx,g::r-x,m::rwx,o::r-x");
    struct Case
    {
        const char* name;
        unsigned mode;
        unsigned group;
        std::optional<std::string> access;
        std::optional<std::string> inherited = {};
        bool unreadable = false;
        bool open = true;
        std::optional<unsigned> writer = {};  // where only one group's other members may write
        bool unchecked = false;
        bool byDefault = false;               // only the default list lets them
    };
    const std::vector<Case> cases = {
        {"no list, 0755", 0755, 200, {}, {}, false, false},
        {"no list, others may write", 0757, 100, {}},
        {"no list, our group may write", 0775, 100, {}, {}, false, false},
        {"no list, a shared group may write", 0775, 200, {}, {}, false, true, 200},
        {"no list, a group that could not be read may write", 0775, 300, {}, {}, false, true, 300, true},
        {"another user may write", 0775, 100, AccessListBytes("u::rwx,u:" + other + ":rwx,g::r-x,m::rwx,o::r-x")},
        {"another user may write, but the mask may not", 0755, 100,
         AccessListBytes("u::rwx,u:" + other + ":rwx,g::r-x,m::r-x,o::r-x"), {}, false, false},
        {"another user may read", 0755, 100, AccessListBytes("u::rwx,u:" + other + ":r-x,g::r-x,m::r-x,o::r-x"), {},
         false, false},
        // (the mask shows as the group's bits: a shared owning group that may not write is no writer)
        {"we are named", 0775, 200, AccessListBytes("u::rwx,u:" + me + ":rwx,g::r-x,m::rwx,o::r-x"), {}, false, false},
        {"a shared group is named", 0775, 100, AccessListBytes("u::rwx,g::r-x,g:200:rwx,m::rwx,o::r-x"), {}, false, true,
         200},
        {"our group is named", 0775, 200, AccessListBytes("u::rwx,g::r-x,g:100:rwx,m::rwx,o::r-x"), {}, false, false},
        {"a group that could not be read is named", 0775, 100, AccessListBytes("u::rwx,g::r-x,g:300:rwx,m::rwx,o::r-x"),
         {}, false, true, 300, true},
        {"the shared owning group may write", 0775, 200, AccessListBytes("u::rwx,u:" + me + ":rwx,g::rwx,m::rwx,o::r-x"),
         {}, false, true, 200},
        {"by default another user may write", 0755, 100, {},
         AccessListBytes("u::rwx,u:" + other + ":rwx,g::r-x,m::rwx,o::r-x"), false, true, {}, false, true},
        {"by default another user may write, but the default mask may not", 0755, 100, {},
         AccessListBytes("u::rwx,u:" + other + ":rwx,g::r-x,m::r-x,o::r-x"), false, false},
        {"by default others may write", 0755, 100, {}, AccessListBytes("u::rwx,g::r-x,o::rwx"), false, true, {}, false,
         true},
        // (what the name's own mode or list opens is said first: write bits close it)
        {"others may write, and by default too", 0757, 100, {}, AccessListBytes("u::rwx,g::r-x,o::rwx")},
        {"by default the shared owning group may write", 0755, 200, {}, AccessListBytes("u::rwx,g::rwx,o::r-x"), false,
         true, 200, false, true},
        {"a list cut short", 0755, 100, list.substr(0, list.size() - 1)},
        {"a list of another version", 0755, 100, "\x03" + list.substr(1)},
        {"a list with an unknown kind of entry", 0755, 100, list.substr(0, 4) + "\x40" + list.substr(5)},
        {"a list of no entries", 0755, 100, list.substr(0, 4)},
        {"a default list cut short", 0755, 100, {}, list.substr(0, 9), false, true, {}, false, true},
        {"lists that could not be read", 0755, 100, {}, {}, true},
    };
    for (const Case& c : cases)
    {
        const platform::OthersWrite write =
            platform::OthersCanWrite(S_IFDIR | c.mode, c.group, {c.access, c.inherited, c.unreadable});
        EXPECT_EQ(write.open, c.open) << c.name;
        EXPECT_EQ(write.group, c.writer) << c.name;
        EXPECT_EQ(write.groupUnchecked, c.unchecked) << c.name;
        EXPECT_EQ(write.byDefaultList, c.byDefault) << c.name;
    }
}

// Write that an access list grants refuses a folder on a library's way, the game's folder or its program
// as the mode's write bits do, naming it; an entry for the user itself is the user's own.
TEST(TrustedFolderTest, WriteGrantedByAnAccessListIsOthersWrite)
{
    TempDir probe;
    if (!KeepsAccessLists(probe.Path()))
        GTEST_SKIP() << "the file system of " << probe.Path() << " keeps no access control lists";
    struct Case
    {
        const char* name;
        const char* target;  // below "outer": the name given the list
        std::string entries;
        bool inherited = false;
        const char* refused = nullptr;  // below "outer"; null: trusted
        std::string group = {};         // the group the refusal names
        bool unchecked = false;
        bool namesAnotherId = false;    // (inside a user namespace that maps only this user, no list can)
    };
    const std::string other = OtherUserId();
    const std::string entryFor = "u::rwx,g::r-x,m::rwx,o::r-x,u:";
    const std::vector<Case> cases = {
        {"another user on the library", "lib", entryFor + other + ":rwx", false, "lib", "", false, true},
        {"another user on a folder above it", "", entryFor + other + ":rwx", false, "", "", false, true},
        {"another user on the game's folder", "lib/common/Game", entryFor + other + ":rwx", false, "lib/common/Game", "",
         false, true},
        {"another user on the program", "lib/common/Game/game.sh", entryFor + other + ":rwx", false,
         "lib/common/Game/game.sh", "", false, true},
        {"another user, the mask closed", "lib", "u::rwx,u:" + other + ":rwx,g::r-x,m::r-x,o::r-x", false, nullptr, "",
         false, true},
        {"the user itself", "lib", entryFor + std::to_string(geteuid()) + ":rwx"},
        {"the user itself on the program", "lib/common/Game/game.sh", entryFor + std::to_string(geteuid()) + ":rwx"},
        {"a group with another account", "lib", "u::rwx,g::r-x,m::rwx,o::r-x,g:" + std::to_string(kNobody) + ":rwx",
         false, "lib", getgrgid(kNobody) ? getgrgid(kNobody)->gr_name : std::to_string(kNobody), false, true},
        {"a group the database does not know", "lib",
         "u::rwx,g::r-x,m::rwx,o::r-x,g:" + std::to_string(UnknownGroupId()) + ":rwx", false, "lib",
         std::to_string(UnknownGroupId()), true, true},
        {"by default another user, on the library", "lib", entryFor + other + ":rwx", true, "lib", "", false, true},
        {"by default others, on the game's folder", "lib/common/Game", "u::rwx,g::r-x,o::rwx", true, "lib/common/Game"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path outer = temp / "outer";
        MakeFolder(outer / "lib/common/Game", 0755);
        for (const fs::path& folder : {outer, outer / "lib", outer / "lib/common"})
            MakeFolder(folder, 0755);
        WriteFile(outer / "lib/common/Game/game.sh", "#!/bin/sh\n");
        ASSERT_EQ(chmod((outer / "lib/common/Game/game.sh").c_str(), 0755), 0);
        if (const int error = WriteAccessList(outer / c.target, c.entries, c.inherited); error != 0)
        {
            ASSERT_TRUE(c.namesAnotherId && error == EINVAL) << std::strerror(error);
            continue;  // (a user namespace that maps this user alone: the case needs another id)
        }
        const bool program = fs::path(c.target).filename() == "game.sh";
        const platform::FolderResult result = program ? platform::CheckTrustedFile(outer / c.target)
                                                      : platform::CheckTrustedFolder(outer / "lib", "common/Game");
        if (!c.refused)
        {
            EXPECT_TRUE(result.Ok()) << result.error;
            continue;
        }
        ASSERT_FALSE(result.Ok());
        const platform::FolderProblem& problem = result.problems.at(0);
        EXPECT_EQ(problem.path, fs::canonical(outer / c.refused));
        EXPECT_EQ(problem.refusal, FolderRefusal::OpenToOthers);
        EXPECT_EQ(problem.file, program);
        EXPECT_EQ(problem.groupName, c.group);
        EXPECT_EQ(problem.groupUnchecked, c.unchecked);
        EXPECT_EQ(problem.defaultList, c.inherited);
        const std::string why = c.inherited ? ": its default access list lets other users write to what is made in it"
                                            : ": other users can write to it";
        if (c.group.empty())
        {
            EXPECT_EQ(result.error, "refusing " + problem.path.string() + why);
        }
    }
}

// A group whose accounts could not be learned for certain -- its database entry unread, or a walk of the
// password database that failed or did not list this user -- is not the user's alone: its write refuses,
// and the refusal says the group could not be checked.
TEST(TrustedFolderTest, AGroupWhoseAccountsCannotBeLearnedIsNotOurs)
{
    // (the system's databases know this user's group for certain, and no group of an unknown id)
    EXPECT_TRUE(platform::ReadGroupAccounts(getegid()).certain);
    EXPECT_FALSE(platform::ReadGroupAccounts(UnknownGroupId()).certain);

    TempDir temp;
    MakeFolder(temp / "lib", 0775);
    MakeFolder(temp / "bin", 0755);
    WriteFile(temp / "bin/game.sh", "#!/bin/sh\n");
    ASSERT_EQ(chmod((temp / "bin/game.sh").c_str(), 0775), 0);
    const fs::path lib = fs::canonical(temp / "lib");
    const fs::path program = fs::canonical(temp / "bin/game.sh");
    const std::string groupName = getgrgid(getegid()) ? getgrgid(getegid())->gr_name : std::to_string(getegid());
    {
        const ScopedGroupReader ours([](unsigned) { return platform::GroupAccounts{{}, {geteuid()}, true}; });
        EXPECT_TRUE(platform::CheckTrustedFolder(lib).Ok());
        EXPECT_TRUE(platform::CheckTrustedFile(program).Ok());
    }
    const ScopedGroupReader unread([](unsigned) { return platform::GroupAccounts{{}, {geteuid()}, false}; });
    const platform::FolderResult folder = platform::CheckTrustedFolder(lib);
    ASSERT_FALSE(folder.Ok());
    EXPECT_EQ(folder.problems[0].refusal, FolderRefusal::OpenToOthers);
    EXPECT_EQ(folder.problems[0].groupName, groupName);
    EXPECT_TRUE(folder.problems[0].groupUnchecked);
    EXPECT_EQ(folder.error,
              "refusing " + lib.string() + ": group " + groupName + " can write to it and its members could not be checked");
    EXPECT_EQ(platform::UntrustedFolderReason(folder.problems[0]), "Folder open to unchecked group " + groupName + ": " + lib.string());
    const platform::FolderResult file = platform::CheckTrustedFile(program);
    ASSERT_FALSE(file.Ok());
    EXPECT_TRUE(file.problems[0].file);
    EXPECT_TRUE(file.problems[0].groupUnchecked);

    // Where what could be read already names another account, the group is named as shared.
    const ScopedGroupReader shared([](unsigned) { return platform::GroupAccounts{{}, {geteuid(), geteuid() + 1}, false}; });
    const platform::FolderResult named = platform::CheckTrustedFolder(lib);
    ASSERT_FALSE(named.Ok());
    EXPECT_FALSE(named.problems[0].groupUnchecked);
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

// Closing a folder of ours takes away, with the mask, the write its access list grants; a default list,
// which the mode does not close, leaves the folder refused rather than called closed.
TEST(TrustedFolderTest, CloseOwnFolderClosesAnAccessListAndRefusesADefaultOne)
{
    TempDir temp;
    if (!KeepsAccessLists(temp.Path()))
        GTEST_SKIP() << "the file system of " << temp.Path() << " keeps no access control lists";
    MakeFolder(temp / "inherited", 0755);
    ASSERT_EQ(WriteAccessList(temp / "inherited", "u::rwx,g::r-x,o::rwx", true), 0);
    const platform::FolderResult refused = platform::CloseOwnFolder(temp / "inherited");
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.problems[0].refusal, FolderRefusal::OpenToOthers);
    EXPECT_EQ(refused.problems[0].path, temp / "inherited");
    EXPECT_TRUE(refused.problems[0].defaultList);

    MakeFolder(temp / "named", 0755);
    if (WriteAccessList(temp / "named", "u::rwx,u:" + OtherUserId() + ":rwx,g::r-x,m::rwx,o::r-x") == EINVAL)
        GTEST_SKIP() << "this user namespace maps no other user id for a list to name";
    EXPECT_FALSE(platform::CheckTrustedFolder(temp / "named").Ok());
    EXPECT_TRUE(platform::CloseOwnFolder(temp / "named").Ok());
    EXPECT_EQ(ModeOf(temp / "named"), 0755u);
    EXPECT_TRUE(platform::CheckTrustedFolder(temp / "named").Ok());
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
    platform::FolderProblem unchecked = grouped;
    unchecked.groupUnchecked = true;
    unchecked.file = true;
    platform::FolderProblem byDefault = platform::RefusedFolder("/srv/lib: y", FolderRefusal::OpenToOthers);
    byDefault.defaultList = true;
    for (const platform::FolderProblem& problem : {file, grouped, unchecked, byDefault})
    {
        const std::optional<platform::FolderProblem> parsed =
            platform::ParseUntrustedFolderReason(platform::UntrustedFolderReason(problem));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->path, problem.path);
        EXPECT_EQ(parsed->refusal, problem.refusal);
        EXPECT_EQ(parsed->file, problem.file);
        EXPECT_EQ(parsed->groupName, problem.groupName);
        EXPECT_EQ(parsed->groupUnchecked, problem.groupUnchecked);
        EXPECT_EQ(parsed->defaultList, problem.defaultList);
    }
    EXPECT_EQ(platform::UntrustedFolderReason(byDefault), "Folder open by its default access list: /srv/lib: y");
    EXPECT_EQ(platform::UntrustedFolderReason(grouped), "Folder open to group staff: /srv/lib: x");
    EXPECT_EQ(platform::UntrustedFolderReason(unchecked), "File open to unchecked group staff: /srv/lib: x");
    EXPECT_EQ(platform::UntrustedFolderReason(file), "File of another user: /srv/lib/common/Game/game.sh");
}

} // namespace
