/*
 * Holds the interface texts and colour names for one language. Load reads the JSON text from a
 * packed file or a loose file, then parses it. Only when the text is a JSON object does Load
 * replace both tables; otherwise it retries with "en". Get and GetColorName then serve lookups
 * from the tables. SetLanguage and SetLanguageById go through Load, skipping it when the code
 * matches the last attempt.
 */
#include "core/language_manager.h"

#include <nlohmann/json.hpp>

#include "core/input_file.h"
#include "core/logger.h"
#include "core/pak_reader.h"
#include "core/setting_ids.h"
#include "core/style_slots.h"

namespace {

// Display names of the style colours in Russian, in slot order.
constexpr const char* kRussianColorNames[kStyleSlotCount] = {
    "Текст",
    "Неактивный текст",
    "Фон окна",
    "Фон дочернего окна",
    "Фон всплывающего окна",
    "Граница",
    "Тень границы",
    "Фон элемента",
    "Фон элемента (при наведении)",
    "Фон элемента (активный)",
    "Заголовок (неактивное окно)",
    "Заголовок (активное окно)",
    "Заголовок (свёрнутое окно)",
    "Фон меню",
    "Фон полосы прокрутки",
    "Полоса прокрутки",
    "Полоса прокрутки (при наведении)",
    "Полоса прокрутки (активная)",
    "Галочка",
    "Ползунок слайдера",
    "Ползунок слайдера (активный)",
    "Кнопка",
    "Кнопка (при наведении)",
    "Кнопка (нажатая)",
    "Заголовок (дерево, список)",
    "Заголовок (при наведении)",
    "Заголовок (активный)",
    "Разделитель",
    "Разделитель (при наведении)",
    "Разделитель (активный)",
    "Ручка изменения размера",
    "Ручка изменения размера (при наведении)",
    "Ручка изменения размера (активная)",
    "Курсор ввода текста",
    "Вкладка (при наведении)",
    "Вкладка",
    "Вкладка (выбранная)",
    "Верхняя линия выбранной вкладки",
    "Вкладка (неактивная)",
    "Вкладка (неактивная, выбранная)",
    "Верхняя линия неактивной выбранной вкладки",
    "Линии графика",
    "Линии графика (при наведении)",
    "Столбцы гистограммы",
    "Столбцы гистограммы (при наведении)",
    "Фон заголовка таблицы",
    "Граница таблицы (сильная)",
    "Граница таблицы (слабая)",
    "Фон строки таблицы",
    "Фон строки таблицы (альтернативный)",
    "Ссылка",
    "Фон выделенного текста",
    "Линии дерева",
    "Цель перетаскивания",
    "Фон цели перетаскивания",
    "Маркер несохранённого",
    "Курсор навигации",
    "Подсветка переключения окон",
    "Затемнение при переключении окон",
    "Затемнение модального окна",
};

// A static with program lifetime, so the reference Get returns for an unknown key never dangles.
const std::string kEmptyText;

// A language pack is a few kilobytes of text.
constexpr std::uint64_t kLanguagePackLimit = 16ull * 1024 * 1024;

} // namespace

LanguageManager::LanguageManager(const std::string& localesFolder, const std::string& code)
    : baseDir(localesFolder)
{
    Load(code);
}

bool LanguageManager::Load(const std::string& code)
{
    // Set before anything is tried, so a failed attempt is still recorded. With a fallback the
    // nested Load("en") overwrites it: Load("de") with no pack leaves "en".
    currentLanguage = code;
    const std::string entryName = "lang_" + code + ".json";

    std::string text;
    const std::string packPath = baseDir + "/lang_" + code + ".npak";
    PakReader pack;
    // A packed file that fails to load, or holds an empty entry, leaves `text` empty, so the loose
    // JSON file is tried next.
    if (pack.Load(packPath))
    {
        if (pack.Contains(entryName))
        {
            text = pack.ReadString(entryName);
            LogMessage(LogLevel::Info, "Loaded %s from %s", entryName.c_str(), packPath.c_str());
        }
        else
        {
            LogMessage(LogLevel::Error, "NPAK %s does not contain %s", packPath.c_str(), entryName.c_str());
        }
    }
    if (text.empty())
    {
        // The "en" test ends the recursion: if English is missing too, the result is false and the
        // old tables stay.
        if (!ReadInputFile(baseDir + "/" + entryName, kLanguagePackLimit, "LanguageManager", "a language pack", text))
            return code != "en" ? Load("en") : false;
    }

    // (a pack must be one object: anything else is as invalid as broken JSON)
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // A valid array such as [1,2] is refused like broken JSON and also leads to the English
    // fallback.
    if (root.is_discarded() || !root.is_object())
        return code != "en" ? Load("en") : false;

    // The tables are cleared only after a successful parse, which keeps the former texts on any
    // failure.
    translations.clear();
    for (const auto& [key, value] : root.items())
    {
        // Members that are not strings are dropped: {"a":1,"b":"x"} keeps only "b".
        if (value.is_string())
            translations.emplace(key, value.get<std::string>());
    }
    colorNames.clear();
    for (int slot = 0; slot < kStyleSlotCount; ++slot)
        colorNames.emplace(slot, code == "ru" ? kRussianColorNames[slot] : StyleSlotName(slot));
    return true;
}

const std::string& LanguageManager::Get(std::string_view key) const
{
    // The std::less<> comparator lets find take the string_view directly, with no temporary
    // std::string.
    const auto it = translations.find(key);
    return it != translations.end() ? it->second : kEmptyText;
}

const char* LanguageManager::GetColorName(int index) const
{
    const auto it = colorNames.find(index);
    return it != colorNames.end() ? it->second.c_str() : StyleSlotName(index);
}

bool LanguageManager::SetLanguage(const std::string& code)
{
    // Compared with the last attempt, not the last success: after "de" fell back to "en",
    // SetLanguage("de") tries again, while SetLanguage("en") returns false.
    if (code == currentLanguage)
        return false;
    return Load(code);
}

bool LanguageManager::SetLanguageById(int id)
{
    return SetLanguage(LanguageCodeFromId(id));
}

int LanguageManager::GetLanguageId() const
{
    return LanguageIdFromCode(currentLanguage);
}
