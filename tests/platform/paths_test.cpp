#include "platform/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// An environment whose every folder lies inside `root`, so no test reads or writes the real home.
platform::UserEnvironment EnvironmentIn(const TempDir& root)
{
    platform::UserEnvironment env;
    env.home = (root / "home").string();
    env.tmpDir = (root / "tmp").string();
    fs::create_directories(root / "home");
    fs::create_directories(root / "tmp");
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

TEST(Paths, RuntimeFolderAcceptsOnlyAPrivateFolderOfOurs)
{
    TempDir root;
    platform::UserEnvironment env = EnvironmentIn(root);
    // (without a usable XDG_RUNTIME_DIR: the private folder of this user id in the temporary folder)
    const fs::path fallback = fs::path(env.tmpDir) / ("halvane-" + std::to_string(geteuid())) / "runtime";

    fs::create_directory(root / "good");
    chmod((root / "good").c_str(), 0700);
    fs::create_directory(root / "open");
    chmod((root / "open").c_str(), 0755);
    testing_support::WriteFile(root / "file", "x");

    struct Case
    {
        std::string value;
        fs::path expected;
    };
    const Case cases[] = {
        {(root / "good").string(), root / "good"},
        {"", fallback},
        {"relative/run", fallback},
        {(root / "missing").string(), fallback},
        {(root / "open").string(), fallback},
        {(root / "file").string(), fallback},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        env.xdgRuntimeDir = c.value;
        const platform::FolderResult got = platform::RuntimeFolder(env);
        ASSERT_TRUE(got.Ok()) << got.error;
        EXPECT_EQ(got.path, c.expected);
        for (const fs::path& folder : {got.path, got.path.parent_path()})
        {
            struct stat st{};
            ASSERT_EQ(lstat(folder.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 077, 0u);
        }
    }
    // Nothing in the home folder.
    EXPECT_TRUE(fs::is_empty(env.home));
}

// Starts without a runtime folder (an ssh, su or container shell) find each other whatever their
// XDG_CACHE_HOME and HOME: the fallback is named after the user id.
TEST(Paths, RuntimeFolderFallbackIsTheSameForEveryStartOfTheUser)
{
    TempDir root;
    platform::UserEnvironment desktop = EnvironmentIn(root);
    desktop.xdgCacheHome = (root / "desktop-cache").string();
    platform::UserEnvironment shell = desktop;
    shell.xdgCacheHome = (root / "shell-cache").string();
    shell.home = (root / "elsewhere").string();
    const platform::FolderResult first = platform::RuntimeFolder(desktop);
    const platform::FolderResult second = platform::RuntimeFolder(shell);
    ASSERT_TRUE(first.Ok()) << first.error;
    ASSERT_TRUE(second.Ok()) << second.error;
    EXPECT_EQ(first.path, second.path);
    EXPECT_FALSE(fs::exists(root / "desktop-cache"));
    EXPECT_FALSE(fs::exists(root / "shell-cache"));

    // A folder of ours left open is closed again; a symlink in its place is refused, never followed.
    chmod(first.path.c_str(), 0755);
    ASSERT_TRUE(platform::RuntimeFolder(desktop).Ok());
    struct stat st{};
    ASSERT_EQ(lstat(first.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    fs::remove(first.path);
    fs::create_directory(root / "planted");
    fs::create_directory_symlink(root / "planted", first.path);
    platform::FolderResult got = platform::RuntimeFolder(desktop);
    EXPECT_FALSE(got.Ok());
    EXPECT_NE(got.error.find("symbolic link"), std::string::npos) << got.error;
    fs::remove(first.path);

    if (geteuid() == 0)
    {
        // (root can hand the folders to another user, as another user of the machine could make them
        // first in a shared temporary folder)
        for (const fs::path& folder : {first.path, first.path.parent_path()})
        {
            SCOPED_TRACE(folder);
            fs::create_directories(first.path);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            got = platform::RuntimeFolder(desktop);
            EXPECT_FALSE(got.Ok());
            EXPECT_NE(got.error.find("belongs to user 65534"), std::string::npos) << got.error;
            ASSERT_EQ(chown(folder.c_str(), geteuid(), getegid()), 0);
        }
    }
}

TEST(Paths, RuntimeFolderOfAnotherUserIsNotUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    TempDir root;
    platform::UserEnvironment env = EnvironmentIn(root);
    fs::create_directory(root / "theirs");
    chmod((root / "theirs").c_str(), 0700);
    ASSERT_EQ(chown((root / "theirs").c_str(), 65534, 65534), 0);
    env.xdgRuntimeDir = (root / "theirs").string();
    const platform::FolderResult got = platform::RuntimeFolder(env);
    ASSERT_TRUE(got.Ok()) << got.error;
    EXPECT_EQ(got.path, fs::path(env.tmpDir) / ("halvane-" + std::to_string(geteuid())) / "runtime");
}
