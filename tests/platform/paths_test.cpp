#include "platform/paths.h"
#include "platform/temp_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// An environment whose every folder lies inside `root` (the runtime folder's two places included), so no
// test reads or writes the real home or temporary folder.
platform::UserEnvironment EnvironmentIn(const TempDir& root)
{
    platform::UserEnvironment env;
    env.home = (root / "home").string();
    env.tmpDir = (root / "tmp").string();
    env.sharedTempFolder = (root / "shared").string();
    env.accountHome = (root / "account").string();
    for (const char* folder : {"home", "tmp", "shared", "account"})
        fs::create_directories(root / folder);
    return env;
}

} // namespace

TEST(Paths, ExecutableFolderHoldsTheRunningProgram)
{
    const fs::path exe = platform::ExecutablePath();
    ASSERT_TRUE(exe.is_absolute()) << exe;
    EXPECT_EQ(exe.filename(), "platform_tests");
    EXPECT_EQ(platform::ExecutableFolder(), exe.parent_path());
    EXPECT_TRUE(fs::is_regular_file(platform::ExecutableFolder() / "platform_tests"));
}

TEST(Paths, XdgBaseFoldersUseAbsoluteValuesOnly)
{
    struct Case
    {
        const char* dataHome;
        const char* configHome;
        const char* expectedData;   // relative to the fake home unless absolute
        const char* expectedConfig;
    };
    const Case cases[] = {
        {"", "", ".local/share", ".config"},
        {"/xdg/data", "/xdg/config", "/xdg/data", "/xdg/config"},
        {"relative/data", "relative/config", ".local/share", ".config"},
    };
    TempDir root;
    for (const Case& c : cases)
    {
        platform::UserEnvironment env = EnvironmentIn(root);
        env.xdgDataHome = c.dataHome;
        env.xdgConfigHome = c.configHome;
        const fs::path home(env.home);
        const fs::path data = fs::path(c.expectedData).is_absolute() ? fs::path(c.expectedData) : home / c.expectedData;
        const fs::path config = fs::path(c.expectedConfig).is_absolute() ? fs::path(c.expectedConfig) : home / c.expectedConfig;
        SCOPED_TRACE(std::string("data=") + c.dataHome + " config=" + c.configHome);
        EXPECT_EQ(platform::DataHomeFolder(env), data);
        EXPECT_EQ(platform::ConfigHomeFolder(env), config);
        EXPECT_EQ(platform::ApplicationsFolder(env), data / "applications");
        EXPECT_EQ(platform::AutostartFolder(env), config / "autostart");
    }
}

TEST(Paths, DesktopFolderFromUserDirsFile)
{
    struct Case
    {
        const char* name;
        const char* file;     // nullptr: no user-dirs.dirs at all
        const char* expected; // "~/" stands for the fake home
    };
    const Case cases[] = {
        {"no file", nullptr, "~/Desktop"},
        {"no desktop line", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "~/Desktop"},
        {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n", "~/Рабочий стол"},
        {"absolute", "XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
        {"home itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "~/"},
        {"among others with comments",
         "# written by xdg-user-dirs-update\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
         "  XDG_DESKTOP_DIR = \"$HOME/Desk\"  \n"
         "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "~/Desk"},
        {"escaped quote and backslash", "XDG_DESKTOP_DIR=\"$HOME/a\\\"b\\\\c\"\n", "~/a\"b\\c"},
        {"last line wins", "XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n", "~/two"},
        {"no final newline", "XDG_DESKTOP_DIR=\"$HOME/end\"", "~/end"},
        {"relative value skipped", "XDG_DESKTOP_DIR=\"Desktop2\"\n", "~/Desktop"},
        {"unquoted value skipped", "XDG_DESKTOP_DIR=$HOME/bare\n", "~/Desktop"},
        {"unterminated quote skipped", "XDG_DESKTOP_DIR=\"$HOME/open\n", "~/Desktop"},
        {"$HOME prefix of a longer word skipped", "XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", "~/Desktop"},
        {"commented line skipped", "#XDG_DESKTOP_DIR=\"$HOME/hidden\"\n", "~/Desktop"},
        {"other key with the same start skipped", "XDG_DESKTOP_DIR_OLD=\"$HOME/old\"\n", "~/Desktop"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir root;
        platform::UserEnvironment env = EnvironmentIn(root);
        env.xdgConfigHome = (root / "config").string();
        if (c.file)
            testing_support::WriteFile(root / "config" / "user-dirs.dirs", c.file);
        std::string expected = c.expected;
        const fs::path want = expected.rfind("~/", 0) == 0
                                  ? (expected == "~/" ? fs::path(env.home) : fs::path(env.home) / expected.substr(2))
                                  : fs::path(expected);
        EXPECT_EQ(platform::DesktopFolder(env), want);
    }
}

TEST(Paths, DesktopFolderReadsTheConfigHomeFallback)
{
    TempDir root;
    platform::UserEnvironment env = EnvironmentIn(root);
    testing_support::WriteFile(fs::path(env.home) / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n");
    EXPECT_EQ(platform::DesktopFolder(env), fs::path(env.home) / "Стол");
}

// The runtime folder's two places come from the fixed temporary folder and the password database,
// never from the variables a shell sets.
TEST(Paths, RuntimeFolderPlacesIgnoreTheEnvironment)
{
    TempDir root;
    const std::pair<const char*, fs::path> variables[] = {
        {"TMPDIR", root / "tmp"}, {"HOME", root / "home"}, {"XDG_RUNTIME_DIR", root / "run"}};
    std::vector<std::pair<std::string, std::optional<std::string>>> former;
    for (const auto& [name, value] : variables)
    {
        const char* old = std::getenv(name);
        former.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    const platform::UserEnvironment env = platform::ReadUserEnvironment();
    for (const auto& [name, value] : former)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());

    EXPECT_EQ(env.sharedTempFolder, "/tmp");
    const struct passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(env.accountHome, account->pw_dir);
    EXPECT_EQ(env.home, (root / "home").string());
    EXPECT_EQ(env.tmpDir, (root / "tmp").string());
}

// Every start of the user meets in "<shared temp>/halvane-<uid>/runtime", whatever its TMPDIR, XDG
// folders and HOME; both folders are private, and nothing lands in the starts' own folders.
TEST(Paths, RuntimeFolderIsTheSameForEveryStartOfTheUser)
{
    TempDir root;
    platform::UserEnvironment desktop = EnvironmentIn(root);
    desktop.xdgCacheHome = (root / "desktop-cache").string();
    platform::UserEnvironment shell = desktop;
    shell.tmpDir = (root / "shell-tmp").string();
    shell.home = (root / "shell-home").string();
    shell.xdgCacheHome = (root / "shell-cache").string();
    fs::create_directories(root / "shell-tmp");

    const platform::FolderResult first = platform::RuntimeFolder(desktop);
    const platform::FolderResult second = platform::RuntimeFolder(shell);
    ASSERT_TRUE(first.Ok()) << first.error;
    ASSERT_TRUE(second.Ok()) << second.error;
    EXPECT_EQ(first.path, root / "shared" / ("halvane-" + std::to_string(geteuid())) / "runtime");
    EXPECT_EQ(second.path, first.path);
    for (const fs::path& folder : {first.path, first.path.parent_path()})
    {
        struct stat st{};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    for (const char* untouched : {"home", "tmp", "shell-tmp", "account"})
        EXPECT_TRUE(fs::is_empty(root / untouched)) << untouched;
    EXPECT_FALSE(fs::exists(root / "desktop-cache"));
    EXPECT_FALSE(fs::exists(root / "shell-cache"));
    EXPECT_FALSE(fs::exists(root / "shell-home"));
    EXPECT_EQ(platform::EarlierRuntimeFolder(desktop, first.path), fs::path());

    // A folder of ours left open is closed again.
    chmod(first.path.c_str(), 0755);
    ASSERT_TRUE(platform::RuntimeFolder(shell).Ok());
    struct stat st{};
    ASSERT_EQ(lstat(first.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// What another user (or anything else) may have put at the temporary folder's names: each is refused,
// never followed or changed, and every start then meets in the private folder in the account's home.
TEST(Paths, RuntimeFolderRefusedInTheTemporaryFolderFallsBackToTheHome)
{
    constexpr uid_t kOther = 12345;
    enum class Plant { Link, File, LinkedRuntime, OtherOwner, OtherOwnerRuntime };
    struct Case
    {
        const char* name;
        Plant plant;
        platform::FolderRefusal refusal;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a symlink as the user's folder", Plant::Link, platform::FolderRefusal::SymbolicLink, false},
        {"a file as the user's folder", Plant::File, platform::FolderRefusal::NotAFolder, false},
        {"a symlink as the runtime folder", Plant::LinkedRuntime, platform::FolderRefusal::SymbolicLink, false},
        {"the user's folder of another owner", Plant::OtherOwner, platform::FolderRefusal::OtherUser, true},
        {"the runtime folder of another owner", Plant::OtherOwnerRuntime, platform::FolderRefusal::OtherUser, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue; // (only root can hand a folder to another user)
        TempDir root;
        platform::UserEnvironment desktop = EnvironmentIn(root);
        fs::create_directories(root / "elsewhere");
        chmod((root / "elsewhere").c_str(), 0755);
        const fs::path userTemp = root / "shared" / ("halvane-" + std::to_string(geteuid()));
        fs::path planted = userTemp;
        switch (c.plant)
        {
        case Plant::Link: fs::create_directory_symlink(root / "elsewhere", userTemp); break;
        case Plant::File: testing_support::WriteFile(userTemp, "planted"); break;
        case Plant::LinkedRuntime:
            fs::create_directory(userTemp);
            planted = userTemp / "runtime";
            fs::create_directory_symlink(root / "elsewhere", planted);
            break;
        case Plant::OtherOwner:
            fs::create_directory(userTemp);
            ASSERT_EQ(chown(userTemp.c_str(), kOther, kOther), 0);
            break;
        case Plant::OtherOwnerRuntime:
            fs::create_directories(userTemp / "runtime");
            planted = userTemp / "runtime";
            ASSERT_EQ(chown(planted.c_str(), kOther, kOther), 0);
            break;
        }
        platform::UserEnvironment shell = desktop;
        shell.tmpDir = (root / "shell-tmp").string();
        shell.home = (root / "shell-home").string();

        const platform::FolderResult first = platform::RuntimeFolder(desktop);
        const platform::FolderResult second = platform::RuntimeFolder(shell);
        ASSERT_TRUE(first.Ok()) << first.error;
        EXPECT_EQ(first.path, root / "account/.halvane-runtime");
        EXPECT_EQ(second.path, first.path);
        struct stat st{};
        ASSERT_EQ(lstat(first.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
        // (the planted name is left as it was, and nothing was made through it)
        EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.needsRoot ? kOther : geteuid());
        ASSERT_EQ(first.problems.size(), 1u);
        EXPECT_EQ(first.problems[0].path, planted);
        EXPECT_EQ(first.problems[0].refusal, c.refusal);
    }
}

// With both places refused, the result names each folder and why; no home in the password database is
// a reason of its own.
TEST(Paths, RuntimeFolderWithBothPlacesRefusedSaysWhy)
{
    TempDir root;
    platform::UserEnvironment env = EnvironmentIn(root);
    const fs::path userTemp = root / "shared" / ("halvane-" + std::to_string(geteuid()));
    fs::create_directory_symlink(root / "account", userTemp);
    testing_support::WriteFile(root / "account/.halvane-runtime", "x");

    platform::FolderResult got = platform::RuntimeFolder(env);
    EXPECT_FALSE(got.Ok());
    ASSERT_EQ(got.problems.size(), 2u);
    EXPECT_EQ(got.problems[0].path, userTemp);
    EXPECT_EQ(got.problems[0].refusal, platform::FolderRefusal::SymbolicLink);
    EXPECT_EQ(got.problems[1].path, root / "account/.halvane-runtime");
    EXPECT_EQ(got.problems[1].refusal, platform::FolderRefusal::NotAFolder);
    EXPECT_EQ(got.error, "no runtime folder can be used: refusing " + userTemp.string() +
                             ": it is a symbolic link; refusing " + (root / "account/.halvane-runtime").string() +
                             ": it is not a folder");

    for (const std::string& home : {std::string(), std::string("relative/home")})
    {
        env.accountHome = home;
        got = platform::RuntimeFolder(env);
        ASSERT_EQ(got.problems.size(), 2u) << home;
        EXPECT_EQ(got.problems[1].refusal, platform::FolderRefusal::NoHomeFolder);
        EXPECT_TRUE(got.problems[1].path.empty());
    }
    env.accountHome = (root / "missing-home").string();
    got = platform::RuntimeFolder(env);
    ASSERT_EQ(got.problems.size(), 2u);
    EXPECT_EQ(got.problems[1].refusal, platform::FolderRefusal::CannotCreate);
    EXPECT_FALSE(got.problems[1].systemError.empty());
    EXPECT_FALSE(fs::exists(root / "missing-home")) << "a home folder is never made";
}

// A launcher that took the home's folder while the temporary one was refused is still looked for there
// after the temporary one became usable again, but only in a private folder of ours.
TEST(Paths, EarlierRuntimeFolderIsTheHomesPrivateFolderOnly)
{
    TempDir root;
    platform::UserEnvironment env = EnvironmentIn(root);
    const fs::path home = root / "account/.halvane-runtime";
    const platform::FolderResult runtime = platform::RuntimeFolder(env);
    ASSERT_TRUE(runtime.Ok()) << runtime.error;

    EXPECT_EQ(platform::EarlierRuntimeFolder(env, runtime.path), fs::path());
    fs::create_directory(home);
    chmod(home.c_str(), 0700);
    EXPECT_EQ(platform::EarlierRuntimeFolder(env, runtime.path), home);
    EXPECT_EQ(platform::EarlierRuntimeFolder(env, home), fs::path()) << "the runtime folder itself is not an earlier one";
    chmod(home.c_str(), 0750);
    EXPECT_EQ(platform::EarlierRuntimeFolder(env, runtime.path), fs::path());
    struct stat st{};
    ASSERT_EQ(lstat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "looking changes nothing";
    fs::remove(home);
    fs::create_directory_symlink(runtime.path, home);
    EXPECT_EQ(platform::EarlierRuntimeFolder(env, runtime.path), fs::path());
    if (geteuid() == 0)
    {
        fs::remove(home);
        fs::create_directory(home);
        chmod(home.c_str(), 0700);
        ASSERT_EQ(chown(home.c_str(), 12345, 12345), 0);
        EXPECT_EQ(platform::EarlierRuntimeFolder(env, runtime.path), fs::path());
    }
}

// The usual plant is another user's folder closed to everyone else, which a user who is not root cannot
// even open: it is still named as theirs, and the home's folder serves.
TEST(Paths, ClosedFolderOfAnotherUserIsNamedAsTheirs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two other users";
    constexpr uid_t kUser = 23456, kOther = 12345;
    TempDir root;
    chmod(root.Path().c_str(), 0755);
    platform::UserEnvironment env = EnvironmentIn(root);
    const fs::path planted = root / "shared" / ("halvane-" + std::to_string(kUser));
    fs::create_directory(planted);
    chmod(planted.c_str(), 0700);
    ASSERT_EQ(chown(planted.c_str(), kOther, kOther), 0);
    ASSERT_EQ(chown((root / "account").c_str(), kUser, kUser), 0);

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(report[0]);
        if (setgid(kUser) != 0 || setuid(kUser) != 0)
            _exit(1);
        const platform::FolderResult got = platform::RuntimeFolder(env);
        std::string text = got.path.string() + "\n";
        for (const platform::FolderProblem& problem : got.problems)
            text += platform::DescribeFolderProblem(problem) + "\n";
        (void)!write(report[1], text.data(), text.size());
        _exit(0);
    }
    close(report[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text, (root / "account/.halvane-runtime").string() + "\nrefusing " + planted.string() +
                        ": it belongs to user 12345\n");
}
