// The manifest text and the checks on the paths it names.

#include <gtest/gtest.h>

#include "games/game_manager.h"
#include "games/manifest.h"

namespace {

// One parse row: the manifest text and the appid, title, apppath and version expected back. The
// label names the row in failure output through SCOPED_TRACE.
struct ParseCase
{
    const char* label;
    const char* text;
    int appid;
    const char* title;
    const char* apppath;
    const char* version;
};

TEST(ManifestTest, ParsesLinesByTheManifestRules)
{
    // The appid keeps only its leading number: "12abc" gives 12, " -5x" gives -5, and "abc", an
    // empty value or 4294967297 (too big for 32 bits) give 0. A missing title falls back to the
    // apppath. Lines starting with "/", even after blanks, are skipped.
    const ParseCase cases[] = {
        {"plain", "appid=7\ntitle=Seven\napppath=Seven\nversion=1.0", 7, "Seven", "Seven", "1.0"},
        {"digits then letters", "appid=12abc\napppath=G", 12, "G", "G", ""},
        {"letters only", "appid=abc\napppath=G", 0, "G", "G", ""},
        {"empty appid", "appid=\napppath=G", 0, "G", "G", ""},
        {"outside 32 bits", "appid=4294967297\napppath=G", 0, "G", "G", ""},
        {"sign and blanks", "appid= -5x\napppath=G", -5, "G", "G", ""},
        {"trim then unquote", "appid=1\ntitle= \t\"Quoted Title\" \napppath=G", 1, "Quoted Title", "G", ""},
        {"lone quote stays", "appid=1\ntitle=\"\napppath=G", 1, "\"", "G", ""},
        {"inner quotes stay", "appid=1\ntitle=a \"b\" c\napppath=G", 1, "a \"b\" c", "G", ""},
        {"title from apppath", "appid=1\napppath=Folder", 1, "Folder", "Folder", ""},
        {"slash comment", "appid=1\n/title=Hidden\napppath=G", 1, "G", "G", ""},
        {"blanks before slashes", "appid=1\n  //title = 5\napppath=G", 1, "G", "G", ""},
        {"leading blanks are no comment", "appid=1\n  title = T\napppath=G", 1, "T", "G", ""},
        {"no equals skipped", "appid=1\njust words\napppath=G", 1, "G", "G", ""},
        {"CRLF", "appid=3\r\ntitle=Three\r\napppath=Dir\r\nversion=2.0\r\n", 3, "Three", "Dir", "2.0"},
        {"last key wins", "appid=1\nappid=2\napppath=A\napppath=B", 2, "B", "B", ""},
        {"keys case-sensitive", "AppId=5\nappid=6\nTitle=X\napppath=G", 6, "G", "G", ""},
        {"value with equals", "appid=1\ntitle=a=b\napppath=G", 1, "a=b", "G", ""},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The second argument is false here; the next test shows that contextdlc is read only when
        // it is true.
        const GameInfo game = ParseManifestText(c.text, false);
        EXPECT_EQ(game.appid, c.appid);
        EXPECT_EQ(game.title, c.title);
        EXPECT_EQ(game.apppath, c.apppath);
        EXPECT_EQ(game.version, c.version);
    }
}

TEST(ManifestTest, ReadsEveryKeyAndContextDlcOnlyFromFiles)
{
    // Every known key plus an unknown "other=1" at the end.
    const char* text = "appid=10\ntitle=T\napppath=P\ncompany=C\ncreated=2024\nversion=1\n"
                       "executelaunch=bin\\game.exe\ncmdline=-a -b\ncontextpath=dlc1, dlc2\ncontextdlc=9\nother=1\n";
    const GameInfo file = ParseManifestText(text, true);
    EXPECT_EQ(file.company, "C");
    EXPECT_EQ(file.created, "2024");
    EXPECT_EQ(file.executelaunch, "bin\\game.exe");
    EXPECT_EQ(file.cmdline, "-a -b");
    EXPECT_EQ(file.contextpath, "dlc1, dlc2");
    EXPECT_EQ(file.contextdlc, 9);
    // GameManager::ParseManifest leaves contextdlc at 0 for the same text.
    EXPECT_EQ(GameManager::ParseManifest(text).contextdlc, 0);
    // A non-numeric contextdlc gives 0 even with the file flag set.
    EXPECT_EQ(ParseManifestText("contextdlc=x\nappid=1", true).contextdlc, 0);
}

TEST(ManifestTest, ContextPathSplitsTrimsAndDropsEmptyPieces)
{
    EXPECT_EQ(SplitContextPath("dlc1, dlc2"), (std::vector<std::string>{"dlc1", "dlc2"}));
    // Pieces are split on commas and trimmed of spaces and tabs, and the empty ones from ",," and
    // the trailing ", " are dropped.
    EXPECT_EQ(SplitContextPath(" a ,,\tb\t, "), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitContextPath("").empty());
}

// One path-check row: the apppath, executelaunch and contextpath as the back end sends them, and
// whether ValidateManifestPaths should accept them.
struct PathCase
{
    const char* label;
    const char* apppath;
    const char* executelaunch;
    const char* contextpath;
    bool accepted;
};

TEST(ManifestTest, PathsFromTheBackEndMustStayInsideTheGameFolder)
{
    // The apppath must be a single plain folder name, so an empty value, ".", "..", a slash, a
    // backslash or a line break refuses it. Executable and content paths are normalised first and
    // must then stay inside without being the folder itself or carrying a drive prefix. For
    // example, "bin/../game.exe" is accepted, while "bin\..\D:game.exe" normalises to "D:game.exe"
    // and is refused.
    const PathCase cases[] = {
        {"plain", "Game", "game.exe", "", true},
        {"sub-folder exe with backslashes", "Game", "bin\\x64\\game.exe", "", true},
        {"exe climbing inside", "Game", "bin/../game.exe", "", true},
        {"content pieces", "Game", "", "dlc1, data/dlc2", true},
        {"empty apppath", "", "game.exe", "", false},
        {"apppath dot", ".", "", "", false},
        {"apppath dot dot", "..", "", "", false},
        {"apppath with slash", "a/b", "", "", false},
        {"apppath with backslash", "a\\b", "", "", false},
        {"apppath with line break", "a\nb", "", "", false},
        {"exe climbs out", "Game", "..\\..\\evil.exe", "", false},
        {"exe absolute", "Game", "/usr/bin/evil", "", false},
        {"exe drive prefix", "Game", "C:\\Windows\\evil.exe", "", false},
        {"exe drive prefix after normalisation", "Game", "./C:/game.exe", "", false},
        {"exe drive prefix after a climb", "Game", "bin\\..\\D:game.exe", "", false},
        {"content drive prefix after normalisation", "Game", "", "dlc1, .\\C:\\dlc", false},
        {"exe is the folder", "Game", "./", "", false},
        {"content climbs out", "Game", "", "dlc1, ../Other", false},
        {"content is the folder itself", "Game", "", "dlc1, .", false},
        {"content absolute", "Game", "", "/home", false},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameInfo game;
        game.appid = 1;
        game.apppath = c.apppath;
        game.executelaunch = c.executelaunch;
        game.contextpath = c.contextpath;
        // An empty result means accepted; otherwise the returned text, which says why, is printed.
        EXPECT_EQ(ValidateManifestPaths(game).empty(), c.accepted) << ValidateManifestPaths(game);
    }
    // Backslashes become slashes, "bin/.." cancels out and "." drops away, leaving x64/game.exe.
    EXPECT_EQ(NormalizeInsideFolder("bin\\..\\x64\\.\\game.exe"), "x64/game.exe");
}

} // namespace
