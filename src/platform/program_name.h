// File names of our own programs. Every place that names one of them ("RVO-UpdateService",
// "RVO-ClientWebHelper", "HalvaneLauncher") goes through ProgramFileName, which adds the platform's
// executable suffix: none on Linux, ".exe" on Windows. Games keep the names their packages give them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Name under which these known programs are shipped, without any suffix.
inline constexpr std::string_view kLauncherProgram = "HalvaneLauncher";
inline constexpr std::string_view kUpdaterProgram = "RVO-UpdateService";
inline constexpr std::string_view kWebHelperProgram = "RVO-ClientWebHelper";

// The executable suffix of this platform ("" here).
std::string_view ExecutableSuffix();

// `baseName` followed by the executable suffix.
std::string ProgramFileName(std::string_view baseName);

} // namespace platform
