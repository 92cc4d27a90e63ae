// The user's settings kept on the back end: theme, language and autostart, fetched after each profile
// load, and the upload of the launcher's settings after each choice in the settings window.
//
// One rule decides between the back end's settings and config.json, the same at every start: the user's
// latest choice wins. Each side carries the time of its choice ("changed_at" in the upload, the
// configuration's settings-changed time); arrived settings that are newer are adopted, and the screens
// switch to them in the same frame (never written into config.json unseen); a newer local choice is
// uploaded; with equal times (a new user on both sides included) nothing changes.
//
// Threads: LoadUserSettings may be called from any thread (the profile worker calls it); the download and
// StartUpload run on workers of the service, which Stop ends and joins (AppCore::Shutdown, after
// NetworkClient::CancelTransfers so a running request ends at once). The UI thread takes what arrived
// (TakeArrivedSettings) and adopts it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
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

// What a settings reply holds: each value only when present and valid.
struct CloudSettings
{
    std::optional<int> theme;     // a theme number 0..kLastThemeId
    std::optional<int> language;  // a LanguageId
    std::optional<bool> autoRun;
    std::int64_t changedAt = 0;   // "changed_at": when the user chose them (seconds since 1970); 0 when unknown
};

// What to do with settings that arrived from the back end.
enum class SettingsSync
{
    Keep,    // the same choice on both sides (or no choice on either): nothing to do
    Adopt,   // the back end holds the newer choice: take it and switch to it
    Upload,  // the local choice is newer: send it
};

// The rule between the local choice (made at `localChangedAt`, 0 = never) and the arrived one.
SettingsSync ChooseSettingsSync(std::int64_t localChangedAt, const CloudSettings& arrived);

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
    // is stopped. A parsed reply waits for TakeArrivedSettings. A reply that is late (10 s), empty or not
    // JSON brings nothing; a failed download is tried again at the next call.
    void LoadUserSettings();
    // Whether a download runs.
    bool IsLoading() const;
    // The settings of the last reply, once (UI thread, every frame); nothing while none is waiting.
    std::optional<CloudSettings> TakeArrivedSettings();

    // Posts the 16 launcher settings ("theme", "language" as "ru"/"en", the layout values of the
    // configuration's UISettings, "auto_run", "animation_speed", "enable_animations") and "changed_at",
    // the time of the user's choice, with the token, waiting at most 5 s on this thread; the reply is
    // ignored.
    void UploadUserSettings();
    // UploadUserSettings on a worker of the service, so the window does not wait (UI thread).
    void StartUpload();

    // Ends and joins the worker; later downloads are refused.
    void Stop();

    // Reads a settings reply: "theme" (an integer 0..kLastThemeId, other numbers ignored), "language"
    // ("ru": 1, any other text: 0), "auto_run" (a boolean), "changed_at" (an integer, else 0), each only
    // when present. A reply that is not JSON or holds a key of the wrong type logs
    // "Failed to parse cloud settings: %s" and gives nothing.
    static std::optional<CloudSettings> ParseSettingsReply(const std::string& reply);
    // Stores adopted settings and their time in `config` and writes "config.json". The caller switches
    // the theme, the language and the autostart entry in use.
    static void AdoptSettings(const CloudSettings& settings, ConfigManager& config);

private:
    NetworkClient* m_client;
    ConfigManager* m_config;
    std::function<std::string()> m_token;
    UserSettingsTimings m_timings;
    std::atomic<bool> m_loading{false};
    std::mutex m_arrivedMutex;
    std::optional<CloudSettings> m_arrived;  // under m_arrivedMutex
    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
