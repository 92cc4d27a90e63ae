/*
 * Builds a program's file name from its base name; Linux adds no suffix.
 */
#include "platform/program_name.h"

namespace platform {

std::string_view ExecutableSuffix()
{
    return {};
}

std::string ProgramFileName(std::string_view baseName)
{
    std::string name(baseName);
    name += ExecutableSuffix();
    return name;
}

} // namespace platform
