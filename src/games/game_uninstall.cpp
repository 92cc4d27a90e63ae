// Game uninstall: the quick steps on the UI thread (favourite, selection, shortcuts, version record) and
// the file work on a worker of the game library (manifest first, then the game folder or only the content
// sub-folders its manifest names).
//
// A game copied into a second library folder is one copy per folder, and the copies share the favourite
// mark, the shortcuts (they start the game by its appid) and the installed-version record: those go only
// with the last copy.
//
// Manifests come from the back end, so the folders to delete are taken only from checked manifest paths,
// and the worker never deletes the library folder, its "common" folder, a folder another manifest of the
// library still uses, or anything reached through a symbolic link.
//
// Index
// [SECTION] Folder checks
// [SECTION] Quick steps
// [SECTION] The worker

#include "games/game_manager.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/logger.h"
#include "games/game_helpers.h"
#include "games/shortcuts.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Folder checks
//-----------------------------------------------------------------------------------------------------------

namespace {

constexpr std::string_view kManifestPrefix = "appmanifest_";

// Manifest names are matched without regard to case, as the scan does.
bool HasManifestPrefix(std::string_view name)
{
    if (name.size() < kManifestPrefix.size())
        return false;
    for (size_t i = 0; i < kManifestPrefix.size(); ++i)
    {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kManifestPrefix[i])
            return false;
    }
    return true;
}

bool IsSymlink(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::symlink;
}

// Whether `folder` is "<library>/common/<one plain name>" and is no symbolic link itself.
bool IsDeletableGameFolder(const fs::path& folder)
{
    return IsPlainFolderName(folder.filename().string()) && folder.parent_path().filename() == "common" &&
           !folder.parent_path().parent_path().empty() && !IsSymlink(folder);
}

// Whether another manifest of the library (any file named "appmanifest_*" but `ownManifest`) names the same
// game folder.
bool IsFolderUsedByOtherManifest(const fs::path& libraryRoot, const fs::path& ownManifest, const std::string& apppath)
{
    std::error_code ec;
    for (fs::directory_iterator it(libraryRoot, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!HasManifestPrefix(name) || it->path() == ownManifest)
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const GameInfo other = GameManager::ReadManifestFile(it->path().string());
        if (other.appid != 0 && other.apppath == apppath)
            return true;
    }
    return false;
}

// Whether a folder reached on the way from the game folder to a content sub-folder is a symbolic link
// (removing the sub-folder would then delete outside the game folder).
bool CrossesSymlink(const fs::path& gameFolder, const fs::path& relative)
{
    fs::path current = gameFolder;
    const fs::path parent = relative.parent_path();
    for (const fs::path& part : parent)
    {
        current /= part;
        if (IsSymlink(current))
            return true;
    }
    return false;
}

// Removes `path` with everything below it (links themselves, never their targets), with the log lines
// of a removal.
void RemoveWithLog(const fs::path& path)
{
    try
    {
        std::error_code ec;
        fs::remove_all(path, ec);
        if (ec)
            LogMessage(LogLevel::Error, "Error deleting folder %s: %s", path.string().c_str(), ec.message().c_str());
        else
            LogMessage(LogLevel::Debug, "Deleted folder: %s", path.string().c_str());
    }
    catch (const std::exception& e)
    {
        LogMessage(LogLevel::Error, "Exception deleting folder %s: %s", path.string().c_str(), e.what());
    }
}

// An existing folder without entries; one that cannot be read counts as not empty.
bool IsExistingEmptyFolder(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return false;
    const bool empty = fs::is_empty(folder, ec);
    return !ec && empty;
}

// Removes `path` when it exists; the log line names the kind of file.
void RemoveFileWithLog(const fs::path& path, const char* deletedFormat)
{
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found || ec)
        return;
    if (fs::remove(path, ec) && !ec)
        LogMessage(LogLevel::Debug, deletedFormat, path.string().c_str());
}

// Whether a library folder other than `libraryRoot` holds a usable manifest of `appid`: another copy of the
// game, which keeps what the copies share.
bool AnotherCopyRemains(const GameManager& games, int appid, const fs::path& libraryRoot)
{
    for (const LibraryFolder& folder : games.GetLibraryFolders())
        if (!IsSameFolder(folder.path, libraryRoot) && !games.GetInstallPathIn(folder.path, appid).empty())
            return true;
    return false;
}

} // namespace

std::string GameManager::MakeSafeFileName(const std::string& title)
{
    return SanitizeFileName(title);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Quick steps
//-----------------------------------------------------------------------------------------------------------

bool GameManager::IsRemovingCopy(int appid, const std::string& libraryFolder) const
{
    std::pair<int, std::string> removed;
    {
        std::lock_guard lock(m_removedCopyMutex);
        if (!m_deleting.load())
            return false;
        removed = m_removedCopy;
    }
    return removed.first == appid && IsSameFolder(removed.second, libraryFolder);
}

bool GameManager::DeleteGameAsync(int appid, const std::string& libraryFolder)
{
    bool idle = false;
    if (!m_deleting.compare_exchange_strong(idle, true))
        return false;
    m_deleteProgress.store(0);
    RequestRescan();

    const std::string gameFolderPath = GetInstallPathIn(libraryFolder, appid);
    if (gameFolderPath.empty())
    {
        LogMessage(LogLevel::Error, "DeleteGameAsync: cannot find game folder for appid %d", appid);
        m_deleting.store(false);
        return false;
    }
    const fs::path libraryRoot = fs::path(gameFolderPath).parent_path().parent_path();
    // A copy being started stays until its start has ended (a dropped one's until its restore has stopped):
    // its cloud save is being written into the folder that would be removed. A copy that runs stays until
    // it has ended: the game's files are in use, and its save goes up from that folder at its end.
    const bool starting = IsRestoringCopy(appid, libraryRoot.string());
    if (starting || IsRunningCopy(appid, libraryRoot.string()))
    {
        LogMessage(LogLevel::Warn, "DeleteGameAsync: game %d in %s is %s; it is not uninstalled", appid,
                   libraryRoot.string().c_str(), starting ? "starting" : "running");
        m_deleting.store(false);
        return false;
    }
    // A copy being updated stays: the update would fail half-way or move its files back into the folder
    // being removed. (The copy is claimed before the update job is asked, and the job claims its copy
    // before it asks here: of two that start on one copy at the same time, one always sees the other.)
    {
        std::lock_guard lock(m_removedCopyMutex);
        m_removedCopy = {appid, libraryRoot.string()};
    }
    if (m_updateJob.IsUpdating(appid, libraryRoot.string()))
    {
        LogMessage(LogLevel::Warn, "DeleteGameAsync: game %d in %s is being updated; it is not uninstalled", appid,
                   libraryRoot.string().c_str());
        m_deleting.store(false);
        return false;
    }
    const std::string manifestPath = (libraryRoot / ManifestFileName(appid)).string();
    const GameInfo manifest = ReadManifestFile(manifestPath);
    // (asked before the worker removes this copy's manifest)
    const bool otherCopy = AnotherCopyRemains(*this, appid, libraryRoot);

    std::string title;
    GameInfo* game = otherCopy ? nullptr : FindGame(appid);
    if (game)
    {
        title = game->title;
        if (game->favorite && m_addFavorite)
            m_addFavorite(appid);
        game->favorite = false;
        SaveGameConfigs();
    }
    SetSelectedAppid(appid);
    LogMessage(LogLevel::Info, "DeleteGameAsync: appid=%d, appPath='%s', contextpath='%s', gameFolderPath='%s'", appid,
               manifest.apppath.c_str(), manifest.contextpath.c_str(), gameFolderPath.c_str());

    const bool started = m_workers.Start([this, gameFolderPath, manifestPath, contextpath = manifest.contextpath] {
        DeleteGameFiles(gameFolderPath, manifestPath, contextpath);
    });
    if (!started)
        m_deleting.store(false);

    if (otherCopy)
    {
        LogMessage(LogLevel::Info, "DeleteGameAsync: game %d has another copy; its favourite, shortcuts and version record stay",
                   appid);
    }
    else if (game)
    {
        RemoveGameShortcuts(appid, title);
        RemoveFileWithLog(m_updateJob.GetVersionFilePath(appid), "Deleted version file: %s");
    }
    return started;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] The worker
//-----------------------------------------------------------------------------------------------------------

void GameManager::DeleteGameFiles(const std::string& gameFolderPath, const std::string& manifestPath,
                                  const std::string& contextpath)
{
    m_deleteProgress.store(10);
    std::error_code ec;
    if (fs::remove(manifestPath, ec) && !ec)
        LogMessage(LogLevel::Debug, "Deleted manifest: %s", manifestPath.c_str());
    else
        LogMessage(LogLevel::Warn, "Failed to delete manifest: %s", manifestPath.c_str());
    m_deleteProgress.store(40);

    const fs::path gameFolder(gameFolderPath);
    const fs::path libraryRoot = gameFolder.parent_path().parent_path();
    const std::string apppath = gameFolder.filename().string();
    const std::vector<std::string> folders = SplitContextPath(contextpath);

    if (!IsDeletableGameFolder(gameFolder))
    {
        LogMessage(LogLevel::Error, "Refusing to delete game folder: %s", gameFolderPath.c_str());
    }
    else if (folders.empty())
    {
        LogMessage(LogLevel::Info, "No contextpath, deleting main game folder: %s", gameFolderPath.c_str());
        if (IsFolderUsedByOtherManifest(libraryRoot, manifestPath, apppath))
            LogMessage(LogLevel::Info, "Game folder used by another game, keeping: %s", gameFolderPath.c_str());
        else
            RemoveWithLog(gameFolder);
    }
    else
    {
        for (const std::string& piece : folders)
        {
            const std::string relative = NormalizeInsideFolder(piece);
            const fs::path path = gameFolder / piece;
            LogMessage(LogLevel::Info, "Deleting context folder: %s", path.string().c_str());
            if (relative.empty() || CrossesSymlink(gameFolder, relative))
            {
                LogMessage(LogLevel::Error, "Refusing to delete context folder: %s", path.string().c_str());
                continue;
            }
            RemoveWithLog(gameFolder / relative);
        }
        if (IsExistingEmptyFolder(gameFolder) && !IsFolderUsedByOtherManifest(libraryRoot, manifestPath, apppath))
        {
            LogMessage(LogLevel::Info, "Game folder is empty, deleting: %s", gameFolderPath.c_str());
            try
            {
                fs::remove(gameFolder, ec);
                if (ec)
                    LogMessage(LogLevel::Error, "Error deleting empty folder %s: %s", gameFolderPath.c_str(),
                               ec.message().c_str());
                else
                    LogMessage(LogLevel::Debug, "Deleted empty folder: %s", gameFolderPath.c_str());
            }
            catch (const std::exception& e)
            {
                LogMessage(LogLevel::Error, "Exception deleting empty folder %s: %s", gameFolderPath.c_str(), e.what());
            }
        }
        else
        {
            LogMessage(LogLevel::Info, "Game folder not empty, keeping: %s", gameFolderPath.c_str());
        }
    }

    m_deleteProgress.store(90);
    // The frame's rescan may have run before the manifest was gone; this one drops the game for sure.
    RequestRescan();
    m_deleteProgress.store(100);
    m_deleting.store(false);
}
