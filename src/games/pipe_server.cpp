/*
 * Runs a background listener on a local socket that games connect to and turns their JSON messages
 * into running and no-longer-running reports. Start spawns one thread in Run, which makes the
 * listener when needed, accepts one client at a time and serves it inline in ServeConnection.
 * ServeConnection reads messages until the connection ends, a "shutdown" arrives or a stop is
 * requested, passing each to HandleGamePipeMessage with the connection's current game.
 * m_stopRequest is the one signal that wakes every wait: accept, receive and the retry pause.
 * Failures to listen or accept are retried after a short pause rather than ending the thread.
 */
#include "games/pipe_server.h"

#include <poll.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/logger.h"
#include "platform/paths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Pause before the socket is made again after a failure (it could not be made, or taking clients failed).
constexpr int kRetryPauseMs = 100;

// A key that must hold a signed 32-bit integer. Texts and other non-numbers fail with the JSON library's
// own message; fractions and numbers out of range would be converted silently by it, so they fail here.
int ReadInt(const json& message, const char* key)
{
    // at throws for a missing key; HandleGamePipeMessage's catch logs it.
    const json& value = message.at(key);
    if (!value.is_number())
        return value.get<int>();
    if (value.is_number_integer())
    {
        // Unsigned values are compared only with INT_MAX, signed ones with both bounds: 3000000000
        // fails, -5 passes, and 2.5 skips this block and throws below.
        const bool fits = value.is_number_unsigned() ? value.get<json::number_unsigned_t>() <= INT_MAX
                                                     : value.get<json::number_integer_t>() >= INT_MIN &&
                                                           value.get<json::number_integer_t>() <= INT_MAX;
        if (fits)
            return value.get<int>();
    }
    throw std::out_of_range(std::string("\"") + key + "\" is not a 32-bit integer: " + value.dump());
}

fs::path DefaultSocketPath(std::string& error)
{
    // The lookup's error text goes out through `error` for Run to log; the empty path marks the
    // failure.
    const platform::FolderResult folder = platform::RuntimeFolder();
    if (!folder.Ok())
    {
        error = folder.error;
        return {};
    }
    return folder.path / kGamePipeName;
}

} // namespace

PipeServer::PipeServer(GameRunningFunction setGameRunning, fs::path socketPath)
    : m_setGameRunning(std::move(setGameRunning)), m_socketPath(std::move(socketPath))
{
}

PipeServer::~PipeServer()
{
    Stop();
}

void PipeServer::Start()
{
    // A second Start while running does nothing; after Stop has joined, m_thread can take a fresh
    // thread.
    if (m_running.load())
        return;
    // (a thread whose waits cannot be ended would hold up the shut-down for good)
    if (m_stopRequest.Handle() < 0)
    {
        LogMessage(LogLevel::Error, "PipeServer: cannot create the stop signal; the pipe stays closed");
        return;
    }
    // Drops a raise left by an earlier Stop, which would otherwise end the new thread's first wait
    // at once.
    m_stopRequest.Clear();
    // Set before the thread starts, so Run's loop condition holds on its first check.
    m_running.store(true);
    m_thread = std::thread(&PipeServer::Run, this);
}

void PipeServer::Stop()
{
    if (!m_running.load())
        return;
    // Cleared before the raise, so a wait woken by it finds the loop condition false and the
    // thread leaves.
    m_running.store(false);
    m_stopRequest.Raise();
    if (m_thread.joinable())
        m_thread.join();
}

void PipeServer::Run()
{
    platform::MessagePipeListener listener;
    bool failureLogged = false;
    // Polling the stop handle lets Stop cut the pause short instead of waiting out kRetryPauseMs.
    auto pauseAfterFailure = [this] {
        pollfd entry{m_stopRequest.Handle(), POLLIN, 0};
        poll(&entry, 1, kRetryPauseMs);
    };

    while (m_running.load())
    {
        if (!listener.IsListening())
        {
            std::string error;
            // Looked up on each attempt, so a runtime folder that appears later is found by a
            // retry.
            const fs::path path = m_socketPath.empty() ? DefaultSocketPath(error) : m_socketPath;
            if (path.empty() || !listener.Listen(path, &error))
            {
                // (retried quietly; one line per run of failures says why the pipe is closed)
                if (!failureLogged)
                    LogMessage(LogLevel::Warn, "PipeServer: cannot listen: %s", error.c_str());
                failureLogged = true;
                pauseAfterFailure();
                continue;
            }
            // Reset on success, so the next run of failures logs its first one again.
            failureLogged = false;
        }

        platform::MessagePipe pipe;
        std::string error;
        switch (listener.Accept(pipe, &m_stopRequest, &error))
        {
        case platform::PipeAcceptStatus::Accepted:
            // Served on this thread, so no further client is accepted until ServeConnection
            // returns.
            ServeConnection(pipe);
            break;
        // The loop goes on with the same listener; no pause and no reopen.
        case platform::PipeAcceptStatus::OtherUser:
            LogMessage(LogLevel::Warn, "PipeServer: %s", error.c_str());
            break;
        case platform::PipeAcceptStatus::Failed:
            // The socket is closed and, after the pause, made again at the top of the loop.
            listener.Close();
            pauseAfterFailure();
            break;
        // The loop condition decides whether to go on.
        case platform::PipeAcceptStatus::Interrupted:
            break;
        }
    }
    listener.Close();
}

void PipeServer::ServeConnection(platform::MessagePipe pipe)
{
    // Kept per connection, so a game that drops without "shutdown" is still reported as ended
    // below.
    int currentGame = 0;
    std::string message;
    while (m_running.load())
    {
        // Passing the stop signal lets a read blocked on a quiet game end when Stop raises it.
        const platform::PipeReceiveStatus status = platform::ReceivePipeMessage(pipe, message, &m_stopRequest);
        if (status == platform::PipeReceiveStatus::TooLong)
            LogMessage(LogLevel::Warn, "PipeServer: a message over %zu bytes ended the connection",
                       platform::kMaxPipeMessageSize);
        // Any status other than a whole message ends the connection; only an over-long one is
        // logged.
        if (status != platform::PipeReceiveStatus::Message)
            break;
        if (!HandleGamePipeMessage(message, currentGame, m_setGameRunning))
            break;
    }
    // A connection that ended, failed or was stopped without "shutdown" still reports its game as
    // no longer running.
    if (currentGame != 0)
        ReportGameRunning(currentGame, false);
    platform::CloseMessagePipe(pipe);
}

bool HandleGamePipeMessage(std::string_view bytes, int& currentGame, const GameRunningFunction& setGameRunning)
{
    // An empty function is skipped; currentGame is tracked all the same.
    const auto report = [&setGameRunning](int appid, bool running) {
        if (setGameRunning)
            setGameRunning(appid, running);
    };
    try
    {
        // parse, at and get throw on bad JSON, a missing key or a wrong type, each before
        // currentGame is assigned, so the catch leaves it unchanged.
        const json message = json::parse(bytes.begin(), bytes.end());
        const std::string type = message.at("type").get<std::string>();
        if (type == "init")
        {
            const int appid = ReadInt(message, "appid");
            // (0 means "no game": marking it running could never be undone)
            if (appid != 0)
                report(appid, true);
            // Stored even when 0, after which presence and stat messages are ignored.
            currentGame = appid;
        }
        else if (type == "presence")
        {
            // Before an "init" the message's keys are not read, so missing ones raise no error.
            if (currentGame != 0)
            {
                const std::string details = message.at("details").get<std::string>();
                LogMessage(LogLevel::Debug, "Game %d presence: %s", currentGame, EscapeTextForLog(details).c_str());
            }
        }
        else if (type == "stat")
        {
            if (currentGame != 0)
            {
                const std::string name = message.at("name").get<std::string>();
                const int value = ReadInt(message, "value");
                LogMessage(LogLevel::Debug, "Game %d stat %s = %d", currentGame, EscapeTextForLog(name).c_str(), value);
            }
        }
        else if (type == "shutdown")
        {
            if (currentGame != 0)
                report(currentGame, false);
            currentGame = 0;
            // Ends ServeConnection's loop; with currentGame already 0, no second end is reported
            // there.
            return false;
        }
    }
    catch (const std::exception& e)
    {
        LogMessage(LogLevel::Error, "PipeServer JSON parse error: %s", EscapeTextForLog(e.what()).c_str());
    }
    // An unknown "type" reaches here too: it is ignored and the connection stays open.
    return true;
}

void PipeServer::ReportGameRunning(int appid, bool running)
{
    // As in HandleGamePipeMessage, an empty callback means nothing is reported.
    if (m_setGameRunning)
        m_setGameRunning(appid, running);
}
