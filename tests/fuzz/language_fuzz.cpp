// Language packs, plain ("lang_<code>.json") and packed ("lang_<code>.npak"). The first byte picks the
// form (bit 0) and the language (bit 1); the rest is the file.
#include "fuzz/fuzz_target.h"

#include "core/language_manager.h"
#include "core/pak_reader.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

HALVANE_FUZZ_TARGET(language)
{
    if (size == 0)
        return 0;
    const bool packed = (data[0] & 1) != 0;
    const std::string code = (data[0] & 2) != 0 ? "ru" : "en";
    const fs::path locales = fuzz::EmptyFolder(fuzz::ScratchFolder() / "locales");
    fuzz::WriteBytes(locales / ("lang_" + code + (packed ? ".npak" : ".json")), fuzz::AsText(data + 1, size - 1));

    LanguageManager languages(locales.string(), code);
    const bool loaded = languages.Load(code);
    // (English has no pack here when Russian is asked for: a failed Russian load falls back and fails too)
    FUZZ_CHECK(languages.GetLanguageId() == (loaded && code == "ru" ? 1 : 0));
    for (const char* key : {"play", "settings", "", "yes"})
        (void)languages.Get(key).size();
    if (loaded)
    {
        // What was loaded is the file's own object: every string member reads back as written, nothing else.
        std::string text(fuzz::AsText(data + 1, size - 1));
        if (packed)
        {
            PakReader pack;
            FUZZ_CHECK(pack.Load((locales / ("lang_" + code + ".npak")).string()));
            text = pack.ReadString("lang_" + code + ".json");
        }
        const nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        FUZZ_CHECK(!root.is_discarded() && root.is_object());
        for (const auto& [key, value] : root.items())
            FUZZ_CHECK(languages.Get(key) == (value.is_string() ? value.get<std::string>() : std::string()));
    }
    for (int index = -1; index <= 60; ++index)
    {
        const char* name = languages.GetColorName(index);
        FUZZ_CHECK(name != nullptr);
        (void)std::strlen(name);
    }
    return 0;
}
