// Running games: the one the launcher started (game_launch.cpp; its watcher is running_game_watcher.cpp)
// and those reported over the game API's pipe. A launched game that also reports itself is in both, and
// counts once. Then the copies in use: updated, started or run, whose files stay where they are.
#include <algorithm>

#include "core/logger.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"

void GameManager::SetGameRunning(int appid, bool running)
{
    // (the pipe logs presence and statistics; the start and the end of a reported game are logged here)
    LogMessage(LogLevel::Info, running ? "Game %d reports itself running" : "Game %d reports its end", appid);
    std::lock_guard lock(m_runningMutex);
    if (running)
        m_externalRunning[appid] = true;
    else
        m_externalRunning.erase(appid);
}

bool GameManager::IsGameRunning(int appid) const
{
    if (m_runningGame.IsRunning(appid))
        return true;
    std::lock_guard lock(m_runningMutex);
    const auto it = m_externalRunning.find(appid);
    return it != m_externalRunning.end() && it->second;
}

bool GameManager::IsAnyGameRunning() const
{
    if (m_runningGame.IsRunning())
        return true;
    std::lock_guard lock(m_runningMutex);
    for (const auto& [appid, running] : m_externalRunning)
        if (running)
            return true;
    return false;
}

std::vector<std::string> GameManager::GetRunningGameTitles() const
{
    std::vector<std::string> titles;
    const bool launched = m_runningGame.IsRunning();
    const int launchedAppid = m_runningGame.GetRunningAppid();
    if (launched)
        if (const std::optional<GameInfo> game = FindGameCopy(launchedAppid))
            titles.push_back(game->title);
    // Reported appids that are not installed are left out, and so is the launched game reporting itself:
    // each running game is named once. (runningMutex before the games' lock)
    std::lock_guard lock(m_runningMutex);
    for (const auto& [appid, running] : m_externalRunning)
        if (running && !(launched && appid == launchedAppid))
            if (const std::optional<GameInfo> game = FindGameCopy(appid))
                titles.push_back(game->title);
    return titles;
}

//-----------------------------------------------------------------------------------------------------------
// Copies in use
//-----------------------------------------------------------------------------------------------------------

bool GameManager::IsRunningCopy(int appid, const std::string& libraryFolder) const
{
    if (m_runningGame.IsRunning(appid))
    {
        const std::string launched = m_runningGame.GetRunningLibraryFolder();
        if (!launched.empty() && IsSameFolder(launched, libraryFolder))
            return true;
    }
    // (the pipe names the game, not the copy)
    std::lock_guard lock(m_runningMutex);
    const auto it = m_externalRunning.find(appid);
    return it != m_externalRunning.end() && it->second;
}

CopyUse GameManager::CopyInUse(int appid, const std::string& libraryFolder) const
{
    if (m_updateJob.IsUpdating(appid, libraryFolder))
        return CopyUse::Updating;
    if (IsRestoringCopy(appid, libraryFolder))
        return CopyUse::Starting;
    if (IsRunningCopy(appid, libraryFolder))
        return CopyUse::Running;
    return CopyUse::None;
}

CopyUse GameManager::LibraryInUse(const std::string& libraryFolder) const
{
    if (m_updateJob.IsUpdatingIn(libraryFolder))
        return CopyUse::Updating;
    if (m_starting && IsSameOrInsideFolder(m_starting->game.libraryFolder, libraryFolder))
        return CopyUse::Starting;
    // (a dropped start's restore writes until its worker sees the drop)
    for (const DroppedRestore& dropped : m_droppedRestores)
        if (!dropped.restore->done.load() && IsSameOrInsideFolder(dropped.libraryFolder, libraryFolder))
            return CopyUse::Starting;
    const std::string launched = m_runningGame.IsRunning() ? m_runningGame.GetRunningLibraryFolder() : std::string();
    if (!launched.empty() && IsSameOrInsideFolder(launched, libraryFolder))
        return CopyUse::Running;
    std::vector<int> reported;
    {
        std::lock_guard lock(m_runningMutex);
        for (const auto& [appid, running] : m_externalRunning)
            if (running)
                reported.push_back(appid);
    }
    if (reported.empty())
        return CopyUse::None;
    for (const GameInfo& game : GetGamesCopy())
        if (std::find(reported.begin(), reported.end(), game.appid) != reported.end() &&
            IsSameOrInsideFolder(game.libraryFolder, libraryFolder))
            return CopyUse::Running;
    return CopyUse::None;
}

bool GameManager::BeginLibraryRemoval(const std::string& libraryFolder)
{
    // (starts begin on this thread, which also refuses one in a library being removed: a start and a
    // removal cannot both go ahead; an update claims and looks as the job says)
    const CopyUse use = LibraryInUse(libraryFolder);
    if (use == CopyUse::Starting || use == CopyUse::Running)
    {
        LogMessage(LogLevel::Warn, "Library %s is not removed: a game in it is %s", libraryFolder.c_str(),
                   use == CopyUse::Starting ? "starting" : "running");
        return false;
    }
    return m_updateJob.BeginLibraryRemoval(libraryFolder);
}

void GameManager::EndLibraryRemoval(const std::string& libraryFolder)
{
    m_updateJob.EndLibraryRemoval(libraryFolder);
}
