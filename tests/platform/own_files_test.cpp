#include "platform/own_files.h"
#include "platform/trusted_folder.h"

#include "support/access_list.h"
#include "support/linked_folder.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace fs = std::filesystem;
using testing_support::LinkedFolder;
using testing_support::PlantLinkedFolder;
using testing_support::ReadFile;
using testing_support::ScopedUmask;
using testing_support::ModeOf;
using testing_support::TempDir;
using testing_support::WriteAccessList;
using testing_support::WriteFile;

namespace {

constexpr uid_t kNobody = 65534;

std::string NobodysName()
{
    const passwd* account = getpwuid(kNobody);
    return account ? account->pw_name : std::to_string(kNobody);
}

// A folder of another user with a file in it, open to everyone (as one planted under umask 000).
void PlantOthersFolder(const fs::path& folder)
{
    WriteFile(folder / "game.sh", "theirs");
    chmod(folder.c_str(), 0777);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown((folder / "game.sh").c_str(), kNobody, kNobody), 0);
}

// Folders of ours that last: made where missing, taken when they are ours, closed to others when an earlier
// run left them open, refused when they are anything else.
TEST(OwnFilesTest, EnsureOwnFoldersMakesChecksAndClosesOurFolders)
{
    struct Case
    {
        const char* name;
        mode_t umask;
        std::function<void(const fs::path& base)> before; // plants what stands below `base` ("a/b")
        std::string error;                                 // the refusal after "<base>/", empty: made or taken
        unsigned modeOfB = 0;                              // when taken: the mode of "a/b" after
    };
    const std::vector<Case> cases = {
        {"missing, umask 000", 0, [](const fs::path&) {}, "", 0755},
        {"missing, umask 077", 077, [](const fs::path&) {}, "", 0700},
        {"ours, left open by a wide umask",
         0,
         [](const fs::path& base) {
             fs::create_directories(base / "a/b");
             chmod((base / "a").c_str(), 0777);
             chmod((base / "a/b").c_str(), 0757);
             WriteFile(base / "a/b/kept.txt", "kept");
         },
         "", 0755},
        // (a group of ours alone -- the private group of a login with umask 002 -- writes as we do)
        {"ours, writable by our group",
         0,
         [](const fs::path& base) {
             fs::create_directories(base / "a/b");
             chmod((base / "a/b").c_str(), 0775);
         },
         "", platform::OthersCanWrite(0775, getegid(), {}) ? 0755u : 0775u},
        {"a file in the way", 0, [](const fs::path& base) { WriteFile(base / "a", "x"); }, "a: it is not a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir base;
        c.before(base.Path());
        platform::FolderResult result;
        {
            const ScopedUmask mask(c.umask);
            result = platform::EnsureOwnFolders(base.Path(), "a/b");
        }
        if (!c.error.empty())
        {
            EXPECT_EQ(result.error, "refusing " + (base / c.error).string());
            continue;
        }
        ASSERT_TRUE(result.Ok()) << result.error;
        EXPECT_EQ(result.path, base / "a/b");
        EXPECT_EQ(ModeOf(base / "a/b"), c.modeOfB);
        EXPECT_FALSE(platform::OthersCanWrite(ModeOf(base / "a"), getegid(), {}));
    }
    TempDir base;
    fs::create_directory(base / "inner");
    EXPECT_FALSE(platform::EnsureOwnFolders(base / "inner", "a/../../b").Ok());
    EXPECT_FALSE(fs::exists(base / "b"));
}

// A symlink among our folders (a cache moved to another disk and linked back) is used as the folder it
// leads to when that is ours and closed to others; it is never changed through the link, and anything
// else it leads to is refused with what it is.
TEST(OwnFilesTest, ASymlinkToAFolderOfOursClosedToOthersIsUsedAsThatFolder)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& base)> before; // plants the link (and what it leads to)
        std::string error;                                 // the refusal after "refusing <base>/", empty: used
        std::string made = "elsewhere/b";                  // when used: the real folder "a/b" leads to
    };
    const auto linkTo = [](const char* target, unsigned mode) {
        return [=](const fs::path& base) {
            fs::create_directories(base / target);
            chmod((base / target).c_str(), mode);
            fs::create_directory_symlink(base / target, base / "a");
        };
    };
    const std::vector<Case> cases = {
        {"to a folder of ours, 0755", linkTo("elsewhere", 0755), ""},
        {"to a folder of ours, 0700", linkTo("elsewhere", 0700), ""},
        {"through a second link",
         [](const fs::path& base) {
             fs::create_directories(base / "elsewhere");
             chmod((base / "elsewhere").c_str(), 0755);
             fs::create_directory_symlink(base / "elsewhere", base / "hop");
             fs::create_directory_symlink(base / "hop", base / "a");
         },
         ""},
        {"as the last folder",
         [](const fs::path& base) {
             fs::create_directories(base / "a");
             fs::create_directories(base / "other");
             chmod((base / "other").c_str(), 0755);
             fs::create_directory_symlink(base / "other", base / "a/b");
         },
         "", "other"},
        {"to a folder others can write", linkTo("elsewhere", 0777), "a: it is a symbolic link to a folder others can write"},
        // (a link's whole real way counts, not only where it ends)
        {"to a folder of ours inside a folder others can write",
         [](const fs::path& base) { PlantLinkedFolder(base, base / "a", LinkedFolder::InFolderOthersCanWrite); },
         "shared: other users can write to it"},
        {"through a second link into a folder others can write",
         [](const fs::path& base) { PlantLinkedFolder(base, base / "a", LinkedFolder::LinkIntoFolderOthersCanWrite); },
         "shared: other users can write to it"},
        {"to a file",
         [](const fs::path& base) {
             WriteFile(base / "file", "x");
             fs::create_symlink(base / "file", base / "a");
         },
         "a: it is a symbolic link to something that is not a folder"},
        {"to nothing", [](const fs::path& base) { fs::create_directory_symlink(base / "gone", base / "a"); },
         "a: it is a symbolic link that leads nowhere"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir base;
        c.before(base.Path());
        const std::vector<std::string> planted = testing_support::ListTree(base.Path());
        std::vector<unsigned> plantedModes;
        for (const std::string& entry : planted)
            plantedModes.push_back(ModeOf(base / entry));
        platform::FolderResult result;
        {
            const ScopedUmask mask(0);
            result = platform::EnsureOwnFolders(base.Path(), "a/b");
        }
        if (!c.error.empty())
        {
            EXPECT_EQ(result.error, "refusing " + (fs::canonical(base.Path()) / c.error).string());
            EXPECT_EQ(testing_support::ListTree(base.Path()), planted); // (nothing made where it leads)
        }
        else
        {
            ASSERT_TRUE(result.Ok()) << result.error;
            EXPECT_EQ(result.path, fs::canonical(base.Path()) / c.made); // (the real path, to go on with)
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(base / c.made)));
        }
        // (what a link leads to keeps its mode, refused or used)
        for (size_t i = 0; i < planted.size(); ++i)
            EXPECT_EQ(ModeOf(base / planted[i]), plantedModes[i]) << planted[i];
    }
}

// Write that an access list grants is others' write: a folder of ours loses it with the mask, and is
// refused where its default list, which the mode does not close, still grants it; a partial file that a
// list opens to another user is not gone on with.
TEST(OwnFilesTest, WriteGrantedByAnAccessListIsClosedOrRefused)
{
    TempDir base;
    if (WriteAccessList(base.Path(), "u::rwx,g::r-x,o::r-x") == EOPNOTSUPP)
        GTEST_SKIP() << "the file system of " << base.Path() << " keeps no access control lists";
    for (const char* folder : {"inherited", "inherited/b"})
    {
        fs::create_directories(base / folder);
        chmod((base / folder).c_str(), 0755);
    }
    ASSERT_EQ(WriteAccessList(base / "inherited/b", "u::rwx,g::r-x,o::rwx", true), 0);
    EXPECT_EQ(platform::EnsureOwnFolders(base.Path(), "inherited/b").error,
              "refusing " + (base / "inherited/b").string() +
                  ": its default access list lets other users write to what is made in it");

    const std::string other = std::to_string(geteuid() + 1);
    for (const char* folder : {"named", "named/b"})
    {
        fs::create_directories(base / folder);
        chmod((base / folder).c_str(), 0755);
    }
    if (WriteAccessList(base / "named/b", "u::rwx,u:" + other + ":rwx,g::r-x,m::rwx,o::r-x") == EINVAL)
        GTEST_SKIP() << "this user namespace maps no other user id for a list to name";
    ASSERT_EQ(ModeOf(base / "named/b"), 0775u);  // (the mask shows as the group's bits)
    const platform::FolderResult taken = platform::EnsureOwnFolders(base.Path(), "named/b");
    ASSERT_TRUE(taken.Ok()) << taken.error;
    EXPECT_EQ(ModeOf(base / "named/b"), 0755u);
    struct stat st{};
    ASSERT_EQ(lstat((base / "named/b").c_str(), &st), 0);
    EXPECT_FALSE(platform::OthersCanWrite(st.st_mode, st.st_gid, platform::ReadAccessLists(base / "named/b")));

    const fs::path file = base / "game.zip";
    WriteFile(file, "part");
    chmod(file.c_str(), 0644);
    ASSERT_EQ(WriteAccessList(file, "u::rw-,u:" + other + ":rw-,g::r--,m::rw-,o::r--"), 0);
    EXPECT_EQ(platform::OpenOwnFileToAppend(file), -1);
    EXPECT_EQ(ReadFile(file), "part");
}

TEST(OwnFilesTest, AFolderOfAnotherUserIsRefusedAndLeftAsItIs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    using Make = platform::FolderResult (*)(const fs::path&, const fs::path&);
    for (const auto& [name, make] : {std::pair<const char*, Make>{"EnsureOwnFolders", platform::EnsureOwnFolders},
                                     {"MakeFreshFolder", platform::MakeFreshFolder},
                                     {"RemakeOwnFolder", platform::RemakeOwnFolder}})
    {
        SCOPED_TRACE(name);
        TempDir base;
        fs::create_directories(base / "a/b");
        PlantOthersFolder(base / "a/b");
        const platform::FolderResult result = make(base.Path(), "a/b");
        EXPECT_EQ(result.error, "refusing " + (base / "a/b").string() + ": it belongs to user " + NobodysName());
        EXPECT_EQ(ModeOf(base / "a/b"), 0777u);
        EXPECT_EQ(ReadFile(base / "a/b/game.sh"), "theirs");
    }
    // Nor is one a symlink among ours leads to, whatever its mode.
    for (const unsigned mode : {0755u, 0777u})
    {
        TempDir base;
        fs::create_directories(base / "theirs");
        PlantOthersFolder(base / "theirs");
        chmod((base / "theirs").c_str(), mode);
        fs::create_directory_symlink(base / "theirs", base / "a");
        EXPECT_EQ(platform::EnsureOwnFolders(base.Path(), "a/b").error,
                  "refusing " + (base / "a").string() + ": it is a symbolic link to a folder of user " + NobodysName());
        EXPECT_EQ(ModeOf(base / "theirs"), mode);
        EXPECT_FALSE(fs::exists(base / "theirs/b"));
    }
}

// A working folder is made by the call itself, whatever stood at its name: a leftover of ours goes with
// everything in it, a symlink goes without anything being removed where it led. RemakeOwnFolder removes
// only the leftover: a symlink or a file by the name is the user's, refused and left as it is.
TEST(OwnFilesTest, MakeFreshFolderNeverTakesWhatItFinds)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& base)> before;
        const char* remade = "";  // RemakeOwnFolder's refusal of "work/unpack"; empty: made anew
    };
    const std::vector<Case> cases = {
        {"nothing", [](const fs::path&) {}},
        {"a leftover of ours, open to others",
         [](const fs::path& base) {
             WriteFile(base / "work/unpack/deep/HalvaneLauncher", "old");
             fs::create_directory_symlink(base / "outside", base / "work/unpack/deep/link");
             chmod((base / "work/unpack").c_str(), 0777);
             chmod((base / "work/unpack/deep").c_str(), 0777);
         }},
        {"a symlink to a folder elsewhere",
         [](const fs::path& base) {
             fs::create_directories(base / "work");
             fs::create_directory_symlink(base / "outside", base / "work/unpack");
         },
         "it is a symbolic link"},
        {"a symlink that leads nowhere",
         [](const fs::path& base) {
             fs::create_directories(base / "work");
             fs::create_directory_symlink(base / "nowhere", base / "work/unpack");
         },
         "it is a symbolic link"},
        {"a file", [](const fs::path& base) { WriteFile(base / "work/unpack", "x"); }, "it is not a folder"},
        {"a leftover below a symlink to a folder of ours (followed: only the last folder is made anew)",
         [](const fs::path& base) {
             WriteFile(base / "moved/unpack/old", "old");
             chmod((base / "moved").c_str(), 0755);
             fs::create_directory_symlink(base / "moved", base / "work");
         }},
    };
    for (const bool oursOnly : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(oursOnly ? "RemakeOwnFolder: " : "MakeFreshFolder: ") + c.name);
            TempDir base;
            WriteFile(base / "outside/keep.txt", "keep");
            c.before(base.Path());
            const fs::file_status found = fs::symlink_status(base / "work/unpack");
            platform::FolderResult result;
            {
                const ScopedUmask mask(0);
                result = oursOnly ? platform::RemakeOwnFolder(base.Path(), "work/unpack")
                                  : platform::MakeFreshFolder(base.Path(), "work/unpack");
            }
            if (oursOnly && *c.remade)
            {
                EXPECT_EQ(result.error, "refusing " + (base / "work/unpack").string() + ": " + c.remade);
                EXPECT_EQ(fs::symlink_status(base / "work/unpack").type(), found.type());
                if (fs::is_regular_file(found))
                {
                    EXPECT_EQ(ReadFile(base / "work/unpack"), "x");
                }
                EXPECT_EQ(ReadFile(base / "outside/keep.txt"), "keep");
                continue;
            }
            ASSERT_TRUE(result.Ok()) << result.error;
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(base / "work/unpack")));
            EXPECT_TRUE(fs::is_empty(base / "work/unpack"));
            EXPECT_EQ(ModeOf(base / "work/unpack"), 0755u);
            EXPECT_EQ(ReadFile(base / "outside/keep.txt"), "keep");
        }
    }
}

// A partial file is gone on with only when it is a plain file of ours with one name that nobody else may
// write; a new one is always a file made by the call, whatever stood at its name.
TEST(OwnFilesTest, APartialFileIsAppendedToOnlyWhenOnlyWeCouldHaveWrittenIt)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& file)> plant;
        bool appended;
    };
    const std::vector<Case> cases = {
        {"ours, 0644", [](const fs::path& file) { WriteFile(file, "part"); chmod(file.c_str(), 0644); }, true},
        {"ours, 0666", [](const fs::path& file) { WriteFile(file, "part"); chmod(file.c_str(), 0666); }, false},
        {"ours, 0646", [](const fs::path& file) { WriteFile(file, "part"); chmod(file.c_str(), 0646); }, false},
        // (group write of a group of ours alone is ours)
        {"ours, 0664", [](const fs::path& file) { WriteFile(file, "part"); chmod(file.c_str(), 0664); },
         !platform::OthersCanWrite(0664, getegid(), {})},
        {"a symlink to a file of ours",
         [](const fs::path& file) {
             WriteFile(file.parent_path() / "target", "part");
             fs::create_symlink(file.parent_path() / "target", file);
         },
         false},
        {"a second name of a file",
         [](const fs::path& file) {
             WriteFile(file.parent_path() / "target", "part");
             chmod((file.parent_path() / "target").c_str(), 0644);
             fs::create_hard_link(file.parent_path() / "target", file);
         },
         false},
        {"a FIFO", [](const fs::path& file) { mkfifo(file.c_str(), 0600); }, false},
        {"missing", [](const fs::path&) {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path file = folder / "game.zip";
        c.plant(file);
        const int fd = platform::OpenOwnFileToAppend(file);
        EXPECT_EQ(fd >= 0, c.appended);
        if (fd >= 0)
        {
            ASSERT_EQ(write(fd, "+", 1), 1);
            close(fd);
            EXPECT_EQ(ReadFile(file), "part+");
        }

        // Afresh: a new file of ours in place of whatever stood there, nothing written where a link led.
        const ScopedUmask mask(0);
        const int fresh = platform::CreateFreshFile(file);
        ASSERT_GE(fresh, 0);
        ASSERT_EQ(write(fresh, "new", 3), 3);
        close(fresh);
        EXPECT_EQ(ReadFile(file), "new");
        EXPECT_EQ(ModeOf(file), 0644u);
        if (fs::exists(folder / "target"))
        {
            EXPECT_EQ(ReadFile(folder / "target"), "part");
        }
    }
}

TEST(OwnFilesTest, APartialFileOfAnotherUserIsNeverAppendedTo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    TempDir folder;
    const fs::path file = folder / "game.zip";
    WriteFile(file, "theirs");
    chmod(file.c_str(), 0644);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(platform::OpenOwnFileToAppend(file), -1);
    const int fresh = platform::CreateFreshFile(file);
    ASSERT_GE(fresh, 0);
    close(fresh);
    struct stat st{};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(fs::file_size(file), 0u);
}

} // namespace
