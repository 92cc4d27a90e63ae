// Packed resource files ("KZPK"): the index and every entry's bytes are checked against the file.
#include "fuzz/fuzz_target.h"

#include "core/pak_reader.h"

namespace fs = std::filesystem;

HALVANE_FUZZ_TARGET(pak)
{
    const fs::path file = fuzz::ScratchFolder() / "pak" / "file.npak";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    PakReader pak;
    if (!pak.Load(file.string()))
    {
        FUZZ_CHECK(!pak.Contains("lang_en.json"));
        FUZZ_CHECK(pak.Read("lang_en.json").empty());
        return 0;
    }
    // (the names the launcher asks for, and a few the fuzzer can reach by comparison)
    for (const char* name : {"lang_en.json", "lang_ru.json", "a", "", "lang_en.json\0x"})
    {
        const std::vector<std::uint8_t> bytes = pak.Read(name);
        FUZZ_CHECK(bytes.size() <= size);
        FUZZ_CHECK(pak.ReadString(name).size() == bytes.size());
        if (!pak.Contains(name))
            FUZZ_CHECK(bytes.empty());
    }
    return 0;
}
