// The former file names of our programs: an installation may still hold files under them, and the
// update program moves itself to its current name when it is started under its former one.
#pragma once

#include "platform/program_name.h"

#include <array>
#include <string>
#include <string_view>

namespace updater {

struct ProgramRename
{
    std::string_view former;   // base name, without the platform's suffix
    std::string_view current;
};

inline constexpr std::array<ProgramRename, 3> kFormerProgramNames{ {
    { "NorvoGameLauncher", platform::kLauncherProgram },
    { "KZL-UpdateService", platform::kUpdaterProgram },
    { "KZL-ClientWebHelper", platform::kWebHelperProgram },
} };

// Whether `fileName` is the file name of one of our programs, under its current or a former name.
inline bool IsOurProgramFileName(std::string_view fileName)
{
    for (const ProgramRename& rename : kFormerProgramNames)
        if (fileName == platform::ProgramFileName(rename.former) || fileName == platform::ProgramFileName(rename.current))
            return true;
    return false;
}

} // namespace updater
