// The installed-game library: wiring, scan and queries. Game updates are the update job's (game_update_job.cpp,
// game_updates.cpp).
//
// Index
// [SECTION] Folder listings
// [SECTION] Construction and wiring
// [SECTION] Scan
// [SECTION] Queries
// [SECTION] Favourites, installation and textures

#include "games/game_manager.h"

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/logger.h"
#include "games/library_manager.h"
#include "games/game_helpers.h"
#include "platform/atomic_file.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Folder listings
//-----------------------------------------------------------------------------------------------------------

namespace {

// Manifests are small; anything larger is not one.
constexpr std::uint64_t kManifestSizeLimit = 1u << 20;

// Lowers only the ASCII letters A to Z. Every other byte, including each byte of a UTF-8 sequence,
// passes unchanged, so the comparisons below ignore case for ASCII letters only.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // The size test comes first so that std::equal never reads past the end of `text`. For
    // example, "AppManifest_10.acf" starts with "appmanifest_".
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // The size test also keeps `text.size() - suffix.size()` from wrapping around. "Game.EXE" ends
    // with ".exe" because its last four bytes, ".EXE", fold to ".exe".
    return text.size() >= suffix.size() && StartsWithIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Names compare as on Windows, without regard to case; equal ones fall back to their bytes, so the order
// never depends on the file system's.
bool NameLess(const std::string& a, const std::string& b)
{
    // The folded comparison is made in both directions. When neither name is below the other, the
    // two are equal apart from case.
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
    // For example, "a.exe" sorts before "B.exe", because folded 'a' < 'b'. "Game.exe" and
    // "game.exe" fold equal, so their bytes decide ('G' is 71, 'g' is 103), and "Game.exe" comes
    // first. Names that are fully equal give false both ways, which keeps a strict weak order for
    // std::sort.
    return less || (!greater && a < b);
}

// The names of the entries directly in `folder` that are not folders and whose names start with `prefix`
// and end with `suffix` (case ignored), sorted. Empty when the folder cannot be read.
std::vector<std::string> ListMatchingFiles(const std::string& folder, std::string_view prefix, std::string_view suffix)
{
    std::vector<std::string> names;
    std::error_code ec;
    // An error on opening the folder gives an empty list. An error while stepping ends the loop
    // with the names gathered so far.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        std::string name = it->path().filename().string();
        // The length test keeps the prefix and suffix from overlapping inside a short name. With
        // prefix "appmanifest_" and an empty suffix, any name of at least 12 bytes that starts
        // with it passes, whatever its extension.
        if (name.size() < prefix.size() + suffix.size() || !StartsWithIgnoringCase(name, prefix) ||
            !EndsWithIgnoringCase(name, suffix))
            continue;
        // When an entry's type cannot be read, is_directory reports false, so the entry is kept. A
        // link to a folder is followed and skipped.
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        names.push_back(std::move(name));
    }
    // Sorting makes both the scan order and the "first program" choice independent of the order
    // the file system lists entries in.
    std::sort(names.begin(), names.end(), NameLess);
    return names;
}

bool IsExistingFile(const std::string& path)
{
    std::error_code ec;
    // Anything that exists and is not a folder counts, including a link that leads to a file.
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction and wiring
//-----------------------------------------------------------------------------------------------------------

GameManager::GameManager(ConfigManager* config, NetworkClient* network)
    : m_runningGame([this](int appid, const std::string& libraryFolder, std::int64_t seconds, bool ended) {
          // Runs on the watcher's thread once the launched game has ended or the watcher shuts
          // down.
          FinishLaunchedGame(appid, libraryFolder, seconds, ended);
      })
    , m_playTimeBook(config, network, m_workers)
    , m_updateJob(config, network, m_workers,
                  {.locate = [this](int appid, const std::string& folder) { return LocateForUpdate(appid, folder); },
                   .copies = [this](int appid) { return CopyFolders(appid); },
                   .reportChange = [this] { ReportLibraryChange(); },
                   .removing = [this](int appid, const std::string& folder) { return IsRemovingCopy(appid, folder); }},
                  [this](int) { AfterGameUpdated(); })
    , m_config(config)
    , m_network(network)
    , m_deleteTexture([](std::uint32_t texture) {
        // The default deleter removes one OpenGL texture name. It needs a current GL context on
        // the calling thread.
        const GLuint name = texture;
        glDeleteTextures(1, &name);
    })
{
}

GameManager::~GameManager()
{
    // The workers and the watcher are stopped before the textures go. Only textures still set are
    // deleted, because ReleaseTextures zeroes the ones it has already deleted.
    Shutdown();
    for (GameInfo& game : m_games)
        if (game.iconTexture != 0)
            m_deleteTexture(game.iconTexture);
}

void GameManager::SetLibraryManager(LibraryManager* libraries)
{
    m_libraryManager = libraries;
}

void GameManager::SetImageCache(ImageCache* cache)
{
    m_imageCache = cache;
}

void GameManager::SetInstallQueue(InstallQueueFunction queue)
{
    m_installQueue = std::move(queue);
}

void GameManager::SetFavorites(FavoritesLink favorites)
{
    m_favorites = std::move(favorites);
}

void GameManager::SetOnLibraryChanged(std::function<void()> callback)
{
    // The flag is written before the callback is stored. Workers only read the flag through
    // ReportLibraryChange; the callback itself is never called here.
    m_hasLibraryChangedCallback.store(static_cast<bool>(callback));
    m_onLibraryChanged = std::move(callback);
}

void GameManager::SetTextureDeleter(std::function<void(std::uint32_t)> deleter)
{
    m_deleteTexture = std::move(deleter);
}

void GameManager::Shutdown()
{
    // (a start still waiting for its cloud save never runs its program: the launcher is ending)
    DropStartingGame("the launcher is ending");
    // The watcher and the workers are ended only after the waiting start has been dropped. That
    // way its program cannot run while they wind down, and the restore's cancelled transfer does
    // not hold up the join below.
    m_runningGame.Shutdown();
    m_workers.Stop();
}

void GameManager::ReportLibraryChange()
{
    if (m_hasLibraryChangedCallback.load())
        MarkLibraryChanged();
}

GameUpdateJob::Target GameManager::LocateForUpdate(int appid, const std::string& libraryFolder) const
{
    // Only the listed record's apppath is copied under the lock. The manifest is read afterwards
    // by GetInstallPathIn, so disk access never happens while m_gamesMutex is held.
    std::string apppath;
    {
        std::lock_guard lock(m_gamesMutex);
        for (const GameInfo& game : m_games)
            if (game.appid == appid && game.libraryFolder == libraryFolder)
            {
                apppath = game.apppath;
                break;
            }
    }
    // When no copy of the game is listed in that folder, the result is an empty Target.
    if (apppath.empty())
        return {};
    // The folder name comes from the list, while the game folder comes from the manifest as it is
    // on disk now.
    return {apppath, GetInstallPathIn(libraryFolder, appid)};
}

std::vector<std::string> GameManager::CopyFolders(int appid) const
{
    std::vector<std::string> folders;
    std::lock_guard lock(m_gamesMutex);
    // A game installed in two library folders has two records, so it yields two entries here, in
    // list order.
    for (const GameInfo& game : m_games)
        if (game.appid == appid)
            folders.push_back(game.libraryFolder);
    return folders;
}

void GameManager::AfterGameUpdated()
{
    // The list belongs to the UI thread: the frame rescans it there (and logs that it did).
    m_rescanAfterUpdate.store(true);
    RequestRescan();
    ReportLibraryChange();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Scan
//-----------------------------------------------------------------------------------------------------------

GameInfo GameManager::ReadManifestFile(const std::string& path)
{
    const platform::FileReadResult file = platform::ReadWholeFile(path, kManifestSizeLimit);
    // An unreadable file, or one over 1 MiB, gives a default record with appid 0.
    // ScanLibraryFolder skips such a record.
    if (!file.ok)
        return GameInfo();
    return ParseManifestText(file.bytes, /*readContextDlc=*/true);
}

GameInfo GameManager::ParseManifest(const std::string& text)
{
    return ParseManifestText(text, /*readContextDlc=*/false);
}

void GameManager::ScanGames()
{
    if (!m_libraryManager)
    {
        LogMessage(LogLevel::Warn, "ScanGames: LibraryManager is null");
        return;
    }
    // (taken before the games lock: nothing ever holds the library lock while it waits for this one)
    const std::vector<LibraryFolder> folders = m_libraryManager->GetFoldersCopy();

    // The lock is held through the whole rebuild, disk reads included, so worker threads that read
    // the list wait until the scan ends.
    std::lock_guard lock(m_gamesMutex);
    // The records hold only GL texture names, so the textures are deleted before the records that
    // name them are cleared.
    for (GameInfo& game : m_games)
        if (game.iconTexture != 0)
            m_deleteTexture(game.iconTexture);
    m_games.clear();

    LogMessage(LogLevel::Info, "ScanGames: scanning %zu library folders", folders.size());
    for (const LibraryFolder& folder : folders)
    {
        LogMessage(LogLevel::Info, "ScanGames: scanning folder: %s", folder.path.c_str());
        std::error_code ec;
        // A folder whose existence cannot be checked is treated as missing and skipped.
        if (!fs::exists(folder.path, ec))
        {
            LogMessage(LogLevel::Warn, "ScanGames: folder does not exist: %s", folder.path.c_str());
            continue;
        }
        const int found = ScanLibraryFolder(folder.path);
        LogMessage(LogLevel::Info, "ScanGames: found %d games in %s", found, folder.path.c_str());
    }
    LogMessage(LogLevel::Info, "ScanGames: total games found: %zu", m_games.size());
    // The per-game settings are applied to the fresh records while the lock is still held.
    if (m_config)
        m_config->LoadGamesConfig(m_games);
    LogMessage(LogLevel::Info, "ScanGames: loaded game configs");
    // The exchange clears the flag, so only the first scan after an update logs it.
    if (m_rescanAfterUpdate.exchange(false))
        LogMessage(LogLevel::Info, "Game rescanned after update");
}

int GameManager::ScanLibraryFolder(const std::string& folder)
{
    const std::vector<std::string> manifests = ListMatchingFiles(folder, "appmanifest_", "");
    if (manifests.empty())
        LogMessage(LogLevel::Warn, "ScanGames: no manifests found in %s", folder.c_str());

    int found = 0;
    for (const std::string& name : manifests)
    {
        const std::string path = folder + "/" + name;
        LogMessage(LogLevel::Debug, "ScanGames: processing manifest: %s", path.c_str());
        GameInfo game = ReadManifestFile(path);
        // An appid of 0 marks a manifest that could not be read.
        if (game.appid == 0)
        {
            LogMessage(LogLevel::Warn, "ScanGames: invalid manifest (appid=0): %s", path.c_str());
            continue;
        }
        // A non-empty result names the reason for rejection. The check runs before apppath or
        // executelaunch is joined into a path.
        const std::string unsafe = ValidateManifestPaths(game);
        if (!unsafe.empty())
        {
            LogMessage(LogLevel::Warn, "ScanGames: rejected manifest (%s): %s", unsafe.c_str(), path.c_str());
            continue;
        }

        const std::string gameFolder = folder + "/common/" + game.apppath;
        std::error_code ec;
        const bool folderExists = fs::is_directory(gameFolder, ec);
        if (!folderExists)
            LogMessage(LogLevel::Warn, "ScanGames: game folder not found: %s", gameFolder.c_str());
        if (!game.executelaunch.empty())
        {
            // The manifest's launch entry is used only when it names an existing file inside the
            // game folder.
            const std::string candidate = gameFolder + "/" + NormalizeInsideFolder(game.executelaunch);
            if (IsExistingFile(candidate))
                game.exePath = candidate;
            else
                LogMessage(LogLevel::Warn, "ScanGames: executelaunch not found: %s", candidate.c_str());
        }
        // The fallback takes the first ".exe" directly in the game folder, in NameLess order. For
        // example, between "Launcher.exe" and "game.exe", "game.exe" is chosen.
        if (game.exePath.empty() && folderExists)
        {
            const std::vector<std::string> programs = ListMatchingFiles(gameFolder, "", ".exe");
            if (!programs.empty())
                game.exePath = gameFolder + "/" + programs.front();
        }
        // A copy with no program found is left out of the list entirely.
        if (game.exePath.empty())
        {
            LogMessage(LogLevel::Warn, "ScanGames: no executable found for game %d (%s)", game.appid, game.title.c_str());
            continue;
        }
        // The icon fields are reset. The library folder ties the record to this copy, so one appid
        // can have a record in each library folder that holds it.
        game.iconTexture = 0;
        game.iconLoaded = false;
        game.libraryFolder = folder;
        m_games.push_back(game);
        ++found;
        LogMessage(LogLevel::Debug, "ScanGames: added game: %d - %s, exe: %s", game.appid, game.title.c_str(),
                   game.exePath.c_str());
    }
    return found;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Queries
//-----------------------------------------------------------------------------------------------------------

std::vector<GameInfo> GameManager::GetGamesCopy() const
{
    // The copy of the whole list is made under the lock, so a caller on a worker never sees a scan
    // halfway through.
    std::lock_guard lock(m_gamesMutex);
    return m_games;
}

size_t GameManager::GetGameCount() const
{
    std::lock_guard lock(m_gamesMutex);
    return m_games.size();
}

GameInfo* GameManager::FindGame(int appid)
{
    // The pointer outlives the lock. It becomes invalid at the next ScanGames, which clears the
    // list.
    std::lock_guard lock(m_gamesMutex);
    for (GameInfo& game : m_games)
        if (game.appid == appid)
            return &game;
    return nullptr;
}

std::optional<GameInfo> GameManager::FindGameCopy(int appid) const
{
    std::lock_guard lock(m_gamesMutex);
    for (const GameInfo& game : m_games)
        if (game.appid == appid)
            return game;
    return std::nullopt;
}

bool GameManager::IsGameInstalled(int appid) const
{
    // Only the first record for the appid is tested, so a game installed in several folders counts
    // once.
    return FindGameCopy(appid).has_value();
}

std::string GameManager::GetInstallPathForAppid(int appid) const
{
    if (!m_libraryManager)
    {
        LogMessage(LogLevel::Warn, "GetInstallPathForAppid: m_libraryManager is null");
        return {};
    }
    // Library folders are tried in order. The first folder holding the manifest decides: if its
    // paths fail the checks, the result is empty and later folders are not tried.
    for (const LibraryFolder& folder : m_libraryManager->GetFoldersCopy())
    {
        std::error_code ec;
        if (fs::exists(folder.path + "/" + ManifestFileName(appid), ec))
            return GetInstallPathIn(folder.path, appid);
    }
    return {};
}

std::string GameManager::GetInstallPathIn(const std::string& libraryFolder, int appid) const
{
    // An empty folder name means any folder, so the search goes through every library folder.
    if (libraryFolder.empty())
        return GetInstallPathForAppid(appid);
    const std::string manifest = libraryFolder + "/" + ManifestFileName(appid);
    std::error_code ec;
    // An error while checking for the manifest counts as no manifest.
    if (!fs::exists(manifest, ec))
        return {};
    return GameFolderFromManifest(libraryFolder, manifest);
}

std::string GameManager::GameFolderFromManifest(const std::string& libraryFolder, const std::string& manifestPath)
{
    // The manifest is read afresh on every call. Nothing is cached between calls.
    const GameInfo game = ReadManifestFile(manifestPath);
    const std::string unsafe = ValidateManifestPaths(game);
    if (!unsafe.empty())
    {
        LogMessage(LogLevel::Warn, "GetInstallPathForAppid: rejected manifest (%s): %s", unsafe.c_str(), manifestPath.c_str());
        return {};
    }
    return libraryFolder + "/common/" + game.apppath;
}

const std::vector<LibraryFolder>& GameManager::GetLibraryFolders() const
{
    // The static empty list lets the reference stay valid when there is no library manager.
    static const std::vector<LibraryFolder> kNoFolders;
    return m_libraryManager ? m_libraryManager->GetFolders() : kNoFolders;
}

std::string GameManager::GetDefaultLibraryPath() const
{
    return m_libraryManager ? m_libraryManager->GetDefaultFolder() : std::string();
}

std::string GameManager::GetCacheDir() const
{
    return m_config ? m_config->GetAppCacheDir() : std::string();
}

std::uint64_t GetFolderSize(const std::string& path)
{
    return GetDirectorySize(path);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Favourites, installation and textures
//-----------------------------------------------------------------------------------------------------------

void GameManager::MergeFavorites()
{
    // Without an isFavorite function, nothing is merged.
    if (!m_favorites.isFavorite)
        return;
    int handled = 0;
    for (GameInfo& game : m_games)
    {
        // Each favourite is taken out of the account once it is marked on the record, so a later
        // merge does not take it over again.
        if (!m_favorites.isFavorite(game.appid))
            continue;
        game.favorite = true;
        if (m_favorites.removeFavorite)
            m_favorites.removeFavorite(game.appid);
        ++handled;
    }
    // The settings are written only when at least one favourite was merged.
    if (handled > 0)
        SaveGameConfigs();
}

void GameManager::SaveGameConfigs()
{
    if (m_config)
        m_config->SaveGamesConfig(m_games);
}

void GameManager::InstallGame(int appid, const std::string& name, const std::string& targetFolder, bool desktopShortcut,
                              bool startMenuShortcut, int isDlc)
{
    if (!m_installQueue)
    {
        LogMessage(LogLevel::Error, "DownloadManager not set");
        return;
    }
    // Without a config, a default host configuration is used.
    const HostConfig host = m_config ? m_config->GetHostConfig() : HostConfig();
    InstallRequest request;
    request.appid = appid;
    request.name = name;
    // The download address is absolute, built on the host's base URL. The manifest address is a
    // path only, for the REST client to resolve against its own address.
    request.downloadUrl = HostBaseUrl(host) + "/api/games/" + std::to_string(appid) + "/download";
    request.manifestUrl = "/api/games/" + std::to_string(appid) + "/manifest";
    request.targetFolder = targetFolder;
    request.desktopShortcut = desktopShortcut;
    request.startMenuShortcut = startMenuShortcut;
    request.isDlc = isDlc;
    m_installQueue(request);
}

void GameManager::ReleaseTextures()
{
    // Icons are reset under the lock.
    std::lock_guard lock(m_gamesMutex);
    for (GameInfo& game : m_games)
    {
        if (game.iconTexture != 0)
            m_deleteTexture(game.iconTexture);
        // The texture name is zeroed and the icon marked as not tried. This stops the destructor
        // from deleting the texture a second time and lets the icon be loaded again later.
        game.iconTexture = 0;
        game.iconLoaded = false;
    }
}
