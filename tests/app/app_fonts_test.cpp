/*
 * Tests how the launcher finds and loads its fonts. FindLauncherFont picks a file for a style from
 * a list of folders. LoadLauncherFonts adds the regular, bold and monospace fonts to the current
 * ImGui context and merges an icon font into the regular one. The lookup test builds fake font
 * files in a temporary folder, and the loading tests run inside a fresh ImGui context made for
 * each test.
 */
#include "app/app_fonts.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(AppFontsTest, LiberationFirstThenDejaVu)
{
    TempDir dir;
    const fs::path liberation = dir / "liberation2";
    const fs::path dejavu = dir / "dejavu";
    WriteFile(liberation / "LiberationSans-Regular.ttf", "x");
    WriteFile(dejavu / "DejaVuSans.ttf", "x");
    WriteFile(dejavu / "DejaVuSans-Bold.ttf", "x");
    // A directory named like the monospace font must be skipped, which is why the Monospace lookup
    // below yields an empty path.
    fs::create_directories(liberation / "LiberationMono-Regular.ttf"); // a folder does not count
    const std::vector<fs::path> folders = {liberation, dejavu};

    EXPECT_EQ(FindLauncherFont(LauncherFont::Regular, folders), liberation / "LiberationSans-Regular.ttf");
    // No Liberation bold file exists here, so Bold falls through to the DejaVu folder.
    EXPECT_EQ(FindLauncherFont(LauncherFont::Bold, folders), dejavu / "DejaVuSans-Bold.ttf");
    EXPECT_EQ(FindLauncherFont(LauncherFont::Monospace, folders), fs::path());
    // The Liberation font wins even when its folder comes later.
    EXPECT_EQ(FindLauncherFont(LauncherFont::Regular, {dejavu, liberation}), liberation / "LiberationSans-Regular.ttf");
}

class FontLoadingTest : public ::testing::Test
{
protected:
    // Fonts go into the current context, so a new context per test keeps FontDefault and the atlas
    // from carrying over between tests.
    void SetUp() override { m_context = ImGui::CreateContext(); }
    void TearDown() override { ImGui::DestroyContext(m_context); }

private:
    ImGuiContext* m_context = nullptr;
};

TEST_F(FontLoadingTest, MissingOrBrokenFilesNeverAssert)
{
    TempDir dir;
    WriteFile(dir / "fonts/LiberationSans-Bold.ttf", "not a font");
    WriteFile(dir / "fonts/LiberationMono-Regular.ttf", std::string(4096, '\0'));
    // Files that exist but hold no font load as null rather than tripping an assertion.
    const LauncherFonts fonts = LoadLauncherFonts({dir / "fonts"}, dir / "missing-icons.ttf");
    EXPECT_EQ(fonts.regular, nullptr);
    EXPECT_EQ(fonts.bold, nullptr);
    EXPECT_EQ(fonts.monospace, nullptr);
    EXPECT_FALSE(fonts.iconsMerged); // nothing to merge into
    EXPECT_EQ(ImGui::GetIO().FontDefault, nullptr);
}

TEST_F(FontLoadingTest, TheSystemFontsWithTheIconsMergedIn)
{
    const std::vector<fs::path> folders = DefaultFontFolders();
    // The test runs only where a real regular font is installed.
    if (FindLauncherFont(LauncherFont::Regular, folders).empty())
        GTEST_SKIP() << "no Liberation or DejaVu fonts on this machine";
    const LauncherFonts fonts = LoadLauncherFonts(folders, HALVANE_TEST_ICON_FONT);
    ASSERT_NE(fonts.regular, nullptr);
    EXPECT_EQ(ImGui::GetIO().FontDefault, fonts.regular);
    EXPECT_TRUE(fonts.iconsMerged);
    EXPECT_NE(fonts.bold, nullptr);
    EXPECT_NE(fonts.monospace, nullptr);
    EXPECT_TRUE(fonts.regular->IsGlyphInFont(0x041B)); // Cyrillic
    EXPECT_TRUE(fonts.regular->IsGlyphInFont(0xE093)); // an icon
    EXPECT_FALSE(fonts.bold->IsGlyphInFont(0xE093));   // icons only in the regular font
    // A missing icon font leaves the text font alone.
    const LauncherFonts withoutIcons = LoadLauncherFonts(folders, "/nonexistent/icons.ttf");
    EXPECT_NE(withoutIcons.regular, nullptr);
    EXPECT_FALSE(withoutIcons.iconsMerged);
}

} // namespace
