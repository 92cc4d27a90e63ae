// The launcher-update check behind the product menu's "check_updates", and the hand-overs of the dialogs
// that end the launcher: to the update program and to the web helper.
//
// The check asks the back end for the launcher's current version on a worker thread. The worker shares
// only a small state object with the dialogs (held by both through a shared pointer), so a worker that
// ends late touches nothing the controller freed; the controller also joins it at shut-down.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/ui_app.h"

class NetworkClient;

// The launcher's own version, as the back end's "/api/launcher/version" is compared with it.
extern const char* const kLauncherVersion;
inline constexpr const char* kLauncherVersionPath = "/api/launcher/version";

// The update dialogs' flags and timer, shared between the dialogs (UI thread) and the worker.
struct UpdateDialogFlags
{
    bool showUpdateCheckDialog = false;
    bool showNoUpdateDialog = false;
    bool showUpdateDialog = false;
    float updateDialogTimer = 0.0f;
};

// Whether the reply of "/api/launcher/version" offers another launcher: a JSON object whose "version" is a
// non-empty string other than `ownVersion` and whose "url" is a non-empty string. Anything else (empty,
// not JSON, keys missing or not strings) offers nothing.
bool IsLauncherUpdateOffered(std::string_view reply, std::string_view ownVersion = kLauncherVersion);

class UpdateCheck
{
public:
    UpdateCheck();
    ~UpdateCheck(); // joins the worker
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Shows the checking dialog and starts the worker, which asks `network` for `path` and then shows the
    // no-update or the update dialog. Does nothing while the checking dialog is shown. Without a client the
    // answer is "no update".
    void Start(NetworkClient* network, const std::string& path = kLauncherVersionPath);
    // Waits for a running worker.
    void Join();

    // A copy of the flags, taken under their lock (all three written together by the worker).
    UpdateDialogFlags Flags() const;
    // Changes the flags under their lock.
    template <typename Change>
    void Update(Change&& change)
    {
        std::lock_guard<std::mutex> lock(m_shared->dialogMutex);
        change(m_shared->flags);
    }

private:
    struct Shared
    {
        std::mutex dialogMutex;
        UpdateDialogFlags flags;
    };
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};

// How a dialog's hand-over timer advances: adds `dt` and reports whether it reached `limit`.
bool AdvanceHandOverTimer(float& timer, float dt, float limit);

// Starts "RVO-UpdateService" from the launcher's folder with no arguments (in our own working directory)
// when the file exists; true when it was started. The caller quits either way.
bool StartUpdateProgram(const std::filesystem::path& executablePath, const HandOverActions& actions);
// Starts "RVO-ClientWebHelper" from the launcher's folder with `arguments` and that folder as working
// directory when the file exists; true when it was started.
bool StartWebHelper(const std::filesystem::path& executablePath, const std::vector<std::string>& arguments,
                    const HandOverActions& actions);
