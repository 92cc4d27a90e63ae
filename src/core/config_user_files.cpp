// The configuration store's small files: per-game settings ("games_config.json"), logo positions
// ("logo_positions.json") and the user file ("user.json").
//
// [SECTION] Per-game settings
// [SECTION] Logo positions
// [SECTION] User file

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/json_file.h"
#include "core/logger.h"

namespace {

// A key read like strtol: leading blanks and a sign allowed, trailing characters ignored. nullopt when
// no digits start it or the number does not fit a signed 32-bit appid.
std::optional<int> AppidOfKey(const std::string& key)
{
    const char* text = key.c_str();
    char* end = nullptr;
    // strtol sets errno only on overflow, so it is cleared first to tell a fresh ERANGE from an
    // old one.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // `end == text` means no digits were read ("abc"). The INT checks cover a 64-bit long, where
    // "3000000000" parses without ERANGE but does not fit an int.
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Per-game settings
//-----------------------------------------------------------------------------

bool ConfigManager::ReadGamesSettings(const std::vector<int>& appids, std::vector<std::optional<GameSettings>>& found)
{
    // A file that cannot be read or parsed, or is not an object, returns false with `found` left
    // empty.
    std::lock_guard<std::mutex> lock(m_mutex);
    found.clear();
    nlohmann::json doc;
    if (ReadJsonFile(FileIn(rootDir, "games_config.json"), doc, m_writer) != JsonFileStatus::Ok || !doc.is_object())
        return false;
    for (const int appid : appids)
    {
        // Keys are the decimal appid, which matches what WriteGamesSettings writes. An appid asked
        // for twice gets its own slot each time.
        const auto it = doc.find(std::to_string(appid));
        if (it == doc.end())
        {
            // An appid with no entry gets nullopt, so `found` lines up index for index with
            // `appids`.
            found.emplace_back();
            continue;
        }
        // Fields missing from the entry keep GameSettings' defaults.
        GameSettings settings;
        // One malformed entry makes the whole call false, and `found` then holds only the entries
        // before it.
        if (!it->is_object() || !ReadOptionalBool(*it, "favorite", settings.favorite) ||
            !ReadOptionalString(*it, "commandLine", settings.commandLine) ||
            !ReadOptionalString(*it, "language", settings.language) ||
            !ReadOptionalBool(*it, "runAsAdmin", settings.runAsAdmin) ||
            !ReadOptionalString(*it, "compatibilityMode", settings.compatibilityMode))
            return false;
        found.emplace_back(std::move(settings));
    }
    return true;
}

void ConfigManager::WriteGamesSettings(const std::vector<std::pair<int, GameSettings>>& entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The file is rebuilt from `entries` alone, so appids left out are dropped from it. With a
    // duplicate appid, the later entry overwrites the earlier one.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [appid, settings] : entries)
    {
        doc[std::to_string(appid)] = {
            { "favorite", settings.favorite },
            { "commandLine", settings.commandLine },
            { "language", settings.language },
            { "runAsAdmin", settings.runAsAdmin },
            { "compatibilityMode", settings.compatibilityMode },
        };
    }
    // Called with m_mutex held; because std::mutex is not recursive, whatever WriteJsonLocked
    // calls must not lock it again.
    WriteJsonLocked(FileIn(rootDir, "games_config.json"), doc, platform::kDefaultFileMode, "SaveGamesConfig");
}

//-----------------------------------------------------------------------------
// [SECTION] Logo positions
//-----------------------------------------------------------------------------

void ConfigManager::LoadLogoPositions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json doc;
    if (ReadJsonFile(FileIn(appCacheDir, "logo_positions.json"), doc, m_writer) != JsonFileStatus::Ok || !doc.is_object())
        return;
    // (an object's members come in ascending key order)
    for (const auto& [key, entry] : doc.items())
    {
        // Several keys can name one appid: "07" and "7" both give 7. Since "07" comes first in
        // byte order, the entry under "7" wins.
        const std::optional<int> appid = AppidOfKey(key);
        // A bad key or entry stops the load. Entries stored before it stay in logoPositions, and
        // earlier map contents are never cleared.
        if (!appid || !entry.is_object())
            return;
        LogoPosition position;
        if (!ReadOptionalFloat(entry, "x", position.x) || !ReadOptionalFloat(entry, "y", position.y))
            return;
        // "scale" takes precedence over scaleX/scaleY: {"x":1,"y":2,"scale":1.5} sets both scales
        // to 1.5.
        if (entry.contains("scale"))
        {
            if (!ReadOptionalFloat(entry, "scale", position.scaleX))
                return;
            position.scaleY = position.scaleX;
        }
        else if (!ReadOptionalFloat(entry, "scaleX", position.scaleX) || !ReadOptionalFloat(entry, "scaleY", position.scaleY))
        {
            return;
        }
        // Writes over a position already in the map, so loading merges the file's entries into it.
        logoPositions[*appid] = position;
    }
}

void ConfigManager::SaveLogoPositions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The Locked variant expects m_mutex to be held; calling SaveLogoPositions from inside it
    // would deadlock on the non-recursive mutex.
    SaveLogoPositionsLocked();
}

void ConfigManager::SaveLogoPositionsLocked()
{
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [appid, position] : logoPositions)
    {
        // Always written as separate scaleX/scaleY, never as the single "scale" that loading also
        // accepts.
        doc[std::to_string(appid)] = {
            { "x", position.x },
            { "y", position.y },
            { "scaleX", position.scaleX },
            { "scaleY", position.scaleY },
        };
    }
    WriteJsonLocked(FileIn(appCacheDir, "logo_positions.json"), doc, platform::kDefaultFileMode, "SaveLogoPositions");
}

void ConfigManager::GetLogoPosition(int appid, float& x, float& y, float& scaleX, float& scaleY) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LogoPosition position;
    // An unknown appid gets a default-constructed LogoPosition.
    if (const auto it = logoPositions.find(appid); it != logoPositions.end())
        position = it->second;
    x = position.x;
    y = position.y;
    scaleX = position.scaleX;
    scaleY = position.scaleY;
}

void ConfigManager::SetLogoPosition(int appid, float x, float y, float scaleX, float scaleY)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    logoPositions[appid] = LogoPosition{ x, y, scaleX, scaleY };
    // Each change rewrites the whole file.
    SaveLogoPositionsLocked();
}

//-----------------------------------------------------------------------------
// [SECTION] User file
//-----------------------------------------------------------------------------

bool ConfigManager::LoadUserData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json doc;
    // Only Unreadable logs an error. Invalid JSON or a non-object returns false without it, and
    // the fields stay untouched.
    const JsonFileStatus status = ReadJsonFile(m_userDataFilePath, doc, m_writer);
    if (status == JsonFileStatus::Unreadable)
    {
        LogMessage(LogLevel::Error, "Cannot open user data file: %s", m_userDataFilePath.c_str());
        return false;
    }
    LogMessage(LogLevel::Info, "Config: %s", m_userDataPath.c_str());
    if (status != JsonFileStatus::Ok || !doc.is_object())
        return false;

    // The flat form is tried first, so with both "token" and "auth" present, "auth" is ignored.
    if (doc.contains("token"))
    {
        // The flat form: all three keys are required, taken in this order.
        return ReadOptionalString(doc, "token", token) && doc.contains("username") &&
               ReadOptionalString(doc, "username", username) && doc.contains("isLoggedIn") &&
               ReadOptionalBool(doc, "isLoggedIn", isLoggedIn);
    }
    // In the nested form each key is optional; a missing one keeps its current value.
    if (const auto it = doc.find("auth"); it != doc.end())
    {
        if (!it->is_object())
            return false;
        return ReadOptionalString(*it, "token", token) && ReadOptionalString(*it, "username", username) &&
               ReadOptionalBool(*it, "isLoggedIn", isLoggedIn);
    }
    // A file with neither form succeeds and leaves the login fields as they were.
    return true;
}

void ConfigManager::SaveUserData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SaveUserDataLocked();
}

void ConfigManager::SaveUserDataLocked()
{
    // Always the flat form, so the next LoadUserData takes the first branch.
    const nlohmann::json doc = {
        { "isLoggedIn", isLoggedIn },
        { "token", token },
        { "username", username },
    };
    // (the login token: readable by the user alone)
    WriteJsonLocked(m_userDataFilePath, doc, 0600, "SaveUserData");
}

void ConfigManager::RemoveUserData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_userDataFilePath.empty()) // (a refused user's folder is not touched)
        QueueOrRemoveFile(m_writer, m_userDataFilePath);
}

std::string ConfigManager::GetToken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy made under the lock, so a concurrent SetToken can never be seen half written.
    return token;
}

std::string ConfigManager::GetUsername() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return username;
}

void ConfigManager::SetToken(const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    token = value;
    // Every setter saves the whole file, so setting token, username and login state one after
    // another writes it three times.
    SaveUserDataLocked();
}

void ConfigManager::SetUsername(const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    username = value;
    SaveUserDataLocked();
}

void ConfigManager::SetLoggedIn(bool loggedIn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    isLoggedIn = loggedIn;
    SaveUserDataLocked();
}
