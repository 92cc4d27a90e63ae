// The watcher of the launched game: taking the started process over, waiting for its end, stopping it.
//
// [SECTION] Construction
// [SECTION] Watcher
// [SECTION] Stopping the game

#include "games/running_game_watcher.h"

namespace {

// How long a stopped game (and whatever it started) gets to end on SIGTERM before it is killed.
constexpr std::chrono::seconds kStopGrace{3};

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction
//-----------------------------------------------------------------------------------------------------------

RunningGameWatcher::RunningGameWatcher(EndFunction onEnd)
    : m_onEnd(std::move(onEnd))
{
}

RunningGameWatcher::~RunningGameWatcher()
{
    Shutdown();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Watcher
//-----------------------------------------------------------------------------------------------------------

bool RunningGameWatcher::Watch(int appid, std::string libraryFolder, std::unique_ptr<platform::ProcessWatch> watch)
{
    std::lock_guard lock(m_launchMutex);
    // (Shutdown raises the flag before it takes the lock: a watcher started here is one it wakes)
    if (m_shuttingDown.load())
        return false;
    if (m_watcher.joinable())
        m_watcher.join();  // (the last game's watcher has finished: m_gameRunning was clear)
    m_watch = std::move(watch);
    m_libraryFolder = std::move(libraryFolder);
    m_launchTick.store(m_playClock());
    m_runningAppid.store(appid);
    m_gameRunning.store(true);
    m_watcher = std::thread(&RunningGameWatcher::WatchLaunchedGame, this);
    return true;
}

std::string RunningGameWatcher::GetRunningLibraryFolder() const
{
    std::lock_guard lock(m_launchMutex);
    return m_gameRunning.load() ? m_libraryFolder : std::string();
}

void RunningGameWatcher::WatchLaunchedGame()
{
    platform::ProcessWatch* watch = nullptr;
    std::string libraryFolder;
    {
        std::lock_guard lock(m_launchMutex);
        watch = m_watch.get();
        libraryFolder = m_libraryFolder;
    }
    // At shut-down the wait is woken: the game is the user's program and keeps running, and the seconds
    // until now are booked.
    const bool ended = watch->WaitForEnd();
    const std::int64_t seconds = (m_playClock() - m_launchTick.load()) / 1000;
    const int appid = m_runningAppid.load();

    m_onEnd(appid, libraryFolder, seconds, ended);
    {
        std::lock_guard lock(m_launchMutex);
        if (ended)
            m_watch->Reap();
        m_watch.reset();
    }
    m_gameRunning.store(false);
}

void RunningGameWatcher::Shutdown()
{
    m_shuttingDown.store(true);
    std::thread watcher;
    {
        std::lock_guard lock(m_launchMutex);
        if (m_watch)
            m_watch->Wake();
        watcher = std::move(m_watcher);
    }
    if (watcher.joinable())
        watcher.join();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Stopping the game
//-----------------------------------------------------------------------------------------------------------

bool RunningGameWatcher::Stop(int appid)
{
    std::lock_guard lock(m_launchMutex);
    if (m_gameRunning.load() && m_runningAppid.load() == appid && m_watch)
    {
        m_watch->Stop(kStopGrace);  // (the watcher carries the stop out and does the after-exit work)
        return true;
    }
    return false;
}
