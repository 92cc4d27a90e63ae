// Running games: the one the launcher started (game_launch.cpp; its watcher is running_game_watcher.cpp)
// and those reported over the game API's pipe. A launched game that also reports itself is in both, and
// counts once.
#include "core/logger.h"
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
