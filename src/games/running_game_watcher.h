// The watcher of the launched game: the one game the launcher started itself, its process and the thread
// that waits for its end. The game library starts the process and hands it over; the watcher times the
// run on its play clock, lets the library do the after-exit work on its thread, and ends the wait at
// shut-down (the game is the user's program and keeps running).
//
// Threads. The queries may come from any thread; Watch, Stop and Shutdown from the UI thread. One mutex
// guards the process watch and the thread; the running flag, the appid and the start tick are atomics
// (the appid is written before the flag is raised).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/process_watch.h"

class RunningGameWatcher
{
public:
    // The after-exit work, on the watcher thread before the running flag falls: the game's appid, the
    // library folder of the copy that ran, the seconds it ran, and whether it ended (false: the watcher
    // was shut down with the game still running).
    using EndFunction =
        std::function<void(int appid, const std::string& libraryFolder, std::int64_t seconds, bool ended)>;

    explicit RunningGameWatcher(EndFunction onEnd);
    // Shuts the watcher down.
    ~RunningGameWatcher();
    RunningGameWatcher(const RunningGameWatcher&) = delete;
    RunningGameWatcher& operator=(const RunningGameWatcher&) = delete;

    // The steady clock, in milliseconds, that times a run (tests give one they move). Set before a launch.
    void SetPlayClock(std::function<std::int64_t()> clock) { m_playClock = std::move(clock); }

    // A launched game runs (until its after-exit work is done).
    bool IsRunning() const { return m_gameRunning.load(); }
    // The launched game with this appid runs.
    bool IsRunning(int appid) const { return m_gameRunning.load() && m_runningAppid.load() == appid; }
    // The appid of the last launched game; it keeps its value after the game has ended.
    int GetRunningAppid() const { return m_runningAppid.load(); }
    // The library folder of the launched copy while it runs (its after-exit work included); empty when no
    // launched game runs.
    std::string GetRunningLibraryFolder() const;
    // Shutdown has run: no game may start.
    bool IsShuttingDown() const { return m_shuttingDown.load(); }

    // Takes over the started copy of a game (in `libraryFolder`) and waits for its end on a thread of its
    // own. Only while no launched game runs. After Shutdown it is refused (false) and the game is left to
    // run unwatched, like the one that ran at shut-down.
    bool Watch(int appid, std::string libraryFolder, std::unique_ptr<platform::ProcessWatch> watch);
    // Ends the launched game when it is the one with this appid (the watcher then does the after-exit
    // work); false when that game is not the one running.
    bool Stop(int appid);
    // Wakes the watcher (the game keeps running) and joins it; no game starts afterwards.
    void Shutdown();

private:
    // The watcher's work after the launched game's end (or at shut-down, with the game left running).
    void WatchLaunchedGame();

    EndFunction m_onEnd;
    std::atomic<bool> m_gameRunning{false};
    std::atomic<int> m_runningAppid{0};
    std::atomic<std::int64_t> m_launchTick{0};      // m_playClock's reading at the start
    std::function<std::int64_t()> m_playClock = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
    mutable std::mutex m_launchMutex;               // guards m_watch, m_libraryFolder and m_watcher
    std::unique_ptr<platform::ProcessWatch> m_watch;
    std::string m_libraryFolder;                    // the launched copy's library folder
    std::thread m_watcher;
    std::atomic<bool> m_shuttingDown{false};
};
