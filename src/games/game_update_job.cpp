// The update job of the game library: make its staging folder in the game's library, download the update
// package with resume into the private temporary folder, unpack the whole package into the staging folder,
// move it over the game's folder, record the version, drop the offer and have the library rescan. The
// records, the check and the offers are in game_updates.cpp.
//
// Index
// [SECTION] Construction
// [SECTION] The update job
// [SECTION] Unpacking

#include "games/game_update_job.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/config_manager.h"
#include "core/logger.h"
#include "games/game_helpers.h"
#include "games/staging_folder.h"
#include "online/network_client.h"
#include "online/worker_group.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/temp_folder.h"
#include "platform/trusted_folder.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

namespace {

// Beside a kept update package: the version it belongs to. A package is resumed only for that version,
// so a left-over package of another version never mixes into a new download.
constexpr const char* kPackageVersionNote = "update.version";

void RemoveFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction
//-----------------------------------------------------------------------------------------------------------

GameUpdateJob::GameUpdateJob(ConfigManager* config, NetworkClient* network, online::WorkerGroup& workers,
                             Library library, std::function<void(int appid)> updated)
    : m_config(config)
    , m_network(network)
    , m_workers(workers)
    , m_library(std::move(library))
    , m_updated(std::move(updated))
{
}

void GameUpdateJob::SetUpdateTempFolder(std::string folder)
{
    m_updateTempFolder = std::move(folder);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] The update job
//-----------------------------------------------------------------------------------------------------------

std::string GameUpdateJob::GetUpdateError() const
{
    std::lock_guard lock(m_updateErrorMutex);
    return m_updateError;
}

void GameUpdateJob::SetUpdateError(const std::string& text)
{
    std::lock_guard lock(m_updateErrorMutex);
    m_updateError = text;
}

std::string GameUpdateJob::GetUpdateFailure(int appid, const std::string& libraryFolder) const
{
    std::lock_guard lock(m_updateErrorMutex);
    const auto found = m_failures.find({appid, libraryFolder});
    return found == m_failures.end() ? std::string() : found->second;
}

void GameUpdateJob::DismissUpdateFailure(int appid, const std::string& libraryFolder)
{
    std::lock_guard lock(m_updateErrorMutex);
    m_failures.erase({appid, libraryFolder});
}

void GameUpdateJob::KeepFailure(const CopyKey& copy)
{
    std::lock_guard lock(m_updateErrorMutex);
    if (!m_updateError.empty())
        m_failures[copy] = m_updateError;
}

bool GameUpdateJob::IsUpdating(int appid, const std::string& libraryFolder) const
{
    CopyKey updating;
    {
        std::lock_guard lock(m_updateErrorMutex);
        if (!m_updateInProgress.load())
            return false;
        updating = m_updatingCopy;
    }
    // (compared on disk outside the lock, which the screens take every frame)
    return updating.first == appid && IsSameFolder(updating.second, libraryFolder);
}

bool GameUpdateJob::IsUpdatingIn(const std::string& libraryFolder) const
{
    CopyKey updating;
    {
        std::lock_guard lock(m_updateErrorMutex);
        if (!m_updateInProgress.load())
            return false;
        updating = m_updatingCopy;
    }
    return IsSameOrInsideFolder(updating.second, libraryFolder);
}

bool GameUpdateJob::BeginLibraryRemoval(const std::string& libraryFolder)
{
    // (claimed before the job is asked, as the job claims its copy before it asks here)
    if (m_removedLibraries.Begin(libraryFolder, [&] { return IsUpdatingIn(libraryFolder); }))
        return true;
    LogMessage(LogLevel::Warn, "Library %s is not removed: a game in it is being updated", libraryFolder.c_str());
    return false;
}

void GameUpdateJob::EndLibraryRemoval(const std::string& libraryFolder)
{
    m_removedLibraries.Remove(libraryFolder);
}

bool GameUpdateJob::IsInLibraryBeingRemoved(const std::string& libraryFolder) const
{
    return m_removedLibraries.Holds(libraryFolder);
}

std::string GameUpdateJob::UpdateTempRoot() const
{
    if (!m_updateTempFolder.empty())
        return m_updateTempFolder;
    const platform::FolderResult temp = platform::PrivateTempFolder();
    if (!temp.Ok())
        LogMessage(LogLevel::Error, "PerformUpdate: no temporary folder: %s", temp.error.c_str());
    return temp.Ok() ? temp.path.string() : std::string();
}

void GameUpdateJob::StartUpdate(int appid, const std::string& libraryFolder, const std::string& downloadPath,
                                const std::string& newVersion)
{
    if (m_updateInProgress.exchange(true))
    {
        LogMessage(LogLevel::Info, "Update already in progress for appid=%d", appid);
        return;
    }
    const CopyKey copy{appid, libraryFolder};
    {
        std::lock_guard lock(m_updateErrorMutex);
        m_updatingCopy = copy;
    }
    // (the copy is claimed before the uninstall and the library's removal are asked, and each of those
    // claims its copy or library before it asks here: of two that start on one copy at the same time, one
    // always sees the other)
    const bool uninstalling = m_library.removing && m_library.removing(appid, libraryFolder);
    if (uninstalling || IsInLibraryBeingRemoved(libraryFolder))
    {
        LogMessage(LogLevel::Warn, "Update refused for appid=%d: %s %s %s", appid,
                   uninstalling ? "its copy in" : "its library", libraryFolder.c_str(),
                   uninstalling ? "is being uninstalled" : "is being removed");
        m_updateInProgress.store(false);
        return;
    }
    m_updateProgress.store(0.0f);
    {
        std::lock_guard lock(m_updateErrorMutex);
        m_updateError.clear();
        m_failures.erase(copy);
    }
    const bool started = m_workers.Start([this, copy, downloadPath, newVersion] {
        try
        {
            PerformUpdate(copy.first, copy.second, downloadPath, newVersion);
        }
        catch (const std::exception& error)
        {
            LogMessage(LogLevel::Error, "PerformUpdate failed for appid=%d: %s", copy.first, error.what());
            SetUpdateError("Update failed");
        }
        KeepFailure(copy);
        m_updateInProgress.store(false);
    });
    if (!started)
        m_updateInProgress.store(false);  // (shutting down)
}

void GameUpdateJob::PerformUpdate(int appid, const std::string& libraryFolder, const std::string& downloadPath,
                                  const std::string& newVersion)
{
    LogMessage(LogLevel::Info, "PerformUpdate started for appid=%d", appid);
    LogMessage(LogLevel::Info, "PerformUpdate: the copy in %s", libraryFolder.c_str());
    if (!m_network || !m_config)
    {
        SetUpdateError("Download failed");
        return;
    }
    // A copy whose library, a folder above it, "common" or the game's folder another user could change is
    // refused before anything is fetched: the update's files would go where theirs can replace them. The
    // library is resolved to its real path once, here, and everything below goes by that path: a link on
    // its way turned meanwhile cannot lead the files elsewhere.
    CopyFolders checked;
    if (RefuseUntrustedCopy(appid, libraryFolder, m_library.locate(appid, libraryFolder).apppath, checked, false))
        return;
    // The staging folder lies in the library too, so it is settled before anything is fetched, as an
    // installation's is, and by the library's real path: the one made now is the one unpacked into. (A
    // library that could not be resolved here is resolved from the game's folder once the package is in.)
    std::optional<Staging> staging;
    if (!checked.library.empty())
    {
        staging = MakeStagingFolder(appid, checked.library);
        if (!staging)
            return;
    }
    const std::string fullUrl = HostBaseUrl(m_config->GetHostConfig()) + downloadPath;

    const std::string tempRoot = UpdateTempRoot();
    const platform::FolderResult tempDir =
        tempRoot.empty() ? platform::FolderResult{{}, "no temporary folder"}
                         : platform::CreatePrivateSubfolder(tempRoot, "KZLUpdate_" + std::to_string(appid));
    if (!tempDir.Ok())
    {
        SetUpdateError("Cannot create temporary folder");
        LogMessage(LogLevel::Error, "PerformUpdate: cannot create the temporary folder: %s", tempDir.error.c_str());
        RemoveStagingFolder(staging);
        return;
    }
    const fs::path updateZip = tempDir.path / "update.zip";
    const fs::path versionNote = tempDir.path / kPackageVersionNote;

    std::error_code ec;
    if (fs::exists(updateZip, ec) && platform::ReadWholeFile(versionNote, kVersionRecordLimit).bytes != newVersion)
        fs::remove(updateZip, ec);
    platform::WriteFileAtomically(versionNote, std::string_view(newVersion));

    const NetworkClient::ProgressFunction progress = [this](std::uint64_t done, std::uint64_t total) {
        if (total != 0)
            m_updateProgress.store(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
    };
    if (!m_network->DownloadFile(fullUrl, updateZip.string(), progress))
    {
        SetUpdateError("Download failed");
        LogMessage(LogLevel::Error, "Update download failed for appid=%d, url=%s", appid, fullUrl.c_str());
        RemoveFolder(tempDir.path);
        RemoveStagingFolder(staging);
        return;
    }
    LogMessage(LogLevel::Info, "Update downloaded successfully: %s", updateZip.c_str());

    const Target target = m_library.locate(appid, libraryFolder);
    if (target.apppath.empty())
    {
        SetUpdateError("Game not found during update");
        LogMessage(LogLevel::Error, "Game not found for appid=%d", appid);
        RemoveStagingFolder(staging);
        m_library.reportChange();
        return;
    }
    const std::string& gameFolder = target.gameFolder;
    if (gameFolder.empty())
    {
        SetUpdateError("Game folder not found");
        LogMessage(LogLevel::Error, "Game folder not found for appid=%d", appid);
        RemoveStagingFolder(staging);
        m_library.reportChange();
        return;
    }
    LogMessage(LogLevel::Info, "Game folder: %s", gameFolder.c_str());

    // Every entry is checked and the whole package unpacked into a staging folder in the game's library
    // (its file system) first; only then are the game's files replaced, so a refused or damaged entry
    // leaves the old version untouched.
    const std::string library = checked.library.empty()
                                    ? gameFolder.substr(0, gameFolder.size() - ("/common/" + target.apppath).size())
                                    : checked.library.string();
    // (asked again, from the library's real path: the manifest read now may name another folder than the
    // one checked before the download, and a folder may have been opened to others meanwhile; from here on
    // the game's folder goes by the real path this check resolved)
    CopyFolders real;
    if (RefuseUntrustedCopy(appid, library, target.apppath, real, true))
    {
        RemoveStagingFolder(staging);
        return;
    }
    if (!staging)
    {
        staging = MakeStagingFolder(appid, real.library);
        if (!staging)
            return;
    }
    const fs::path extracted = staging->folder / kExtractFolderName;
    const bool unpacked = UnzipArchive(updateZip.string(), extracted.string());
    const platform::ZipExtractResult moved = unpacked ? platform::MoveTreeInto(extracted, real.gameFolder) : platform::ZipExtractResult{};
    for (const std::string& skipped : moved.skipped)
        LogMessage(LogLevel::Warn, "PerformUpdate: not written through a symlink in the game folder: %s", skipped.c_str());
    RemoveStagingFolder(staging);
    if (!unpacked || !moved.ok)
    {
        // (the package goes too: a broken one must not be resumed next time)
        SetUpdateError("Extraction failed");
        if (unpacked)
            LogMessage(LogLevel::Error, "PerformUpdate: %s", moved.error.c_str());
        LogMessage(LogLevel::Error, "Unzip failed for %s", updateZip.c_str());
        RemoveFolder(tempDir.path);
        return;
    }
    LogMessage(LogLevel::Info, "Unzip completed successfully");

    if (!WriteCopyVersion(appid, newVersion, libraryFolder))
    {
        SetUpdateError("Cannot save version file");
        LogMessage(LogLevel::Error, "Cannot save version file: %s", GetVersionFilePath(appid).c_str());
        m_library.reportChange();
        return;
    }
    LogMessage(LogLevel::Info, "Saved new version %s for game %d", newVersion.c_str(), appid);
    RemoveFolder(tempDir.path);
    LogMessage(LogLevel::Info, "Temporary folder cleaned");

    // (the game's other copies keep their offer: their files are as old as they were)
    ClearAvailableUpdate(appid, libraryFolder);
    if (m_updated)
        m_updated(appid);
}

std::optional<GameUpdateJob::Staging> GameUpdateJob::MakeStagingFolder(int appid, const fs::path& library)
{
    // ("downloading" may be the user's link to a folder of theirs: the staging folder is made in the folder
    // it leads to, by that real path)
    const platform::FolderResult downloading = platform::EnsureOwnFolders(library, kStagingFolderName);
    const std::string name = UpdateStagingName(appid);
    // (made anew by us: one found there, another user's above all, could have its files swapped before they
    // replace the game's; only a leftover of ours goes, for a file or a link by that name is the user's)
    const platform::FolderResult made = downloading.Ok() ? platform::RemakeOwnFolder(downloading.path, name) : downloading;
    if (made.Ok())
        return Staging{library, made.path};
    // (a file or a link by our name, in a "downloading" that could be used, is the user's: named so that
    // they can move it; any other refusal says why)
    const fs::path folder = downloading.Ok() ? downloading.path / name : library / kStagingFolderName;
    const std::optional<std::string> taken = downloading.Ok() ? StagingNameTaken(made, folder) : std::nullopt;
    SetUpdateError(taken ? *taken : StagingFolderRefusal(made, folder));
    LogMessage(LogLevel::Error, "PerformUpdate: update of game %d refused: %s", appid, made.error.c_str());
    return std::nullopt;
}

void GameUpdateJob::RemoveStagingFolder(const std::optional<Staging>& staging)
{
    if (!staging)
        return;
    // (a real folder of ours, made by this job, in the real path of "downloading", which may be the folder
    // a link of the user's leads to: that folder and the link stay)
    const fs::path& folder = staging->folder;
    const platform::OwnRemovalResult removed = platform::RemoveOwnFolder(folder.parent_path(), folder.filename());
    if (removed.outcome == platform::OwnRemoval::Failed)
        LogMessage(LogLevel::Warn, "PerformUpdate: cannot remove %s: %s", folder.c_str(), removed.error.c_str());
    RemoveEmptyStagingFolder(staging->library);
}

bool GameUpdateJob::RefuseUntrustedCopy(int appid, const std::string& library, const std::string& apppath, CopyFolders& real,
                                        bool mustBeUsable)
{
    if (library.empty())
        return false;
    const platform::FolderResult libraryChecked = platform::CheckTrustedFolder(library);
    const platform::FolderResult checked =
        libraryChecked.Ok()
            ? platform::CheckTrustedFolder(libraryChecked.path, apppath.empty() ? fs::path("common") : fs::path("common") / apppath)
            : libraryChecked;
    if (platform::IsTrustRefusal(checked))
    {
        SetUpdateError(platform::UntrustedFolderReason(checked.problems.front()));
        LogMessage(LogLevel::Error, "PerformUpdate: update of game %d refused: %s", appid, checked.error.c_str());
        return true;
    }
    if (libraryChecked.Ok())
        real.library = libraryChecked.path;
    if (!checked.Ok())
    {
        if (!mustBeUsable)
            return false;
        SetUpdateError("Game folder not found");
        LogMessage(LogLevel::Error, "PerformUpdate: the folders of game %d cannot be used: %s", appid, checked.error.c_str());
        return true;
    }
    real.gameFolder = checked.path;
    return false;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Unpacking
//-----------------------------------------------------------------------------------------------------------

namespace {

// The log line of what ended an update's unpacking, in the words of the update's own reader.
void LogUnzipFailure(const std::string& zipPath, const platform::ZipExtractResult& result)
{
    const char* path = result.failedPath.c_str();
    const std::string reason = std::strerror(result.systemError);
    switch (result.failure)
    {
    case platform::ZipFailure::OpenArchive:
        LogMessage(LogLevel::Error, "Failed to open zip file: %s", zipPath.c_str());
        break;
    case platform::ZipFailure::ReadDirectory:
        LogMessage(LogLevel::Error, "Failed to get global info for zip: %s", zipPath.c_str());
        break;
    case platform::ZipFailure::NoEntries:
        LogMessage(LogLevel::Error, "Zip has no files");
        break;
    case platform::ZipFailure::EntryInfo:
        LogMessage(LogLevel::Warn, "Failed to get file info for entry, skipping");
        break;
    case platform::ZipFailure::EntryName:
        LogMessage(LogLevel::Warn, "Failed to get filename, skipping");
        break;
    case platform::ZipFailure::CreateFolder:
        LogMessage(LogLevel::Warn, "Failed to create directory %s: %s", path, reason.c_str());
        break;
    case platform::ZipFailure::CreateParents:
        LogMessage(LogLevel::Warn, "Failed to create parent directories for %s: %s", path, reason.c_str());
        break;
    case platform::ZipFailure::OpenEntry:
        LogMessage(LogLevel::Error, "Failed to open current file in zip: %s", result.failedEntry.c_str());
        break;
    case platform::ZipFailure::CreateFile:
        LogMessage(LogLevel::Error, "Failed to create output file: %s (error: %d)", path, result.systemError);
        break;
    case platform::ZipFailure::ReadEntry:
        LogMessage(LogLevel::Error, "Error reading from zip: %d", result.zipError);
        break;
    case platform::ZipFailure::WriteFile:
        LogMessage(LogLevel::Error, "Error writing to file %s: only %zu of %d bytes written", path,
                   static_cast<size_t>(result.chunkWritten), static_cast<int>(result.chunkSize));
        break;
    case platform::ZipFailure::None:
    case platform::ZipFailure::NoFiles:
    case platform::ZipFailure::Other:
        break;
    }
    if (!result.error.empty())
        LogMessage(LogLevel::Error, "Unzip: %s", result.error.c_str());
}

} // namespace

bool GameUpdateJob::UnzipArchive(const std::string& zipPath, const std::string& targetFolder)
{
    LogMessage(LogLevel::Info, "Unzipping %s to %s", zipPath.c_str(), targetFolder.c_str());
    std::error_code ec;
    if (!fs::exists(zipPath, ec))
    {
        LogMessage(LogLevel::Error, "Zip file does not exist: %s", zipPath.c_str());
        return false;
    }
    // Update packages mark folders by a trailing separator, or as empty entries without a "." in the name.
    platform::ZipExtractOptions options;
    options.directoryAttributeIsFolder = false;
    options.emptyEntryWithoutDotIsFolder = true;
    options.progress = [this](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) {
        return !m_workers.IsStopping();
    };
    options.opened = [](std::uint64_t entries) {
        LogMessage(LogLevel::Info, "Zip contains %zu entries", static_cast<size_t>(entries));
    };
    options.fileWritten = [](const fs::path& file) { LogMessage(LogLevel::Debug, "Extracted %s", file.c_str()); };
    const platform::ZipExtractResult result = platform::ExtractZip(zipPath, targetFolder, options);
    for (const std::string& entry : result.links)
        LogMessage(LogLevel::Warn, "Unzip: link entry skipped: %s", entry.c_str());
    for (const std::string& entry : result.skipped)
        LogMessage(LogLevel::Warn, "Unzip: refused entry outside the target folder: %s", entry.c_str());
    if (!result.ok || !result.skipped.empty())
    {
        LogUnzipFailure(zipPath, result);
        LogMessage(LogLevel::Error, "Unzip failed");
        return false;
    }
    LogMessage(LogLevel::Info, "Unzip completed successfully");
    return true;
}
