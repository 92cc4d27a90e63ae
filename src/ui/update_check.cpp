// The update-check worker and the hand-overs to the update program and the web helper.
#include "ui/update_check.h"

#include <nlohmann/json.hpp>

#include "online/network_client.h"
#include "platform/program_name.h"

#include <system_error>

namespace fs = std::filesystem;

// Set from the build's HALVANE_LAUNCHER_VERSION definition; it is IsLauncherUpdateOffered's
// default ownVersion.
const char* const kLauncherVersion = HALVANE_LAUNCHER_VERSION;

bool IsLauncherUpdateOffered(std::string_view reply, std::string_view ownVersion)
{
    if (reply.empty())
        return false;
    // Parsed with exceptions off, so malformed text yields a discarded value, which is not an
    // object, and the next check rejects it.
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    if (!parsed.is_object())
        return false;
    const auto version = parsed.find("version");
    const auto url = parsed.find("url");
    if (version == parsed.end() || url == parsed.end() || !version->is_string() || !url->is_string())
        return false;
    const std::string& offered = version->get_ref<const std::string&>();
    // Versions are compared as strings, so any differing string counts: own "1.2.0" against
    // offered "1.3.0" with a non-empty url gives true, against "1.2.0" gives false.
    return !offered.empty() && offered != ownVersion && !url->get_ref<const std::string&>().empty();
}

UpdateCheck::UpdateCheck()
    : m_shared(std::make_shared<Shared>())
{
}

UpdateCheck::~UpdateCheck()
{
    Join();
}

void UpdateCheck::Start(NetworkClient* network, const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->dialogMutex);
        // The flag is set under the lock before any worker exists, so a second Start while a check
        // runs returns here instead of sending another request.
        if (m_shared->flags.showUpdateCheckDialog)
            return;
        m_shared->flags.showUpdateCheckDialog = true;
        m_shared->flags.showNoUpdateDialog = false;
        m_shared->flags.showUpdateDialog = false;
    }
    // (a finished worker of an earlier check is collected first; it has already written its result)
    Join();
    m_worker = std::thread([shared = m_shared, network, path] {
        // The request runs outside the lock, so Flags() on the UI thread is never blocked while
        // the worker waits on the network.
        const std::string body = network ? network->Get(path, "") : std::string();
        const bool update = IsLauncherUpdateOffered(body);
        // Both the checking flag and the result flag change under one lock, so a copy from Flags()
        // never has all three dialog flags off in between.
        std::lock_guard<std::mutex> lock(shared->dialogMutex);
        shared->flags.showUpdateCheckDialog = false;
        if (update)
        {
            shared->flags.showUpdateDialog = true;
            // Reset so the hand-over delay counts from this dialog's first frame.
            shared->flags.updateDialogTimer = 0.0f;
        }
        else
        {
            shared->flags.showNoUpdateDialog = true;
        }
    });
}

void UpdateCheck::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

UpdateDialogFlags UpdateCheck::Flags() const
{
    std::lock_guard<std::mutex> lock(m_shared->dialogMutex);
    return m_shared->flags;
}

bool AdvanceHandOverTimer(float& timer, float dt, float limit)
{
    timer += dt;
    // The timer keeps accumulating past the limit: 3.9 plus 0.15 against 4 gives 4.05 and true.
    return timer >= limit;
}

namespace {

bool StartOwnProgram(const fs::path& executablePath, std::string_view program, std::vector<std::string> arguments,
                     bool inLauncherFolder, const HandOverActions& actions)
{
    const fs::path folder = executablePath.parent_path();
    platform::ProcessStartOptions options;
    options.program = folder / platform::ProgramFileName(program);
    std::error_code ec;
    // Using the error_code overload means a filesystem error reports false instead of throwing.
    if (!actions.startProcess || !fs::is_regular_file(options.program, ec))
        return false;
    options.arguments = std::move(arguments);
    // Left unset for the update program.
    if (inLauncherFolder)
        options.workingDirectory = folder;
    return actions.startProcess(options).ok;
}

} // namespace

bool StartUpdateProgram(const fs::path& executablePath, const HandOverActions& actions)
{
    return StartOwnProgram(executablePath, platform::kUpdaterProgram, {}, false, actions);
}

bool StartWebHelper(const fs::path& executablePath, const std::vector<std::string>& arguments,
                    const HandOverActions& actions)
{
    return StartOwnProgram(executablePath, platform::kWebHelperProgram, arguments, true, actions);
}
