// The update worker: the road from the version checks to the start of the web helper or the launcher.
//
// It runs once, on its own thread, while the progress window is open, and reports every step through
// the window's view. Everything it does to the outside world that tests need to see or replace (starting
// programs, message boxes, waiting, the temporary folder, ending the launcher) goes through
// UpdaterServices.
#pragma once

#include "platform/paths.h"
#include "platform/process.h"
#include "updater/progress_view.h"
#include "updater/reply_text.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace updater {

// The update program's own version, compared with the back end's.
inline constexpr std::string_view kUpdaterVersion = HALVANE_UPDATER_VERSION;

// File and folder names in the launcher folder.
inline constexpr const char* kUpdaterPackageName = "updater_update.zip";
inline constexpr const char* kUpdaterUnpackFolderName = "_updater_update";
inline constexpr const char* kLauncherPackageName = "launcher_update.zip";
inline constexpr const char* kLauncherUnpackFolderName = "_update";
// Stands in the launcher folder while a launcher package is being copied over the installation: its
// version, then the package's SHA-256 from the version reply (empty when the reply had none), one per
// line. A run that finds it finishes that copy before it starts anything: from the kept package, unpacked
// afresh, when the reply names the same version and checksum and the kept package has that checksum;
// otherwise from a new download.
inline constexpr const char* kUnfinishedUpdateName = "_update.unfinished";
// The folder of the temporary copy inside the private temporary folder.
inline constexpr const char* kTempCopyFolderName = "KZLUpdaterTemp";

struct UpdaterServices
{
    // Starts a program that runs with our rights (the temporary copy of the update program).
    std::function<platform::ProcessStartResult(const platform::ProcessStartOptions&)> startProgram;
    // Starts the web helper or the launcher, which must run as the user who started the update program.
    std::function<platform::ProcessStartResult(const platform::ProcessStartOptions&)> startUserProgram;
    // Shows a message box and returns once it is dismissed.
    std::function<void(const MessageBoxRequest&)> showMessage;
    // Waits; false when the user closed the window meanwhile.
    std::function<bool(std::chrono::milliseconds)> wait;
    // The private temporary folder: home of the temporary copy and working folder of started programs.
    std::function<platform::FolderResult()> tempFolder;
    // Ends a running launcher of `launcherFolder`.
    std::function<void(const std::filesystem::path& launcherFolder)> killLauncher;
};

struct UpdaterContext
{
    std::filesystem::path ownPath;         // the running update program
    std::filesystem::path launcherFolder;  // its folder, which is the installation
    ServerAddress server;
    bool skipSelfUpdate = false;           // "--skip-update-self" was given
    ProgressView* view = nullptr;
    UpdaterServices services;
    // The update-program package and its unpack folder, removed by the hand-over to a temporary copy.
    std::filesystem::path cleanupZip;
    std::filesystem::path cleanupDir;
};

// How the road ended.
enum class RoadEnd
{
    Closed,            // it asked the window to close (after starting a program, or after a failure)
    HandedOver,        // a temporary copy of the new update program took over; the window is asked to close
    HandOverFailed,    // the temporary copy could not be made or started; the window stays open
    Cancelled,         // the user closed the window
};

// The worker's body.
RoadEnd UpdateThread(UpdaterContext& context);

// Writes the marker kUnfinishedUpdateName in `launcherFolder`: the copy over the installation of launcher
// `version` from the package whose checksum the version reply gave as `sha256` (may be empty) has begun.
// False when it cannot be written.
bool MarkUpdateUnfinished(const std::filesystem::path& launcherFolder, const std::string& version, std::string sha256);

// "%d.%d.%d.%d" of the version marker in the file at `path`; "0.0.0.0" when the file is missing or has
// no marker.
std::string GetFileVersionString(const std::filesystem::path& path);

// Copies `newProgram` to the temporary folder and starts that copy with "--replace-me" `target`, after
// removing the context's cleanup package and folder. True when the copy runs (after a wait of 500 ms);
// otherwise the failure has been shown in a message box.
bool RunTempUpdater(UpdaterContext& context, const std::filesystem::path& newProgram, const std::filesystem::path& target);

// Starts the web helper (current or former name) without arguments, or when there is none or it cannot
// be started, the launcher (StartLauncherExe). Both run in the temporary folder.
void StartLauncher(UpdaterContext& context);

// Starts the launcher (current or former name) with "--skip-update"; when there is none, says so in a
// message box.
void StartLauncherExe(UpdaterContext& context);

// Services for a real run: programs start detached, message boxes and waits go through `view`.
// `startUserProgram` is left to the caller.
UpdaterServices DefaultServices(ProgressView& view);

} // namespace updater
