// Running games: those reported over the game API's pipe.
#include "games/game_manager.h"

void GameManager::SetGameRunning(int appid, bool running)
{
    std::lock_guard lock(m_runningMutex);
    if (running)
        m_externalRunning[appid] = true;
    else
        m_externalRunning.erase(appid);
}

bool GameManager::IsGameRunning(int appid) const
{
    std::lock_guard lock(m_runningMutex);
    const auto it = m_externalRunning.find(appid);
    return it != m_externalRunning.end() && it->second;
}

bool GameManager::IsAnyGameRunning() const
{
    std::lock_guard lock(m_runningMutex);
    for (const auto& [appid, running] : m_externalRunning)
        if (running)
            return true;
    return false;
}

std::vector<std::string> GameManager::GetRunningGameTitles() const
{
    std::vector<int> appids;
    {
        std::lock_guard lock(m_runningMutex);
        for (const auto& [appid, running] : m_externalRunning)
            if (running)
                appids.push_back(appid);
    }
    // Reported appids that are not installed are left out.
    std::vector<std::string> titles;
    for (int appid : appids)
        if (const std::optional<GameInfo> game = FindGameCopy(appid))
            titles.push_back(game->title);
    return titles;
}
