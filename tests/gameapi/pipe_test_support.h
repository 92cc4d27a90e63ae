// Small helpers shared by the game API pipe tests.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_pipe.h"
#include "platform/paths.h"

namespace pipe_test {

// The next message on `pipe`, or nullopt when nothing arrives within `timeoutMs` (so a broken test fails
// instead of hanging; the default is only that bound, long enough for a loaded machine).
inline std::optional<platform::PipeReceiveStatus> ReceiveWithin(platform::MessagePipe pipe, std::string& message,
                                                                int timeoutMs = 20000)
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

// The next client of `listener`; gives up (and the pipe stays closed) when none comes within `timeoutMs`
// (the default only bounds a failure).
inline platform::PipeAcceptStatus AcceptWithin(platform::MessagePipeListener& listener, platform::MessagePipe& pipe,
                                               int timeoutMs = 20000)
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
    // Waits until `report` has been seen (or, failing, twenty seconds pass) and returns everything so far.
    std::vector<Report> WaitFor(Report report)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20),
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

// The runtime folder the game API library and a default pipe server use: this user's real one, which the
// test program must have to itself (ctest starts it through halvane-private-runtime, which puts a folder
// of its own in place of /tmp/halvane-<uid>). Empty, with the reason in `error`, when that folder is the
// machine's own, so that no test talks to a launcher the developer runs.
inline std::filesystem::path OwnRuntimeFolder(std::string& error)
{
    const std::string userTemp = "/tmp/halvane-" + std::to_string(geteuid());
    struct stat tmp{}, own{};
    if (stat("/tmp", &tmp) != 0 || stat(userTemp.c_str(), &own) != 0 || tmp.st_dev == own.st_dev)
    {
        error = userTemp + " is not this test program's own: run it through ctest, or as halvane-private-runtime <program>";
        return {};
    }
    const platform::FolderResult folder = platform::RuntimeFolder();
    error = folder.error;
    return folder.path;
}

} // namespace pipe_test
