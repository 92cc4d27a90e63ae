// The launcher's one thread for file writes that a click or a frame asks for, so no frame waits on the
// disk: an atomic write ends with flushes to disk, which a slow or busy disk can hold up for seconds.
//
// Work is queued as jobs under a key: one key per file, or per part of a file that has a writer of its
// own. Jobs run one at a time, in the order they were queued. A job queued while an earlier job of the same
// key still waits replaces that one and goes to the end of the queue: the newer job carries the newer
// state, so the last state wins and nothing older is written after it. Stop runs everything still queued
// before the thread ends, so a quit loses nothing; work queued after Stop runs at once on the caller's
// thread.
//
// The owner of a file reads it as it will be once the queued work ran (Pending, ReadFileAfterWrites):
// while a write of it waits or runs, the bytes it will leave are what the file holds.
//
// Threads: every member may be called from any thread; Stop and WaitUntilIdle never from a job.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/atomic_file.h"

// What queued work will leave in a file.
enum class PendingFile
{
    None,     // nothing queued for it: the file on disk is what it holds
    Written,  // a queued or running write: its bytes
    Removed,  // a queued or running removal
};

class BackgroundWriter
{
public:
    using Job = std::function<void()>;
    // How the jobs write a whole file (platform::WriteFileAtomically unless a test gives another, for
    // instance one that holds the write as a slow disk would).
    using FileWriter = platform::WholeFileWriter;

    // Starts the thread.
    BackgroundWriter();
    // Stop.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void SetFileWriter(FileWriter writer);

    // Queues `job` under `key` (see the top of this file). A job that throws is logged and the next runs.
    void Queue(const std::string& key, Job job);
    // Queues the replacement of `path` with `bytes` (created with `mode`) under the path as key. A failure
    // is logged as "<what>: <error>"; with `what` empty it is not logged.
    void QueueFile(const std::filesystem::path& path, std::string bytes, unsigned mode, std::string what);
    // Queues the removal of `path` under the path as key, after any queued write of it.
    void QueueRemoval(const std::filesystem::path& path);

    // Writes a whole file at once through the file writer (for jobs: it waits on the disk).
    platform::FileWriteResult WriteFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode) const;
    // What the queued or running work will leave in `path`; for Written, `bytes` receives them.
    PendingFile Pending(const std::filesystem::path& path, std::string& bytes) const;

    // Waits until everything queued so far has run (for tests and tools that look at the files themselves).
    void WaitUntilIdle();
    // Runs what is queued, then ends the thread. Safe to call more than once.
    void Stop();

private:
    struct Entry
    {
        std::string key;
        Job job;
    };

    void Run();
    // Runs `job`, logging what it throws.
    static void RunJob(const std::string& key, const Job& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;   // work queued, or Stop
    std::condition_variable m_idle;   // a job ended
    std::deque<Entry> m_queue;
    bool m_running = false;           // a job runs on the thread
    bool m_stopping = false;
    bool m_threadEnded = false;       // later work runs on the caller's thread
    FileWriter m_fileWriter;
    // Per path: what its queued or running write or removal will leave, and which one that is.
    struct PendingWork
    {
        bool removed = false;
        std::string bytes;
        std::uint64_t write = 0;
    };
    // Notes what `path` will hold; the returned number lets the job forget it once it ran (ForgetPending).
    std::uint64_t NotePending(const std::filesystem::path& path, bool removed, std::string bytes);
    void ForgetPending(const std::filesystem::path& path, std::uint64_t write);
    std::map<std::filesystem::path, PendingWork> m_pending;
    std::uint64_t m_writes = 0;
    std::thread m_thread;             // last: started once everything above exists
};

// What the owners of files call, so the same code also serves without a writer (tests and tools that want
// the file on disk when the call returns): with `writer` the work is queued on it, without one it is done
// at once on the calling thread.
void QueueOrRun(BackgroundWriter* writer, const std::string& key, BackgroundWriter::Job job);
void QueueOrWriteFile(BackgroundWriter* writer, const std::filesystem::path& path, std::string bytes, unsigned mode,
                      std::string what);
void QueueOrRemoveFile(BackgroundWriter* writer, const std::filesystem::path& path);
// Writes a whole file at once: through the writer's file writer, or platform::WriteFileAtomically.
platform::FileWriteResult WriteFileNow(const BackgroundWriter* writer, const std::filesystem::path& path,
                                       std::string_view bytes, unsigned mode);
// The file as it will be once the queued work ran: a pending write's bytes, a failure for a pending
// removal, else the file on disk (platform::ReadWholeFile).
platform::FileReadResult ReadFileAfterWrites(const BackgroundWriter* writer, const std::filesystem::path& path,
                                             std::uint64_t maxBytes = platform::kDefaultReadLimit);
