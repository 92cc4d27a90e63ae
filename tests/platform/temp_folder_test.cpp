/*
 * Tests the per-user private temp folder: a base is chosen from the environment's tmpDir or else
 * /tmp, a folder named after the effective uid is made or reused there, and the call must end with
 * mode 0700 or an error. A folder of ours with another mode is narrowed, while a symlink, a plain
 * file, another user's folder or a default access list open to others is refused.
 * CreatePrivateSubfolder puts a single child name below that folder through the same checks. Cases
 * needing chown to another user run only as root, and the access-list cases skip where the file
 * system keeps no lists.
 */
#include "platform/temp_folder.h"

#include "support/access_list.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// User and group id that the root-only cases hand folders to; its account name is looked up in the
// password database rather than assumed.
constexpr uid_t kNobody = 65534;

// Only tmpDir is set, so the base each call chooses depends on the given path alone.
platform::UserEnvironment EnvironmentWithTmp(const fs::path& tmp)
{
    platform::UserEnvironment env;
    env.tmpDir = tmp.string();
    return env;
}

// The name PrivateTempFolder is expected to use, e.g. base /x and euid 1000 give /x/halvane-1000.
fs::path ExpectedPrivateFolder(const fs::path& tmp)
{
    return tmp / ("halvane-" + std::to_string(geteuid()));
}

// lstat reports a symlink's own mode, not its target's; the 07777 mask keeps the sticky bit, so
// 01777 differs from 0777. A failed lstat records a failure and yields 0 from the zeroed struct.
mode_t ModeOf(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(TempFolder, BaseIsTmpdirOnlyWhenItIsAnAbsoluteFolder)
{
    TempDir root;
    testing_support::WriteFile(root / "file", "x");
    // An existing absolute folder is used as given; the loop shows that empty, relative, missing
    // and regular-file values all fall back to /tmp.
    EXPECT_EQ(platform::SystemTempBase(EnvironmentWithTmp(root.Path())), root.Path());
    for (const std::string& value : {std::string(), std::string("relative"), (root / "missing").string(), (root / "file").string()})
        EXPECT_EQ(platform::SystemTempBase(EnvironmentWithTmp(value)), fs::path("/tmp")) << value;
}

TEST(TempFolder, CreatedPrivateAndReusedOnTheNextCall)
{
    TempDir root;
    const platform::FolderResult first = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    ASSERT_TRUE(first.Ok()) << first.error;
    EXPECT_EQ(first.path, ExpectedPrivateFolder(root.Path()));
    EXPECT_EQ(ModeOf(first.path), 0700u);

    // A file left inside shows the second call reuses the folder rather than recreating or
    // emptying it.
    testing_support::WriteFile(first.path / "kept", "x");
    const platform::FolderResult second = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    ASSERT_TRUE(second.Ok()) << second.error;
    EXPECT_EQ(second.path, first.path);
    EXPECT_TRUE(fs::exists(second.path / "kept"));
}

TEST(TempFolder, OwnFolderWithAnotherModeIsSetTo0700)
{
    // Wider modes, the sticky 01777 and the narrower 0500 all end at exactly 0700, so the mode is
    // set outright, not only stripped of write bits.
    for (const mode_t mode : {0755, 0777, 0500, 01777})
    {
        SCOPED_TRACE(mode);
        TempDir root;
        const fs::path folder = ExpectedPrivateFolder(root.Path());
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), mode), 0);
        const platform::FolderResult got = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
        ASSERT_TRUE(got.Ok()) << got.error;
        EXPECT_EQ(ModeOf(folder), 0700u);
    }
}

// Making it 0700 closes an access list, but not a default list, which what is made in the folder would
// carry with it wherever it is moved: such a folder is refused.
TEST(TempFolder, OwnFolderWhoseDefaultAccessListLetsOthersWriteIsRefused)
{
    TempDir root;
    const fs::path folder = ExpectedPrivateFolder(root.Path());
    fs::create_directory(folder);
    // The true argument writes a default list; EOPNOTSUPP means the file system keeps no lists, so
    // the case is skipped.
    if (testing_support::WriteAccessList(folder, "u::rwx,g::r-x,o::rwx", true) == EOPNOTSUPP)
        GTEST_SKIP() << "the file system of " << root.Path() << " keeps no access control lists";
    const platform::FolderResult got = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    ASSERT_FALSE(got.Ok());
    EXPECT_EQ(got.error, "refusing " + folder.string() + ": its default access list lets other users write to what is made in it");

    // With the default list gone, an access list giving group, mask and others rwx no longer
    // refuses the folder.
    ASSERT_EQ(removexattr(folder.c_str(), "system.posix_acl_default"), 0);
    ASSERT_EQ(testing_support::WriteAccessList(folder, "u::rwx,g::rwx,m::rwx,o::rwx"), 0);
    EXPECT_TRUE(platform::PrivateTempFolder(EnvironmentWithTmp(root.Path())).Ok());
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(TempFolder, PlantedSymlinkOrFileIsRefused)
{
    TempDir root;
    fs::create_directory(root / "elsewhere");
    chmod((root / "elsewhere").c_str(), 0755);
    const fs::path folder = ExpectedPrivateFolder(root.Path());

    // The link leads to a 0755 folder; the call must fail without changing the mode through the
    // link.
    fs::create_directory_symlink(root / "elsewhere", folder);
    platform::FolderResult got = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    EXPECT_FALSE(got.Ok());
    EXPECT_NE(got.error.find("symbolic link"), std::string::npos) << got.error;
    EXPECT_EQ(ModeOf(root / "elsewhere"), 0755u) << "the symlink's target must stay untouched";

    // fs::remove deletes the link itself, and a regular file then takes the name.
    fs::remove(folder);
    testing_support::WriteFile(folder, "planted");
    got = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    EXPECT_FALSE(got.Ok());
    EXPECT_NE(got.error.find("not a folder"), std::string::npos) << got.error;
}

TEST(TempFolder, FolderOfAnotherUserIsRefused)
{
    // Handing a folder to another uid needs root, so unprivileged runs skip.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    TempDir root;
    const fs::path folder = ExpectedPrivateFolder(root.Path());
    fs::create_directory(folder);
    chmod(folder.c_str(), 0700);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);

    const platform::FolderResult got = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    EXPECT_FALSE(got.Ok());
    // (named by the account, as a person knows it; its number only where the password database has none)
    const passwd* account = getpwuid(kNobody);
    const std::string owner = account ? account->pw_name : std::to_string(kNobody);
    EXPECT_TRUE(got.error.ends_with(": it belongs to user " + owner)) << got.error;
    // The refusal holds exactly one problem, carrying the owner's uid and name.
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_EQ(got.problems[0].owner, kNobody);
    EXPECT_EQ(got.problems[0].ownerName, owner);
}

TEST(TempFolder, SubfolderIsCheckedLikeTheFolder)
{
    TempDir root;
    const platform::FolderResult temp = platform::PrivateTempFolder(EnvironmentWithTmp(root.Path()));
    ASSERT_TRUE(temp.Ok()) << temp.error;

    // A new subfolder is made 0700 directly below the private folder.
    const platform::FolderResult updater = platform::CreatePrivateSubfolder(temp.path, "KZLUpdaterTemp");
    ASSERT_TRUE(updater.Ok()) << updater.error;
    EXPECT_EQ(updater.path, temp.path / "KZLUpdaterTemp");
    EXPECT_EQ(ModeOf(updater.path), 0700u);

    // An existing 0775 subfolder of ours is narrowed to 0700, as the folder itself is.
    fs::create_directory(temp.path / "KZLUpdate_42");
    chmod((temp.path / "KZLUpdate_42").c_str(), 0775);
    const platform::FolderResult update = platform::CreatePrivateSubfolder(temp.path, "KZLUpdate_42");
    ASSERT_TRUE(update.Ok()) << update.error;
    EXPECT_EQ(ModeOf(update.path), 0700u);

    // The link's target is never made; a link in the subfolder's place is refused all the same.
    fs::create_directory_symlink(root / "elsewhere", temp.path / "linked");
    EXPECT_FALSE(platform::CreatePrivateSubfolder(temp.path, "linked").Ok());

    if (geteuid() == 0)
    {
        fs::create_directory(temp.path / "theirs");
        ASSERT_EQ(chown((temp.path / "theirs").c_str(), kNobody, kNobody), 0);
        EXPECT_FALSE(platform::CreatePrivateSubfolder(temp.path, "theirs").Ok());
    }
}

TEST(TempFolder, SubfolderNameMustBeOnePlainName)
{
    TempDir root;
    // The last name is built with an explicit length of 5 so the embedded NUL stays in the string.
    const std::string refused[] = {"", ".", "..", "a/b", "../up", "/abs", "a\\b", "..\\up", std::string("nul\0x", 5)};
    for (const std::string& name : refused)
    {
        const platform::FolderResult got = platform::CreatePrivateSubfolder(root.Path(), name);
        EXPECT_FALSE(got.Ok()) << "accepted \"" << name << "\"";
        EXPECT_TRUE(got.path.empty());
    }
    // No refused name may leave anything behind.
    EXPECT_EQ(testing_support::ListTree(root.Path()), std::vector<std::string>{});
    // Dots inside a name are accepted; only the exact names "." and ".." are refused.
    EXPECT_TRUE(platform::CreatePrivateSubfolder(root.Path(), "..name with dots..").Ok());
}
