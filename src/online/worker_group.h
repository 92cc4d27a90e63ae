// Background threads that belong to one service and never outlive it.
//
// A service starts its workers through its WorkerGroup instead of detaching them. Stop asks them to end
// (their waits return at once) and joins every one of them, so the service can be destroyed right after.
// Once stopped, a group starts nothing more. Finished threads are joined the next time a worker starts,
// so a long-running service does not pile them up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace online {

// How a bounded wait for a future ended.
enum class WaitOutcome
{
    Ready,     // the future holds its value
    TimedOut,  // the time ran out first
    Stopped,   // the group was stopped first
};

class WorkerGroup
{
public:
    WorkerGroup() = default;
    // Stops and joins (a worker must not destroy its own group).
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Runs `work` on a new thread. Returns false, running nothing, once the group is stopped.
    bool Start(std::function<void()> work);

    // Tells the workers to end, wakes their waits and joins them all (also those a worker starts while
    // this runs). Safe to call more than once; never from one of the group's own workers.
    void Stop();

    bool IsStopping() const;

    // Sleeps for `duration` or until Stop; true when the group was stopped.
    bool WaitForStop(std::chrono::milliseconds duration);

    // Waits until `future` is ready, `timeout` has passed or the group is stopped.
    template <class T>
    WaitOutcome WaitFor(std::future<T>& future, std::chrono::milliseconds timeout);

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Polls a future in short slices while it also listens for Stop (a future cannot share a wake-up).
    bool WaitSlice(std::chrono::steady_clock::time_point deadline);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<Worker> m_workers;
};

// The reply text of `request`: "" when the request failed, `timeout` passed or `group` was stopped first.
std::string AwaitReplyText(WorkerGroup& group, std::future<std::string>& request, std::chrono::milliseconds timeout);

template <class T>
WaitOutcome WorkerGroup::WaitFor(std::future<T>& future, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return WaitOutcome::Ready;
        if (IsStopping())
            return WaitOutcome::Stopped;
        if (std::chrono::steady_clock::now() >= deadline)
            return WaitOutcome::TimedOut;
        WaitSlice(deadline);
    }
}

} // namespace online
