// Packed resource files ("KZPK"). The input is read twice: as a file of its own, whose index and entries
// are checked against the file, and as a list of entries that the project's pack builder writes and the
// reader must give back byte for byte.
#include "fuzz/fuzz_target.h"

#include "core/pak_reader.h"
#include "../../scripts/tools/pak_writer.h"

#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace {

// Takes bytes off the front of the input; runs dry quietly (zeros, empty texts).
struct InputCursor
{
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t Byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::string Text(std::size_t length)
    {
        length = std::min(length, size);
        std::string text(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return text;
    }
};

void CheckRawFile(const std::uint8_t* data, std::size_t size)
{
    const fs::path file = fuzz::ScratchFolder() / "pak" / "file.npak";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    PakReader pak;
    if (!pak.Load(file.string()))
    {
        FUZZ_CHECK(!pak.Contains("lang_en.json"));
        FUZZ_CHECK(pak.Read("lang_en.json").empty());
        return;
    }
    // (the names the launcher asks for, and a few the fuzzer can reach by comparison; the last one holds a
    // NUL, so it is spelt with its length)
    for (const std::string& name : {std::string("lang_en.json"), std::string("lang_ru.json"), std::string("a"),
                                    std::string(), std::string("lang_en.json\0x", 14)})
    {
        const std::vector<std::uint8_t> bytes = pak.Read(name);
        FUZZ_CHECK(bytes.size() <= size);
        FUZZ_CHECK(pak.ReadString(name).size() == bytes.size());
        if (!pak.Contains(name))
            FUZZ_CHECK(bytes.empty());
    }
}

// Up to 8 entries: a name of up to 31 bytes, up to 255 bytes of content, scrambled or not.
void CheckRoundTrip(const std::uint8_t* data, std::size_t size)
{
    InputCursor input{data, size};
    std::vector<PakInput> entries(input.Byte() % 9);
    std::map<std::string, std::string> expected;  // (a later entry of a name replaces an earlier one)
    for (PakInput& entry : entries)
    {
        const std::uint8_t flags = input.Byte();
        entry.scramble = (flags & 0x80) != 0;
        entry.name = input.Text(flags & 0x1f);
        entry.bytes = input.Text(input.Byte());
        expected[entry.name] = entry.bytes;
    }
    std::string packed;
    std::string error;
    FUZZ_CHECK(BuildPak(entries, packed, error));
    const fs::path file = fuzz::ScratchFolder() / "pak" / "built.npak";
    fuzz::WriteBytes(file, packed);
    PakReader pak;
    FUZZ_CHECK(pak.Load(file.string()));
    for (const auto& [name, bytes] : expected)
    {
        FUZZ_CHECK(pak.Contains(name));
        FUZZ_CHECK(pak.ReadString(name) == bytes);
    }
}

} // namespace

HALVANE_FUZZ_TARGET(pak)
{
    CheckRawFile(data, size);
    CheckRoundTrip(data, size);
    return 0;
}
