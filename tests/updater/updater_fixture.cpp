/*
 * Supplies the updater tests' helpers. Stub programs are shell scripts that, when run, record
 * their working folder and arguments in a file. WaitForRecord polls for that file.
 * RecordingServices::Make hands out updater services whose callbacks store each request in the
 * struct's vectors instead of acting. The callbacks capture this, so the RecordingServices object
 * must outlive the services it made.
 */
#include "updater_fixture.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace updater_testing {

void WriteStubProgram(const fs::path& path, const fs::path& record, const std::string& version)
{
    std::string script = "#!/bin/sh\n";
    if (!version.empty())
        script += "# HalvaneFileVersion=" + version + "\n";
    // The record goes first to a .part file and is then renamed, so a reader that sees the record
    // file sees it whole.
    script += "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + record.string() + ".part'\n";
    script += "mv '" + record.string() + ".part' '" + record.string() + "'\n";
    testing_support::WriteFile(path, script);
    // Owner gets read, write and execute, group gets read and execute, and others get nothing.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::vector<std::string> WaitForRecord(const fs::path& record, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms; if the deadline passes first, the stream fails to open and the result is
    // empty.
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string LauncherVersion()
{
    return HALVANE_TEST_LAUNCHER_VERSION;
}

updater::UpdaterServices RecordingServices::Make(updater::ProgressView&)
{
    updater::UpdaterServices services;
    services.startProgram = [this](const platform::ProcessStartOptions& options) {
        starts.push_back(options);
        // startsFail turns every start into a failure with the error "refused".
        return platform::ProcessStartResult{ !startsFail, 1, startsFail ? "refused" : "" };
    };
    services.startUserProgram = [this](const platform::ProcessStartOptions& options) {
        userStarts.push_back(options);
        return platform::ProcessStartResult{ !startsFail, 1, startsFail ? "refused" : "" };
    };
    services.showMessage = [this](const updater::MessageBoxRequest& box) { messages.push_back(box); };
    services.wait = [this](std::chrono::milliseconds duration) {
        waits.push_back(duration);
        return true;
    };
    services.tempFolder = [this] {
        fs::create_directories(tempFolder);
        return platform::FolderResult{ tempFolder, {} };
    };
    services.killLauncher = [this](const fs::path&) { launcherKills++; };
    return services;
}

} // namespace updater_testing
