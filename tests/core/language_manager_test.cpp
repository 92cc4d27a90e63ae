/*
 * Tests LanguageManager. It loads the texts of a language code from a locales folder and prefers a
 * packed lang_<code>.npak over the plain lang_<code>.json. It falls back to English when a
 * language cannot be loaded and also supplies colour-slot names in the current language. The
 * fixture writes plain files, or packs built with BuildPak, into a temporary folder and captures
 * the log so tests can look for the manager's messages. The second part checks the packs shipped
 * in data/: both languages hold exactly the keys in kScreenKeys with non-empty texts, and the
 * packs staged by the build load and match their sources.
 */
#include "core/language_manager.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "../../scripts/tools/pak_writer.h"
#include "core/style_slots.h"
#include "core_fixtures.h"
#include "platform/paths.h"

using core_testing::LogCapture;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

namespace {

class LanguageManagerTest : public ::testing::Test
{
protected:
    // The log is opened first, so messages logged while a manager is constructed are captured.
    LogCapture log;
    TempDir locales;

    void Plain(const std::string& code, const std::string& text) { WriteFile(locales / ("lang_" + code + ".json"), text); }
    // A pack that fails to build stops the test and reports BuildPak's error.
    void Packed(const std::string& code, const std::vector<PakInput>& entries)
    {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(BuildPak(entries, bytes, error)) << error;
        WriteFile(locales / ("lang_" + code + ".npak"), bytes);
    }
    std::string Folder() const { return locales.Path().string(); }
};

TEST_F(LanguageManagerTest, MissingLanguageFallsBackToEnglish)
{
    Plain("en", R"({"play": "Play"})");
    // No lang_ru.json exists yet, so the manager falls back to English. The id is 0 and colour 56
    // keeps its English name.
    LanguageManager languages(Folder(), "ru");
    EXPECT_EQ(languages.Get("play"), "Play");
    EXPECT_EQ(languages.GetLanguageId(), 0);
    EXPECT_STREQ(languages.GetColorName(56), "NavCursor");
    // SetLanguage returns false when the requested code is already current, and the fallback made
    // that code "en".
    EXPECT_FALSE(languages.SetLanguage("en")) << "the fallback made English current";

    Plain("ru", R"({"play": "Играть"})");
    // Once the Russian file exists, the same request loads it and reports success.
    EXPECT_TRUE(languages.SetLanguage("ru")) << "Russian is tried again";
    EXPECT_EQ(languages.Get("play"), "Играть");
    EXPECT_EQ(languages.GetLanguageId(), 1);
    EXPECT_STREQ(languages.GetColorName(56), "Курсор навигации");
    EXPECT_FALSE(languages.SetLanguage("ru")) << "the current code reloads nothing";
}

TEST_F(LanguageManagerTest, OnlyStringMembersOfTheRootCount)
{
    // Numbers, objects, booleans, null and arrays are skipped, and so is the key nested inside
    // "o". Only string members at the root become texts.
    Plain("en", R"({"a": "text", "n": 5, "o": {"inner": "hidden"}, "b": true, "z": null, "l": ["x"]})");
    LanguageManager languages(Folder(), "en");
    EXPECT_EQ(languages.Get("a"), "text");
    for (const char* key : { "n", "o", "inner", "b", "z", "l", "absent" })
        EXPECT_EQ(languages.Get(key), "") << key;
    // Every miss is the same shared empty text.
    EXPECT_EQ(&languages.Get("n"), &languages.Get("absent"));
}

TEST_F(LanguageManagerTest, PackedFileHasPriority)
{
    Plain("en", R"({"play": "plain"})");
    // The pack holds a different text for the same key, so "packed" shows which file won.
    Packed("en", { { "lang_en.json", R"({"play": "packed"})", true } });
    LanguageManager languages(Folder(), "en");
    EXPECT_EQ(languages.Get("play"), "packed");
    // The log names the pack file that the text was taken from.
    EXPECT_TRUE(log.Contains("Loaded lang_en.json from " + Folder() + "/lang_en.npak"));
}

TEST_F(LanguageManagerTest, PackedFileProblemsFallToThePlainFile)
{
    struct Case
    {
        const char* what;
        std::string pack;
        const char* logLine; // expected, or nullptr
    };
    std::string noEntry;
    std::string emptyEntry;
    std::string error;
    // One pack lacks the lang_en.json entry and the other has it with empty content. Both must
    // still let the plain file's text through.
    ASSERT_TRUE(BuildPak({ { "other.json", "{}", true } }, noEntry, error));
    ASSERT_TRUE(BuildPak({ { "lang_en.json", "", true } }, emptyEntry, error));
    // It is a copy of the empty-entry pack with one byte changed. Every other byte is a valid
    // pack.
    std::string outOfBounds = emptyEntry;
    outOfBounds[12 + 1 + 12] = 50; // (size 50 past the end of the file)
    const Case cases[] = {
        { "not a packed file", "garbage", nullptr },
        { "no entry of the language", noEntry, "NPAK " },
        { "empty entry", emptyEntry, "Loaded lang_en.json from " },
        { "entry out of bounds", outOfBounds, "File lang_en.json: read out of bounds" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder holding a plain file and the pack under test.
        TempDir folder;
        WriteFile(folder / "lang_en.json", R"({"play": "plain"})");
        WriteFile(folder / "lang_en.npak", c.pack);
        const size_t logBefore = log.Text().size();
        LanguageManager languages(folder.Path().string(), "en");
        EXPECT_EQ(languages.Get("play"), "plain");
        if (c.logLine)
        {
            // The search starts at logBefore, so a line logged by an earlier case cannot satisfy
            // this case.
            EXPECT_NE(log.Text().find(c.logLine, logBefore), std::string::npos);
        }
    }
    // The missing-entry case also logs this message, which is checked here against the whole log.
    EXPECT_TRUE(log.Contains("does not contain lang_en.json"));
}

TEST_F(LanguageManagerTest, InvalidTextsFallBackToEnglish)
{
    // The texts are: empty, truncated, an array root, a string root, and valid JSON followed by a
    // comment. Each is rejected, so Russian falls back to English.
    for (const char* text : { "", "{\"play\": ", "[\"array\"]", "\"text\"", "{\"a\": 1} // comment" })
    {
        SCOPED_TRACE(text);
        TempDir folder;
        WriteFile(folder / "lang_en.json", R"({"play": "Play"})");
        WriteFile(folder / "lang_ru.json", text);
        LanguageManager languages(folder.Path().string(), "ru");
        EXPECT_EQ(languages.Get("play"), "Play");
        EXPECT_EQ(languages.GetLanguageId(), 0);
    }
}

TEST_F(LanguageManagerTest, NoEnglishPackKeepsTheFormerTables)
{
    // With no pack files at all, every text is empty and the colour names are the library's own
    // English ones.
    LanguageManager none(Folder(), "ru");
    EXPECT_EQ(none.Get("play"), "");
    EXPECT_STREQ(none.GetColorName(0), "Text") << "the library's names until a pack loads";

    Plain("ru", R"({"play": "Играть"})");
    LanguageManager languages(Folder(), "ru");
    // The Russian file is removed after it loaded, so its tables stay in memory while English
    // cannot be found either.
    fs::remove(locales / "lang_ru.json");
    EXPECT_FALSE(languages.SetLanguage("en"));
    EXPECT_EQ(languages.Get("play"), "Играть");
    EXPECT_STREQ(languages.GetColorName(0), "Текст");
    // The id follows the code last requested, "en", even though the Russian tables are still
    // loaded.
    EXPECT_EQ(languages.GetLanguageId(), 0) << "the code of the last attempt";
}

TEST_F(LanguageManagerTest, LanguageByIdAndColourNames)
{
    Plain("en", "{}");
    Plain("ru", "{}");
    LanguageManager languages(Folder(), "en");
    // Id 1 selects Russian and changes the colour names with it.
    EXPECT_TRUE(languages.SetLanguageById(1));
    EXPECT_EQ(languages.GetLanguageId(), 1);
    EXPECT_STREQ(languages.GetColorName(0), "Текст");
    EXPECT_STREQ(languages.GetColorName(54), "Фон цели перетаскивания");
    EXPECT_STREQ(languages.GetColorName(55), "Маркер несохранённого");
    EXPECT_STREQ(languages.GetColorName(59), "Затемнение модального окна");
    // Id 2 is not 0 or 1 and results in English with id 0. The call returns true because the
    // language changed from Russian.
    EXPECT_TRUE(languages.SetLanguageById(2));
    EXPECT_EQ(languages.GetLanguageId(), 0);
    EXPECT_STREQ(languages.GetColorName(56), "NavCursor");
    EXPECT_STREQ(languages.GetColorName(54), "DragDropTargetBg");
    EXPECT_STREQ(languages.GetColorName(55), "UnsavedMarker");
    // Slots outside 0 to 59 get an empty name rather than an error.
    EXPECT_STREQ(languages.GetColorName(-1), "");
    EXPECT_STREQ(languages.GetColorName(60), "");
    EXPECT_FALSE(languages.SetLanguageById(0)) << "0 is English, already loaded";
}

// ---- The packs shipped in data/

fs::path SourceData()
{
    // HALVANE_SOURCE_DIR is supplied by the build and points at the source tree.
    return fs::path(HALVANE_SOURCE_DIR) / "data";
}

std::map<std::string, std::string> ReadPack(const fs::path& path)
{
    std::map<std::string, std::string> texts;
    // A pack that is not valid JSON makes parse throw, which fails the test.
    const nlohmann::json root = nlohmann::json::parse(ReadFile(path));
    EXPECT_TRUE(root.is_object()) << path;
    for (const auto& [key, value] : root.items())
    {
        // Each non-string member is reported with its key and left out of the returned map.
        EXPECT_TRUE(value.is_string()) << path << " " << key;
        if (value.is_string())
            texts[key] = value.get<std::string>();
    }
    return texts;
}

// Every key the launcher's screens and the social window ask for.
const char* const kScreenKeys[] = {
    "add_folder", "add_to_favorites", "all_games", "always_ask_switch_account", "app_name", "appid_label", "autostart",
    "avatar_loading", "browse", "buy", "cancel", "change_avatar", "check_updates", "close", "close_button", "colors",
    "command_line", "community", "community_window_title", "company_label", "confirm_delete_message",
    "confirm_delete_warning", "connecting_to_server", "create_desktop_shortcut", "create_discussion",
    "create_discussion_button", "create_shortcut", "create_startmenu_shortcut", "created_label", "default_language",
    "default_section", "delete_selected", "destruction", "discussion_content", "discussion_content_label",
    "discussion_title", "discussion_window_title", "disk_space_label", "dlc_base_not_installed",
    "dlc_will_install_here", "download_speed", "downloading", "edit_logo", "english", "extract_speed", "favorites",
    "free_space",
    "game_properties", "games_running_instruction", "games_running_message", "games_running_then_logout",
    "games_running_then_quit", "games_running_then_switch", "games_running_title", "gb_short",
    "general", "go_to_library", "hours_short", "install", "install_base_game", "install_failed", "install_to",
    "installed", "installing", "language", "language_english", "language_label", "language_russian", "last_played",
    "leave_account", "leave_review", "library", "loading", "local_disk", "local_files", "location", "logging_out", "login",
    "logo_done",
    "login_another_account", "login_my_profile", "login_popup_title", "logout", "logout_confirm_message",
    "logout_warning", "mb_short", "minimize_button", "minutes_short", "my_games", "never", "new_comment_label",
    "no_avatar", "no_drives_found", "no_games_found", "no_installed_games", "no_library_folders", "no_updates",
    "not_installed", "ok", "open_discussion", "open_folder", "options", "password_label", "path", "path_label", "play",
    "post_comment_button", "profile", "profile_error", "profile_loading", "profile_not_logged_in", "properties", "quit",
    "rating", "register", "remove_library", "remove_library_confirm", "remove_library_deletes_folder",
    "remove_library_games", "remove_library_keeps_files", "reset_to_dark", "reset_to_light", "retry", "review_text", "run_as_admin",
    "russian", "ruzod", "ruzod_connection_error", "ruzod_empty", "ruzod_load_error", "ruzod_loading", "save", "search_placeholder",
    "section_community", "section_library", "section_profile", "section_ruzod", "select_drive", "settings", "size", "size_counting",
    "sort_last_played", "sort_playtime", "sort_title_asc", "sort_title_desc", "status_install_failed", "status_running", "status_update",
    "status_update_failed", "status_updating",
    "storage", "submit_review", "switch_account_message", "switching_account", "sync_error_tooltip", "synced_tooltip",
    "syncing_tooltip", "tab_discussions", "tab_reviews", "theme", "theme_blue", "theme_custom", "theme_dark",
    "theme_discord", "theme_gradient_blue", "theme_gradient_crimsongold", "theme_gradient_mixedcyanorange",
    "theme_gradient_mixedpinklime", "theme_gradient_monogreen", "theme_gradient_monopurple", "theme_gradient_monored",
    "theme_gradient_ocean", "theme_gradient_sunset", "theme_gray", "theme_green", "theme_light", "theme_orange",
    "theme_purple", "theme_rainbow", "theme_red", "theme_shifting", "title_label", "update", "update_failed", "update_search",
    "update_shutdown", "update_waits", "updating", "updating_now", "uploading", "use_custom_theme", "used", "username_label", "version_label", "yes",
    "you_played",
    // the texts that were fixed in the code: units, dates, the tray menu, the changelog, dialog failures
    "b_short", "changelog_empty", "changelog_title", "changelog_version", "changelog_window_title",
    "community_choose_game", "community_in_development", "date_future", "date_today", "date_yesterday",
    "dlc_base_not_in_store", "file_dialog_failed", "folder_dialog_failed", "free_label", "kb_short", "no_banner",
    "no_image", "per_second_short", "tray_no_games", "tray_open_launcher", "tray_quit", "grid_sort_az", "grid_sort_za", "not_logged_in",
    "failure_download", "failure_extraction", "failure_manifest_download", "failure_manifest_invalid", "failure_no_library", "failure_download_folder", "failure_staging_name_taken", "failure_download_folder_link_nowhere", "failure_download_folder_link_not_folder", "failure_download_folder_not_folder", "failure_game_folder", "failure_write_manifest", "failure_installation", "failure_dlc_target", "failure_update", "failure_temp_folder", "failure_game_not_found", "failure_game_folder_missing", "failure_version_file",
    "desktop_shortcut_failed",
    "untrusted_folder_open", "untrusted_folder_open_advice", "untrusted_folder_owner", "untrusted_folder_owner_advice",
    "untrusted_folder_group", "untrusted_folder_group_unchecked", "untrusted_folder_group_unchecked_advice",
    "untrusted_folder_default_list", "untrusted_folder_default_list_advice",
    // a library not added in a folder that another user could change (the refusal's words follow it), or
    // for another reason: a folder that cannot be used, its marker unwritten, a library listed already
    "add_folder_refused", "add_folder_marker_unwritten", "add_folder_listed",
    // why a copy is not uninstalled, nor its library removed, while it updates
    "uninstall_skipped_updating", "uninstall_waits_update", "remove_library_waits_update",
    // a copy starting while its cloud save is brought in: its page, card and row, and its uninstall waiting
    "starting_cloud_save", "starting_now", "status_starting", "uninstall_waits_start",
    // ... nor a library removed while a game is installed into it, nor a game installed into it meanwhile
    "remove_library_waits_install", "failure_library_removed",
    // ... nor while a copy in it starts or runs, nor a game started while its files are being removed
    "remove_library_waits_start", "remove_library_waits_run", "uninstall_waits_run", "uninstall_skipped_running",
    "launch_being_removed",
    // why a start of a game was refused
    "launch_elevation_declined", "launch_folder_missing", "launch_game_running", "launch_game_starting", "launch_program_missing",
    "launch_program_outside", "launch_start_failed",
    // a start refused because another user could change the game: the folder or file, and what to do
    "launch_untrusted", "launch_untrusted_folder_open", "launch_untrusted_file_open", "launch_untrusted_group",
    "launch_untrusted_group_folder", "launch_untrusted_group_file", "launch_untrusted_group_unchecked",
    "launch_untrusted_group_unchecked_folder", "launch_untrusted_group_unchecked_file",
    "launch_untrusted_group_unchecked_advice", "launch_untrusted_open_advice",
    "launch_untrusted_default_list", "launch_untrusted_default_list_advice",
    "launch_untrusted_folder_owner", "launch_untrusted_file_owner", "launch_untrusted_owner_advice",
    // why a cloud save was not restored before a start: the cache folder refused, and why
    "cloud_restore_refused", "folder_refused_link", "folder_refused_link_not_folder", "folder_refused_link_nowhere", "folder_refused_open_to_others",
    "folder_refused_link_open_to_others", "folder_refused_link_other_user", "folder_refused_not_folder",
    "folder_refused_other_user", "folder_refused_unusable",
};

TEST(ShippedLanguagePacks, HoldEveryScreenKeyInBothLanguages)
{
    const auto english = ReadPack(SourceData() / "lang_en.json");
    const auto russian = ReadPack(SourceData() / "lang_ru.json");
    std::set<std::string> englishKeys;
    std::set<std::string> russianKeys;
    for (const auto& [key, text] : english)
    {
        englishKeys.insert(key);
        EXPECT_FALSE(text.empty()) << "en " << key;
    }
    for (const auto& [key, text] : russian)
    {
        russianKeys.insert(key);
        EXPECT_FALSE(text.empty()) << "ru " << key;
    }
    // The two languages must have the same keys, and that set must equal kScreenKeys. A key
    // missing from a pack fails here, and so does a key that no screen asks for.
    EXPECT_EQ(englishKeys, russianKeys);
    const std::set<std::string> screenKeys(std::begin(kScreenKeys), std::end(kScreenKeys));
    EXPECT_EQ(englishKeys, screenKeys);
    // One known key is checked in each language so that swapped files would be caught.
    EXPECT_EQ(russian.at("settings"), "Настройки");
    EXPECT_EQ(english.at("settings"), "Settings");
}

TEST(ShippedLanguagePacks, BuiltPacksLoad)
{
    // The build installs the packed packs beside the launcher: <build>/stage/kzlsystem/locales.
    const fs::path locales = platform::ExecutableFolder().parent_path() / "stage/kzlsystem/locales";
    // The test is skipped when the build has not staged the packs, for example when only the tests
    // were built.
    if (!fs::exists(locales / "lang_ru.npak"))
        GTEST_SKIP() << "no built language packs at " << locales;
    LogCapture log;
    LanguageManager languages(locales.string(), "ru");
    EXPECT_EQ(languages.GetLanguageId(), 1);
    EXPECT_EQ(languages.Get("play"), "Играть");
    // The log shows the text came from the packed file, not a plain file beside it.
    EXPECT_TRUE(log.Contains("Loaded lang_ru.json from " + (locales / "lang_ru.npak").string()));
    // Switching from Russian to English succeeds and changes the texts.
    EXPECT_TRUE(languages.SetLanguage("en"));
    EXPECT_EQ(languages.Get("play"), "Play");
    // The packed and plain forms carry the same texts.
    EXPECT_EQ(ReadFile(locales / "lang_en.json"), ReadFile(SourceData() / "lang_en.json"));
}

} // namespace
