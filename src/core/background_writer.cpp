// The file writer's thread, its queue and the files it has yet to write.
#include "core/background_writer.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "core/logger.h"

namespace fs = std::filesystem;

namespace {

void ReportFailedWrite(const std::string& what, const platform::FileWriteResult& written)
{
    // Successful writes, and failures whose `what` is empty, leave no log line.
    if (!written.ok && !what.empty())
        LogMessage(LogLevel::Error, "%s: %s", what.c_str(), written.error.c_str());
}

} // namespace

BackgroundWriter::BackgroundWriter()
    : m_fileWriter([](const fs::path& path, std::string_view bytes, unsigned mode) {
        // The default writer. m_fileWriter is declared before m_thread, so it exists before the
        // thread starts in the next initialiser and can first lock the mutex.
        return platform::WriteFileAtomically(path, bytes, mode);
    })
    , m_thread([this] { Run(); })
{
}

BackgroundWriter::~BackgroundWriter()
{
    // Stop drains the queue, so destruction blocks until every queued job has run.
    Stop();
}

void BackgroundWriter::SetFileWriter(FileWriter writer)
{
    // The lock is needed because WriteFile copies the writer under the same mutex from the worker
    // thread.
    std::lock_guard lock(m_mutex);
    m_fileWriter = std::move(writer);
}

void BackgroundWriter::Queue(const std::string& key, Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // After the thread has ended, the job runs at the bottom of this method, on the caller's
        // thread and outside the lock. Between Stop and the end of the thread, work is still
        // queued, because Run keeps looping until the queue is empty.
        if (!m_threadEnded)
        {
            // (the waiting job of this key holds an older state: the new one takes its turn at the end)
            const auto older = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry& entry) { return entry.key == key; });
            // Each push first erases its key's waiting entry, so at most one entry per key waits.
            // A job that is already running has been popped, so a newer job of its key runs after
            // it.
            if (older != m_queue.end())
                m_queue.erase(older);
            m_queue.push_back(Entry{key, std::move(job)});
            m_wake.notify_one();
            return;
        }
    }
    RunJob(key, job);
}

void BackgroundWriter::QueueFile(const fs::path& path, std::string bytes, unsigned mode, std::string what)
{
    // The bytes are shared so copies of the std::function do not copy them. NotePending keeps a
    // copy of its own for readers.
    auto contents = std::make_shared<const std::string>(std::move(bytes));
    // The write is noted before it is queued, so a Pending call right after QueueFile already sees
    // the new bytes.
    const std::uint64_t write = NotePending(path, false, *contents);
    Queue(path.string(), [this, path, contents, mode, what = std::move(what), write] {
        ReportFailedWrite(what, WriteFile(path, *contents, mode));
        ForgetPending(path, write);
    });
}

void BackgroundWriter::QueueRemoval(const fs::path& path)
{
    const std::uint64_t write = NotePending(path, true, {});
    Queue(path.string(), [this, path, write] {
        std::error_code ignored;
        // The error is dropped, so a file that is already gone counts as removed.
        fs::remove(path, ignored);
        ForgetPending(path, write);
    });
}

platform::FileWriteResult BackgroundWriter::WriteFile(const fs::path& path, std::string_view bytes, unsigned mode) const
{
    FileWriter writer;
    {
        std::lock_guard lock(m_mutex);
        // The writer is copied under the lock and called outside it, so a slow disk does not block
        // Queue or Pending.
        writer = m_fileWriter;
    }
    return writer(path, bytes, mode);
}

PendingFile BackgroundWriter::Pending(const fs::path& path, std::string& bytes) const
{
    std::lock_guard lock(m_mutex);
    const auto pending = m_pending.find(path);
    if (pending == m_pending.end())
        return PendingFile::None;
    if (pending->second.removed)
        return PendingFile::Removed;
    bytes = pending->second.bytes;
    return PendingFile::Written;
}

std::uint64_t BackgroundWriter::NotePending(const fs::path& path, bool removed, std::string bytes)
{
    std::lock_guard lock(m_mutex);
    // Each note overwrites the path's entry with a fresh number. If write 3 is running when write
    // 4 is noted, ForgetPending(path, 3) finds 4 and keeps the entry.
    PendingWork& pending = m_pending[path];
    pending.removed = removed;
    pending.bytes = std::move(bytes);
    // Numbering starts at 1, so the 0 of a default PendingWork never matches a real write.
    pending.write = ++m_writes;
    return pending.write;
}

void BackgroundWriter::ForgetPending(const fs::path& path, std::uint64_t write)
{
    std::lock_guard lock(m_mutex);
    // (a newer write of the path, queued meanwhile, stays pending)
    if (const auto pending = m_pending.find(path); pending != m_pending.end() && pending->second.write == write)
        m_pending.erase(pending);
}

void BackgroundWriter::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // Run pops an entry and sets m_running under one lock, so there is no moment where the queue
    // is empty while a job is still about to run. m_threadEnded keeps a call after Stop from
    // waiting forever.
    m_idle.wait(lock, [this] { return (m_queue.empty() && !m_running) || m_threadEnded; });
}

void BackgroundWriter::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock so Run's wait predicate cannot miss it. Notifying after
        // the lock is released is enough.
        m_stopping = true;
    }
    m_wake.notify_one();
    // A second Stop finds the thread already joined. Stop called from a job would try to join its
    // own thread.
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        // The predicate covers spurious wakeups and a notify sent before the thread started
        // waiting.
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        // While stopping, the loop keeps going until the queue is empty, so queued work drains
        // before the thread exits.
        if (m_queue.empty())
            break;  // (stopping, and everything queued has run)
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        // The lock is released for the job, which may itself call WriteFile, Queue or Pending, all
        // of which take the mutex.
        lock.unlock();
        RunJob(entry.key, entry.job);
        entry = {};  // (what the job holds goes before the next one runs)
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
    // The wait returns with the lock held, so this flag is set under the mutex. From here on,
    // Queue runs jobs inline.
    m_threadEnded = true;
    m_idle.notify_all();
}

void BackgroundWriter::RunJob(const std::string& key, const Job& job)
{
    try
    {
        job();
    }
    catch (const std::exception& error)
    {
        LogMessage(LogLevel::Error, "BackgroundWriter: %s failed: %s", key.c_str(), error.what());
    }
}

//-----------------------------------------------------------------------------
// Without a writer
//-----------------------------------------------------------------------------

void QueueOrRun(BackgroundWriter* writer, const std::string& key, BackgroundWriter::Job job)
{
    // Without a writer the key is unused and the job runs at once.
    if (writer)
        writer->Queue(key, std::move(job));
    else
        job();
}

void QueueOrWriteFile(BackgroundWriter* writer, const fs::path& path, std::string bytes, unsigned mode, std::string what)
{
    if (writer)
    {
        writer->QueueFile(path, std::move(bytes), mode, std::move(what));
        return;
    }
    // With no writer this always uses the platform writer, never a writer set by a test.
    ReportFailedWrite(what, platform::WriteFileAtomically(path, bytes, mode));
}

void QueueOrRemoveFile(BackgroundWriter* writer, const fs::path& path)
{
    if (writer)
    {
        writer->QueueRemoval(path);
        return;
    }
    std::error_code ignored;
    fs::remove(path, ignored);
}

platform::FileWriteResult WriteFileNow(const BackgroundWriter* writer, const fs::path& path, std::string_view bytes,
                                       unsigned mode)
{
    return writer ? writer->WriteFile(path, bytes, mode) : platform::WriteFileAtomically(path, bytes, mode);
}

platform::FileReadResult ReadFileAfterWrites(const BackgroundWriter* writer, const fs::path& path, std::uint64_t maxBytes)
{
    platform::FileReadResult file;
    // A null writer is treated as having nothing pending, so the file is read from disk.
    switch (writer ? writer->Pending(path, file.bytes) : PendingFile::None)
    {
    case PendingFile::None:
        return platform::ReadWholeFile(path, maxBytes);
    case PendingFile::Written:
        // Pending bytes larger than maxBytes fail with the bytes cleared and no error text: 2000
        // pending bytes with maxBytes 1024 give ok false.
        file.ok = file.bytes.size() <= maxBytes;
        if (!file.ok)
            file.bytes.clear();
        return file;
    case PendingFile::Removed:
        // A pending removal reports failure, as though the file were already gone.
        break;
    }
    file.error = path.string() + " is being removed";
    return file;
}
