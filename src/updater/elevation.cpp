/*
 * Decides whether the update program can write into the installation, restarts it through an
 * elevator with env carrying the display variables, and lets a root run started by pkexec hand
 * program starts back to the waiting user process. The user process gives the elevated run a pipe
 * as its standard output. It reads tab-separated request lines from that pipe until every writer
 * has closed it. Each line that ParseStartRequest accepts is started detached with the user's own
 * rights. StartUserProgram picks between writing such a line and starting the program directly.
 */
#include "updater/elevation.h"

#include "platform/program_name.h"
#include "updater/former_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace updater {

namespace {

// Must be the first field of every hand-back line; ParseStartRequest rejects any line whose first
// field differs.
constexpr std::string_view kStartRequest = "HALVANE-START";

// The variables an elevated run needs to open its window on the user's display.
std::vector<std::string> DisplayVariables()
{
    std::vector<std::string> variables;
    const char* home = std::getenv("HOME");
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0')
    {
        variables.push_back(std::string("DISPLAY=") + display);
        const char* authority = std::getenv("XAUTHORITY");
        if (authority != nullptr && *authority != '\0')
            variables.push_back(std::string("XAUTHORITY=") + authority);
        else if (home != nullptr && *home != '\0')
            variables.push_back(std::string("XAUTHORITY=") + home + "/.Xauthority"); // (root's home differs)
    }
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0')
    {
        // (a relative socket name is looked up in the runtime folder, which root does not share)
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // WAYLAND_DISPLAY=wayland-0 with XDG_RUNTIME_DIR=/run/user/1000 becomes
        // /run/user/1000/wayland-0; without an absolute runtime folder the variable is dropped.
        if (wayland[0] == '/')
            variables.push_back(std::string("WAYLAND_DISPLAY=") + wayland);
        else if (runtime != nullptr && runtime[0] == '/')
            variables.push_back(std::string("WAYLAND_DISPLAY=") + runtime + "/" + wayland);
    }
    return variables;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        // write may take fewer bytes than asked, so the loop advances past what was written; EINTR
        // is retried, and a zero return counts as failure so the loop cannot spin.
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool IsHandBackProgramName(const std::string& name)
{
    for (const ProgramRename& rename : kFormerProgramNames)
    {
        // Skipping the updater entry means a hand-back never starts the update program; the
        // launcher and web helper match under both their current and former file names.
        if (rename.current == platform::kUpdaterProgram)
            continue;
        if (name == platform::ProgramFileName(rename.current) || name == platform::ProgramFileName(rename.former))
            return true;
    }
    return false;
}

void StartHandedBack(std::string_view line, const fs::path& workingDirectory)
{
    if (std::optional<platform::ProcessStartOptions> start = ParseStartRequest(line, workingDirectory))
        platform::StartDetachedProcess(*start);
}

} // namespace

bool IsRunningAsAdmin(const fs::path& folder)
{
    // AT_EACCESS tests with the effective ids, so a pkexec run whose effective user is root passes
    // even though its real user is the one who asked.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

std::optional<uid_t> ElevatedForUser()
{
    const char* text = std::getenv("PKEXEC_UID");
    if (geteuid() != 0 || text == nullptr)
        return std::nullopt;
    unsigned long uid = 0;
    const char* end = text + std::strlen(text);
    // The whole text must be digits and nonzero: "1000" gives 1000, while "", "1000x", "-5" and
    // "0" give nothing.
    if (std::from_chars(text, end, uid).ptr != end || end == text || uid == 0)
        return std::nullopt;
    return static_cast<uid_t>(uid);
}

bool MayRelaunch()
{
    return geteuid() != 0 && std::getenv("PKEXEC_UID") == nullptr;
}

uid_t LauncherOwner()
{
    return ElevatedForUser().value_or(getuid());
}

bool RelaunchAsAdmin(const fs::path& ownPath, const std::vector<std::string>& arguments, const RelaunchOptions& options)
{
    platform::ProcessStartOptions start;
    start.program = options.elevator;
    // (env would take a program path holding "=" for one more variable)
    if (ownPath.string().find('=') == std::string::npos)
    {
        start.arguments.push_back(options.envProgram.string());
        for (std::string& variable : DisplayVariables())
            start.arguments.push_back(std::move(variable));
    }
    start.arguments.push_back(ownPath.string());
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());

    // The elevated run's standard output is a pipe to us; ours comes back once it is started.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    // Our standard output is parked at a close-on-exec descriptor of 3 or above, so the child does
    // not inherit it, and it is restored once the start is done.
    const int savedOut = fcntl(1, F_DUPFD_CLOEXEC, 3);
    platform::ProcessStartResult started;
    if (savedOut >= 0 && dup2(pipeFds[1], 1) >= 0)
    {
        started = platform::StartProcess(start);
        dup2(savedOut, 1);
    }
    if (savedOut >= 0)
        close(savedOut);
    // Our copy of the write end must be closed; otherwise read never sees end of file and the loop
    // below never ends.
    close(pipeFds[1]);
    if (!started.ok)
    {
        close(pipeFds[0]);
        return false;
    }

    // Read until every holder of the pipe (the elevated run and the copies it starts) has ended.
    std::string pending;
    char buffer[4096];
    while (true)
    {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        std::size_t end;
        // Only complete lines are acted on; text left without a final line break when the pipe
        // closes is dropped.
        while ((end = pending.find('\n')) != std::string::npos)
        {
            StartHandedBack(std::string_view(pending).substr(0, end), options.workingDirectory);
            pending.erase(0, end + 1);
        }
    }
    close(pipeFds[0]);
    // The elevator's exit status is ignored, so the function reports true even when the prompt was
    // refused.
    platform::WaitProcess(started.pid, platform::kWaitForever);
    return true;
}

platform::ProcessStartResult HandStartToUser(const platform::ProcessStartOptions& options, int fd)
{
    platform::ProcessStartResult result;
    std::string line(kStartRequest);
    std::vector<std::string> fields{ options.program.string() };
    fields.insert(fields.end(), options.arguments.begin(), options.arguments.end());
    for (const std::string& field : fields)
    {
        // Tab separates fields and a line break ends the request, so such a field would be
        // misread; it is refused before anything is written.
        if (field.find_first_of("\t\n") != std::string::npos)
        {
            result.error = "cannot hand the start of " + options.program.string() + " to the user: a tab or line break in it";
            return result;
        }
        line += '\t';
        line += field;
    }
    line += '\n';
    result.ok = WriteAll(fd, line);
    if (!result.ok)
        result.error = "cannot hand the start of " + options.program.string() + " to the user: " + std::strerror(errno);
    return result;
}

std::optional<platform::ProcessStartOptions> ParseStartRequest(std::string_view line, const fs::path& workingDirectory)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t tab = line.find('\t', start);
        // Empty fields are kept: "A\t\tB" gives three fields, the middle one empty, which then
        // fails the argument check.
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() < 2 || fields[0] != kStartRequest)
        return std::nullopt;
    const fs::path program = fields[1];
    const std::vector<std::string> arguments(fields.begin() + 2, fields.end());
    const bool argumentsAllowed = arguments.empty() || arguments == std::vector<std::string>{ "--skip-update" };
    if (!program.is_absolute() || !IsHandBackProgramName(program.filename().string()) || !argumentsAllowed)
        return std::nullopt;
    platform::ProcessStartOptions options;
    options.program = program;
    options.arguments = arguments;
    options.workingDirectory = workingDirectory;
    return options;
}

platform::ProcessStartResult StartUserProgram(const platform::ProcessStartOptions& options)
{
    // HandStartToUser writes to its default descriptor 1, the pipe that RelaunchAsAdmin reads.
    if (ElevatedForUser())
        return HandStartToUser(options);
    return platform::StartDetachedProcess(options);
}

} // namespace updater
