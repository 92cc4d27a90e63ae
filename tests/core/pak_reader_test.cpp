/*
 * Tests PakReader against packed files built field by field with Pak, against the fixed kGolden
 * bytes and against BuildPak from the tools' writer. Pak lays out a 12-byte header: a 4-byte
 * magic, a 2-byte version, a 2-byte entry count and a 4-byte data base. Then, for each entry, it
 * writes a 1-byte name length, the name, a 4-byte size, a 4-byte offset and a flags byte, followed
 * by the data. The fixture writes every byte string to a file in a TempDir, because Load takes a
 * path. It also captures the log, so tests can check which failures PakReader reports.
 */
#include "core/pak_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "../../scripts/tools/pak_writer.h"
#include "core_fixtures.h"

using core_testing::Bytes;
using core_testing::LogCapture;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Returns what AppendLittleEndian appends for value in count bytes, so that fields can be joined
// with +.
std::string LittleEndian(std::uint64_t value, int count)
{
    std::string bytes;
    AppendLittleEndian(bytes, value, count);
    return bytes;
}

// One index record as Pak writes it; the size, offset and flags fields are typed to their on-disk
// widths of 4, 4 and 1 bytes.
struct IndexEntry
{
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint8_t flags = 0;
};

// A packed file assembled field by field, so a test can put any value anywhere.
std::string Pak(std::uint16_t count, std::uint32_t dataBase, const std::vector<IndexEntry>& index, const std::string& data,
                std::uint16_t version = 1, const std::string& magic = "KZPK")
{
    // count is written as given, not taken from index.size(), so a test can claim more entries
    // than follow.
    std::string bytes = magic + LittleEndian(version, 2) + LittleEndian(count, 2) + LittleEndian(dataBase, 4);
    // Each entry is one length byte, the name, size and offset in 4 bytes each, and one flags
    // byte.
    for (const IndexEntry& entry : index)
        bytes += LittleEndian(entry.name.size(), 1) + entry.name + LittleEndian(entry.size, 4) + LittleEndian(entry.offset, 4) +
                 LittleEndian(entry.flags, 1);
    // The data follows the index directly. Where the reader looks for it depends on the data base
    // and the offsets, not on where Pak places it.
    return bytes + data;
}

// The index size of entries with these names (for data bases that point just past the index).
std::uint32_t IndexEnd(const std::vector<std::string>& names)
{
    // The 12 header bytes, then 1 + name length + 9 for each entry (4 for size, 4 for offset, 1
    // for flags). Example: {"lang_en.json"} gives 12 + 1 + 12 + 9 = 34.
    std::uint32_t end = 12;
    for (const std::string& name : names)
        end += 1 + static_cast<std::uint32_t>(name.size()) + 9;
    return end;
}

std::string ScrambledText(std::string text)
{
    // Unscramble works in place. Running it on plain text yields the stored form only if the
    // scramble is its own inverse, and the flag tests depend on that.
    PakReader::Unscramble(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    return text;
}

class PakReaderTest : public ::testing::Test
{
protected:
    LogCapture log;
    TempDir dir;

    // The default name is reused, so each call replaces the file from the previous call.
    std::string Write(const std::string& bytes, const std::string& name = "test.npak")
    {
        const std::string path = (dir / name).string();
        WriteFile(path, bytes);
        return path;
    }
};

// A one-entry pack that the test reads as lang_en.json. Its index therefore ends at byte 34 (12 +
// 1 + 12 + 9), and the remaining 9 of the 43 bytes are that entry's data.
const std::string kGolden = Bytes({ 0x4b, 0x5a, 0x50, 0x4b, 0x01, 0x00, 0x01, 0x00, 0x22, 0x00, 0x00, 0x00, 0x0c, 0x6c, 0x61,
                                    0x6e, 0x67, 0x5f, 0x65, 0x6e, 0x2e, 0x6a, 0x73, 0x6f, 0x6e, 0x09, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x7b, 0x22, 0x61, 0x22, 0x3a, 0x22, 0x62, 0x22, 0x7d });

TEST_F(PakReaderTest, GoldenFilePlainAndScrambled)
{
    ASSERT_EQ(kGolden.size(), 43u);
    PakReader plain;
    ASSERT_TRUE(plain.Load(Write(kGolden)));
    EXPECT_TRUE(plain.Contains("lang_en.json"));
    EXPECT_FALSE(plain.Contains("lang_ru.json"));
    EXPECT_EQ(plain.ReadString("lang_en.json"), "{\"a\":\"b\"}");

    std::string scrambled = kGolden;
    // Byte 33 follows the 12 header bytes, the length byte, the 12 name bytes and the 4 + 4 bytes
    // of size and offset.
    scrambled[33] = 1; // (flags)
    // The 9 data bytes from byte 34 are replaced by a scrambled form of the same text, so flag bit
    // 0 has to turn them back.
    scrambled.replace(34, 9, Bytes({ 0x25, 0x3b, 0xb2, 0x85, 0xfa, 0x90, 0x24, 0xad, 0x23 }));
    PakReader reader;
    ASSERT_TRUE(reader.Load(Write(scrambled)));
    EXPECT_EQ(reader.ReadString("lang_en.json"), "{\"a\":\"b\"}");
    EXPECT_EQ(log.Text().find("PakReader"), std::string::npos) << "a good file logs nothing";
}

TEST_F(PakReaderTest, LoadRefusesBadFiles)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const std::string entry = "lang_en.json";
    // Each case fails a different check. They are: too short for the 12-byte header, a wrong
    // magic, versions 0 and 2, a count the index bytes cannot hold, a name length reaching past
    // the end, and an entry cut in its size and offset or before its flags byte. Cutting at 30
    // leaves one byte of the offset, because the offset starts at 29.
    const Case cases[] = {
        { "empty file", "" },
        { "shorter than the header", kGolden.substr(0, 11) },
        { "wrong magic", Pak(0, 12, {}, "", 1, "KZPX") },
        { "version 2", Pak(0, 12, {}, "", 2) },
        { "version 0", Pak(0, 12, {}, "", 0) },
        { "count with no index at all", Pak(1, 12, {}, "") },
        { "name length past the end", Pak(1, 12, {}, "\x20lang") },
        { "index entry cut in its numbers", Pak(1, 34, { { entry, 9, 0, 0 } }, "").substr(0, 30) },
        { "index entry without its flags byte", Pak(1, 34, { { entry, 9, 0, 0 } }, "").substr(0, 33) },
        { "count far beyond the index", Pak(65535, 34, { { entry, 0, 0, 0 } }, "") },
        { "header only, count 1", kGolden.substr(0, 12) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t logBefore = log.Text().size();
        PakReader reader;
        // A failed Load leaves the reader empty, so Contains and Read behave as for an unknown
        // name.
        EXPECT_FALSE(reader.Load(Write(c.bytes)));
        EXPECT_FALSE(reader.Contains(entry));
        EXPECT_TRUE(reader.Read(entry).empty());
        // The search starts at logBefore, so a line logged by an earlier case cannot satisfy it.
        EXPECT_NE(log.Text().find("PakReader: ", logBefore), std::string::npos) << "malformed packs are logged";
    }
}

TEST_F(PakReaderTest, MissingFileFailsQuietly)
{
    PakReader reader;
    EXPECT_FALSE(reader.Load((dir / "absent.npak").string()));
    EXPECT_TRUE(reader.ReadString("x").empty());
    // A file that cannot be opened returns false without any PakReader log line, unlike a
    // malformed one.
    EXPECT_EQ(log.Text().find("PakReader"), std::string::npos);
}

TEST_F(PakReaderTest, EmptyIndexLoads)
{
    PakReader reader;
    // A count of 0 with the data base at 12, right after the header, is a valid pack.
    ASSERT_TRUE(reader.Load(Write(Pak(0, 12, {}, ""))));
    // Not even the empty name is present.
    EXPECT_FALSE(reader.Contains(""));
}

TEST_F(PakReaderTest, EntryBoundsAndFlags)
{
    const std::string data = "0123456789";
    const std::vector<std::string> names = { "whole", "tail", "past", "empty", "huge", "flag2", "flag3", "dup", "dup" };
    // With these names the base is 12 + 9 × 10 + 38 name bytes = 140, so offset 0 is the first
    // data byte. The data is 14 bytes, and the scrambled tail sits at offsets 10 to 13.
    const std::uint32_t base = IndexEnd(names);
    const std::string scrambledTail = ScrambledText("6789");
    std::string file = Pak(static_cast<std::uint16_t>(names.size()), base,
                           {
                               { "whole", 10, 0, 0 },
                               { "tail", 4, 10, 0 }, // ends exactly at the end of the file
                               { "past", 5, 10, 0 }, // one byte beyond it
                               { "empty", 0, 3, 0 },
                               { "huge", 0xffffffffu, 0, 0 },
                               { "flag2", 3, 0, 0x02 },
                               { "flag3", 4, 10, 0x03 },
                               { "dup", 1, 0, 0 },
                               { "dup", 1, 9, 0 },
                           },
                           data + scrambledTail);
    PakReader reader;
    ASSERT_TRUE(reader.Load(Write(file)));
    EXPECT_EQ(reader.ReadString("whole"), data);
    // Flag 0 returns the stored bytes unchanged, which here are the scrambled ones.
    EXPECT_EQ(reader.ReadString("tail"), scrambledTail) << "stored bytes, flags 0";
    EXPECT_EQ(reader.ReadString("flag2"), "012") << "bit 1 alone means nothing";
    EXPECT_EQ(reader.ReadString("flag3"), "6789") << "bit 0 unscrambles, from key byte 0";
    EXPECT_EQ(reader.ReadString("dup"), "9") << "the later entry of a name wins";
    EXPECT_TRUE(reader.Read("empty").empty());
    EXPECT_TRUE(reader.Contains("empty"));

    const size_t logBefore = log.Text().size();
    // Bounds are checked on Read, not on Load: Load succeeded above, and these two reads now log
    // and return nothing. past needs bytes 10 to 14, but the data ends at 13.
    EXPECT_TRUE(reader.Read("past").empty());
    // A size of 0xffffffff is still reported as out of bounds rather than wrapping to a small end.
    EXPECT_TRUE(reader.Read("huge").empty());
    const std::string lines = log.Text().substr(logBefore);
    EXPECT_NE(lines.find("File past: read out of bounds"), std::string::npos);
    EXPECT_NE(lines.find("File huge: read out of bounds"), std::string::npos);
    // In-bounds reads log nothing.
    EXPECT_EQ(lines.find("File whole"), std::string::npos);
}

TEST_F(PakReaderTest, StartWrapsAtTwoToThe32)
{
    // A data base near 2^32 plus an offset that carries over lands at the start of the data.
    const std::vector<std::string> names = { "a" };
    // With one 1-byte name, dataStart is 12 + 1 + 1 + 9 = 23.
    const std::uint32_t dataStart = IndexEnd(names);
    const std::uint32_t base = 0xfffffff0u;
    // base + offset = 0xfffffff0 + 23 + 0x10 = 2^32 + 23. In 32-bit arithmetic that is 23, the
    // first data byte.
    const std::uint32_t offset = dataStart + 0x10;
    PakReader reader;
    ASSERT_TRUE(reader.Load(Write(Pak(1, base, { { "a", 3, offset, 0 } }, "xyz"))));
    EXPECT_EQ(reader.ReadString("a"), "xyz");
}

TEST_F(PakReaderTest, KeyRestartsForEveryEntry)
{
    const std::string first = "first entry text";
    const std::string second = "second";
    const std::vector<std::string> names = { "one", "two" };
    // The second entry starts at an offset that is not a multiple of 8.
    const std::string data = ScrambledText(first) + "xyz" + ScrambledText(second);
    PakReader reader;
    ASSERT_TRUE(reader.Load(Write(Pak(2, IndexEnd(names),
                                      { { "one", static_cast<std::uint32_t>(first.size()), 0, 1 },
                                        { "two", static_cast<std::uint32_t>(second.size()), static_cast<std::uint32_t>(first.size() + 3), 1 } },
                                      data))));
    EXPECT_EQ(reader.ReadString("one"), first);
    EXPECT_EQ(reader.ReadString("two"), second);
}

TEST_F(PakReaderTest, WriterRoundTrip)
{
    // Covers a non-ASCII scrambled entry, a plain entry and an empty scrambled entry.
    const std::vector<PakInput> inputs = {
        { "lang_ru.json", "{\"play\": \"Играть\"}", true },
        { "plain.txt", "not scrambled", false },
        { "empty", "", true },
    };
    std::string bytes;
    std::string error;
    ASSERT_TRUE(BuildPak(inputs, bytes, error)) << error;
    PakReader reader;
    ASSERT_TRUE(reader.Load(Write(bytes)));
    for (const PakInput& input : inputs)
        EXPECT_EQ(reader.ReadString(input.name), input.bytes) << input.name;
    EXPECT_EQ(bytes.find("Играть"), std::string::npos) << "scrambled entries are not plain in the file";
    EXPECT_NE(bytes.find("not scrambled"), std::string::npos);

    // A 256-byte name does not fit the one-byte length field, so BuildPak refuses it.
    EXPECT_FALSE(BuildPak({ { std::string(256, 'n'), "", true } }, bytes, error));
}

TEST_F(PakReaderTest, MutatedFilesNeverCrash)
{
    std::string good;
    std::string error;
    ASSERT_TRUE(BuildPak({ { "lang_en.json", "{\"a\": \"b\", \"c\": \"d\"}", true }, { "x", "12345678", false } }, good, error));
    // A fixed seed makes every run try the same mutations, so a failure can be replayed.
    std::mt19937 random(99);
    // Every truncation, then random byte changes of the whole file.
    for (size_t length = 0; length <= good.size(); ++length)
    {
        PakReader reader;
        // Only a load that succeeds is read from; the loop passes as long as neither step crashes.
        if (reader.Load(Write(good.substr(0, length))))
        {
            reader.Read("lang_en.json");
            reader.Read("x");
        }
    }
    for (int round = 0; round < 300; ++round)
    {
        std::string bytes = good;
        // Each round makes one to four byte changes.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        PakReader reader;
        if (reader.Load(Write(bytes)))
        {
            const std::vector<std::uint8_t> a = reader.Read("lang_en.json");
            const std::vector<std::uint8_t> b = reader.Read("x");
            // Whatever the mutation, the two entries together never return more bytes than the
            // file holds.
            EXPECT_LE(a.size() + b.size(), bytes.size());
        }
    }
}

TEST_F(PakReaderTest, OversizedFileIsRefusedBeforeReading)
{
    const std::string path = Write(Pak(0, 12, {}, ""));
    // resize_file pads the valid header-only pack with zero bytes up to 65 MiB. Load refuses it
    // and logs the size as the reason.
    std::filesystem::resize_file(path, 65ull * 1024 * 1024);
    PakReader reader;
    EXPECT_FALSE(reader.Load(path));
    EXPECT_TRUE(log.Contains("too large for a packed file"));
}

} // namespace
