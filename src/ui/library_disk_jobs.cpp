// Disk walks and drive descriptions of the library screens, on worker threads: the window never waits
// on a disk. Each job reads only the paths it was given.
#include "ui/library_state.h"

#include "games/game_manager.h"

#include <chrono>

namespace {
template <typename T>
bool Ready(const std::future<T>& job)
{
    return job.valid() && job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
} // namespace

// Waits for each walk still running, so that no worker is left running once the jobs are
// destroyed.
FolderSizeJobs::~FolderSizeJobs()
{
    for (auto& [folder, job] : m_running)
        if (job.valid())
            job.wait();
}

void FolderSizeJobs::Request(const std::string& folder)
{
    if (m_done.count(folder) || m_running.count(folder))
        return;
    // A folder already measured or being measured starts no second walk, and a finished size is
    // kept in m_done for good, so later changes on disk to that folder are not measured again.
    m_running[folder] = std::async(std::launch::async, [folder] { return GetFolderSize(folder); });
}

// A finished walk's size is moved from m_running into m_done on the first call that finds it
// ready; until then this returns false and leaves bytes untouched.
bool FolderSizeJobs::Result(const std::string& folder, std::uint64_t& bytes)
{
    const auto running = m_running.find(folder);
    if (running != m_running.end() && Ready(running->second))
    {
        m_done[folder] = running->second.get();
        m_running.erase(running);
    }
    const auto done = m_done.find(folder);
    if (done == m_done.end())
        return false;
    bytes = done->second;
    return true;
}

DriveJob::~DriveJob()
{
    if (m_running.valid())
        m_running.wait();
}

void DriveJob::Request(const std::vector<std::string>& folders, bool force)
{
    // A finished description is taken first. While one still runs, a changed folder list starts
    // nothing and waits for a later call.
    if (Ready(m_running))
        m_drives = m_running.get();
    if (m_running.valid() || (!force && folders == m_folders))
        return;
    m_folders = folders;
    m_running = std::async(std::launch::async, [folders] {
        std::vector<DriveInfo> drives;
        for (const std::string& folder : folders)
            drives.push_back(DescribeLibraryDrive(folder, DriveLookup{}));
        return drives;
    });
}

bool DriveJob::IsDescribing()
{
    if (Ready(m_running))
        m_drives = m_running.get();
    return m_running.valid();
}

// The pointer points into m_drives and holds only until the next finished description replaces
// that vector.
const DriveInfo* DriveJob::Find(const std::string& folder)
{
    IsDescribing();  // (takes a description that has come)
    for (const DriveInfo& drive : m_drives)
        if (drive.libraryPath == folder)
            return &drive;
    return nullptr;
}
