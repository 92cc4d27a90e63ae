// A file writer for BackgroundWriter::SetFileWriter that holds every write until Release, as a disk that
// takes its time to flush would, so a test sees what the frames and the queue do meanwhile. After the
// release the writes go to disk through platform::WriteFileAtomically.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/background_writer.h"

namespace testing_support {

class HeldWrites
{
public:
    BackgroundWriter::FileWriter Writer()
    {
        return [this](const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
            {
                std::unique_lock lock(m_mutex);
                m_begun.push_back(path);
                m_thread = std::this_thread::get_id();
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
            }
            return platform::WriteFileAtomically(path, bytes, mode);
        };
    }

    // Waits until `count` writes have begun (and are held); false when that takes longer than `timeout`.
    bool WaitForWrites(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_begun.size() >= count; });
    }

    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

    // The files written so far, in order, and the thread the last write ran on.
    std::vector<std::filesystem::path> Begun() const
    {
        std::lock_guard lock(m_mutex);
        return m_begun;
    }
    std::thread::id Thread() const
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<std::filesystem::path> m_begun;
    std::thread::id m_thread;
};

} // namespace testing_support
