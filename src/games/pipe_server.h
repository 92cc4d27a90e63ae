// The launcher's end of the game API pipe "KZLAPI".
//
// Games that load the game API library connect to the socket "KZLAPI" in the user's runtime folder and write
// one JSON object per message: {"appid":N,"type":"init"} when they start, {"details":"...","type":"presence"}
// and {"name":"...","type":"stat","value":N} while they run, {"type":"shutdown"} when they end. One server
// thread serves one game connection at a time: "init" reports the game as running, "shutdown" or the end
// of the connection reports it as no longer running, presence and statistics are only logged. The
// launcher never writes to the pipe.
//
// Only processes of the same user are served. While a game is connected, one more may wait in the queue;
// further ones find the pipe busy.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/message_pipe.h"

// Tells the game library that the game `appid` runs (true) or no longer runs (false). Called on the server
// thread.
using GameRunningFunction = std::function<void(int appid, bool running)>;

// Acts on one message a game sent: `currentGame` is the connection's game (0 for none) and is updated, and
// starts and ends go to `setGameRunning` (may be empty). A message that is not JSON, or whose keys are
// missing or of the wrong type, is logged as an error and changes nothing. False when the message ends
// the connection ("shutdown").
bool HandleGamePipeMessage(std::string_view bytes, int& currentGame, const GameRunningFunction& setGameRunning);

// The socket's name in the user's runtime folder.
inline constexpr char kGamePipeName[] = "KZLAPI";

class PipeServer
{
public:
    // `setGameRunning` receives every start and end reported over the pipe (may be empty: then nothing is
    // reported). `socketPath` empty means "KZLAPI" in the user's runtime folder. Not running; no thread.
    explicit PipeServer(GameRunningFunction setGameRunning, std::filesystem::path socketPath = {});
    // Stop.
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Starts the server thread, unless it runs. UI thread (AppCore::Init).
    void Start();
    // Ends the server thread and waits for it: a wait for a game ends at once, and so does a read from a
    // connected game, which is then reported as no longer running. The socket file is removed. Nothing
    // happens when the server does not run. UI thread (AppCore's shut-down and the destructor).
    void Stop();
    bool IsRunning() const { return m_running.load(); }

private:
    // The server thread's body.
    void Run();
    // Reads the messages of one connected game until the connection ends.
    void ServeConnection(platform::MessagePipe pipe);
    void ReportGameRunning(int appid, bool running);

    GameRunningFunction m_setGameRunning;
    std::filesystem::path m_socketPath;
    std::atomic<bool> m_running{false};
    platform::PipeInterrupt m_stopRequest;
    std::thread m_thread;
};
