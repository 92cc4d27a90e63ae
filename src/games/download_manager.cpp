// The download queue and the installation of one game (see download_manager.h).
//
// Index
// [SECTION] Speed sampling
// [SECTION] Queue, pump and getters
// [SECTION] Installation
// [SECTION] Unpacking and merging

#include "games/download_manager.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/logger.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "games/manifest.h"
#include "games/shortcuts.h"
#include "games/staging_folder.h"
#include "online/network_client.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

namespace {

using Clock = DownloadTask::Clock;

bool HasReturned(const std::future<void>& worker)
{
    return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A task that has ended: it may be forgotten or replaced at once. Completed and Failed are the worker's
// last touch of the task (after them it only returns), so a task shows as ended exactly when it is;
// a Cancelled one (set from outside) has ended once its worker, if it had one, has returned.
bool IsFinished(const DownloadTask& task)
{
    const DownloadState state = task.state.load();
    if (state == DownloadState::Completed || state == DownloadState::Failed)
        return true;
    return state == DownloadState::Cancelled && (!task.future.valid() || HasReturned(task.future));
}

// A failed task the pump keeps for the user to see: it has a reason. (A cancelled download also ends
// Failed, with an empty text, and nobody needs to be told about it.)
bool IsKeptFailure(const DownloadTask& task)
{
    return task.state.load() == DownloadState::Failed && !task.error.empty();
}

// A folder path without a trailing separator, so that parent_path climbs one real level.
fs::path WithoutTrailingSeparator(const fs::path& folder)
{
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

// Where an installation's staging folder is. "downloading" (or the staging folder itself) may be the
// user's link to a folder of theirs: `downloading` and `folder` are the real paths the check resolved.
struct StagingPlace
{
    fs::path library;      // the library's real path
    fs::path downloading;  // the real path of its "downloading"
    std::string name;      // the appid
    fs::path folder;       // the real path of the staging folder
};

// What the installation made in its staging folder goes: the package with its validator unless
// `keepPackage` (a later attempt resumes it), and the unpack folder; then the staging folder and
// "downloading" when they are real folders of ours with nothing left in them. A staging folder that is a
// real folder of ours goes whole with the package; one that is the user's link to a folder of theirs
// keeps everything but our names, and a link at either name stays with the folder it leads to.
void ClearStaging(const StagingPlace& place, bool keepPackage)
{
    const auto removed = [&](const platform::OwnRemovalResult& result, const fs::path& what) {
        if (result.outcome == platform::OwnRemoval::Failed)
            LogMessage(LogLevel::Warn, "RunTask: cannot remove %s: %s", what.c_str(), result.error.c_str());
        return result.outcome;
    };
    const fs::path ours = place.downloading / place.name;
    if (keepPackage || removed(platform::RemoveOwnFolder(place.downloading, place.name), ours) == platform::OwnRemoval::NotOurs)
    {
        removed(platform::RemoveOwnFolder(place.folder, kExtractFolderName), place.folder / kExtractFolderName);
        const fs::path validator = fs::path(NetworkClient::DownloadValidatorPath(kPackageFileName)).filename();
        if (!keepPackage)
            for (const fs::path& file : {fs::path(kPackageFileName), validator})
                removed(platform::RemoveOwnFile(place.folder, file), place.folder / file);
        removed(platform::RemoveOwnEmptyFolder(place.downloading, place.name), ours);
    }
    RemoveEmptyStagingFolder(place.library);
}

} // namespace

bool IsFinalState(DownloadState state)
{
    return state == DownloadState::Completed || state == DownloadState::Failed || state == DownloadState::Cancelled;
}

InstallFolders InstallFoldersOf(const std::string& targetFolder, bool isDlc)
{
    if (!isDlc)
        return {fs::path(targetFolder), "common"};
    const fs::path base = WithoutTrailingSeparator(targetFolder);
    const fs::path library = base.parent_path().parent_path();
    return {library, base.lexically_relative(library)};
}

platform::FolderResult CheckInstallFolders(const std::string& targetFolder, bool isDlc)
{
    const InstallFolders folders = InstallFoldersOf(targetFolder, isDlc);
    return platform::CheckTrustedFolder(folders.library, folders.below);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Speed sampling
//-----------------------------------------------------------------------------------------------------------

namespace {

// One sample of `done` bytes at `now` against the last sample, once the interval has passed.
void TakeSpeedSample(DownloadTask& task, std::vector<float>& history, std::atomic<float>& speed,
                     Clock::time_point& lastTime, std::uint64_t& lastBytes, std::uint64_t done, Clock::time_point now)
{
    if (done < lastBytes)
    {
        // (a new attempt counts from its own start: no speed can be told from this report)
        lastTime = now;
        lastBytes = done;
        return;
    }
    if (now - lastTime < kSpeedSampleInterval)
        return;
    const float elapsed = std::chrono::duration<float>(now - lastTime).count();
    const float sample = static_cast<float>(done - lastBytes) / elapsed;
    speed.store(sample);
    {
        std::lock_guard lock(task.speedMutex);
        history.push_back(sample);
        if (history.size() > kSpeedHistoryLimit)
            history.erase(history.begin());
    }
    lastTime = now;
    lastBytes = done;
}

} // namespace

void RecordDownloadProgress(DownloadTask& task, std::uint64_t done, std::uint64_t total, Clock::time_point now)
{
    task.downloadedBytes.store(done);
    task.totalBytes.store(total);
    if (task.downloadStart == Clock::time_point{})
    {
        task.downloadStart = now;
        task.lastSampleTime = now;
        task.lastSampleBytes = done;
        return;
    }
    TakeSpeedSample(task, task.speedHistory, task.speed, task.lastSampleTime, task.lastSampleBytes, done, now);
}

void StartExtractSampling(DownloadTask& task, Clock::time_point now)
{
    task.extractLastSampleTime = now;
    task.lastExtractBytes = 0;
    std::lock_guard lock(task.speedMutex);
    task.extractSpeedHistory.clear();
}

void RecordExtractProgress(DownloadTask& task, std::uint64_t done, Clock::time_point now)
{
    TakeSpeedSample(task, task.extractSpeedHistory, task.extractSpeed, task.extractLastSampleTime,
                    task.lastExtractBytes, done, now);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Queue, pump and getters
//-----------------------------------------------------------------------------------------------------------

DownloadManager::DownloadManager(NetworkClient* network, GameManager* gameManager)
    : m_network(network), m_gameManager(gameManager)
{
}

DownloadManager::~DownloadManager()
{
    Shutdown();
}

void DownloadManager::AddTask(int appid, const std::string& name, const std::string& downloadUrl,
                              const std::string& manifestUrl, const std::string& targetFolder,
                              bool createDesktopShortcut, bool createStartMenuShortcut, int isDlc)
{
    if (m_gameManager && m_gameManager->IsGameInstalled(appid))
    {
        LogMessage(LogLevel::Warn, "Game %d already installed", appid);
        return;
    }
    auto task = std::make_shared<DownloadTask>();
    task->appid = appid;
    task->name = name;
    task->downloadUrl = downloadUrl;
    task->manifestUrl = manifestUrl;
    task->targetFolder = targetFolder;
    task->createDesktopShortcut = createDesktopShortcut;
    task->createStartMenuShortcut = createStartMenuShortcut;
    task->isDlc = isDlc;
    const std::string target = isDlc || !targetFolder.empty() || !m_gameManager ? targetFolder : m_gameManager->GetDefaultLibraryPath();
    task->library = InstallFoldersOf(target, isDlc != 0).library;

    std::shared_ptr<DownloadTask> replaced;  // (let go after the lock)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_tasks.find(appid);
        if (it != m_tasks.end())
        {
            // A second task would install the game twice and take the first one's place in the map.
            if (!IsFinished(*it->second))
            {
                LogMessage(LogLevel::Warn, "Game %d already queued", appid);
                return;
            }
            LetGoOfWorker(*it->second);
            replaced = std::move(it->second);
        }
        // (claimed before the removals are looked at, as a removal claims its folder before it looks here)
        m_tasks[appid] = task;
        m_missingShortcuts.erase(appid);
    }
    if (m_removedLibraries.Holds(task->library))
    {
        Fail(*task, "Library folder is being removed",
             "Installation of game " + std::to_string(appid) + " refused: its library " + task->library.string() +
                 " is being removed");
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (FindTask(appid) == task.get() && task->state.load() == DownloadState::Downloading)
            m_queue.push_back(task);
    }
    ProcessQueue();
}

bool DownloadManager::BeginLibraryRemoval(const std::string& libraryFolder)
{
    // (claimed before the tasks are looked at, as AddTask claims its task before it looks here)
    if (m_removedLibraries.Begin(libraryFolder, [&] { return IsInstallingIn(libraryFolder); }))
        return true;
    LogMessage(LogLevel::Warn, "Library %s is not removed: a game is being installed into it", libraryFolder.c_str());
    return false;
}

void DownloadManager::EndLibraryRemoval(const std::string& libraryFolder)
{
    m_removedLibraries.Remove(libraryFolder);
}

bool DownloadManager::IsInstallingIn(const std::string& libraryFolder) const
{
    std::vector<fs::path> installing;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [appid, task] : m_tasks)
            if (!IsFinished(*task))
                installing.push_back(task->library);
    }
    // (compared on disk outside the lock, which the screens take every frame)
    return std::any_of(installing.begin(), installing.end(),
                       [&](const fs::path& library) { return IsSameOrInsideFolder(library, libraryFolder); });
}

void DownloadManager::ProcessQueue()
{
    std::lock_guard lock(m_mutex);
    if (m_stopping.load() || m_busy.load() || m_queue.empty())
        return;
    for (const auto& [appid, task] : m_tasks)
        if (task->future.valid())
            return;  // (the pump has not forgotten the last one yet)

    std::shared_ptr<DownloadTask> task = m_queue.front();
    m_queue.pop_front();
    m_busy.store(true);
    // The worker holds the task only while it runs: a strong reference in the callable would keep the
    // task and its own future alive for ever.
    std::weak_ptr<DownloadTask> weak = task;
    try
    {
        task->future = std::async(std::launch::async, [this, weak] {
            if (const std::shared_ptr<DownloadTask> running = weak.lock())
                RunTask(running);
            m_busy.store(false);
            ProcessQueue();
        });
    }
    catch (const std::system_error& error)
    {
        m_busy.store(false);
        task->error = "Installation failed";
        task->state.store(DownloadState::Failed);
        LogMessage(LogLevel::Error, "ProcessQueue: cannot start the worker for game %d: %s", task->appid, error.what());
    }
}

void DownloadManager::Update()
{
    std::vector<std::shared_ptr<DownloadTask>> finished;  // (destroyed after the lock)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_endingWorkers, HasReturned);
        for (auto it = m_tasks.begin(); it != m_tasks.end();)
        {
            DownloadTask& task = *it->second;
            if (!IsFinished(task))
                ++it;
            else if (IsKeptFailure(task))
            {
                // (letting go of its worker lets the next task start)
                LetGoOfWorker(task);
                ++it;
            }
            else
            {
                LetGoOfWorker(task);
                finished.push_back(std::move(it->second));
                it = m_tasks.erase(it);
            }
        }
    }
    finished.clear();
    ProcessQueue();
}

bool DownloadManager::Retry(int appid)
{
    std::string name, downloadUrl, manifestUrl, targetFolder;
    bool desktopShortcut = false, startMenuShortcut = false;
    int isDlc = 0;
    {
        std::lock_guard lock(m_mutex);
        const DownloadTask* failed = FindTask(appid);
        if (!failed || !IsFinished(*failed) || failed->state.load() != DownloadState::Failed)
            return false;
        name = failed->name;
        downloadUrl = failed->downloadUrl;
        manifestUrl = failed->manifestUrl;
        targetFolder = failed->targetFolder;
        desktopShortcut = failed->createDesktopShortcut;
        startMenuShortcut = failed->createStartMenuShortcut;
        isDlc = failed->isDlc;
    }
    LogMessage(LogLevel::Info, "Retrying installation of game %d", appid);
    AddTask(appid, name, downloadUrl, manifestUrl, targetFolder, desktopShortcut, startMenuShortcut, isDlc);
    return true;
}

void DownloadManager::DismissFailed(int appid)
{
    std::shared_ptr<DownloadTask> dismissed;  // (let go after the lock)
    std::lock_guard lock(m_mutex);
    auto it = m_tasks.find(appid);
    if (it == m_tasks.end() || !IsFinished(*it->second) || it->second->state.load() != DownloadState::Failed)
        return;
    LetGoOfWorker(*it->second);
    dismissed = std::move(it->second);
    m_tasks.erase(it);
}

void DownloadManager::CancelDownload(int appid)
{
    std::lock_guard lock(m_mutex);
    DownloadTask* task = FindTask(appid);
    if (!task)
        return;
    task->state.store(DownloadState::Cancelled);
    std::erase_if(m_queue, [task](const std::shared_ptr<DownloadTask>& queued) { return queued.get() == task; });
}

void DownloadManager::Shutdown()
{
    std::vector<std::shared_ptr<DownloadTask>> started;
    std::vector<std::future<void>> ending;
    {
        std::lock_guard lock(m_mutex);
        m_stopping.store(true);
        m_queue.clear();
        for (const auto& [appid, task] : m_tasks)
            if (task->future.valid())
                started.push_back(task);
        ending.swap(m_endingWorkers);
    }
    // (outside the lock: the worker's last step takes it)
    for (const std::shared_ptr<DownloadTask>& task : started)
        task->future.wait();
    for (const std::future<void>& worker : ending)
        worker.wait();
}

void DownloadManager::LetGoOfWorker(DownloadTask& task)
{
    if (task.future.valid() && !HasReturned(task.future))
        m_endingWorkers.push_back(std::move(task.future));
    task.future = std::future<void>();
}

DownloadTask* DownloadManager::FindTask(int appid) const
{
    auto it = m_tasks.find(appid);
    return it == m_tasks.end() ? nullptr : it->second.get();
}

DownloadState DownloadManager::GetState(int appid) const
{
    std::lock_guard lock(m_mutex);
    const DownloadTask* task = FindTask(appid);
    return task ? task->state.load() : DownloadState::None;
}

float DownloadManager::GetProgress(int appid) const
{
    std::lock_guard lock(m_mutex);
    const DownloadTask* task = FindTask(appid);
    if (!task)
        return 0.0f;
    const std::uint64_t total = task->totalBytes.load();
    return total == 0 ? 0.0f : static_cast<float>(task->downloadedBytes.load()) / static_cast<float>(total);
}

float DownloadManager::GetDownloadSpeed(int appid) const
{
    std::lock_guard lock(m_mutex);
    const DownloadTask* task = FindTask(appid);
    return task ? task->speed.load() : 0.0f;
}

float DownloadManager::GetExtractSpeed(int appid) const
{
    std::lock_guard lock(m_mutex);
    const DownloadTask* task = FindTask(appid);
    return task ? task->extractSpeed.load() : 0.0f;
}

std::string DownloadManager::GetError(int appid) const
{
    std::lock_guard lock(m_mutex);
    const DownloadTask* task = FindTask(appid);
    return task ? task->error : std::string();
}

std::vector<float> DownloadManager::CopyHistory(int appid, std::vector<float> DownloadTask::*history) const
{
    std::lock_guard lock(m_mutex);
    DownloadTask* task = FindTask(appid);
    if (!task)
        return {};
    std::lock_guard speedLock(task->speedMutex);
    return task->*history;
}

std::vector<float> DownloadManager::GetDownloadSpeedHistory(int appid) const
{
    return CopyHistory(appid, &DownloadTask::speedHistory);
}

std::vector<float> DownloadManager::GetExtractSpeedHistory(int appid) const
{
    return CopyHistory(appid, &DownloadTask::extractSpeedHistory);
}

bool DownloadManager::DesktopShortcutFailed(int appid) const
{
    std::lock_guard lock(m_mutex);
    return m_missingShortcuts.contains(appid);
}

void DownloadManager::DismissShortcutNotice(int appid)
{
    std::lock_guard lock(m_mutex);
    m_missingShortcuts.erase(appid);
}

void DownloadManager::SetUserEnvironment(platform::UserEnvironment environment)
{
    std::lock_guard lock(m_mutex);
    m_environment = std::move(environment);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Installation
//-----------------------------------------------------------------------------------------------------------

void DownloadManager::RunTask(const std::shared_ptr<DownloadTask>& task)
{
    try
    {
        Install(*task);
    }
    catch (const std::exception& error)
    {
        LogMessage(LogLevel::Error, "RunTask: installation of game %d failed: %s", task->appid, error.what());
        Fail(*task, "Installation failed");
    }
}

void DownloadManager::Fail(DownloadTask& task, const std::string& error, const std::string& logLine)
{
    if (!logLine.empty())
        LogMessage(LogLevel::Error, "%s", logLine.c_str());
    std::lock_guard lock(m_mutex);
    task.error = error;
    task.state.store(DownloadState::Failed);
}

bool DownloadManager::RefuseUntrustedFolder(DownloadTask& task, const platform::FolderResult& checked)
{
    if (!platform::IsTrustRefusal(checked))
        return false;
    Fail(task, platform::UntrustedFolderReason(checked.problems.front()),
         "Installation of game " + std::to_string(task.appid) + " refused: " + checked.error);
    return true;
}

void DownloadManager::Install(DownloadTask& task)
{
    const int appid = task.appid;
    const std::string id = std::to_string(appid);
    if (!m_gameManager)
    {
        Fail(task, "GameManager is null");
        return;
    }
    LogMessage(LogLevel::Info, "Downloading game %d: %s", appid, task.name.c_str());
    if (task.state.load() == DownloadState::Cancelled)
    {
        Fail(task, "");
        return;
    }

    // The library decides where the staging folder lies, so it is settled before anything is fetched.
    const bool isDlc = task.isDlc != 0;
    if (isDlc && task.targetFolder.empty())
    {
        Fail(task, "DLC: target folder is empty", "DLC installation failed: targetFolder is empty");
        return;
    }
    const std::string target = isDlc || !task.targetFolder.empty() ? task.targetFolder : m_gameManager->GetDefaultLibraryPath();
    if (target.empty())
    {
        Fail(task, "No library folder selected");
        return;
    }
    const InstallFolders folders = InstallFoldersOf(target, isDlc);
    std::error_code ec;
    platform::CreateFolders(folders.library, ec);
    // Whoever else may change the library, a folder above it, or the folder the files go into could put
    // their own program in place of the game: such a place is refused before anything is fetched, and
    // nothing in it is touched. The library is resolved to its real path once, and everything below goes
    // by that path: a link on the way turned meanwhile cannot lead the files elsewhere.
    const platform::FolderResult libraryChecked = platform::CheckTrustedFolder(folders.library);
    if (RefuseUntrustedFolder(task, libraryChecked))
        return;
    // (the failure names the folder that could not be made or used)
    const auto cannotCreate = [&](const platform::FolderResult& result, const fs::path& folder) {
        Fail(task, CannotCreateStagingReason(result, folder), "Cannot create download folder for game " + id + ": " + result.error);
    };
    if (!libraryChecked.Ok())
    {
        cannotCreate(libraryChecked, folders.library);
        return;
    }
    if (RefuseUntrustedFolder(task, platform::CheckTrustedFolder(libraryChecked.path, folders.below)))
        return;
    const fs::path library = libraryChecked.path;
    // The staging folder lasts from one attempt to the next (a download is resumed), so it must be ours
    // alone: what another user could change would be installed as the game. ("downloading" may be the
    // user's link to a folder of theirs: the staging folder is made in the folder it leads to.)
    const platform::FolderResult downloading = platform::EnsureOwnFolders(library, kStagingFolderName);
    const platform::FolderResult staging = downloading.Ok() ? platform::EnsureOwnFolders(downloading.path, id) : downloading;
    if (!staging.Ok())
    {
        // (one that another user could change says so, and what to do about it: a "downloading" with a
        // default access list, or linked into or to a folder others can write; so does a link that leads
        // nowhere)
        Fail(task, StagingFolderRefusal(staging, library / kStagingFolderName / id),
             "Installation of game " + id + " refused: " + staging.error);
        return;
    }
    task.downloadDir = staging.path;
    const StagingPlace place{library, downloading.path, id, staging.path};
    const fs::path package = task.downloadDir / kPackageFileName;

    // Download (resumed from what an earlier attempt left).
    const NetworkClient::ProgressFunction downloadProgress = [&task](std::uint64_t done, std::uint64_t total) {
        RecordDownloadProgress(task, done, total, Clock::now());
    };
    const bool downloaded = m_network && m_network->DownloadFile(task.downloadUrl, package.string(), downloadProgress);
    const bool cancelled = task.state.load() == DownloadState::Cancelled;
    if (!downloaded || cancelled)
    {
        ClearStaging(place, true);
        Fail(task, cancelled ? "" : "Download failed");
        return;
    }

    // Manifest: its values become paths, so it is checked before anything is unpacked.
    const std::string manifestText = m_network->Get(task.manifestUrl, "");
    if (manifestText.empty())
    {
        Fail(task, "Manifest download failed", "Manifest download failed for game " + id);
        return;
    }
    const GameInfo manifest = GameManager::ParseManifest(manifestText);
    std::string problem;
    if (manifest.appid == 0 || manifest.apppath.empty())
        problem = "no appid or apppath";
    else if (manifest.appid != appid)
        problem = "it describes game " + std::to_string(manifest.appid);
    else
        problem = ValidateManifestPaths(manifest);
    if (!problem.empty())
    {
        LogMessage(LogLevel::Warn, "RunTask: manifest of game %d refused: %s", appid, problem.c_str());
        Fail(task, "Invalid manifest content", "Invalid manifest for game " + id);
        return;
    }

    task.manifestPath = library / ManifestFileName(appid);
    // ("common" is made by us where missing, so that in a library others may add names to (a sticky one)
    // nobody else's can appear there between the check below and the move)
    if (!isDlc)
        platform::CreateFolders(library / "common", ec);
    // The game's folder is known now: one of another user's, or open to others, is refused as it stands.
    // The files go to its real path.
    const fs::path below = isDlc ? folders.below : fs::path("common") / manifest.apppath;
    const platform::FolderResult installFolder = platform::CheckTrustedFolder(library, below);
    if (RefuseUntrustedFolder(task, installFolder))
        return;
    if (!installFolder.Ok())
    {
        Fail(task, "Cannot create game folder", "Cannot use the game folder of game " + id + ": " + installFolder.error);
        return;
    }
    task.installPath = installFolder.path;
    if (isDlc)
        LogMessage(LogLevel::Debug, "DLC: installPath='%s', manifestDest='%s'", task.installPath.c_str(),
                   task.manifestPath.c_str());

    // Unpacking goes into the staging folder (on the library's file system), so a failure leaves nothing
    // of the new game in the library.
    task.state.store(DownloadState::Installing);
    // (made anew: what an interrupted attempt left goes, its temporary files included; a new game's folder
    // is this one, renamed into place. The staging folder may be the user's link to a folder of theirs, where
    // a file or a link by that name is theirs: it stays, and is named)
    const platform::FolderResult extractFolder = platform::RemakeOwnFolder(task.downloadDir, kExtractFolderName);
    if (!extractFolder.Ok())
    {
        const std::optional<std::string> taken = StagingNameTaken(extractFolder, task.downloadDir / kExtractFolderName);
        Fail(task, taken ? *taken : "Cannot create game folder", "Cannot create game folder for game " + id + ": " + extractFolder.error);
        return;
    }
    const fs::path extractDir = extractFolder.path;
    StartExtractSampling(task, Clock::now());
    const UnzipProgress extractProgress = [&task](std::uint64_t done, std::uint64_t) {
        RecordExtractProgress(task, done, Clock::now());
    };
    if (!UnzipFile(package.string(), extractDir.string(), extractProgress, &m_stopping))
    {
        // A broken package must not be resumed by the next attempt; one stopped by shut-down is whole.
        ClearStaging(place, m_stopping.load());
        Fail(task, "Extraction failed", "Extraction failed for game " + id);
        return;
    }
    const std::string version = ResolveVersion(appid, manifest.version);

    // Into place: a new game folder in one rename; content merged into its base game file by file.
    fs::path source = extractDir;
    if (isDlc && fs::is_directory(extractDir / "common" / manifest.apppath, ec))
    {
        source = extractDir / "common" / manifest.apppath;
        LogMessage(LogLevel::Debug, "DLC: using common/%s as source", manifest.apppath.c_str());
    }
    else if (isDlc)
        LogMessage(LogLevel::Debug, "DLC: using extract root as source");
    const platform::ZipExtractResult moved = platform::MoveTreeInto(source, task.installPath);
    for (const std::string& skipped : moved.skipped)
        LogMessage(LogLevel::Warn, "RunTask: not written through a symlink in the game folder: %s", skipped.c_str());
    if (!moved.ok)
    {
        LogMessage(LogLevel::Error, "Error copying file: %s", moved.error.c_str());
        Fail(task, "Extraction failed", "Extraction failed for game " + id);
        return;
    }

    if (!CommitInstall(task, folders.library, manifestText, version))
        return;

    ClearStaging(place, false);

    // The list belongs to the UI thread: the frame rescans and merges the favourites.
    m_gameManager->RequestRescan();
    CreateShortcuts(task);

    LogMessage(LogLevel::Info, "Game %s installed successfully with version %s", task.name.c_str(), version.c_str());
    task.state.store(DownloadState::Completed);  // (the last touch of the task: see IsFinished)
}

bool DownloadManager::CommitInstall(DownloadTask& task, const fs::path& library, const std::string& manifestText,
                                    const std::string& version)
{
    // The version record first, then the data on disk, then the manifest, which makes the game installed.
    // A kill or power loss at any point leaves either no game or a complete one: without the manifest the
    // scan ignores the game folder and the stale version record.
    // (the game's copies in other library folders keep their own versions, and their offers)
    m_gameManager->Updates().SaveVersion(task.appid, version, library.string());
    const platform::FileWriteResult flushed = platform::FlushFileSystem(task.manifestPath.parent_path());
    if (!flushed.ok)
        LogMessage(LogLevel::Warn, "RunTask: %s", flushed.error.c_str());
    const platform::FileWriteResult written = platform::WriteFileAtomically(task.manifestPath, manifestText);
    if (!written.ok)
    {
        LogMessage(LogLevel::Warn, "RunTask: %s", written.error.c_str());
        Fail(task, "Cannot write manifest", "Cannot write manifest for game " + std::to_string(task.appid));
        return false;
    }
    m_gameManager->Updates().ClearAvailableUpdate(task.appid, library.string());
    return true;
}

void DownloadManager::CleanUpStaging(const std::vector<fs::path>& libraries)
{
    for (const fs::path& library : libraries)
    {
        // (what lies where others could have put it is not ours to remove)
        const platform::FolderResult libraryChecked = platform::CheckTrustedFolder(library);
        const platform::FolderResult trusted =
            libraryChecked.Ok() ? platform::CheckTrustedFolder(libraryChecked.path, kStagingFolderName) : libraryChecked;
        if (!trusted.Ok())
        {
            if (platform::IsTrustRefusal(trusted))
                LogMessage(LogLevel::Warn, "CleanUpStaging: leaving %s as it is: %s", library.c_str(), trusted.error.c_str());
            continue;
        }
        // Its real path, checked: a link turned meanwhile is not followed. It may be the folder the user's
        // link leads to, with their own files beside ours: only our names are looked at.
        const fs::path staging = trusted.path;
        std::error_code ec;
        for (auto it = fs::directory_iterator(staging, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            int appid = 0;
            const StagingName kind = ClassifyStagingName(name, &appid);
            if (kind == StagingName::Other)
                continue;
            // An installed game's whole folder goes (the kill came after the commit point), and so does a
            // game update's, which is never resumed; of any other game only its half-unpacked folder, so
            // that installing it again resumes the package.
            const bool whole = kind == StagingName::Update || (m_gameManager && m_gameManager->IsGameInstalled(appid));
            const platform::OwnRemovalResult removed =
                platform::RemoveOwnFolder(staging, whole ? fs::path(name) : fs::path(name) / kExtractFolderName);
            if (removed.outcome == platform::OwnRemoval::Removed && whole)
                LogMessage(LogLevel::Info, "CleanUpStaging: removed %s", it->path().c_str());
            else if (removed.outcome == platform::OwnRemoval::NotOurs)
                LogMessage(LogLevel::Warn, "CleanUpStaging: leaving %s as it is: not a folder of ours", it->path().c_str());
            else if (removed.outcome == platform::OwnRemoval::Failed)
                LogMessage(LogLevel::Warn, "CleanUpStaging: cannot remove %s: %s", it->path().c_str(), removed.error.c_str());
        }
        RemoveEmptyStagingFolder(libraryChecked.path);
    }
}

std::string DownloadManager::ResolveVersion(int appid, const std::string& manifestVersion) const
{
    const std::string url = m_network->BaseUrl() + "/api/games/" + std::to_string(appid) + "/update/info";
    const std::string reply = m_network->Get(url, "");
    if (reply.empty())
        return manifestVersion;
    try
    {
        const nlohmann::json info = nlohmann::json::parse(reply);
        if (!info.is_object() || !info.contains("version"))
            return manifestVersion;
        std::string version = info.at("version").get<std::string>();
        LogMessage(LogLevel::Info, "Using version from update info: %s", version.c_str());
        return version;
    }
    catch (const nlohmann::json::exception& error)
    {
        LogMessage(LogLevel::Warn, "Failed to parse version response: %s", error.what());
        return manifestVersion;
    }
}

std::optional<platform::UserEnvironment> DownloadManager::ShortcutEnvironment() const
{
    std::lock_guard lock(m_mutex);
    return m_environment;
}

bool DownloadManager::CreateGameDesktopShortcut(int appid, const std::string& title)
{
    const std::optional<platform::UserEnvironment> environment = ShortcutEnvironment();
    const bool created = environment ? CreateDesktopShortcut(appid, title, m_gameManager, *environment)
                                     : CreateDesktopShortcut(appid, title, m_gameManager);
    std::lock_guard lock(m_mutex);
    if (created)
        m_missingShortcuts.erase(appid);
    else
        m_missingShortcuts.insert(appid);
    return created;
}

void DownloadManager::CreateShortcuts(const DownloadTask& task)
{
    // Their failures are logged where they happen and do not fail the installation; a desktop shortcut
    // the user asked for and does not get is also told on the game's page.
    if (task.createDesktopShortcut)
        CreateGameDesktopShortcut(task.appid, task.name);
    const std::optional<platform::UserEnvironment> environment = ShortcutEnvironment();
    if (task.createStartMenuShortcut)
    {
        if (environment)
            CreateStartMenuShortcut(task.appid, task.name, m_gameManager, *environment);
        else
            CreateStartMenuShortcut(task.appid, task.name, m_gameManager);
    }
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Unpacking and merging
//-----------------------------------------------------------------------------------------------------------

bool DownloadManager::UnzipFile(const std::string& zipPath, const std::string& destination,
                                const UnzipProgress& progress, const std::atomic<bool>* cancel)
{
    LogMessage(LogLevel::Debug, "UnzipFile: extracting %s to %s", zipPath.c_str(), destination.c_str());
    // Game packages mark folders by a trailing separator only.
    platform::ZipExtractOptions options;
    options.directoryAttributeIsFolder = false;
    std::uint64_t total = 0;
    bool opened = false;
    options.progress = [&](std::uint64_t, std::uint64_t, std::uint64_t bytesDone, std::uint64_t bytesTotal) {
        opened = true;
        total = bytesTotal;
        if (progress)
            progress(bytesDone, bytesTotal);
        return !(cancel && cancel->load());
    };
    const platform::ZipExtractResult result = platform::ExtractZip(zipPath, destination, options);
    for (const std::string& entry : result.links)
        LogMessage(LogLevel::Warn, "UnzipFile: link entry skipped: %s", entry.c_str());
    for (const std::string& entry : result.skipped)
        LogMessage(LogLevel::Warn, "UnzipFile: refused entry outside the target folder: %s", entry.c_str());
    if (!result.ok)
        LogMessage(LogLevel::Error, "UnzipFile: %s", result.error.c_str());
    if (progress && opened)
        progress(total, total);
    return result.ok;
}
