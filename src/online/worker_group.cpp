/*
 * Runs a service's threads and ends them together. Start first reaps workers whose done flag is
 * set, then adds a thread that sets its flag after the work returns. Stop sets m_stopping under
 * the mutex and wakes every wait on m_wake. It then joins until the list stays empty. Waits for
 * futures poll in short slices on the same condition variable, so a stop ends them at once.
 */
#include "online/worker_group.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace online {

namespace {

// How often a wait for a future looks at it again; it hears Stop at once either way.
constexpr std::chrono::milliseconds kFuturePollSlice{10};

} // namespace

WorkerGroup::~WorkerGroup()
{
    Stop();
}

bool WorkerGroup::Start(std::function<void()> work)
{
    std::vector<Worker> finished;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        // Workers still running stay in front; finished ones are moved out so they can be joined
        // after the lock is released.
        auto split = std::partition(m_workers.begin(), m_workers.end(), [](const Worker& w) { return !w.done->load(); });
        std::move(split, m_workers.end(), std::back_inserter(finished));
        m_workers.erase(split, m_workers.end());

        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([work = std::move(work), done] {
                                 work();
                                 // Set after the work returns, so a worker marked done has no more
                                 // code to run but the thread's exit.
                                 done->store(true);
                             }),
                             done});
    }
    for (Worker& worker : finished)
        worker.thread.join();  // (they have returned already: this only reaps them)
    return true;
}

void WorkerGroup::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // A worker may have started another one just before the flag was set: take turns until none is left.
    for (;;)
    {
        std::vector<Worker> workers;
        {
            std::lock_guard lock(m_mutex);
            workers.swap(m_workers);
        }
        if (workers.empty())
            return;
        for (Worker& worker : workers)
            if (worker.thread.joinable())
                worker.thread.join();
    }
}

bool WorkerGroup::IsStopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool WorkerGroup::WaitForStop(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, duration, [this] { return m_stopping; });
}

bool WorkerGroup::WaitSlice(std::chrono::steady_clock::time_point deadline)
{
    // Never longer than the time left before the deadline: with 4 ms left, the slice is 4 ms, not
    // 10.
    const auto slice = std::min<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now(),
                                                                     kFuturePollSlice);
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, slice, [this] { return m_stopping; });
}

std::string AwaitReplyText(WorkerGroup& group, std::future<std::string>& request, std::chrono::milliseconds timeout)
{
    // A timeout, a stop and a stored exception all give the same empty text.
    if (group.WaitFor(request, timeout) != WaitOutcome::Ready)
        return {};
    try
    {
        return request.get();
    }
    catch (const std::exception&)
    {
        return {};
    }
}

} // namespace online
