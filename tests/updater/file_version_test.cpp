// The version marker of our executables and the installed launcher version read from it.
#include "platform/file_version.h"
#include "support/temp_dir.h"
#include "updater/update_worker.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Each case gives the parser only the text that follows a marker. The result is always formatted
// with four parts, and short versions are padded with zeros. For example, "2\n" stops at the
// newline and becomes 2.0.0.0.
TEST(FileVersionTest, ParsesTheVersionAfterAMarker)
{
    // The third case is built with an explicit length of 10, so the embedded NUL stays in the
    // string; parsing stops at it and gives 1.3.9.0. 65535 is the largest value a part is shown to
    // accept.
    const std::pair<std::string, const char*> cases[] = {
        { "1.9.0", "1.9.0.0" },
        { "1.9.0.7", "1.9.0.7" },
        { std::string("1.3.9\0rest", 10), "1.3.9.0" },
        { "2\n", "2.0.0.0" },
        { "65535.65535.65535.65535", "65535.65535.65535.65535" },
    };
    for (const auto& [text, formatted] : cases)
    {
        const std::optional<platform::FileVersion> version = platform::ParseMarkerVersion(text);
        ASSERT_TRUE(version.has_value()) << text;
        EXPECT_EQ(platform::FormatFileVersion(*version), formatted);
    }
    // Rejected inputs are empty text, a leading letter or dot, an empty part between or after
    // dots, a fifth part, and 65536, which is one past the largest accepted part.
    for (const char* bad : { "", "x1.0", ".1", "1..2", "1.2.", "1.2.3.4.5", "65536" })
        EXPECT_FALSE(platform::ParseMarkerVersion(bad).has_value()) << bad;
}

// ReadFileVersion scans the raw bytes of a whole file for the prefix and returns the first
// occurrence that is followed by a version the parser accepts.
TEST(FileVersionTest, FindsTheFirstValidMarkerAnywhereInTheFile)
{
    TempDir dir;
    const std::string prefix = HALVANE_FILE_VERSION_PREFIX;
    struct Case
    {
        std::string bytes;
        const char* version;  // "" for none
    } cases[] = {
        { "junk" + prefix + "1.9.0" + std::string(1, '\0') + "more", "1.9.0.0" },
        // a bare prefix (as in the reading program itself) is passed over
        { prefix + std::string(1, '\0') + "xx" + prefix + "2.1", "2.1.0.0" },
        // across the reader's 64 KiB pieces
        { std::string(65536 - 7, 'x') + prefix + "3.4.5.6" + std::string(10, '\0'), "3.4.5.6" },
        { std::string(65536 * 2 + 3, 'y') + prefix + "7.0", "7.0.0.0" },
        { "no marker here", "" },
        { "", "" },
    };
    for (const Case& c : cases)
    {
        // Every case rewrites the same file name, so each read sees only that case's bytes.
        WriteFile(dir / "program", c.bytes);
        const std::optional<platform::FileVersion> version = platform::ReadFileVersion(dir / "program");
        EXPECT_EQ(version ? platform::FormatFileVersion(*version) : "", c.version) << c.bytes.size();
    }
    // A file that cannot be opened gives no version, not an error.
    EXPECT_FALSE(platform::ReadFileVersion(dir / "missing").has_value());
}

TEST(FileVersionTest, BuiltUpdateProgramCarriesItsVersion)
{
    // The built program's marker holds its configured version plus one more ".0" part, and
    // TrimVersion takes that part off again.
    EXPECT_EQ(updater::GetFileVersionString(HALVANE_UPDATER_PROGRAM), std::string(HALVANE_UPDATER_VERSION) + ".0");
    EXPECT_EQ(updater::TrimVersion(updater::GetFileVersionString(HALVANE_UPDATER_PROGRAM)), HALVANE_UPDATER_VERSION);
    TempDir dir;
    EXPECT_EQ(updater::GetFileVersionString(dir / "HalvaneLauncher"), "0.0.0.0");
}

} // namespace
