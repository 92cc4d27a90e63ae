// Small helpers shared by the game API pipe tests.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_pipe.h"

namespace pipe_test {

// The next message on `pipe`, or nullopt when nothing arrives within `timeoutMs` (so a broken test fails
// instead of hanging).
inline std::optional<platform::PipeReceiveStatus> ReceiveWithin(platform::MessagePipe pipe, std::string& message,
                                                                int timeoutMs = 3000)
{
    pollfd entry{pipe.fd, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) <= 0)
        return std::nullopt;
    return platform::ReceivePipeMessage(pipe, message, nullptr);
}

// Every message until the peer closes; stops early (and the test fails) when one does not arrive in time.
inline std::vector<std::string> ReceiveUntilClosed(platform::MessagePipe pipe)
{
    std::vector<std::string> messages;
    std::string message;
    for (;;)
    {
        const auto status = ReceiveWithin(pipe, message);
        if (status == platform::PipeReceiveStatus::Message)
        {
            messages.push_back(message);
            continue;
        }
        if (status != platform::PipeReceiveStatus::Closed)
            ADD_FAILURE() << "the peer neither sent nor closed";
        return messages;
    }
}

// One send without the size check of SendPipeMessage: what a client of our own would never write.
inline bool SendUnchecked(platform::MessagePipe pipe, const std::string& bytes)
{
    return send(pipe.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// The next client of `listener`; gives up (and the pipe stays closed) when none comes within `timeoutMs`.
inline platform::PipeAcceptStatus AcceptWithin(platform::MessagePipeListener& listener, platform::MessagePipe& pipe,
                                               int timeoutMs = 3000)
{
    platform::PipeInterrupt timeout;
    std::mutex mutex;
    std::condition_variable done;
    bool accepted = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return accepted; }))
            timeout.Raise();
    });
    const platform::PipeAcceptStatus status = listener.Accept(pipe, &timeout);
    {
        std::lock_guard<std::mutex> lock(mutex);
        accepted = true;
    }
    done.notify_all();
    watchdog.join();
    return status;
}

using Report = std::pair<int, bool>; // appid, running

// Collects what a pipe server reports as running games, for the test thread to wait on.
class ReportSink
{
public:
    std::function<void(int, bool)> Function()
    {
        return [this](int appid, bool running) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.emplace_back(appid, running);
            m_changed.notify_all();
        };
    }
    // Waits until `report` has been seen (or a few seconds pass) and returns everything so far.
    std::vector<Report> WaitFor(Report report)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5),
                           [&] { return std::find(m_reports.begin(), m_reports.end(), report) != m_reports.end(); });
        return m_reports;
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// Points $XDG_RUNTIME_DIR at a folder for the lifetime of the object. Set while no other thread runs.
class RuntimeDirOverride
{
public:
    explicit RuntimeDirOverride(const std::string& folder)
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeDirOverride()
    {
        if (m_old)
            setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeDirOverride(const RuntimeDirOverride&) = delete;
    RuntimeDirOverride& operator=(const RuntimeDirOverride&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace pipe_test
