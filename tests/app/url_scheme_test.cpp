/*
 * Checks the desktop registration of URL schemes: the escaping of Exec arguments and of
 * desktop-entry string values, the merge of scheme defaults into a mimeapps.list text, and
 * RegisterUrlSchemes writing both files. The Registration fixture puts the home, XDG data and XDG
 * config folders of a UserEnvironment inside one TempDir. Each test can then read the written
 * files back from fixed paths and check that nothing else appeared.
 */
#include "platform/url_scheme.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A bare argument stays as it is, except that '%' is doubled (100% becomes 100%%). A blank, ';',
// '$', '`', '"' or an empty argument brings double quotes, and inside them '$', '`' and '"' get a
// backslash that the string escaping then doubles. So one backslash in the input ends up as four,
// and a real newline as the two characters \n.
TEST(UrlSchemeTest, ExecArgumentEscaping)
{
    struct Case
    {
        std::string argument;
        std::string written;
    } const cases[] = {
        {"/opt/halvane/HalvaneLauncher", "/opt/halvane/HalvaneLauncher"},
        {"/home/a b/L", R"("/home/a b/L")"},
        {"--skip-update", "--skip-update"},
        {"/x/100%/L", "/x/100%%/L"},
        {"", R"("")"},
        {"/x/a;b", R"("/x/a;b")"},
        {"/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")"},
        {"/x/\"q\"", R"("/x/\\"q\\"")"},
        {"/x\\y", R"("/x\\\\y")"}, // a backslash becomes four
        {"/x\ny", R"("/x\ny")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DesktopExecArgument(c.argument), c.written) << c.argument;
}

// A leading blank becomes \s while the inner blank of the name stays; backslash, tab, newline and
// carriage return become \\, \t, \n and \r.
TEST(UrlSchemeTest, StringValueEscaping)
{
    EXPECT_EQ(platform::DesktopEntryString("Halvane Launcher"), "Halvane Launcher");
    EXPECT_EQ(platform::DesktopEntryString(" a\\b\tc\nd\r"), "\\sa\\\\b\\tc\\nd\\r");
}

TEST(UrlSchemeTest, MergingDefaults)
{
    // A missing [Default Applications] group is added at the end, after a blank line when other
    // groups come first. A key already in the group is replaced in place and its later duplicates
    // are dropped. Keys not yet there go after the group's last line, before the next group.
    // Blanks around a key are trimmed, comments are kept, and each result ends with a line end.
    const std::vector<std::pair<std::string, std::string>> ours = {{"x-scheme-handler/kzl", "l.desktop"},
                                                                   {"x-scheme-handler/rvo", "l.desktop"}};
    struct Case
    {
        const char* what;
        std::string before;
        std::string after;
    } const cases[] = {
        {"empty file", "", "[Default Applications]\nx-scheme-handler/kzl=l.desktop\nx-scheme-handler/rvo=l.desktop\n"},
        {"other groups only",
         "[Added Associations]\ntext/plain=e.desktop;\n",
         "[Added Associations]\ntext/plain=e.desktop;\n\n[Default Applications]\nx-scheme-handler/kzl=l.desktop\n"
         "x-scheme-handler/rvo=l.desktop\n"},
        {"keys replaced in place, duplicates dropped, others kept, next group untouched",
         "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/kzl=old.desktop\nx-scheme-handler/kzl=dup.desktop\n"
         "\n[Removed Associations]\nx-scheme-handler/rvo=gone.desktop\n",
         "[Default Applications]\ntext/html=b.desktop\nx-scheme-handler/kzl=l.desktop\nx-scheme-handler/rvo=l.desktop\n"
         "\n[Removed Associations]\nx-scheme-handler/rvo=gone.desktop\n"},
        {"already registered", "[Default Applications]\nx-scheme-handler/kzl=l.desktop\nx-scheme-handler/rvo=l.desktop\n",
         "[Default Applications]\nx-scheme-handler/kzl=l.desktop\nx-scheme-handler/rvo=l.desktop\n"},
        {"no final line end, blanks around the key",
         "# mine\n[Default Applications]\n x-scheme-handler/rvo = x.desktop",
         "# mine\n[Default Applications]\nx-scheme-handler/rvo=l.desktop\nx-scheme-handler/kzl=l.desktop\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MergeMimeDefaults(c.before, ours), c.after) << c.what;
}

// Puts every folder in one TempDir and uses an executable path holding a blank, so the entry must
// quote it; Entry and MimeApps are where the XDG data and config folders place the two files.
struct Registration
{
    TempDir dir;
    platform::UserEnvironment env;
    platform::UrlSchemeRegistration registration;

    Registration()
    {
        env.home = (dir / "home").string();
        env.xdgDataHome = (dir / "data").string();
        env.xdgConfigHome = (dir / "config").string();
        registration.desktopFileName = "halvane-launcher-links.desktop";
        registration.displayName = "Halvane Launcher";
        registration.executable = "/opt/Hal vane/HalvaneLauncher";
        registration.arguments = {"--skip-update"};
        registration.schemes = {"kzl", "rvo"};
    }
    fs::path Entry() const { return dir / "data/applications/halvane-launcher-links.desktop"; }
    fs::path MimeApps() const { return dir / "config/mimeapps.list"; }
};

TEST(UrlSchemeTest, RegistrationWritesTheEntryAndTheDefaults)
{
    Registration r;
    WriteFile(r.MimeApps(), "[Default Applications]\ntext/html=firefox.desktop\n");
    const platform::UrlSchemeResult result = platform::RegisterUrlSchemes(r.registration, r.env);
    EXPECT_TRUE(result.entryWritten) << result.error;
    EXPECT_TRUE(result.defaultsWritten) << result.error;
    EXPECT_EQ(ReadFile(r.Entry()), "[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Halvane Launcher\n"
                                   "Exec=\"/opt/Hal vane/HalvaneLauncher\" --skip-update %u\n"
                                   "NoDisplay=true\n"
                                   "Terminal=false\n"
                                   "MimeType=x-scheme-handler/kzl;x-scheme-handler/rvo;\n");
    EXPECT_EQ(ReadFile(r.MimeApps()), "[Default Applications]\ntext/html=firefox.desktop\n"
                                      "x-scheme-handler/kzl=halvane-launcher-links.desktop\n"
                                      "x-scheme-handler/rvo=halvane-launcher-links.desktop\n");
    // Both XDG folders are set, so the home folder must not even be created.
    EXPECT_FALSE(fs::exists(r.dir / "home"));
}

// Equal inode numbers show that both files stayed in place on a second, identical registration,
// while the result still reports them as written.
TEST(UrlSchemeTest, AnUnchangedRegistrationWritesNothing)
{
    Registration r;
    ASSERT_TRUE(platform::RegisterUrlSchemes(r.registration, r.env).defaultsWritten);
    struct stat entryBefore{}, mimeBefore{};
    ASSERT_EQ(stat(r.Entry().c_str(), &entryBefore), 0);
    ASSERT_EQ(stat(r.MimeApps().c_str(), &mimeBefore), 0);
    const platform::UrlSchemeResult again = platform::RegisterUrlSchemes(r.registration, r.env);
    EXPECT_TRUE(again.entryWritten && again.defaultsWritten);
    struct stat entryAfter{}, mimeAfter{};
    ASSERT_EQ(stat(r.Entry().c_str(), &entryAfter), 0);
    ASSERT_EQ(stat(r.MimeApps().c_str(), &mimeAfter), 0);
    EXPECT_EQ(entryAfter.st_ino, entryBefore.st_ino);
    EXPECT_EQ(mimeAfter.st_ino, mimeBefore.st_ino);
}

// The link itself must survive, and the new default must land in the file it points to.
TEST(UrlSchemeTest, ASymlinkedMimeAppsListIsUpdatedWhereItPoints)
{
    Registration r;
    WriteFile(r.dir / "dotfiles/mimeapps.list", "[Default Applications]\n");
    fs::create_directories(r.dir / "config");
    fs::create_symlink(r.dir / "dotfiles/mimeapps.list", r.MimeApps());
    EXPECT_TRUE(platform::RegisterUrlSchemes(r.registration, r.env).defaultsWritten);
    EXPECT_TRUE(fs::is_symlink(r.MimeApps()));
    EXPECT_NE(ReadFile(r.dir / "dotfiles/mimeapps.list").find("x-scheme-handler/kzl=halvane-launcher-links.desktop"),
              std::string::npos);
}

// With the XDG folders empty, the paths fall back to .local/share and .config under home.
TEST(UrlSchemeTest, HomeIsUsedWithoutXdgFolders)
{
    Registration r;
    r.env.xdgDataHome.clear();
    r.env.xdgConfigHome.clear();
    EXPECT_TRUE(platform::RegisterUrlSchemes(r.registration, r.env).defaultsWritten);
    EXPECT_TRUE(fs::exists(r.dir / "home/.local/share/applications/halvane-launcher-links.desktop"));
    EXPECT_TRUE(fs::exists(r.dir / "home/.config/mimeapps.list"));
}

// Each of the four inputs must fail with a message before anything is created in the TempDir: a
// file name leaving its folder, a scheme with blanks, a relative program, and a program path with
// raw high bytes.
TEST(UrlSchemeTest, UnusableInputWritesNothing)
{
    Registration bad[4];
    bad[0].registration.desktopFileName = "../x.desktop";
    bad[1].registration.schemes = {"k z l"};
    bad[2].registration.executable = "relative/HalvaneLauncher";
    bad[3].registration.executable = "/opt/\xff\xfe/HalvaneLauncher";
    for (Registration& r : bad)
    {
        const platform::UrlSchemeResult result = platform::RegisterUrlSchemes(r.registration, r.env);
        EXPECT_FALSE(result.entryWritten || result.defaultsWritten);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(testing_support::ListTree(r.dir.Path()).empty());
    }
}

// A folder at the list's path cannot be read as text, so the entry is still written, the defaults
// are reported unwritten, and the folder stays.
TEST(UrlSchemeTest, AnUnreadableMimeAppsListIsNotReplaced)
{
    Registration r;
    fs::create_directories(r.MimeApps()); // a folder where the file should be
    const platform::UrlSchemeResult result = platform::RegisterUrlSchemes(r.registration, r.env);
    EXPECT_TRUE(result.entryWritten);
    EXPECT_FALSE(result.defaultsWritten);
    EXPECT_TRUE(fs::is_directory(r.MimeApps()));
}

} // namespace
