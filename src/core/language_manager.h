// The texts of the launcher's user interface in the current language, looked up by key, and the display
// names of the 60 style colours for the colour editor.
//
// Packs lie in the data folder's "locales" folder: "lang_<code>.npak" (a packed file holding the entry
// "lang_<code>.json") is tried first, then "lang_<code>.json". A pack is one flat JSON object; members
// whose value is not a string are skipped. A language whose pack is missing or invalid falls back to
// English. UI thread only.
#pragma once

#include <map>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class LanguageManager
{
public:
    // Stores the locales folder and loads the language `code` (the result is not kept).
    LanguageManager(const std::string& localesFolder, const std::string& code);

    // Loads the pack of `code`, falling back to "en" when its pack is missing or not valid JSON. On
    // success replaces the texts and the colour names (Russian names for "ru", Dear ImGui's for any other
    // code) and returns true; on failure the former tables stay and the result is false. Logs
    // "Loaded %s from %s" for a text taken from a packed file and "NPAK %s does not contain %s" for a
    // packed file without the entry.
    bool Load(const std::string& code);
    // The text of the key, or a shared empty string. Never copies or adds keys; the reference stays valid
    // until the next successful load.
    const std::string& Get(std::string_view key) const;
    // The display name of style colour slot 0..59 (see style_slots.h); Dear ImGui's name when the table has
    // none, "" for a number outside 0..59. Valid until the next successful load.
    const char* GetColorName(int index) const;
    // Loads `code` when it differs from the code of the last load attempt; otherwise does nothing and
    // returns false.
    bool SetLanguage(const std::string& code);
    // 1 selects "ru", any other value "en"; then SetLanguage.
    bool SetLanguageById(int id);
    // 1 when the language of the last load attempt is "ru" (after a fallback that is "en"), else 0.
    int GetLanguageId() const;

private:
    std::string baseDir;
    std::string currentLanguage;
    std::map<std::string, std::string, std::less<>> translations;
    std::unordered_map<int, std::string> colorNames;
};
