// The settings download and upload, and the rule between the back end's settings and the local ones.

#include "online/user_settings_service.h"

#include <exception>
#include <future>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "core/logger.h"
#include "core/setting_ids.h"
#include "online/network_client.h"

using nlohmann::json;

// Only the two change times are compared; the setting values play no part. For example, local 1700
// and arrived 1800 give Adopt. A reply without "changed_at" parses as 0, so it gives Upload
// against any local time above 0 and Keep against a local 0.
SettingsSync ChooseSettingsSync(std::int64_t localChangedAt, const CloudSettings& arrived)
{
    if (arrived.changedAt > localChangedAt)
        return SettingsSync::Adopt;
    if (arrived.changedAt < localChangedAt)
        return SettingsSync::Upload;
    return SettingsSync::Keep;
}

UserSettingsService::UserSettingsService(NetworkClient* client, ConfigManager* config,
                                         std::function<std::string()> token, UserSettingsTimings timings)
    : m_client(client)
    , m_config(config)
    , m_token(std::move(token))
    , m_timings(timings)
{
}

UserSettingsService::~UserSettingsService()
{
    // Joins every worker before the members go away; a download or upload blocked in a wait
    // returns at once when the group stops.
    Stop();
}

void UserSettingsService::Stop()
{
    m_workers.Stop();
}

bool UserSettingsService::IsLoading() const
{
    return m_loading.load();
}

void UserSettingsService::LoadUserSettings()
{
    // The token is fetched on each call, so a sign-in between calls counts. An empty token or a
    // stopped group returns without touching m_loading.
    const std::string token = m_token ? m_token() : std::string();
    if (token.empty() || m_workers.IsStopping())
        return;
    bool idle = false;
    // Only one caller can flip m_loading from false to true, so a call made while a download runs
    // returns here: at most one download at a time.
    if (!m_loading.compare_exchange_strong(idle, true))
        return;

    // (a std::function must be copyable, a future is not: the worker shares it)
    auto pending = std::make_shared<std::future<std::string>>(m_client->GetUserSettingsAsync(token));
    const bool started = m_workers.Start([this, pending] {
        // Only a ready future is read. On a timeout or a stop nothing arrives, and the flag is
        // still cleared below, so the next LoadUserSettings tries again.
        if (m_workers.WaitFor(*pending, m_timings.downloadWait) == online::WaitOutcome::Ready)
        {
            std::string reply;
            try
            {
                // get rethrows an exception stored by the request; reply then stays empty, and the
                // empty check below skips parsing.
                reply = pending->get();
            }
            catch (const std::exception& e)
            {
                LogMessage(LogLevel::Error, "Settings request failed: %s", e.what());
            }
            if (std::optional<CloudSettings> arrived = reply.empty() ? std::nullopt : ParseSettingsReply(reply))
            {
                std::lock_guard lock(m_arrivedMutex);
                // A newer reply replaces one the UI thread has not taken yet.
                m_arrived = std::move(arrived);
            }
        }
        // Cleared only after m_arrived is set, so a caller that sees IsLoading false after a
        // success finds the settings waiting.
        m_loading.store(false);
    });
    // Start refuses once the group has stopped, which can happen after the check above; without
    // this, IsLoading would stay true.
    if (!started)
        m_loading.store(false);
}

std::optional<CloudSettings> UserSettingsService::TakeArrivedSettings()
{
    std::lock_guard lock(m_arrivedMutex);
    std::optional<CloudSettings> arrived = std::move(m_arrived);
    // A moved-from optional stays engaged, so reset is what makes the next call give nothing; each
    // reply is handed out once.
    m_arrived.reset();
    return arrived;
}

std::optional<CloudSettings> UserSettingsService::ParseSettingsReply(const std::string& reply)
{
    CloudSettings settings;
    try
    {
        const json doc = json::parse(reply);
        // A missing key leaves its member empty, and changedAt at 0.
        if (const auto theme = doc.find("theme"); theme != doc.end())
        {
            // (a fraction such as 5.7 is no theme number: ignored like one out of range; a text fails)
            if (theme->is_number_integer())
            {
                const std::int64_t value = theme->get<std::int64_t>();
                // A theme of 3 inside the range is kept; 99 or -1 is dropped and the rest of the
                // reply still counts.
                if (IsThemeId(value))
                    settings.theme = static_cast<int>(value);
            }
            else if (!theme->is_number())
                theme->get<int>();  // (throws the type error)
        }
        if (const auto language = doc.find("language"); language != doc.end())
            settings.language = LanguageIdFromCode(language->get<std::string>());
        if (const auto autoRun = doc.find("auto_run"); autoRun != doc.end())
            settings.autoRun = autoRun->get<bool>();
        // Unlike the other keys, a "changed_at" of the wrong type is passed over rather than
        // failing the reply.
        if (const auto changedAt = doc.find("changed_at"); changedAt != doc.end() && changedAt->is_number_integer())
            settings.changedAt = changedAt->get<std::int64_t>();
    }
    catch (const std::exception& e)
    {
        LogMessage(LogLevel::Error, "Failed to parse cloud settings: %s", e.what());
        return std::nullopt;
    }
    return settings;
}

void UserSettingsService::AdoptSettings(const CloudSettings& settings, ConfigManager& config)
{
    if (settings.theme)
        config.SetTheme(*settings.theme);
    if (settings.language)
        config.SetLanguageSetting(*settings.language);
    if (settings.autoRun)
        config.SetAutoRun(*settings.autoRun);
    // The time is stored even when no value was present, so the local change time becomes the
    // arrived one.
    config.SetSettingsChangedAt(settings.changedAt);
    config.SaveConfig();
}

void UserSettingsService::StartUpload()
{
    if (m_workers.IsStopping())
        return;
    m_workers.Start([this] { UploadUserSettings(); });
}

void UserSettingsService::UploadUserSettings()
{
    // The body is built from the configuration at call time, so it sends the current local choice
    // with its change time.
    const UISettings ui = m_config->GetUISettings();
    json body = UISettingsToJson(ui, &UISettingsKey::inUpload);
    body["theme"] = m_config->GetTheme();
    body["language"] = LanguageCodeFromId(m_config->GetLanguageSetting());
    body["auto_run"] = m_config->GetAutoRun();
    body["changed_at"] = m_config->GetSettingsChangedAt();
    const std::string token = m_token ? m_token() : std::string();
    if (token.empty())
        return;  // (signed out: the choice goes up after the next profile load)
    std::future<std::string> reply = m_client->PostUserSettingsAsync(body.dump(), token);
    // The outcome is not used; the upload is neither retried nor checked.
    m_workers.WaitFor(reply, m_timings.uploadWait);  // (ends early at Stop)
    // (the reply is not read; a late one is waited for where `reply` goes away)
}
