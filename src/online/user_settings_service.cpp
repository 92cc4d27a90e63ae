// The settings download and upload.

#include "online/user_settings_service.h"

#include <cstdint>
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
    const std::string token = m_token ? m_token() : std::string();
    if (token.empty() || m_workers.IsStopping())
        return;
    bool idle = false;
    if (!m_loading.compare_exchange_strong(idle, true))
        return;

    // (a std::function must be copyable, a future is not: the worker shares it)
    auto pending = std::make_shared<std::future<std::string>>(m_client->GetUserSettingsAsync(token));
    const bool started = m_workers.Start([this, pending] {
        if (m_workers.WaitFor(*pending, m_timings.downloadWait) == online::WaitOutcome::Ready)
        {
            std::string reply;
            try
            {
                reply = pending->get();
            }
            catch (const std::exception& e)
            {
                LogMessage(LogLevel::Error, "Settings request failed: %s", e.what());
            }
            if (!reply.empty())
                ApplySettingsReply(reply, *m_config);
        }
        m_loading.store(false);
    });
    if (!started)
        m_loading.store(false);
}

bool UserSettingsService::ApplySettingsReply(const std::string& reply, ConfigManager& config)
{
    try
    {
        const json doc = json::parse(reply);
        if (const auto theme = doc.find("theme"); theme != doc.end())
        {
            // (a fraction such as 5.7 is no theme number: ignored like one out of range; a text fails)
            if (theme->is_number_integer())
            {
                const std::int64_t value = theme->get<std::int64_t>();
                if (IsThemeId(value))
                    config.SetTheme(static_cast<int>(value));
            }
            else if (!theme->is_number())
                theme->get<int>();  // (throws the type error)
        }
        if (const auto language = doc.find("language"); language != doc.end())
            config.SetLanguageSetting(LanguageIdFromCode(language->get<std::string>()));
        if (const auto autoRun = doc.find("auto_run"); autoRun != doc.end())
            config.SetAutoRun(autoRun->get<bool>());
    }
    catch (const std::exception& e)
    {
        LogMessage(LogLevel::Error, "Failed to parse cloud settings: %s", e.what());
        return false;
    }
    config.SaveConfig();
    return true;
}

void UserSettingsService::UploadUserSettings()
{
    const UISettings ui = m_config->GetUISettings();
    const json body = {
        {"theme", m_config->GetTheme()},
        {"language", LanguageCodeFromId(m_config->GetLanguageSetting())},
        {"play_button_width", ui.play_button_width},
        {"gear_button_size", ui.gear_button_size},
        {"gear_button_padding", ui.gear_button_padding},
        {"title_bar_height", ui.title_bar_height},
        {"window_min_width", ui.window_min_width},
        {"window_min_height", ui.window_min_height},
        {"auto_run", m_config->GetAutoRun()},
        {"left_panel_width", ui.left_panel_width},
        {"right_panel_width", ui.right_panel_width},
        {"library_icon_size", ui.library_icon_size},
        {"library_columns", ui.library_columns},
        {"ruzod_columns", ui.ruzod_columns},
        {"animation_speed", ui.animation_speed},
        {"enable_animations", ui.enable_animations},
    };
    const std::string token = m_token ? m_token() : std::string();
    std::future<std::string> reply = m_client->PostUserSettingsAsync(body.dump(), token);
    reply.wait_for(m_timings.uploadWait);
    // (the reply is not read; a late one is waited for where `reply` goes away)
}
