/*
 * Tests for platform zip extraction and writing. Each test builds an archive with the fixture
 * builders, sometimes patches its bytes afterwards (entry names, the UTF-8 flag, compressed data),
 * then runs ExtractZip or WriteZip into its own TempDir. It checks the result fields, the file
 * tree, file contents and permission bits. FileSizeLimit makes writes fail mid-file and restores
 * the old limit when destroyed, so it is scoped around the single call under test. Tests share no
 * state.
 */
#include "platform/zip.h"

#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unzip.h>

namespace fs = std::filesystem;
using platform::ExtractZip;
using platform::ZipExtractOptions;
using testing_support::BuildForeignZip;
using testing_support::BuildZip;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::ZipFixtureEntry;

namespace {

// Uses lstat so that a symlink reports its own mode, not its target's. The mask keeps permission,
// setuid, setgid and sticky bits and drops the file type. On failure the expectation is recorded
// and the zeroed struct yields 0.
unsigned ModeOf(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The fixed seed gives the same bytes on every call, so two calls with equal sizes return
// identical data. Random bytes hardly compress, so archive sizes follow the input size.
std::string RandomBytes(size_t size)
{
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Replaces every occurrence of `from` in the file with `to` (same length), e.g. to put bytes into an entry
// name that the writer cannot take.
void PatchFile(const fs::path& path, const std::string& from, const std::string& to)
{
    // The lengths must match so that the name-length fields and the offsets in the headers stay
    // valid.
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = ReadFile(path);
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again. Both the local and the central copy of a name are patched.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    WriteFile(path, bytes);
}

// Sets the UTF-8 name flag (bit 11) in every local and central header.
void SetUtf8NameFlag(const fs::path& path)
{
    std::string bytes = ReadFile(path);
    // Flags sit at offset 6 in a local header and offset 8 in a central one. Being little-endian,
    // bit 11 is bit 3 of the high byte, hence the +1 and 0x08.
    const std::pair<std::string, size_t> headers[] = {{std::string("PK\x03\x04", 4), 6}, {std::string("PK\x01\x02", 4), 8}};
    for (const auto& [signature, flagOffset] : headers)
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4))
            bytes[at + flagOffset + 1] = static_cast<char>(bytes[at + flagOffset + 1] | 0x08);
    WriteFile(path, bytes);
}

// Selects the corruption that DamageFirstEntryData applies; None leaves the data as built.
enum class Damage
{
    None,
    FirstBlockType, // the deflate stream starts with an invalid block type: reading fails
    MiddleOfStream, // garbage in the middle: the stream ends early or decodes wrongly
};

// Damages the first entry's compressed data.
void DamageFirstEntryData(const fs::path& path, Damage damage)
{
    std::string bytes = ReadFile(path);
    // Reads a little-endian 16-bit header field.
    const auto u16 = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    // Assumes the first local header starts at offset 0: 30 fixed bytes, then the name and extra
    // field. For example, "bad.bin" (7 bytes) with an empty extra field puts the data at 37.
    const size_t dataStart = 30 + u16(26) + u16(28);
    // The 32-bit compressed size at offset 18, read as two 16-bit halves.
    const size_t compressed = u16(18) | u16(20) << 16;
    // Block type 3 is reserved in deflate, so inflating fails on the very first byte.
    if (damage == Damage::FirstBlockType)
        bytes[dataStart] = 0x07; // (final block, type 3)
    // Overwrites 64 bytes starting a third of the way into the data, each with 0xFF minus its
    // index.
    for (size_t i = compressed / 3; damage == Damage::MiddleOfStream && i < compressed / 3 + 64; ++i)
        bytes[dataStart + i] = static_cast<char>(0xFF - i);
    WriteFile(path, bytes);
}

// Limits the size of files this process may write (write() then fails with EFBIG) while in scope.
struct FileSizeLimit
{
    // The limit found at construction, restored by the destructor.
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default, exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process. Ignoring it
        // turns the overrun into a failed write.
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // Only the soft limit changes; the hard limit is kept, so the old value can be set back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write can meet the low limit under the
        // default signal action.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

} // namespace

// Covers backslash separators, a stored entry, a zip64 entry and a long name, with one entry
// overwriting a file already in the target and another file there left alone.
TEST(ZipExtract, UnpacksEitherSeparatorLongNamesAndZip64OverExistingFiles)
{
    TempDir tmp;
    // 100 + 1 + 100 + 1 + 100 + 4 = 306 characters, with no single part longer than 100.
    const std::string longName = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f') + ".txt";
    ASSERT_GT(longName.size(), 300u);
    const std::string big = RandomBytes(200000);
    BuildZip(tmp / "in.zip", {{.name = "dir\\sub\\a.txt", .data = "A"},
                              {.name = "dir/b.txt", .data = "B", .store = true},
                              {.name = "big64.bin", .data = big, .zip64 = true},
                              {.name = longName, .data = "L"}});
    const fs::path target = tmp / "target";
    WriteFile(target / "dir/b.txt", "old b");
    WriteFile(target / "keep.txt", "not in the package");

    const auto result = ExtractZip(tmp / "in.zip", target);

    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.skipped.empty());
    // All four entries count, the overwritten dir/b.txt included.
    EXPECT_EQ(result.filesWritten, 4u);
    EXPECT_EQ(ReadFile(target / "dir/sub/a.txt"), "A");
    EXPECT_EQ(ReadFile(target / "dir/b.txt"), "B");
    EXPECT_EQ(ReadFile(target / "big64.bin"), big);
    EXPECT_EQ(ReadFile(target / longName), "L");
    EXPECT_EQ(ReadFile(target / "keep.txt"), "not in the package");
    EXPECT_EQ(ListTree(target).size(), 9u); // 5 files, dir, dir/sub and the two long folders; no leftovers
}

// Python's zipfile with a lowered zip64 threshold stores every size, offset and the directory position in
// zip64 form, as it does for a package over 4 GiB: the same reader paths, shown in a kilobyte.
TEST(ZipExtract, ForeignZip64SizesOffsetsAndDirectoryAreRead)
{
    TempDir tmp;
    const std::string big = RandomBytes(3000);
    BuildForeignZip(tmp / "in.zip", {{.name = "bin/"},
                                     {.name = "bin/game.bin", .data = big},
                                     {.name = "stored.txt", .data = std::string(500, 's'), .store = true},
                                     {.name = "small.txt", .data = "tiny"}},
                    64);
    // The folder entry "bin/" is not a file, so three of the four entries count in filesWritten.
    const auto result = ExtractZip(tmp / "in.zip", tmp / "target");

    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.filesWritten, 3u);
    EXPECT_EQ(ReadFile(tmp / "target/bin/game.bin"), big);
    EXPECT_EQ(ReadFile(tmp / "target/stored.txt"), std::string(500, 's'));
    EXPECT_EQ(ReadFile(tmp / "target/small.txt"), "tiny");
}

TEST(ZipExtract, EntriesThatWouldLeaveTheTargetAreSkippedAndNothingLandsOutside)
{
    struct Case
    {
        std::string name;
        bool leadingSeparatorIsRelative;
        std::string landsAt; // below the target; empty: skipped
    };
    const TempDir names; // only for a real absolute path that a naive extractor would write to
    const std::string absolute = (names / "abs-evil").string();
    // Refused: any ".." part, absolute paths and drive prefixes. With leadingSeparatorIsRelative,
    // the leading separators are stripped instead, so the absolute path lands without its first
    // "/". A name that is still refused after stripping ("/C:/x", "/../evil") is skipped. "."
    // parts are dropped.
    const Case cases[] = {
        {"../evil", false, ""},
        {"..\\evil", false, ""},
        {"a/../../evil", false, ""},
        {"a\\..\\..\\evil", false, ""},
        {"a/../b", false, ""}, // would stay inside, but ".." parts are refused outright
        {absolute, false, ""},
        {"\\abs", false, ""},
        {"C:/x", false, ""},
        {"C:\\x", false, ""},
        {"c:evil", false, ""},
        {absolute, true, absolute.substr(1)},
        {"\\\\server\\share.txt", true, "server/share.txt"},
        {"/C:/x", true, ""},
        {"/../evil", true, ""},
        {"./a/./b.txt", false, "a/b.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + (c.leadingSeparatorIsRelative ? " (leading separator relative)" : ""));
        // A fresh folder per case, so one case's output cannot hide another's.
        TempDir tmp;
        BuildZip(tmp / "in.zip", {{.name = c.name, .data = "evil"}, {.name = "good.txt", .data = "good"}});
        // The target sits two levels down, so a name escaping by one or two ".." parts would show
        // up in the listing of tmp.
        const fs::path target = tmp / "pkg/target";
        fs::create_directories(target);
        const auto outsideBefore = ListTree(tmp.Path());
        const auto namesBefore = ListTree(names.Path());

        ZipExtractOptions options;
        options.leadingSeparatorIsRelative = c.leadingSeparatorIsRelative;
        const auto result = ExtractZip(tmp / "in.zip", target, options);

        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadFile(target / "good.txt"), "good");
        EXPECT_EQ(ListTree(names.Path()), namesBefore);
        auto outsideAfter = ListTree(tmp.Path());
        // Only paths below the target may change; pkg/target itself and in.zip are in both
        // listings.
        std::erase_if(outsideAfter, [](const std::string& p) { return p.starts_with("pkg/target/"); });
        EXPECT_EQ(outsideAfter, outsideBefore);
        if (c.landsAt.empty())
        {
            // skipped reports the entry name as stored in the archive.
            EXPECT_EQ(result.skipped, std::vector<std::string>{c.name});
            EXPECT_EQ(ListTree(target), std::vector<std::string>{"good.txt"});
        }
        else
        {
            EXPECT_TRUE(result.skipped.empty());
            EXPECT_EQ(ReadFile(target / c.landsAt), "evil");
        }
    }
}

TEST(ZipExtract, NameBytesAreDecodedOrRefused)
{
    struct Case
    {
        std::string stored;   // the name's bytes in the archive
        bool utf8Flag;
        std::string fileName; // the resulting file below the target; empty: skipped
    };
    // Without the UTF-8 flag, bytes that are not valid UTF-8 are decoded as CP1251, while valid
    // UTF-8 is kept. With the flag set, the bytes pass through unchanged. A name with an embedded
    // NUL is refused.
    const Case cases[] = {
        {"\xCF\xF0\xE8\xE2\xE5\xF2.txt", false, "Привет.txt"}, // CP1251 from a Russian Windows packer
        {"Привет.txt", false, "Привет.txt"},
        {"\xCF\xF0.txt", true, "\xCF\xF0.txt"},                // marked UTF-8: bytes kept as they are
        {std::string("a\0b.txt", 7), false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        TempDir tmp;
        // A '#' name of the same byte length is built first and then patched, e.g. 7 bytes for
        // "a\0b.txt". "good.txt" contains no '#', so it stays untouched.
        const std::string placeholder(c.stored.size(), '#');
        BuildZip(tmp / "in.zip", {{.name = placeholder, .data = "x"}, {.name = "good.txt", .data = "good"}});
        PatchFile(tmp / "in.zip", placeholder, c.stored);
        // Set after patching, on every header, so both copies of the name carry the flag.
        if (c.utf8Flag)
            SetUtf8NameFlag(tmp / "in.zip");

        const auto result = ExtractZip(tmp / "in.zip", tmp / "target");

        EXPECT_TRUE(result.ok) << result.error;
        if (c.fileName.empty())
        {
            EXPECT_EQ(result.skipped, std::vector<std::string>{c.stored});
            EXPECT_EQ(ListTree(tmp / "target"), std::vector<std::string>{"good.txt"});
        }
        else
        {
            EXPECT_TRUE(result.skipped.empty());
            EXPECT_EQ(ReadFile(tmp / "target" / c.fileName), "x");
        }
    }
}

// An entry with mode 0120777 is a symlink whose data is its target: it is reported in links and
// not made. A path through the existing dirlink is skipped. The file entry named like the existing
// filelink replaces the link.
TEST(ZipExtract, NeverCreatesOrFollowsSymlinks)
{
    TempDir tmp;
    const fs::path elsewhere = tmp / "elsewhere";
    WriteFile(elsewhere / "secret.txt", "secret");
    const fs::path target = tmp / "target";
    fs::create_directories(target);
    fs::create_directory_symlink(elsewhere, target / "dirlink");
    fs::create_symlink(elsewhere / "secret.txt", target / "filelink");
    BuildZip(tmp / "in.zip", {{.name = "newlink", .data = elsewhere.string(), .unixMode = 0120777},
                              {.name = "dirlink/planted.txt", .data = "planted"},
                              {.name = "filelink", .data = "replaced"},
                              {.name = "ok.txt", .data = "ok"}});

    const auto result = ExtractZip(tmp / "in.zip", target);

    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"dirlink/planted.txt"}));
    EXPECT_EQ(result.links, (std::vector<std::string>{"newlink"}));
    EXPECT_EQ(ListTree(elsewhere), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(ReadFile(elsewhere / "secret.txt"), "secret");
    // symlink_status detects even a dangling link, because it does not follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "newlink")));
    // The symlink at a file's own name is replaced by the file, not written through.
    EXPECT_FALSE(fs::is_symlink(target / "filelink"));
    EXPECT_EQ(ReadFile(target / "filelink"), "replaced");
    EXPECT_EQ(ReadFile(target / "ok.txt"), "ok");
}

TEST(ZipExtract, DamagedOrUnwritableEntryFailsAndLeavesNoCompleteLookingFile)
{
    struct Case
    {
        const char* what;
        bool corruptCrc;
        Damage damage;
        rlim_t fileSizeLimit; // 0: none
        const char* errorSays;
    };
    const Case cases[] = {
        {"wrong CRC", true, Damage::None, 0, "CRC mismatch"},
        {"invalid deflate block", false, Damage::FirstBlockType, 0, "damaged data, error"},
        {"deflate stream ending early", false, Damage::MiddleOfStream, 0, "damaged data"},
        {"short write", false, Damage::None, 100000, "cannot write"},
    };
    std::string data; // (compressible, so that damage hits the deflate codes rather than a stored block)
    // Builds at least 300000 bytes of short lines, more than the 100000-byte limit of the short
    // write case.
    for (int line = 0; data.size() < 300000; ++line)
        data += "line " + std::to_string(line * 7919 % 10007) + "\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        // after.txt follows the damaged entry, so the final listing shows that extraction stops at
        // the failure.
        BuildZip(tmp / "in.zip", {{.name = "bad.bin", .data = data, .corruptCrc = c.corruptCrc}, {.name = "after.txt", .data = "after"}});
        DamageFirstEntryData(tmp / "in.zip", c.damage);
        const fs::path target = tmp / "target";
        // A previous version at the same name must survive a failed replacement unchanged.
        WriteFile(target / "bad.bin", "old version");

        platform::ZipExtractResult result;
        {
            // The limit is active only for ExtractZip and is lifted at the end of the block,
            // before the checks read any files.
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(c.fileSizeLimit);
            result = ExtractZip(tmp / "in.zip", target);
        }

        EXPECT_FALSE(result.ok);
        // The error quotes the failing entry's name.
        EXPECT_NE(result.error.find("\"bad.bin\""), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.errorSays), std::string::npos) << result.error;
        EXPECT_TRUE(ReadFile(target / "bad.bin") == "old version");
        EXPECT_EQ(ListTree(target), std::vector<std::string>{"bad.bin"}); // no temporary file, nothing after it
    }

    // A folder standing where a file belongs: the complete data cannot be put in place.
    TempDir tmp;
    // The folder keeps its contents and the entry fails, since its data cannot be put in place.
    BuildZip(tmp / "in.zip", {{.name = "cfg", .data = "data"}});
    WriteFile(tmp / "target/cfg/inside.txt", "kept");
    const auto result = ExtractZip(tmp / "in.zip", tmp / "target");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("\"cfg\""), std::string::npos) << result.error;
    EXPECT_EQ(ListTree(tmp / "target"), (std::vector<std::string>{"cfg", "cfg/inside.txt"}));
}

TEST(ZipExtract, PermissionBitsFollowTheArchiveOnlyWhenAskedAndMadeOnUnix)
{
    TempDir tmp;
    BuildZip(tmp / "in.zip", {{.name = "tools/", .unixMode = 040700},
                              {.name = "tools/run.sh", .data = "#!/bin/sh\n", .unixMode = 0100755},
                              {.name = "private.cfg", .data = "p", .unixMode = 0100600},
                              {.name = "suid.bin", .data = "s", .unixMode = 0104755},
                              {.name = "nobits.txt", .data = "n", .unixMode = 0100000},
                              {.name = "dos.txt", .data = "d"},
                              {.name = "dosdir/", .dosDirectory = true},
                              {.name = "shared/", .unixMode = 040777},
                              {.name = "shared/anyone.txt", .data = "a", .unixMode = 0100666},
                              {.name = "shared/anyone.sh", .data = "#!/bin/sh\n", .unixMode = 0100777},
                              {.name = "team.sh", .data = "#!/bin/sh\n", .unixMode = 0100770}});
    // (no one but the owner may write what is unpacked, whatever the archive and the umask say: the target
    // and the folders made above it included, and a target moved whole into a place whose folders are
    // made on the way, as a new game's folder is)
    const std::map<std::string, std::pair<unsigned, unsigned>> expected = {
        // name: {mode with applyUnixMode, mode without}
        {"..", {0755, 0755}},        {".", {0755, 0755}},
        {"tools", {0700, 0755}},     {"tools/run.sh", {0755, 0644}}, {"private.cfg", {0600, 0644}},
        {"suid.bin", {0755, 0644}},  {"nobits.txt", {0644, 0644}},   {"dos.txt", {0644, 0644}},
        {"dosdir", {0755, 0755}},    {"shared", {0755, 0755}},       {"shared/anyone.txt", {0644, 0644}},
        {"shared/anyone.sh", {0755, 0644}},                          {"team.sh", {0750, 0644}},
    };
    // Both umasks are tried because under umask 000 the archive modes would otherwise pass through
    // unfiltered. With applyUnixMode, group and other write bits and setuid are dropped: 0770
    // becomes 0750, 04755 becomes 0755, and a mode without bits falls back to 0644. Without the
    // option, files get 0644 and folders 0755.
    for (const mode_t mask : {022, 000})
    {
        for (bool apply : {true, false})
        {
            const std::string umaskName = mask == 0 ? "umask 000" : "umask 022";
            SCOPED_TRACE(std::string(apply ? "applyUnixMode, " : "defaults, ") + umaskName);
            // Each combination gets its own tree, so results from earlier runs cannot mix in.
            const fs::path made = tmp / umaskName / (apply ? "with" : "without");
            // Neither staging nor library exists yet; ExtractZip and MoveTreeInto create the
            // folders above target and moved.
            const fs::path target = made / "staging/extract";
            const fs::path moved = made / "library/common/game";
            {
                // The umask applies only while extracting and moving; the modes are read after it
                // is restored.
                const testing_support::ScopedUmask scopedUmask(mask);
                ZipExtractOptions options;
                options.applyUnixMode = apply;
                const auto result = ExtractZip(tmp / "in.zip", target, options);
                ASSERT_TRUE(result.ok) << result.error;
                ASSERT_TRUE(platform::MoveTreeInto(target, moved).ok);
            }
            for (const auto& [name, modes] : expected)
                EXPECT_EQ(ModeOf(moved / name), apply ? modes.first : modes.second) << name;
            // Folders made above the target and the destination also get 0755, even under umask
            // 000.
            EXPECT_EQ(ModeOf(made / "library"), 0755u);
            EXPECT_EQ(ModeOf(made / "staging"), 0755u);
        }
    }
}

TEST(ZipExtract, FolderRulesFollowTheOptions)
{
    TempDir tmp;
    BuildZip(tmp / "in.zip", {{.name = "Data/"},
                              {.name = "data2\\"},
                              {.name = "bin.d", .dosDirectory = true},
                              {.name = "LICENSE"},
                              {.name = "readme.txt"},
                              {.name = "a.d/NOTES"},
                              {.name = "Makefile", .data = "all:"}});
    struct Case
    {
        bool directoryAttribute;
        bool emptyWithoutDot;
        std::vector<std::string> folders; // the rest are files
    };
    // A trailing "/" or "\" always makes a folder. With directoryAttributeIsFolder, the DOS
    // attribute does too. With emptyEntryWithoutDotIsFolder, an empty entry without a dot anywhere
    // in its name also becomes one. "Makefile" has data, so it stays a file.
    const Case cases[] = {
        {false, false, {"Data", "data2"}},
        {false, true, {"Data", "data2", "LICENSE"}},
        {true, false, {"Data", "data2", "bin.d"}},
        {true, true, {"Data", "data2", "bin.d", "LICENSE"}}, // the dot in "a.d/NOTES" keeps it a file
    };
    const std::vector<std::string> all = {"Data", "data2", "bin.d", "LICENSE", "readme.txt", "a.d/NOTES", "Makefile"};
    int row = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "attribute " << c.directoryAttribute << ", empty without dot " << c.emptyWithoutDot);
        // Each case extracts the same archive into its own numbered folder.
        const fs::path target = tmp / std::to_string(row++);
        ZipExtractOptions options;
        options.directoryAttributeIsFolder = c.directoryAttribute;
        options.emptyEntryWithoutDotIsFolder = c.emptyWithoutDot;
        const auto result = ExtractZip(tmp / "in.zip", target, options);
        ASSERT_TRUE(result.ok) << result.error;
        for (const std::string& name : all)
        {
            const bool folder = std::find(c.folders.begin(), c.folders.end(), name) != c.folders.end();
            // Both checks run, so a missing path fails both instead of passing one.
            EXPECT_EQ(fs::is_directory(target / name), folder) << name;
            EXPECT_EQ(fs::is_regular_file(target / name), !folder) << name;
        }
    }
}

TEST(ZipExtract, UnusableArchivesFailCleanly)
{
    TempDir tmp;
    BuildZip(tmp / "empty.zip", {});
    WriteFile(tmp / "garbage.zip", "this is not a zip file at all, just text that is long enough");
    WriteFile(tmp / "zero.zip", "");
    fs::create_directories(tmp / "folder.zip");
    // An archive without entries fails as well. The error names the archive, and the target is
    // never created, not even as an empty folder.
    for (const char* name : {"empty.zip", "garbage.zip", "zero.zip", "folder.zip", "missing.zip"})
    {
        SCOPED_TRACE(name);
        const auto result = ExtractZip(tmp / name, tmp / "target");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(name), std::string::npos) << result.error;
        EXPECT_FALSE(fs::exists(tmp / "target"));
    }
}

TEST(ZipExtract, ReportsProgressPerChunkAndEntryAndCancels)
{
    TempDir tmp;
    BuildZip(tmp / "in.zip", {{.name = "bin/"}, {.name = "bin/game.exe", .data = RandomBytes(150000)}, {.name = "readme.txt", .data = "0123456789"}});
    using Call = std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>;
    std::vector<Call> calls;
    ZipExtractOptions options;
    // Arguments: entries finished, entry count, bytes written and total bytes. Returning false
    // cancels.
    options.progress = [&](uint64_t e, uint64_t et, uint64_t b, uint64_t bt) {
        calls.emplace_back(e, et, b, bt);
        return true;
    };
    const auto result = ExtractZip(tmp / "in.zip", tmp / "all", options);
    ASSERT_TRUE(result.ok) << result.error;
    const uint64_t total = 150010;
    // After "bin/" finishes: (1, 0). game.exe is written in 65536-byte chunks, reported as 65536,
    // 131072 and 150000 (the last chunk holds 18928 bytes). Its end gives (2, 150000), the 10
    // bytes of readme give 150010, and the end of readme gives (3, 150010).
    EXPECT_EQ(calls, (std::vector<Call>{{1, 3, 0, total},
                                        {1, 3, 65536, total},
                                        {1, 3, 131072, total},
                                        {1, 3, 150000, total},
                                        {2, 3, 150000, total},
                                        {2, 3, 150010, total},
                                        {3, 3, total, total}}));

    // Cancelling in the middle of a file and right after an entry.
    for (size_t cancelAt : {1u, 0u})
    {
        SCOPED_TRACE(cancelAt);
        size_t call = 0;
        // Returns false only on the call numbered cancelAt, counting from 0. Call 0 follows the
        // "bin/" entry and call 1 the first game.exe chunk. Either way only "bin" remains, with no
        // partial game.exe.
        options.progress = [&](uint64_t, uint64_t, uint64_t, uint64_t) { return call++ != cancelAt; };
        const fs::path target = tmp / ("cancel" + std::to_string(cancelAt));
        const auto cancelled = ExtractZip(tmp / "in.zip", target, options);
        EXPECT_FALSE(cancelled.ok);
        EXPECT_NE(cancelled.error.find("cancelled"), std::string::npos) << cancelled.error;
        EXPECT_EQ(ListTree(target), std::vector<std::string>{"bin"});
    }
}

TEST(ZipWrite, RoundTripsAFolderWithTimesAndNames)
{
    TempDir tmp;
    const fs::path saves = tmp / "game/saves";
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    WriteFile(saves / "slot1.sav", allBytes);
    WriteFile(saves / "profiles/Игрок.cfg", "name=Игрок");
    WriteFile(saves / "empty.dat", "");
    fs::create_symlink(saves / "slot1.sav", saves / "link.sav");
    // A link back to an ancestor, which would loop if it were followed.
    fs::create_directory_symlink(tmp / "game", saves / "loop");
    std::tm when{};
    when.tm_year = 2021 - 1900, when.tm_mon = 5, when.tm_mday = 15, when.tm_hour = 12, when.tm_min = 34, when.tm_sec = 56;
    // -1 lets mktime decide on daylight saving, so the file's local time reads back as 12:34:56.
    when.tm_isdst = -1;
    // Access and modification times alike, with whole seconds. 56 is even, so the 2-second DOS
    // time resolution keeps it exact.
    const timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (saves / "slot1.sav").c_str(), times, 0), 0);

    // The names carry the given prefix and come back sorted. Symlinks are left out and folders are
    // not listed themselves, while the empty file is kept.
    const auto entries = platform::CollectFolderEntries(saves, "saves/");
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"saves/empty.dat", "saves/profiles/Игрок.cfg", "saves/slot1.sav"}));
    EXPECT_TRUE(platform::CollectFolderEntries(tmp / "missing").empty());

    // An older archive at the destination must be replaced without leaving a second file.
    WriteFile(tmp / "out/save.zip", "an older archive");
    std::string error;
    ASSERT_TRUE(platform::WriteZip(tmp / "out/save.zip", entries, &error)) << error;
    EXPECT_EQ(ListTree(tmp / "out"), std::vector<std::string>{"save.zip"});

    const auto result = ExtractZip(tmp / "out/save.zip", tmp / "restore");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ListTree(tmp / "restore"), (std::vector<std::string>{"saves", "saves/empty.dat", "saves/profiles", "saves/profiles/Игрок.cfg", "saves/slot1.sav"}));
    EXPECT_EQ(ReadFile(tmp / "restore/saves/slot1.sav"), allBytes);
    EXPECT_EQ(ReadFile(tmp / "restore/saves/profiles/Игрок.cfg"), "name=Игрок");

    unzFile zip = unzOpen64((tmp / "out/save.zip").c_str());
    ASSERT_NE(zip, nullptr);
    // The final argument 1 makes the lookup case-sensitive.
    ASSERT_EQ(unzLocateFile(zip, "saves/slot1.sav", 1), UNZ_OK);
    unz_file_info64 info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    // Method 8 is deflate.
    EXPECT_EQ(info.compression_method, 8u);
    // minizip's tm_year holds the full year, while tm_mon stays zero-based like std::tm, hence
    // 2021 and 5.
    EXPECT_EQ(std::tie(info.tmu_date.tm_year, info.tmu_date.tm_mon, info.tmu_date.tm_mday, info.tmu_date.tm_hour,
                       info.tmu_date.tm_min, info.tmu_date.tm_sec),
              std::make_tuple(2021u, 5u, 15u, 12u, 34u, 56u));
    unzClose(zip);
}

TEST(ZipWrite, FailureLeavesNoNewFile)
{
    struct Case
    {
        const char* what;
        std::vector<platform::ZipWriteEntry> entries; // sources relative to the temp folder
        rlim_t fileSizeLimit;
        const char* errorNames;
    };
    // A missing or folder source, an empty entry name, and a write cut short by the file size
    // limit. Each error names the entry or the reason.
    const Case cases[] = {
        {"missing source", {{"a.txt", "a.txt"}, {"gone.txt", "gone.txt"}}, 0, "gone.txt"},
        {"source is a folder", {{"dir", "dir"}}, 0, "dir"},
        {"empty entry name", {{"", "a.txt"}}, 0, "invalid entry name"},
        {"short write", {{"big.bin", "big.bin"}}, 100000, "big.bin"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "a.txt", "a");
        // 300000 random bytes hardly compress, so the archive exceeds the 100000-byte limit.
        WriteFile(tmp / "big.bin", RandomBytes(300000));
        fs::create_directories(tmp / "dir");
        WriteFile(tmp / "out/save.zip", "an older archive");
        auto entries = c.entries;
        // Sources become absolute paths inside this case's folder.
        for (auto& e : entries)
            e.source = tmp.Path() / e.source;

        std::string error;
        // Set inside the block, while the file size limit is in force.
        bool written;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(c.fileSizeLimit);
            written = platform::WriteZip(tmp / "out/save.zip", entries, &error);
        }

        EXPECT_FALSE(written);
        EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
        // After any failure, the old archive remains, unchanged and with no temporary file beside
        // it.
        EXPECT_EQ(ListTree(tmp / "out"), std::vector<std::string>{"save.zip"});
        EXPECT_EQ(ReadFile(tmp / "out/save.zip"), "an older archive");
    }
    TempDir tmp;
    std::string error;
    // The missing parent folders are not created, so even an empty entry list fails with an error.
    EXPECT_FALSE(platform::WriteZip(tmp / "no/such/folder/save.zip", {}, &error));
    EXPECT_FALSE(error.empty());
}
