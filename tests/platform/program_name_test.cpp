/*
 * Checks that ProgramFileName returns each Linux program name exactly as expected, with no suffix.
 */
#include "platform/program_name.h"

#include <gtest/gtest.h>

TEST(ProgramName, LinuxProgramsHaveNoSuffix)
{
    EXPECT_EQ(platform::ProgramFileName(platform::kUpdaterProgram), "RVO-UpdateService");
    EXPECT_EQ(platform::ProgramFileName(platform::kWebHelperProgram), "RVO-ClientWebHelper");
    EXPECT_EQ(platform::ProgramFileName(platform::kLauncherProgram), "HalvaneLauncher");
}
