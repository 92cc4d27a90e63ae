// The user's settings kept on the back end: theme, language and autostart, fetched after each profile
// load and written into the configuration store ("config.json"), and the upload of the launcher's
// settings (which nothing calls yet).
//
// The values are only stored: switching the theme or language in use, or the autostart entry, is not
// done here.
//
// Threads: LoadUserSettings may be called from any thread (the profile worker calls it); the download
// runs on a worker of the service, which Stop ends and joins (AppCore::Shutdown, after
// NetworkClient::CancelTransfers so a running request ends at once).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "online/worker_group.h"

class ConfigManager;
class NetworkClient;

// Waits of the service; tests shorten them.
struct UserSettingsTimings
{
    std::chrono::milliseconds downloadWait{10000};  // longest wait for the settings reply
    std::chrono::milliseconds uploadWait{5000};     // longest wait for the upload's reply
};

class UserSettingsService
{
public:
    // `token` returns the account's login token at the time of a request.
    UserSettingsService(NetworkClient* client, ConfigManager* config, std::function<std::string()> token,
                        UserSettingsTimings timings = {});
    // Stops and joins the worker.
    ~UserSettingsService();
    UserSettingsService(const UserSettingsService&) = delete;
    UserSettingsService& operator=(const UserSettingsService&) = delete;

    // Starts the download of "/api/user/data/settings" unless one runs, the token is empty or the service
    // is stopped. The reply is applied by ApplySettingsReply and "config.json" is written. A reply that
    // is late (10 s), empty or not JSON applies nothing; a failed download is tried again at the next call.
    void LoadUserSettings();
    // Whether a download runs.
    bool IsLoading() const;

    // Posts the 16 launcher settings ("theme", "language" as "ru"/"en", the layout values of the
    // configuration's UISettings, "auto_run", "animation_speed", "enable_animations") with the token,
    // waiting at most 5 s on this thread; the reply is ignored.
    void UploadUserSettings();

    // Ends and joins the worker; later downloads are refused.
    void Stop();

    // Applies a settings reply to `config`, in the order "theme" (an integer 0..20, other values
    // ignored), "language" ("ru": 1, any other text: 0), "auto_run" (a boolean), each only when present,
    // then SaveConfig. A reply that is not JSON or holds a key of the wrong type logs
    // "Failed to parse cloud settings: %s" and writes nothing (keys applied before stay in the store).
    // True when "config.json" was written.
    static bool ApplySettingsReply(const std::string& reply, ConfigManager& config);

private:
    NetworkClient* m_client;
    ConfigManager* m_config;
    std::function<std::string()> m_token;
    UserSettingsTimings m_timings;
    std::atomic<bool> m_loading{false};
    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
