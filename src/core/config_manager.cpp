// The configuration store: folders, settings, "config.json" and "host.json".
// The per-game, logo and user files are in config_user_files.cpp, the statistics file in user_stats.cpp.
//
// [SECTION] Folders and user names
// [SECTION] Construction and paths
// [SECTION] config.json
// [SECTION] Custom colours
// [SECTION] host.json
// [SECTION] Gradient colours
// [SECTION] Accessors

#include "core/config_manager.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/background_writer.h"
#include "core/json_file.h"
#include "core/logger.h"
#include "core/setting_ids.h"
#include "platform/own_files.h"
#include "platform/temp_folder.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------
// [SECTION] Folders and user names
//-----------------------------------------------------------------------------

bool IsSafeUserFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (const char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

namespace {

// A user name as it may appear in a log line: control characters (a line break would forge a line)
// become '?'.
std::string PrintableName(const std::string& name)
{
    std::string printable = name;
    for (char& c : printable)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
    return printable;
}

// Makes or checks one of the launcher's own folders, `relative` below `base` (platform::EnsureOwnFolders):
// ours alone, so one that an earlier start made under a wider umask loses the write bits of group and
// others, and a symlink in its place is resolved once to its real path, which is checked from the root
// down. Gives that real path, to be used from then on; a refused folder gives "" and its refusal.
std::string UseOwnFolder(const fs::path& base, const fs::path& relative, std::optional<platform::FolderProblem>& refusal)
{
    const platform::FolderResult folder = platform::EnsureOwnFolders(base, relative);
    if (folder.Ok())
    {
        refusal.reset();
        return folder.path.string();
    }
    LogMessage(LogLevel::Error, "ConfigManager: %s", folder.error.c_str());
    refusal = folder.problems.empty() ? platform::RefusedFolder(base / relative, platform::FolderRefusal::CannotOpen) : folder.problems.front();
    return {};
}

// The data folder as a path whose last part is its own name (a trailing "/" does not count).
fs::path WithoutTrailingSeparator(const std::string& dataFolder)
{
    fs::path path = fs::path(dataFolder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return path;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Construction and paths
//-----------------------------------------------------------------------------

ConfigManager::ConfigManager(const std::string& dataFolder, const std::string& userName, const std::string& launcherFolder)
    : customColors(BuiltInStyleSlotColors(/*light=*/false))
    , initialUserName(userName)
{
    // (no other thread can know the store yet: no lock)
    const std::string printable = PrintableName(userName);
    LogMessage(LogLevel::Info, "User1: %s", printable.c_str());
    LogMessage(LogLevel::Info, "User2: %s", printable.c_str());

    // (the data folder's parent is the launcher's folder only where the data folder is no link)
    const fs::path data = WithoutTrailingSeparator(dataFolder);
    m_launcherDir = launcherFolder.empty() ? data.parent_path().string() : launcherFolder;
    std::error_code ec;
    platform::CreateFolders(m_launcherDir, ec); // (the launcher's folder: not ours to check)
    rootDir = UseOwnFolder(data.parent_path(), data.filename(), m_dataFolderRefusal);
    SelectUserFolderLocked(userName);
    appCacheDir = UseOwnFolder(m_launcherDir, "appcache", m_appCacheRefusal);
    if (!appCacheDir.empty())
        if (const platform::FolderResult avatars = platform::EnsureOwnFolders(appCacheDir, "avatars"); !avatars.Ok())
            LogMessage(LogLevel::Error, "ConfigManager: %s", avatars.error.c_str());
    LoadLogoPositions();
}

std::string ConfigManager::FileIn(const std::string& folder, const char* name)
{
    return folder.empty() ? std::string() : folder + "/" + name;
}

void ConfigManager::SetBackgroundWriter(BackgroundWriter* writer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writer = writer;
}

void ConfigManager::WriteJsonLocked(const std::string& path, const nlohmann::json& doc, unsigned mode, const char* what)
{
    if (path.empty())
        return; // (its folder is refused: nothing is written there)
    QueueOrWriteFile(m_writer, path, SerializeJson(doc), mode, what);
}

void ConfigManager::SetUserDataPath(const std::string& userName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LogMessage(LogLevel::Info, "SetUserDataPath: %s", PrintableName(userName).c_str());
    SelectUserFolderLocked(userName);
    LogMessage(LogLevel::Info, "m_userDataPath: %s", m_userDataPath.c_str());
    LogMessage(LogLevel::Info, "m_userDataFilePath: %s", m_userDataFilePath.c_str());
    LogMessage(LogLevel::Info, "m_dataCstPath: %s", m_dataCstPath.c_str());
}

void ConfigManager::SelectUserFolderLocked(const std::string& userName)
{
    // The name comes from the command line: anything but one plain folder name would move user.json and
    // data.cst outside "userdata".
    std::string folderName = userName;
    if (!IsSafeUserFolderName(userName))
    {
        if (!userName.empty())
            LogMessage(LogLevel::Warn, "ConfigManager: user name \"%s\" cannot name a folder, using \"default\"",
                       PrintableName(userName).c_str());
        folderName = "default";
    }
    m_userFolderName = folderName;
    m_userDataPath = UseOwnFolder(m_launcherDir, fs::path("userdata") / folderName, m_userFolderRefusal);
    m_userDataFilePath = FileIn(m_userDataPath, "user.json");
    m_dataCstPath = FileIn(m_userDataPath, "data.cst");
    // (user.json holds the login token: the folder is the user's alone)
    std::error_code error;
    if (!m_userDataPath.empty())
        fs::permissions(m_userDataPath, fs::perms::owner_all, fs::perm_options::replace, error);
}

std::string ConfigManager::GetConfigPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FileIn(rootDir, "config.json");
}

std::string ConfigManager::GetRootDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return rootDir;
}

std::string ConfigManager::GetAppCacheDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return appCacheDir;
}

std::string ConfigManager::GetUserDataPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userDataPath;
}

std::optional<platform::FolderProblem> ConfigManager::GetDataFolderRefusal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataFolderRefusal;
}

std::optional<platform::FolderProblem> ConfigManager::GetUserFolderRefusal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userFolderRefusal;
}

std::optional<platform::FolderProblem> ConfigManager::GetAppCacheRefusal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appCacheRefusal;
}

//-----------------------------------------------------------------------------
// [SECTION] config.json
//-----------------------------------------------------------------------------

nlohmann::json UISettingsToJson(const UISettings& ui, bool UISettingsKey::*where)
{
    nlohmann::json object = nlohmann::json::object();
    for (const UISettingsKey& entry : kUISettingsKeys)
    {
        if (!(entry.*where))
            continue;
        if (entry.floatField)
            object[entry.key] = ui.*entry.floatField;
        else if (entry.intField)
            object[entry.key] = ui.*entry.intField;
        else
            object[entry.key] = ui.*entry.boolField;
    }
    return object;
}

namespace {

// Reads the keys of "ui" that are present into `ui`; false at the first value of the wrong type.
bool ReadUiSettings(const nlohmann::json& object, UISettings& ui)
{
    for (const UISettingsKey& entry : kUISettingsKeys)
    {
        if (!entry.inConfig)
            continue;
        const bool ok = entry.floatField ? ReadOptionalFloat(object, entry.key, ui.*entry.floatField)
                        : entry.intField ? ReadOptionalInt(object, entry.key, ui.*entry.intField)
                                         : ReadOptionalBool(object, entry.key, ui.*entry.boolField);
        if (!ok)
            return false;
    }
    return true;
}

// Builds the library folder list from "library_folders"; false at an entry of the wrong type (the list
// then holds the entries before it).
bool ReadLibraryFolders(const nlohmann::json& array, std::vector<LibraryFolder>& folders)
{
    folders.clear();
    for (const nlohmann::json& element : array)
    {
        if (!element.is_object())
            return false;
        LibraryFolder folder;
        if (!ReadOptionalString(element, "path", folder.path) || !ReadOptionalBool(element, "isDefault", folder.isDefault))
            return false;
        // (a relative path means whatever the working folder holds at the time: an empty answer of the folder
        // dialog once stored "KZL-Ruzod/norvolibary", which came back as a library in any folder started from)
        if (!folder.path.empty() && !fs::path(folder.path).is_absolute())
        {
            LogMessage(LogLevel::Warn, "LoadConfig: library folder \"%s\" is not an absolute path, left out",
                       PrintableName(folder.path).c_str());
            continue;
        }
        std::error_code error;
        if (!folder.path.empty() && fs::exists(folder.path, error))
            folders.push_back(std::move(folder));
    }
    return true;
}

constexpr const char* kRememberedUserKey = "last_signed_in_user";
constexpr const char* kUseCustomThemeKey = "use_custom_theme";
constexpr const char* kCustomThemeKey = "custom_theme";
// The background writer's key of the colours' saves of config.json (the settings' saves use the path).
constexpr const char* kCustomThemeWriteKey = "#custom_theme";

} // namespace

bool ConfigManager::LoadConfig()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json doc;
    if (ReadJsonFile(FileIn(rootDir, "config.json"), doc) != JsonFileStatus::Ok || !doc.is_object())
        return false;

    // (first and never stopping the load: a broken setting elsewhere must not sign the user out)
    if (const auto it = doc.find(kRememberedUserKey); it != doc.end() && it->is_string())
    {
        // The name becomes a folder path at the next start: only one plain folder name is taken.
        const std::string name = it->get<std::string>();
        if (IsSafeUserFolderName(name))
            rememberedUser = name;
        else
            LogMessage(LogLevel::Warn, "LoadConfig: remembered user \"%s\" cannot name a folder, ignored",
                       PrintableName(name).c_str());
    }
    if (const auto it = doc.find("theme"); it != doc.end())
    {
        const std::optional<int> value = JsonToInt(*it);
        if (!value)
            return false;
        if (IsThemeId(*value))
            theme = *value;
    }
    if (const auto it = doc.find("language"); it != doc.end())
    {
        if (!it->is_string())
            return false;
        languageSetting = LanguageIdFromCode(it->get<std::string>());
    }
    if (const auto it = doc.find("ui"); it != doc.end())
    {
        if (!it->is_object() || !ReadUiSettings(*it, ui))
            return false;
    }
    if (!ReadOptionalBool(doc, "auto_run", autoRun) || !ReadOptionalBool(doc, "always_ask_switch_account", alwaysAskSwitchAccount))
        return false;
    if (const auto it = doc.find("settings_changed_at"); it != doc.end() && it->is_number_integer())
        settingsChangedAt = it->get<std::int64_t>();
    if (const auto it = doc.find("library_folders"); it != doc.end() && it->is_array())
    {
        if (!ReadLibraryFolders(*it, libraryFolders))
            return false;
    }
    return true;
}

void ConfigManager::SaveConfig()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json doc = nlohmann::json::object();
    doc["theme"] = theme;
    doc["language"] = LanguageCodeFromId(languageSetting);
    doc["ui"] = UISettingsToJson(ui, &UISettingsKey::inConfig);
    doc["auto_run"] = autoRun;
    doc["always_ask_switch_account"] = alwaysAskSwitchAccount;
    if (settingsChangedAt != 0)  // (a user who never chose keeps the file as it always was)
        doc["settings_changed_at"] = settingsChangedAt;
    if (!rememberedUser.empty())
        doc[kRememberedUserKey] = rememberedUser;
    nlohmann::json folders = nlohmann::json::array();
    for (const LibraryFolder& folder : libraryFolders)
        folders.push_back({ { "path", folder.path }, { "isDefault", folder.isDefault } });
    doc["library_folders"] = std::move(folders);

    const std::string path = FileIn(rootDir, "config.json");
    if (path.empty())
        return; // (the data folder is refused: nothing is written there)
    BackgroundWriter* writer = m_writer;
    QueueOrRun(writer, path, [writer, path, doc = std::move(doc)]() mutable {
        // The custom colours are written by SaveCustomTheme alone; carry them over instead of dropping them.
        // (read here, in the writer's order: a colour save queued before this one has reached the file)
        nlohmann::json existing;
        if (ReadJsonFile(path, existing) == JsonFileStatus::Ok && existing.is_object())
        {
            for (const char* key : { kUseCustomThemeKey, kCustomThemeKey })
            {
                if (const auto it = existing.find(key); it != existing.end())
                    doc[key] = *it;
            }
        }
        const platform::FileWriteResult result = WriteFileNow(writer, path, SerializeJson(doc), platform::kDefaultFileMode);
        if (!result.ok)
            LogMessage(LogLevel::Error, "SaveConfig: %s", result.error.c_str());
    });
}

//-----------------------------------------------------------------------------
// [SECTION] Custom colours
//-----------------------------------------------------------------------------

void ConfigManager::SaveCustomTheme()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string path = FileIn(rootDir, "config.json");
    if (path.empty())
        return; // (the data folder is refused: nothing is written there)
    nlohmann::json colors = nlohmann::json::array();
    for (const Rgba& color : customColors)
        colors.push_back({ color.r, color.g, color.b, color.a });
    BackgroundWriter* writer = m_writer;
    // (its own key: the settings' save of the same file must not replace it)
    QueueOrRun(writer, path + kCustomThemeWriteKey, [writer, path, use = useCustomTheme, colors = std::move(colors)] {
        nlohmann::json doc;
        if (ReadJsonFile(path, doc) != JsonFileStatus::Ok || !doc.is_object())
            doc = nlohmann::json::object();
        doc[kUseCustomThemeKey] = use;
        doc[kCustomThemeKey] = colors;
        const platform::FileWriteResult result = WriteFileNow(writer, path, SerializeJson(doc), platform::kDefaultFileMode);
        if (!result.ok)
            LogMessage(LogLevel::Error, "SaveCustomTheme: %s", result.error.c_str());
    });
}

void ConfigManager::LoadCustomTheme()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json doc;
    if (ReadJsonFile(FileIn(rootDir, "config.json"), doc) != JsonFileStatus::Ok || !doc.is_object())
        return;
    if (const auto it = doc.find(kUseCustomThemeKey); it != doc.end() && it->is_boolean())
        useCustomTheme = it->get<bool>();
    const auto it = doc.find(kCustomThemeKey);
    if (it == doc.end() || !it->is_array())
        return;
    const size_t count = std::min(it->size(), customColors.size());
    for (size_t slot = 0; slot < count; ++slot)
    {
        const nlohmann::json& entry = (*it)[slot];
        if (!entry.is_array() || entry.size() != 4)
            continue;
        float components[4];
        bool valid = true;
        for (size_t c = 0; c < 4 && valid; ++c)
        {
            const std::optional<float> value = JsonToFloat(entry[c]);
            valid = value.has_value();
            components[c] = value.value_or(0.0f);
        }
        if (valid)
            customColors[slot] = Rgba{ components[0], components[1], components[2], components[3] };
    }
}

//-----------------------------------------------------------------------------
// [SECTION] host.json
//-----------------------------------------------------------------------------

bool ConfigManager::LoadHostConfig()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json doc;
    if (ReadJsonFile(FileIn(rootDir, "host.json"), doc) != JsonFileStatus::Ok || !doc.is_object())
        return false;
    return ReadOptionalString(doc, "address", host.address) && ReadOptionalPort(doc, "port", host.port) &&
           ReadHostScheme(doc, host);
}

std::string HostBaseUrl(const HostConfig& host)
{
    return host.scheme + "://" + host.address + ":" + std::to_string(host.port);
}

bool ReadHostScheme(const nlohmann::json& hostJson, HostConfig& host)
{
    std::string scheme = host.scheme;
    if (!ReadOptionalString(hostJson, "scheme", scheme) || (scheme != "http" && scheme != "https"))
        return false;
    host.scheme = scheme;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Gradient colours
//-----------------------------------------------------------------------------

std::array<PackedRgba, 4> ConfigManager::GetGradientColors(int theme)
{
    // Corner colours (red, green, blue) of themes 8..19: top-left, top-right, bottom-right, bottom-left.
    static constexpr unsigned char kCorners[12][4][3] = {
        { { 88, 101, 242 }, { 114, 137, 218 }, { 32, 34, 37 }, { 47, 49, 54 } },     // 8 Discord
        { { 10, 10, 50 }, { 30, 30, 120 }, { 60, 60, 180 }, { 20, 20, 80 } },        // 9 GradientBlue
        { { 255, 100, 50 }, { 200, 50, 100 }, { 150, 30, 150 }, { 100, 20, 100 } },  // 10 GradientSunset
        { { 0, 80, 120 }, { 0, 120, 150 }, { 0, 60, 90 }, { 0, 40, 70 } },           // 11 GradientOcean
        { { 120, 10, 10 }, { 200, 30, 30 }, { 80, 5, 5 }, { 160, 20, 20 } },         // 12 GradientMonoRed
        { { 10, 120, 10 }, { 30, 200, 30 }, { 5, 80, 5 }, { 20, 160, 20 } },         // 13 GradientMonoGreen
        { { 60, 10, 120 }, { 100, 30, 200 }, { 40, 5, 80 }, { 80, 20, 160 } },       // 14 GradientMonoPurple
        { { 0, 80, 120 }, { 200, 120, 0 }, { 0, 40, 60 }, { 150, 80, 0 } },          // 15 GradientMixedCyanOrange
        { { 180, 30, 120 }, { 120, 200, 30 }, { 100, 10, 60 }, { 60, 150, 10 } },    // 16 GradientMixedPinkLime
        { { 150, 10, 10 }, { 200, 150, 0 }, { 100, 5, 5 }, { 150, 100, 0 } },        // 17 GradientCrimsonGold
        { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 } },            // 18 Rainbow
        { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 } },            // 19 Shifting (animated by the window)
    };
    std::array<PackedRgba, 4> colors = { 0, 0, 0, 0 };
    if (!IsGradientTheme(theme))
        return colors;
    for (int corner = 0; corner < 4; ++corner)
    {
        const unsigned char* rgb = kCorners[theme - ThemeId_Discord][corner];
        colors[corner] = PackRgba(rgb[0], rgb[1], rgb[2], 255);
    }
    return colors;
}

//-----------------------------------------------------------------------------
// [SECTION] Accessors
//-----------------------------------------------------------------------------

std::string ConfigManager::GetLanguageCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return LanguageCodeFromId(languageSetting);
}

HostConfig ConfigManager::GetHostConfig() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return host;
}

int ConfigManager::GetTheme() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return theme;
}

void ConfigManager::SetTheme(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    theme = value;
}

int ConfigManager::GetLanguageSetting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return languageSetting;
}

void ConfigManager::SetLanguageSetting(int language)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    languageSetting = language;
}

UISettings ConfigManager::GetUISettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ui;
}

void ConfigManager::SetUISettings(const UISettings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ui = settings;
}

bool ConfigManager::GetAutoRun() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return autoRun;
}

void ConfigManager::SetAutoRun(bool value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    autoRun = value;
}

std::int64_t ConfigManager::GetSettingsChangedAt() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return settingsChangedAt;
}

void ConfigManager::SetSettingsChangedAt(std::int64_t seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    settingsChangedAt = seconds;
}

bool ConfigManager::GetAlwaysAskSwitchAccount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return alwaysAskSwitchAccount;
}

void ConfigManager::SetAlwaysAskSwitchAccount(bool ask)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    alwaysAskSwitchAccount = ask;
}

bool ConfigManager::GetUseCustomTheme() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return useCustomTheme;
}

void ConfigManager::SetUseCustomTheme(bool use)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    useCustomTheme = use;
}

Rgba* ConfigManager::GetCustomColors()
{
    return customColors.data();
}

const Rgba* ConfigManager::GetCustomColors() const
{
    return customColors.data();
}

std::vector<LibraryFolder> ConfigManager::GetLibraryFolders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return libraryFolders;
}

void ConfigManager::SetLibraryFolders(const std::vector<LibraryFolder>& folders)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    libraryFolders = folders;
}

std::string ConfigManager::GetRememberedUser() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return rememberedUser;
}

void ConfigManager::RememberSignedInUser()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    rememberedUser = m_userFolderName;
}

void ConfigManager::ForgetSignedInUser()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (rememberedUser == m_userFolderName)
        rememberedUser.clear();
}
