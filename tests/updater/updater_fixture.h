// Shared pieces of the update program's tests: an installation folder with stub programs that record how
// they were started, and services that record instead of acting.
#pragma once

#include "support/temp_dir.h"
#include "updater/update_worker.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace updater_testing {

// Writes an executable shell script at `path` that writes its arguments (one per line, after a line
// with its working folder) to `record` and ends. With `version` it also carries that version marker.
void WriteStubProgram(const std::filesystem::path& path, const std::filesystem::path& record, const std::string& version = {});

// The lines of `record` once it exists (waiting up to `timeout`); empty when it never appears.
std::vector<std::string> WaitForRecord(const std::filesystem::path& record, std::chrono::milliseconds timeout);

// The launcher's marker version as the build embeds it ("1.9.0").
std::string LauncherVersion();

// Services that record what the road asks for: starts succeed (or fail with `startsFail`), waits return
// at once, message boxes are collected, the temporary folder is `tempFolder`.
struct RecordingServices
{
    std::vector<platform::ProcessStartOptions> starts;       // startProgram
    std::vector<platform::ProcessStartOptions> userStarts;   // startUserProgram
    std::vector<updater::MessageBoxRequest> messages;
    std::vector<std::chrono::milliseconds> waits;
    int launcherKills = 0;
    bool startsFail = false;
    std::filesystem::path tempFolder;

    updater::UpdaterServices Make(updater::ProgressView& view);
};

} // namespace updater_testing
