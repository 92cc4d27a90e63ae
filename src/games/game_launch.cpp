// Starting a game, the work after its end (its watcher is running_game_watcher.cpp), and stopping a game.
//
// [SECTION] Command lines
// [SECTION] Launch
// [SECTION] After the launched game
// [SECTION] Stopping a game

#include "games/game_launch.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "core/logger.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "online/cloud_save_service.h"
#include "online/network_client.h"
#include "platform/process.h"
#include "platform/trusted_folder.h"

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Command lines
//-----------------------------------------------------------------------------------------------------------

std::string JoinLaunchArguments(std::string_view manifestArguments, std::string_view userArguments)
{
    std::string arguments(manifestArguments);
    if (!userArguments.empty())
    {
        if (!arguments.empty())
            arguments += ' ';
        arguments += userArguments;
    }
    return arguments;
}

std::vector<std::string> SplitCommandLine(std::string_view text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '\\')
        {
            size_t count = 0;
            while (i < text.size() && text[i] == '\\')
            {
                ++count;
                ++i;
            }
            inArgument = true;
            if (i < text.size() && text[i] == '"')
            {
                current.append(count / 2, '\\');
                if (count % 2 == 1)
                {
                    current += '"';
                    ++i;
                }
                // (an even run leaves the quote to be read as a quote)
            }
            else
            {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"')
        {
            inArgument = true;
            if (quoted && i + 1 < text.size() && text[i + 1] == '"')
            {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if ((c == ' ' || c == '\t') && !quoted)
        {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

namespace {

std::string QuoteForReading(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

} // namespace

std::string FormatCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + program + "\"";
    for (const std::string& argument : arguments)
        line += " " + QuoteForReading(argument);
    return line;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Launch
//-----------------------------------------------------------------------------------------------------------

namespace {

// The real paths a copy of a game is started by, once nobody but this user and root can change them.
struct LaunchPaths
{
    fs::path gameFolder;
    fs::path program;
    fs::path workingFolder;
};

// Why a copy's paths do not serve for a start.
struct LaunchPathRefusal
{
    LaunchRefusal reason = LaunchRefusal::GameFolderMissing;
    std::string detail;
    std::optional<platform::FolderProblem> folder;  // Untrusted: what was refused
};

// `checked` refused: a trust refusal is Untrusted with its folder or file, anything else `otherwise`.
LaunchPathRefusal RefusalOf(const platform::FolderResult& checked, LaunchRefusal otherwise)
{
    if (platform::IsTrustRefusal(checked))
        return {LaunchRefusal::Untrusted, platform::UntrustedFolderReason(checked.problems.front()), checked.problems.front()};
    return {otherwise, checked.error, std::nullopt};
}

// The copy's manifest, its game folder with every folder above it, the program's folder and the program
// must be this user's or root's and closed to the writes of others: else another user could have put
// what would run there, or could swap it. Each is resolved to its real path once; the start goes on with
// those paths, so no symbolic link can be turned between this check and the start. The program (its
// links resolved) must lie inside the copy's folder.
std::variant<LaunchPaths, LaunchPathRefusal> CheckLaunchPaths(const GameInfo& game)
{
    if (game.libraryFolder.empty())
        return LaunchPathRefusal{LaunchRefusal::GameFolderMissing, "no library folder", std::nullopt};
    const platform::FolderResult manifest =
        platform::CheckTrustedFile(fs::path(game.libraryFolder) / ManifestFileName(game.appid));
    if (!manifest.Ok())
        return RefusalOf(manifest, LaunchRefusal::GameFolderMissing);
    const std::string gameRoot = GameManager::GameFolderFromManifest(game.libraryFolder, manifest.path.string());
    if (gameRoot.empty())
        return LaunchPathRefusal{LaunchRefusal::GameFolderMissing, manifest.path.string(), std::nullopt};
    const platform::FolderResult folder = platform::CheckTrustedFolder(gameRoot);
    if (!folder.Ok())
        return RefusalOf(folder, LaunchRefusal::GameFolderMissing);
    const platform::FolderResult program = platform::CheckTrustedFile(game.exePath);
    if (!program.Ok())
        return RefusalOf(program, LaunchRefusal::ProgramMissing);
    const fs::path relative = program.path.lexically_relative(folder.path);
    if (relative.empty() || *relative.begin() == "..")
        return LaunchPathRefusal{LaunchRefusal::ProgramOutsideFolder,
                                 program.path.string() + " not in " + folder.path.string(), std::nullopt};
    // (the folder the program is named in, as the game expects it, even where the program is a link)
    const platform::FolderResult working = platform::CheckTrustedFolder(fs::path(game.exePath).parent_path());
    if (!working.Ok())
        return RefusalOf(working, LaunchRefusal::GameFolderMissing);
    return LaunchPaths{folder.path, program.path, working.path};
}

// Exit statuses of the elevator for "the user dismissed the request" and "not allowed".
constexpr int kElevationDismissed = 126;
constexpr int kElevationRefused = 127;

// Waits while the elevator asks the user: true once it has handed over to the program (its process runs
// another file, or one we may no longer look at), false when it ended with a refusal.
bool WaitForElevation(platform::ProcessId pid, const fs::path& elevatorFile)
{
    for (;;)
    {
        const platform::ProcessWaitResult state = platform::WaitProcess(pid, std::chrono::milliseconds(50));
        if (state.state == platform::ProcessWaitState::Exited)
            return state.exitCode != kElevationDismissed && state.exitCode != kElevationRefused;
        if (state.state == platform::ProcessWaitState::Failed)
            return false;
        if (platform::ProcessExecutable(pid) != elevatorFile)
            return true;
    }
}

// What a refusal's log line calls its reason.
const char* RefusalLogText(LaunchRefusal reason)
{
    switch (reason)
    {
    case LaunchRefusal::ProgramMissing: return "program not found";
    case LaunchRefusal::GameFolderMissing: return "game folder not found";
    case LaunchRefusal::ProgramOutsideFolder: return "program outside the game folder";
    case LaunchRefusal::GameStillRunning: return "a launched game still runs";
    case LaunchRefusal::AnotherStarting: return "another game is starting";
    case LaunchRefusal::BeingRemoved: return "its files are being removed";
    case LaunchRefusal::ElevationDeclined: return "administrator rights not granted";
    case LaunchRefusal::StartFailed: return "start failed";
    case LaunchRefusal::Untrusted: return "another user could change the game";
    }
    return "start failed";
}

} // namespace

bool GameManager::RefuseLaunch(const GameInfo& game, LaunchRefusal reason, const std::string& detail,
                               std::optional<platform::FolderProblem> folder)
{
    LogMessage(LogLevel::Warn, "Launch refused for game %d in %s: %s (%s)", game.appid, game.libraryFolder.c_str(),
               RefusalLogText(reason), detail.c_str());
    m_refusedLaunch = RefusedLaunch{game.appid, game.libraryFolder, reason, std::move(folder)};
    return false;
}

bool GameManager::LaunchGame(int index)
{
    GameInfo game;
    {
        std::lock_guard lock(m_gamesMutex);
        if (index < 0 || static_cast<size_t>(index) >= m_games.size())
        {
            LogMessage(LogLevel::Warn, "Launch refused: no game at index %d", index);
            return false;
        }
        game = m_games[static_cast<size_t>(index)];
    }
    std::error_code ec;
    if (game.exePath.empty() || !fs::is_regular_file(game.exePath, ec))
        return RefuseLaunch(game, LaunchRefusal::ProgramMissing, game.exePath);
    if (m_runningGame.IsShuttingDown())
        return RefuseLaunch(game, LaunchRefusal::StartFailed, "the launcher is shutting down");
    if (m_runningGame.IsRunning())
        return RefuseLaunch(game, LaunchRefusal::GameStillRunning, "game " + std::to_string(m_runningGame.GetRunningAppid()));
    // (one launched game at a time, the one being started included; a second Play, link or tray start of
    // that game only finds it on its way)
    if (m_starting)
    {
        if (m_starting->game.appid != game.appid)
            return RefuseLaunch(game, LaunchRefusal::AnotherStarting, "game " + std::to_string(m_starting->game.appid));
        LogMessage(LogLevel::Info, "Launch of game %d: it is already starting", game.appid);
        return true;
    }
    // (a copy being uninstalled, or in a library folder being removed, is losing its files)
    if (IsRemovingCopy(game.appid, game.libraryFolder) || m_updateJob.IsInLibraryBeingRemoved(game.libraryFolder))
        return RefuseLaunch(game, LaunchRefusal::BeingRemoved, game.libraryFolder);
    // Only a program inside this copy's own folder is started, whatever the records say, and its cloud save
    // comes into the same folder (a game copied into a second library folder starts there, not in the first).
    const std::variant<LaunchPaths, LaunchPathRefusal> checked = CheckLaunchPaths(game);
    if (const LaunchPathRefusal* refused = std::get_if<LaunchPathRefusal>(&checked))
        return RefuseLaunch(game, refused->reason, refused->detail, refused->folder);
    const LaunchPaths& paths = std::get<LaunchPaths>(checked);

    m_refusedRestore.reset();
    if (!m_cloudSaves)
        return StartCheckedCopy(game, paths.program.string(), paths.workingFolder.string());
    // The restore waits on the back end and writes the save with its syncs, so it runs on a worker while
    // the window goes on; the frame starts the game once it has ended (FinishRestoredStart). It fetches
    // with a client of its own, which a dropped start cancels without touching anyone else's transfers.
    auto restore = std::make_shared<StartingGame::Restore>();
    const NetworkClient* network = m_cloudSaves->GetNetwork();
    auto ownNetwork = network ? std::make_shared<NetworkClient>(network->WithOwnCancel()) : nullptr;
    const bool working = m_workers.Start([this, cloudSaves = m_cloudSaves, restore, ownNetwork, previous = m_lastRestore,
                                          appid = game.appid, gameRoot = paths.gameFolder.string()] {
        // (a start dropped just before may still be ending its restore, cancelled: one restore at a time)
        while (previous && !previous->done.load() && !m_workers.IsStopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cloudSaves->DownloadAndExtractSave(appid, gameRoot, &restore->refusedFolder, ownNetwork.get());
        restore->done.store(true);
    });
    if (!working)
        return RefuseLaunch(game, LaunchRefusal::StartFailed, "the launcher is shutting down");
    // (this start is the next one: a refusal told before it is put away)
    m_refusedLaunch.reset();
    m_lastRestore = restore;
    m_starting = StartingGame{game, paths.program.string(), paths.workingFolder.string(), std::move(restore),
                              std::move(ownNetwork), m_signOutCount ? m_signOutCount() : 0};
    return true;
}

int GameManager::DropStartingGame(const char* why)
{
    if (!m_starting)
        return 0;
    const int appid = m_starting->game.appid;
    LogMessage(LogLevel::Info, "Start of game %d dropped: %s", appid, why);
    if (m_starting->network)
        m_starting->network->CancelTransfers();
    if (!m_starting->restore->done.load())
        m_droppedRestores.push_back({appid, m_starting->game.libraryFolder, m_starting->restore});
    m_starting.reset();
    return appid;
}

void GameManager::DropStartForSignOut()
{
    if (const int appid = DropStartingGame("the user signed out"))
        m_untoldDrop = FinishedStart{appid, false, true};
}

bool GameManager::IsRestoringCopy(int appid, const std::string& libraryFolder) const
{
    if (IsStartingCopy(appid, libraryFolder))
        return true;
    return std::any_of(m_droppedRestores.begin(), m_droppedRestores.end(), [&](const DroppedRestore& dropped) {
        return dropped.appid == appid && !dropped.restore->done.load() && IsSameFolder(dropped.libraryFolder, libraryFolder);
    });
}

std::optional<FinishedStart> GameManager::FinishRestoredStart()
{
    std::erase_if(m_droppedRestores, [](const DroppedRestore& dropped) { return dropped.restore->done.load(); });
    if (m_untoldDrop)
        return std::exchange(m_untoldDrop, std::nullopt);
    if (!m_starting)
        return std::nullopt;
    // (the start was the signed-out user's: nobody is there to play it, and its save no longer comes)
    if (m_signOutCount && m_signOutCount() != m_starting->signOuts)
        return FinishedStart{DropStartingGame("the user signed out"), false, true};
    if (!m_starting->restore->done.load())
        return std::nullopt;
    const StartingGame starting = std::move(*m_starting);
    m_starting.reset();
    // (the game starts with the saves it has whatever the restore did; a cache folder that kept it from
    // being made is told on the game's page, as the player waited on it)
    if (starting.restore->refusedFolder)
        m_refusedRestore = RefusedRestore{starting.game.appid, starting.game.libraryFolder, *starting.restore->refusedFolder};
    const bool started = StartCheckedCopy(starting.game, starting.program, starting.workingFolder);
    return FinishedStart{starting.game.appid, started};
}

bool GameManager::IsGameStarting(int appid) const
{
    return m_starting && m_starting->game.appid == appid;
}

bool GameManager::IsStartingCopy(int appid, const std::string& libraryFolder) const
{
    return IsGameStarting(appid) && IsSameFolder(m_starting->game.libraryFolder, libraryFolder);
}

bool GameManager::StartCheckedCopy(const GameInfo& game, const std::string& program, const std::string& workingFolder)
{
    const std::vector<std::string> arguments = SplitCommandLine(JoinLaunchArguments(game.cmdline, game.commandLine));
    LogMessage(LogLevel::Info, "Final command line: %s", FormatCommandLine(program, arguments).c_str());

    platform::ProcessStartOptions options;
    // (its own process group: Stop ends a launcher script together with the game it started)
    options.ownSession = true;
    if (game.runAsAdmin)
    {
        // The elevator starts the program in a folder of its own choosing, so env enters the game's.
        options.program = m_elevator;
        options.arguments = {"/usr/bin/env", "--chdir=" + workingFolder, program};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    }
    else
    {
        options.program = program;
        options.arguments = arguments;
        options.workingDirectory = workingFolder;
    }
    const platform::ProcessStartResult started = platform::StartProcess(options);
    if (!started.ok)
        return RefuseLaunch(game, LaunchRefusal::StartFailed, started.error);
    auto watch = std::make_unique<platform::ProcessWatch>(started.pid);
    if (game.runAsAdmin && !WaitForElevation(started.pid, platform::ProcessExecutable(started.pid)))
        return RefuseLaunch(game, LaunchRefusal::ElevationDeclined, m_elevator);

    m_refusedLaunch.reset();
    m_runningGame.Watch(game.appid, game.libraryFolder, std::move(watch));
    SetLastPlayed(game.appid, static_cast<std::uint64_t>(std::time(nullptr)));
    SaveStats();
    return true;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] After the launched game
//-----------------------------------------------------------------------------------------------------------

void GameManager::FinishLaunchedGame(int appid, const std::string& libraryFolder, std::int64_t seconds, bool ended)
{
    // (the save goes up from the copy that was played, which may not be the first copy of the game)
    if (ended && m_cloudSaves && FindGameCopy(appid))
    {
        const std::string gameRoot = GetInstallPathIn(libraryFolder, appid);
        if (gameRoot.empty())
            LogMessage(LogLevel::Error, "Failed to get install path for game %d on sync", appid);
        else
            m_cloudSaves->UploadCloudSave(appid, gameRoot);
    }
    if (seconds > 0)
    {
        m_playTimeBook.BookPlayTime(appid, static_cast<std::uint64_t>(seconds));
        if (ended)
            UploadUserStatsAsync();
    }
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Stopping a game
//-----------------------------------------------------------------------------------------------------------

void GameManager::StopGame(int appid)
{
    if (m_runningGame.Stop(appid))
        return;
    std::string program;
    {
        std::lock_guard lock(m_runningMutex);
        const auto it = m_externalRunning.find(appid);
        if (it == m_externalRunning.end() || !it->second)
            return;
        if (const std::optional<GameInfo> game = FindGameCopy(appid))
            program = game->exePath;
    }
    // (the pipe reports the game's end; its entry stays until then)
    if (!program.empty())
        platform::KillProcessRunning(program);
}
