// The launcher's settings and per-user data store.
//
// One ConfigManager knows the launcher's folders (data folder "kzlsystem", the user's folder under
// "userdata", the cache folder "appcache"), holds the settings in memory and reads and writes the files
// that keep them: "config.json" and "host.json" (read only) and "games_config.json" in the data folder,
// "logo_positions.json" in the cache folder, "user.json" and the statistics file "data.cst" in the user's
// folder.
//
// Threads: one mutex guards every member, so the profile, settings and play-time threads may read and
// write through the store while the UI thread uses it. Getters that other threads call return copies. The
// custom colours (GetCustomColors) are edited in place by the UI thread only.
// Every file is written to a temporary file beside it and renamed over it, so a crash never leaves an
// empty or half-written file. With a background writer (SetBackgroundWriter) the saves only take a copy of
// what they write and queue it there, so no caller (a frame above all) waits on the disk; the store's own
// reads of its files see the queued writes. Without one, each save writes before it returns.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/rgba.h"
#include "platform/paths.h"
#include "core/style_slots.h"

class BackgroundWriter;

// The back end the launcher talks to when "host.json" names none.
inline constexpr const char* kDefaultServerAddress = "127.0.0.1";
inline constexpr int kDefaultServerPort = 8080;

// The back end's address ("host.json").
struct HostConfig
{
    std::string address = kDefaultServerAddress;
    int port = kDefaultServerPort;
    // "https" when host.json names it: every back-end URL, download and the login token then go over TLS
    // with certificates verified. Without the key, plain "http", which existing back ends speak.
    std::string scheme = "http";
};

// scheme + "://" + address + ":" + port: what every back-end path is appended to.
std::string HostBaseUrl(const HostConfig& host);

// Reads host.json's optional "scheme" key into `host`: "http" or "https"; true when it is missing or one
// of these, false (and `host` unchanged) for anything else.
bool ReadHostScheme(const nlohmann::json& hostJson, HostConfig& host);

// Layout values of the launcher window. The fields marked (*) are kept in "ui" of "config.json"; the
// others live in memory only.
struct UISettings
{
    float title_bar_height = 40.0f;    // (*) height of the window's own title bar, pixels
    float play_button_width = 200.0f;  // (*) width of the game page's play button
    float gear_button_size = 50.0f;    // (*)
    float gear_button_padding = 10.0f; // (*)
    int window_min_width = 640;        // (*) minimum window size, set once at start
    int window_min_height = 480;       // (*)
    float left_panel_width = 360.0f;   // the library's game list (the window clamps it to 250..500)
    float right_panel_width = 0.0f;
    int library_icon_size = 16;
    int library_columns = 1;
    int ruzod_columns = 2;
    float animation_speed = 0.5f;
    bool enable_animations = true;
    int default_section = 1;           // (*) section shown at start: 0 store, 1 library, 2 community, 3 profile
    float window_scale_ui = 1.0f;      // (*) user-interface scale
};

// Where the fields of UISettings are kept: under their key in "ui" of "config.json" (the fields marked
// (*) above), in the settings the launcher uploads to the back end, or both. Exactly one field pointer
// is set. The one list that the configuration reader and writer and the upload all go by.
struct UISettingsKey
{
    const char* key;
    float UISettings::*floatField;
    int UISettings::*intField;
    bool UISettings::*boolField;
    bool inConfig;
    bool inUpload;
};

// (in the order the configuration reader takes them)
inline constexpr UISettingsKey kUISettingsKeys[] = {
    { "play_button_width", &UISettings::play_button_width, nullptr, nullptr, true, true },
    { "gear_button_size", &UISettings::gear_button_size, nullptr, nullptr, true, true },
    { "gear_button_padding", &UISettings::gear_button_padding, nullptr, nullptr, true, true },
    { "title_bar_height", &UISettings::title_bar_height, nullptr, nullptr, true, true },
    { "window_min_width", nullptr, &UISettings::window_min_width, nullptr, true, true },
    { "window_min_height", nullptr, &UISettings::window_min_height, nullptr, true, true },
    { "window_scale_ui", &UISettings::window_scale_ui, nullptr, nullptr, true, false },
    { "default_section", nullptr, &UISettings::default_section, nullptr, true, false },
    { "left_panel_width", &UISettings::left_panel_width, nullptr, nullptr, false, true },
    { "right_panel_width", &UISettings::right_panel_width, nullptr, nullptr, false, true },
    { "library_icon_size", nullptr, &UISettings::library_icon_size, nullptr, false, true },
    { "library_columns", nullptr, &UISettings::library_columns, nullptr, false, true },
    { "ruzod_columns", nullptr, &UISettings::ruzod_columns, nullptr, false, true },
    { "animation_speed", &UISettings::animation_speed, nullptr, nullptr, false, true },
    { "enable_animations", nullptr, nullptr, &UISettings::enable_animations, false, true },
};

// Whether every entry of kUISettingsKeys sets exactly one field pointer.
consteval bool EachUISettingsKeyHasOneField()
{
    for (const UISettingsKey& entry : kUISettingsKeys)
        if ((entry.floatField != nullptr) + (entry.intField != nullptr) + (entry.boolField != nullptr) != 1)
            return false;
    return true;
}
static_assert(EachUISettingsKeyHasOneField(), "each entry of kUISettingsKeys sets exactly one field pointer");

// The fields of `ui` whose entry in kUISettingsKeys has `where` set (&UISettingsKey::inConfig or
// &UISettingsKey::inUpload), as a JSON object under their keys.
nlohmann::json UISettingsToJson(const UISettings& ui, bool UISettingsKey::*where);

// One library folder. Only the path and the default flag are stored; the space figures are filled in by
// the library manager.
struct LibraryFolder
{
    std::string path;
    bool isDefault = false;
    std::uint64_t freeSpace = 0;  // bytes free on its drive
    std::uint64_t totalSpace = 0; // capacity of its drive
};

// Placement of a game's logo over the hero image of its game page (fractions of the image).
struct LogoPosition
{
    float x = 0.5f;
    float y = 0.5f;
    float scaleX = 0.3f;
    float scaleY = 0.3f;
};

// The five per-game settings of "games_config.json". A missing key reads as the default below.
struct GameSettings
{
    bool favorite = false;
    std::string commandLine;
    std::string language;
    bool runAsAdmin = false;
    std::string compatibilityMode;
};

// Whether `name` may name a folder under "userdata": a single plain path component. Empty names,
// absolute paths, "." and names with "/", "\", "..", NUL or other control characters are refused.
bool IsSafeUserFolderName(const std::string& name);

class ConfigManager
{
public:
    // Takes the data folder path (the launcher folder's "kzlsystem", or the real path it was resolved
    // to), the user name from the command line and the launcher's folder, where "userdata" and "appcache"
    // are (the data folder's parent when empty: a caller that resolved a linked data folder names it).
    // Logs "User1: %s" and "User2: %s", creates the data folder, the user's folder (see SetUserDataPath
    // for the name rule), "appcache" with its "avatars" folder, and loads the logo positions.
    // Each of the three folders is taken as platform::EnsureOwnFolders takes it: made when missing, ours
    // alone, a symlink in its place resolved once to its real path and that path checked from the root
    // down. The store uses that real path from then on (the getters give it). A folder that is refused is
    // logged and not used: its getter gives "", nothing of the store is read or written there, and its
    // Get...Refusal says why (the launcher does not start without the data folder or the user's folder).
    ConfigManager(const std::string& dataFolder, const std::string& userName, const std::string& launcherFolder = {});
    ConfigManager(const ConfigManager&) = delete;
    ConfigManager& operator=(const ConfigManager&) = delete;

    // Every save from now on goes through `writer` (which must outlive the store's use of it). Set before
    // other threads use the store; null writes at once again.
    void SetBackgroundWriter(BackgroundWriter* writer);

    // ---- Folders and paths

    // Points the store at the folder "userdata/<name>" in the launcher's folder and creates it (mode 0700,
    // since user.json holds the login token), taken as the constructor takes its folders (its refusal in
    // GetUserFolderRefusal). A name that IsSafeUserFolderName refuses selects "default"; a non-empty
    // refused name is logged as a warning.
    void SetUserDataPath(const std::string& userName);
    // The data folder followed by "/config.json".
    std::string GetConfigPath() const;
    std::string GetRootDir() const;
    std::string GetAppCacheDir() const;
    std::string GetUserDataPath() const;
    // Why the data folder, the user's folder or the cache folder is not used; nothing while it is.
    std::optional<platform::FolderProblem> GetDataFolderRefusal() const;
    std::optional<platform::FolderProblem> GetUserFolderRefusal() const;
    std::optional<platform::FolderProblem> GetAppCacheRefusal() const;

    // ---- config.json and host.json

    // Reads config.json. Missing file or invalid JSON: false, nothing changed. Keys are read in the order
    // last_signed_in_user, theme, language, ui, auto_run, always_ask_switch_account, library_folders; a
    // missing key is skipped, a key of the wrong type (a number outside the target type's range counts as
    // one) stops the load with false and keeps what was read before it. "last_signed_in_user" is the
    // exception: a value that is not a string, or a name IsSafeUserFolderName refuses, is ignored. "theme"
    // outside 0..20 is ignored; library folders whose path is empty or does not exist are dropped.
    bool LoadConfig();
    // Writes config.json afresh from the members. "use_custom_theme" and "custom_theme" are carried over
    // from the file on disk when it holds them, so the user's saved colours survive.
    void SaveConfig();
    // Sets "use_custom_theme" and "custom_theme" (60 [r, g, b, a] arrays in slot order) in config.json,
    // keeping the file's other keys (an unreadable or invalid file counts as empty).
    void SaveCustomTheme();
    // Reads "use_custom_theme" and the first 60 entries of "custom_theme" from config.json; an entry is
    // taken only when it is an array of exactly 4 numbers. Failures are swallowed.
    void LoadCustomTheme();
    // Reads host.json into the host configuration: "address" (string), "port" (plain digits, 1 to
    // 65535) and the optional "scheme" ("http" or "https"). False when
    // the file is missing or invalid or a value has the wrong type (values read before it stay).
    bool LoadHostConfig();

    // "ru" when the language setting is 1, else "en".
    std::string GetLanguageCode() const;
    // The gradient corner colours of themes 8 to 19 (top-left, top-right, bottom-right, bottom-left), packed
    // like IM_COL32; four zeros for any other theme.
    static std::array<PackedRgba, 4> GetGradientColors(int theme);

    // ---- Settings (setters only store; SaveConfig makes a change last)

    HostConfig GetHostConfig() const;
    int GetTheme() const;
    void SetTheme(int theme);
    int GetLanguageSetting() const;
    void SetLanguageSetting(int language);
    UISettings GetUISettings() const;
    void SetUISettings(const UISettings& settings);
    bool GetAutoRun() const;
    void SetAutoRun(bool autoRun);
    // When the user last chose the theme, the language or the autostart ("settings_changed_at", seconds
    // since 1970; 0 = never): the newer of this and the back end's time decides whose settings win.
    std::int64_t GetSettingsChangedAt() const;
    void SetSettingsChangedAt(std::int64_t seconds);
    bool GetAlwaysAskSwitchAccount() const;
    void SetAlwaysAskSwitchAccount(bool ask);
    bool GetUseCustomTheme() const;
    void SetUseCustomTheme(bool use);
    // The 60 custom colours in slot order, edited in place by the settings window. UI thread only.
    Rgba* GetCustomColors();
    const Rgba* GetCustomColors() const;
    std::vector<LibraryFolder> GetLibraryFolders() const;
    void SetLibraryFolders(const std::vector<LibraryFolder>& folders);
    // The user folder of the last sign-in through the launcher's own popup ("last_signed_in_user"); empty
    // when there is none. A start that names no user, with no web helper to sign one in, opens it.
    std::string GetRememberedUser() const;
    // Remembers the user folder the store points at now: a sign-in through the popup stored its token
    // there.
    void RememberSignedInUser();
    // Forgets the remembered user when it is the one the store points at now (a log-out); another user's
    // sign-in stays remembered.
    void ForgetSignedInUser();

    // ---- Per-game settings (games_config.json)

    // Applies the file's settings to the records (any type with `appid`, `favorite`, `commandLine`,
    // `language`, `runAsAdmin` and `compatibilityMode`), in list order. A record with an entry gets all
    // five settings (defaults for missing keys); others keep theirs. False when the file is missing or
    // invalid, or at the first entry of the wrong type (records before it keep their new settings).
    template <class GameRecord>
    bool LoadGamesConfig(std::vector<GameRecord>& games);
    // Writes one entry per record, keyed by the appid in decimal; entries of other appids disappear.
    template <class GameRecord>
    void SaveGamesConfig(const std::vector<GameRecord>& games);

    // ---- Logo positions (appcache/logo_positions.json)

    // Reads the file into the map (called by the constructor). Keys are read like strtol (leading blanks
    // and a sign allowed, trailing text ignored); "scale" stands for both scale factors. Any failure ends
    // the load silently and keeps the entries read before it.
    void LoadLogoPositions();
    void SaveLogoPositions();
    // The appid's placement, or 0.5, 0.5, 0.3, 0.3 when none is stored.
    void GetLogoPosition(int appid, float& x, float& y, float& scaleX, float& scaleY) const;
    // Stores the placement and saves the file at once.
    void SetLogoPosition(int appid, float x, float y, float scaleX, float scaleY);

    // ---- User file (userdata/<name>/user.json, mode 0600)

    // Reads "token", "username" and "isLoggedIn" from the root (all three required when "token" is
    // there) or, failing that, whichever of them an "auth" object holds. Logs "Cannot open user data
    // file: %s" when the file cannot be read and "Config: %s" when it can.
    bool LoadUserData();
    void SaveUserData();
    // Removes the user file (a log-out), after any write of it still queued.
    void RemoveUserData();
    std::string GetToken() const;
    std::string GetUsername() const;
    // Each stores the value and saves the user file at once.
    void SetToken(const std::string& token);
    void SetUsername(const std::string& username);
    void SetLoggedIn(bool loggedIn);

    // ---- Per-user statistics (userdata/<name>/data.cst)

    // Reads the statistics file into the play-time and last-played maps (both cleared first). False, maps
    // untouched, when the file cannot be read (a file too large to be one is logged).
    bool LoadAllData(std::map<int, std::uint64_t>& playTime, std::map<int, std::uint64_t>& lastPlayed);
    // Writes both maps as 13-byte records (play time first, each group by ascending appid), scrambled.
    void SaveAllData(const std::map<int, std::uint64_t>& playTime, const std::map<int, std::uint64_t>& lastPlayed);
    // Scrambles or unscrambles a buffer in place (the same XOR both ways).
    static void ScrambleData(std::uint8_t* buffer, std::size_t length);

private:
    // The file `name` in `folder`; "" in a folder that is not used.
    static std::string FileIn(const std::string& folder, const char* name);
    // (The ...Locked functions expect m_mutex to be held.)
    // Selects and creates the user's folder: "userdata/<name>", or "userdata/default" for a refused name.
    void SelectUserFolderLocked(const std::string& userName);
    void SaveUserDataLocked();
    void SaveLogoPositionsLocked();
    // Writes `doc` over `path` through the background writer (at once without one); a failure is logged
    // as "<what>: <error>".
    void WriteJsonLocked(const std::string& path, const nlohmann::json& doc, unsigned mode, const char* what);
    // Looks up each appid's entry in games_config.json, in order. found[i] holds the settings of
    // appids[i], or nothing when the file has no entry. Returns false when the file is missing or
    // invalid (found empty) or at the first entry of the wrong type (found holds the entries before it).
    bool ReadGamesSettings(const std::vector<int>& appids, std::vector<std::optional<GameSettings>>& found);
    void WriteGamesSettings(const std::vector<std::pair<int, GameSettings>>& entries);

    mutable std::mutex m_mutex;
    BackgroundWriter* m_writer = nullptr;

    HostConfig host;
    int theme = 0;
    UISettings ui;
    bool autoRun = false;
    std::int64_t settingsChangedAt = 0;
    std::string rootDir;
    StyleSlotColors customColors;
    bool useCustomTheme = false;
    int languageSetting = 0;
    std::string initialUserName;
    std::string token;
    std::string username;
    bool isLoggedIn = false;
    std::string m_userDataPath;
    std::string m_userFolderName;   // the name of m_userDataPath's folder under "userdata"
    std::string rememberedUser;     // "last_signed_in_user"
    std::string appCacheDir;
    std::string m_userDataFilePath;
    std::string m_dataCstPath;
    bool alwaysAskSwitchAccount = true;
    std::unordered_map<int, LogoPosition> logoPositions;
    std::vector<LibraryFolder> libraryFolders;

    std::string m_launcherDir; // where "userdata" and "appcache" are
    std::optional<platform::FolderProblem> m_dataFolderRefusal;
    std::optional<platform::FolderProblem> m_userFolderRefusal;
    std::optional<platform::FolderProblem> m_appCacheRefusal;
};

//-----------------------------------------------------------------------------
// Per-game settings: the record type belongs to the game library, so these are templates
//-----------------------------------------------------------------------------

template <class GameRecord>
bool ConfigManager::LoadGamesConfig(std::vector<GameRecord>& games)
{
    std::vector<int> appids;
    appids.reserve(games.size());
    for (const GameRecord& game : games)
        appids.push_back(game.appid);
    std::vector<std::optional<GameSettings>> found;
    const bool ok = ReadGamesSettings(appids, found);
    for (size_t i = 0; i < found.size(); ++i)
    {
        if (!found[i])
            continue;
        GameRecord& game = games[i];
        game.favorite = found[i]->favorite;
        game.commandLine = found[i]->commandLine;
        game.language = found[i]->language;
        game.runAsAdmin = found[i]->runAsAdmin;
        game.compatibilityMode = found[i]->compatibilityMode;
    }
    return ok;
}

template <class GameRecord>
void ConfigManager::SaveGamesConfig(const std::vector<GameRecord>& games)
{
    std::vector<std::pair<int, GameSettings>> entries;
    entries.reserve(games.size());
    for (const GameRecord& game : games)
        entries.emplace_back(game.appid, GameSettings{ game.favorite, game.commandLine, game.language,
                                                       game.runAsAdmin, game.compatibilityMode });
    WriteGamesSettings(entries);
}
