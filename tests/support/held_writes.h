// A file writer for BackgroundWriter::SetFileWriter that holds every write until Release, as a disk that
// takes its time to flush would, so a test sees what the frames and the queue do meanwhile. After the
// release the writes go to disk through platform::WriteFileAtomically.
//
// The hold ends at the latest when the HeldWrites goes out of scope, so a test that stops early (a failed
// fatal assertion) fails instead of leaving the writer's stop waiting for ever: declare it after the
// writer it holds, so it lets go first. The writes share its state, so a writer that outlives it still
// writes safely.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/background_writer.h"

namespace testing_support {

class HeldWrites
{
public:
    HeldWrites() = default;
    ~HeldWrites() { Release(); }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;

    BackgroundWriter::FileWriter Writer()
    {
        return [state = m_state](const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
            {
                std::unique_lock lock(state->mutex);
                state->begun.push_back(path);
                state->thread = std::this_thread::get_id();
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            }
            return platform::WriteFileAtomically(path, bytes, mode);
        };
    }

    // Waits until `count` writes have begun (and are held); false when that takes longer than `timeout`.
    bool WaitForWrites(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, timeout, [&] { return m_state->begun.size() >= count; });
    }

    void Release()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->changed.notify_all();
    }

    // The files written so far, in order, and the thread the last write ran on.
    std::vector<std::filesystem::path> Begun() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->begun;
    }
    std::thread::id Thread() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->thread;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::vector<std::filesystem::path> begun;
        std::thread::id thread;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace testing_support
