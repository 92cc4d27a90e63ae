// [SECTION] Road steps
// [SECTION] Unfinished update marker
// [SECTION] Update-program check
// [SECTION] Launcher check and update
// [SECTION] Hand-over and program starts
// [SECTION] Services of a real run
#include "updater/update_worker.h"

#include "platform/atomic_file.h"
#include "platform/file_version.h"
#include "platform/own_files.h"
#include "platform/program_name.h"
#include "platform/sha256.h"
#include "platform/temp_folder.h"
#include "updater/elevation.h"
#include "updater/former_names.h"
#include "updater/package_install.h"
#include "updater/transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace updater {

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Road steps
//-----------------------------------------------------------------------------------------------------------

namespace {

// The step words of the road, on the context's view.
struct Road
{
    UpdaterContext& context;
    ProgressView& view;

    void Label(std::string text) { view.SetLabel(std::move(text)); }
    void Detail(std::string text) { view.SetDetail(std::move(text)); }
    void Marquee(bool on) { view.SetMarquee(on, on ? 20 : 30); }
    void Bar(int position) { view.SetBarPosition(position); }
    bool Wait(std::chrono::milliseconds duration) { return context.services.wait(duration); }
    void Close() { view.RequestClose(); }
    fs::path InFolder(const std::string& name) const { return context.launcherFolder / name; }

    // A step that shows a failure, waits and closes: nothing is started.
    RoadEnd FailAndClose(const char* label, bool marquee, bool fullBar, std::chrono::milliseconds wait)
    {
        Label(label);
        Marquee(marquee);
        if (fullBar)
            Bar(100);
        if (!Wait(wait))
            return RoadEnd::Cancelled;
        Close();
        return RoadEnd::Closed;
    }
};

void RemoveQuietly(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec); // (a leftover is retried by the next run; it never stops the road)
}

// A fresh, empty unpack folder made by us: its real path, to be used from then on; nothing when it cannot
// be made. (One found there, another user's above all, is never unpacked into: its files could be
// swapped before they are copied.)
std::optional<fs::path> MakeEmptyFolder(const fs::path& folder)
{
    const platform::FolderResult made = platform::MakeFreshFolder(folder.parent_path(), folder.filename());
    if (!made.Ok())
    {
        std::fprintf(stderr, "RVO-UpdateService: %s\n", made.error.c_str());
        return std::nullopt;
    }
    return made.path;
}

// The first regular file called `name` below `folder`, in name order.
std::optional<fs::path> FindFileNamed(const fs::path& folder, const std::string& name)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name && it->symlink_status(ec).type() == fs::file_type::regular)
            found.push_back(it->path());
    if (found.empty())
        return std::nullopt;
    return *std::min_element(found.begin(), found.end());
}

bool FileHasBytes(const fs::path& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return !ec && size > 0;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Unfinished update marker
//-----------------------------------------------------------------------------------------------------------

struct UnfinishedUpdate
{
    std::string version;  // of the package whose copy was interrupted
    std::string sha256;   // that package's checksum from the version reply, lower case; empty when it had none
};

// The marker's content when it exists; its presence alone means the installation is mixed, so an
// unreadable or cut-off marker gives empty fields, which never match a kept package.
std::optional<UnfinishedUpdate> ReadUnfinishedMarker(const fs::path& marker)
{
    std::error_code ec;
    if (fs::symlink_status(marker, ec).type() == fs::file_type::not_found)
        return std::nullopt;
    UnfinishedUpdate unfinished;
    const platform::FileReadResult read = platform::ReadWholeFile(marker, 4096);
    const std::size_t first = read.bytes.find('\n');
    const std::size_t second = first == std::string::npos ? first : read.bytes.find('\n', first + 1);
    if (read.ok && second != std::string::npos)
    {
        unfinished.version = read.bytes.substr(0, first);
        unfinished.sha256 = read.bytes.substr(first + 1, second - first - 1);
    }
    return unfinished;
}

} // namespace

// Written straight (not through a temporary file): whatever a kill leaves of it still marks the
// installation as unfinished.
bool MarkUpdateUnfinished(const fs::path& launcherFolder, const std::string& version, std::string sha256)
{
    const fs::path marker = launcherFolder / kUnfinishedUpdateName;
    std::transform(sha256.begin(), sha256.end(), sha256.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string text = version + "\n" + sha256 + "\n";
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    return close(fd) == 0 && written;
}

namespace {

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Update-program check
//-----------------------------------------------------------------------------------------------------------

// Returns a road end when the road stops here; nothing when it goes on with the launcher check.
std::optional<RoadEnd> CheckUpdateProgram(Road& road)
{
    UpdaterContext& context = road.context;
    road.Label("Проверка обновлений апдейтера...");
    road.Marquee(true);
    const std::string body = HttpGet(context.server, "/api/updater/version", road.view);
    if (road.view.IsCancelled())
        return RoadEnd::Cancelled;
    if (body.empty())
        return std::nullopt;
    const VersionReply reply = ReadVersionReply(body);
    if (reply.version.empty() || reply.url.empty() || reply.version == kUpdaterVersion)
        return std::nullopt;

    road.Label("Обновление апдейтера...");
    road.Marquee(false);
    road.Bar(0);
    const fs::path package = road.InFolder(kUpdaterPackageName);
    const DownloadResult downloaded = DownloadToFile(ResolvePackageUrl(reply.url, context.server), package, road.view, reply.sha256);
    if (downloaded == DownloadResult::Cancelled)
        return RoadEnd::Cancelled;
    if (downloaded != DownloadResult::Ok)
        return std::nullopt; // (the download has removed its file; this check fails silently)

    const std::optional<fs::path> made = FileHasBytes(package) ? MakeEmptyFolder(road.InFolder(kUpdaterUnpackFolderName)) : std::nullopt;
    const bool unpackFolderMade = made.has_value();
    const fs::path unpackFolder = made.value_or(fs::path());
    if (unpackFolderMade && ExtractPackage(package, unpackFolder, road.view))
    {
        std::optional<fs::path> found = FindFileNamed(unpackFolder, platform::ProgramFileName(platform::kUpdaterProgram));
        if (!found)
            found = FindFileNamed(unpackFolder, platform::ProgramFileName(kFormerProgramNames[1].former));
        if (found)
        {
            context.cleanupZip = package;
            context.cleanupDir = unpackFolder;
            if (!road.Wait(1000ms))
                return RoadEnd::Cancelled;
            if (!RunTempUpdater(context, *found, context.ownPath))
                return RoadEnd::HandOverFailed; // (the window stays open with its message box shown)
            road.Close();
            return RoadEnd::HandedOver;
        }
    }
    if (road.view.IsCancelled())
        return RoadEnd::Cancelled;
    if (unpackFolderMade)
        RemoveQuietly(unpackFolder); // (one that was refused is not ours to remove)
    RemoveQuietly(package);
    return std::nullopt;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Launcher check and update
//-----------------------------------------------------------------------------------------------------------

// Downloads the launcher package. Returns a road end when the road stops here.
std::optional<RoadEnd> DownloadLauncherPackage(Road& road, const VersionReply& reply, const fs::path& package)
{
    const DownloadResult downloaded = DownloadToFile(ResolvePackageUrl(reply.url, road.context.server), package, road.view, reply.sha256);
    if (downloaded == DownloadResult::Cancelled)
        return RoadEnd::Cancelled;
    if (downloaded == DownloadResult::ChecksumMismatch)
        road.Detail("Контрольная сумма пакета не совпадает");
    if (downloaded != DownloadResult::Ok)
        return road.FailAndClose("Ошибка загрузки обновления", false, true, 2000ms);
    if (!FileHasBytes(package))
        return road.FailAndClose("Ошибка загрузки (пустой архив)", false, true, 2000ms);

    road.Bar(100);
    road.Detail("Загрузка завершена");
    if (!road.Wait(500ms))
        return RoadEnd::Cancelled;
    return std::nullopt;
}

// Unpacks the launcher package into a fresh unpack folder, `unpackFolder`, which becomes the real path it
// was made at. Returns a road end when the road stops here.
std::optional<RoadEnd> UnpackLauncherPackage(Road& road, const fs::path& package, fs::path& unpackFolder)
{
    road.Marquee(true);
    road.Label("Разархивирование пакета...");
    road.Detail("Идёт распаковка...");
    // (emptied first: files left by an earlier failed run must never be installed with this package)
    const std::optional<fs::path> made = MakeEmptyFolder(unpackFolder);
    if (made)
        unpackFolder = *made;
    if (!made || !ExtractPackage(package, unpackFolder, road.view))
    {
        if (road.view.IsCancelled())
            return RoadEnd::Cancelled;
        road.Label("Ошибка распаковки обновления");
        road.Marquee(false);
        road.Bar(100);
        const bool waited = road.Wait(2000ms);
        RemoveQuietly(package); // (the unpack folder stays until the next run empties it)
        if (!waited)
            return RoadEnd::Cancelled;
        road.Close();
        return RoadEnd::Closed;
    }
    return std::nullopt;
}

// Installs the package of `reply`. With `useKeptPackage` the package kept by an interrupted copy has been
// found to be that very package (the reply's checksum), and it is unpacked afresh without a download.
RoadEnd InstallLauncher(Road& road, const VersionReply& reply, bool useKeptPackage)
{
    UpdaterContext& context = road.context;
    road.Label("Найдено обновление лаунчера");
    road.Marquee(false);
    road.Bar(0);
    road.Detail("");
    const fs::path package = road.InFolder(kLauncherPackageName);
    fs::path unpackFolder = road.InFolder(kLauncherUnpackFolderName);
    const fs::path marker = road.InFolder(kUnfinishedUpdateName);
    if (!useKeptPackage)
        if (std::optional<RoadEnd> end = DownloadLauncherPackage(road, reply, package))
            return *end;
    if (std::optional<RoadEnd> end = UnpackLauncherPackage(road, package, unpackFolder))
        return *end;

    road.Marquee(false);
    road.Label("Установка обновления...");
    road.Detail("Закрытие лаунчера...");
    context.services.killLauncher(context.launcherFolder);
    road.Bar(0);
    if (road.view.IsCancelled())
        return RoadEnd::Cancelled;
    road.view.SetCopying(true);
    // The marker stands from before the first file until after the last: a copy that a kill or a failure
    // cuts short is finished by the next run before anything is started.
    const bool copied = MarkUpdateUnfinished(context.launcherFolder, reply.version, reply.sha256) &&
                        CopyPackageFiles(unpackFolder, context.launcherFolder, road.view);
    if (copied)
        RemoveQuietly(marker);
    road.view.SetCopying(false);
    if (road.view.IsCancelled())
    {
        // (the copy has ended; the user asked to stop, so nothing is started)
        RemoveQuietly(unpackFolder);
        RemoveQuietly(package);
        return RoadEnd::Cancelled;
    }

    if (copied)
    {
        RemoveQuietly(unpackFolder);
        RemoveQuietly(package);
        ProcessDeleteList(context.launcherFolder);
        road.Marquee(false);
        road.Bar(100);
        road.Label("Запускаем...");
        road.Detail("");
        if (!road.Wait(1000ms))
            return RoadEnd::Cancelled;
    }
    else
    {
        road.Label("Ошибка копирования файлов.\nЗапускаем...");
        road.Marquee(false);
        road.Bar(100);
        if (!road.Wait(2000ms))
            return RoadEnd::Cancelled;
        RemoveQuietly(unpackFolder);
        RemoveQuietly(package);
    }
    StartLauncher(context);
    road.Close();
    return RoadEnd::Closed;
}

// Whether the package kept by the interrupted copy of `unfinished` is the one `reply` offers: the same
// version, a checksum in the reply that the marker recorded too, and the kept file's own checksum. A
// reply without a checksum vouches for nothing kept (the package may have been republished under the same
// version), and what was unpacked from it is never trusted: it may have changed without changing size.
bool KeptPackageIsOffered(const UnfinishedUpdate& unfinished, const VersionReply& reply, const fs::path& package)
{
    return !reply.sha256.empty() && unfinished.version == reply.version && platform::SameDigest(reply.sha256, unfinished.sha256) &&
           platform::SameDigest(reply.sha256, platform::Sha256OfFile(package.string()));
}

RoadEnd CheckLauncher(Road& road)
{
    UpdaterContext& context = road.context;
    road.Label("Проверка обновлений лаунчера...");
    road.Marquee(true);
    road.Bar(0);
    const std::string installed = TrimVersion(GetFileVersionString(road.InFolder(platform::ProgramFileName(platform::kLauncherProgram))));
    const std::string body = HttpGet(context.server, "/api/launcher/version", road.view);
    if (road.view.IsCancelled())
        return RoadEnd::Cancelled;
    if (body.empty())
        return road.FailAndClose("Нет соединения с сетью KZN", true, true, 3000ms);
    const VersionReply reply = ReadVersionReply(body);
    if (reply.version.empty() || reply.url.empty())
        return road.FailAndClose("Не удалось получить ответ", true, false, 1000ms);
    const fs::path unpackFolder = road.InFolder(kLauncherUnpackFolderName);
    const fs::path package = road.InFolder(kLauncherPackageName);
    // (an interrupted copy may have replaced the launcher already: its version proves nothing then)
    if (const std::optional<UnfinishedUpdate> unfinished = ReadUnfinishedMarker(road.InFolder(kUnfinishedUpdateName)))
        return InstallLauncher(road, reply, KeptPackageIsOffered(*unfinished, reply, package));
    if (reply.version != installed)
        return InstallLauncher(road, reply, false);

    // What an update killed after its copy, or a failed unpacking, left behind is no longer needed.
    RemoveQuietly(unpackFolder);
    RemoveQuietly(package);
    RemoveQuietly(DownloadTemporaryPath(package));
    road.Label("Обновлений не найдено");
    road.Marquee(true);
    road.Bar(100);
    if (!road.Wait(1000ms))
        return RoadEnd::Cancelled;
    ProcessDeleteList(context.launcherFolder);
    StartLauncher(context);
    road.Close();
    return RoadEnd::Closed;
}

} // namespace

RoadEnd UpdateThread(UpdaterContext& context)
{
    Road road{ context, *context.view };
    if (!context.skipSelfUpdate)
        if (std::optional<RoadEnd> end = CheckUpdateProgram(road))
            return *end;
    return CheckLauncher(road);
}

std::string GetFileVersionString(const fs::path& path)
{
    return platform::FormatFileVersion(platform::ReadFileVersion(path).value_or(platform::FileVersion{}));
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Hand-over and program starts
//-----------------------------------------------------------------------------------------------------------

namespace {

fs::path FirstExisting(const fs::path& folder, std::string_view current, std::string_view former)
{
    std::error_code ec;
    const fs::path path = folder / platform::ProgramFileName(current);
    if (fs::exists(path, ec))
        return path;
    return folder / platform::ProgramFileName(former);
}

// The working folder of the programs we start; empty (ours) when the temporary folder is unusable.
fs::path StartFolder(UpdaterContext& context)
{
    const platform::FolderResult temp = context.services.tempFolder();
    return temp.Ok() ? temp.path : fs::path();
}

} // namespace

bool RunTempUpdater(UpdaterContext& context, const fs::path& newProgram, const fs::path& target)
{
    const MessageBoxRequest copyFailed{ "Error", "Failed to copy updater to temp", MessageBoxKind::Error };
    const platform::FolderResult temp = context.services.tempFolder();
    const platform::FolderResult folder = temp.Ok() ? platform::CreatePrivateSubfolder(temp.path, kTempCopyFolderName) : temp;
    const fs::path copy = folder.path / platform::ProgramFileName(platform::kUpdaterProgram);
    if (!folder.Ok() || !CopyFileReplacing(newProgram, copy))
    {
        context.services.showMessage(copyFailed);
        return false;
    }
    if (!context.cleanupZip.empty())
        RemoveQuietly(context.cleanupZip);
    if (!context.cleanupDir.empty())
        RemoveQuietly(context.cleanupDir);

    platform::ProcessStartOptions options;
    options.program = copy;
    options.arguments = { "--replace-me", target.string() };
    if (!context.services.startProgram(options).ok)
    {
        context.services.showMessage({ "Error", "Failed to start temp updater", MessageBoxKind::Error });
        return false;
    }
    context.services.wait(500ms);
    return true;
}

void StartLauncher(UpdaterContext& context)
{
    const fs::path helper = FirstExisting(context.launcherFolder, platform::kWebHelperProgram, kFormerProgramNames[2].former);
    std::error_code ec;
    if (fs::exists(helper, ec))
    {
        platform::ProcessStartOptions options;
        options.program = helper;
        options.workingDirectory = StartFolder(context);
        if (context.services.startUserProgram(options).ok)
            return;
    }
    StartLauncherExe(context);
}

void StartLauncherExe(UpdaterContext& context)
{
    const fs::path launcher = FirstExisting(context.launcherFolder, platform::kLauncherProgram, kFormerProgramNames[0].former);
    std::error_code ec;
    if (!fs::exists(launcher, ec))
    {
        context.services.showMessage({ "Ошибка", "Не найден исполняемый файл лаунчера!", MessageBoxKind::Error });
        return;
    }
    platform::ProcessStartOptions options;
    options.program = launcher;
    options.arguments = { "--skip-update" };
    options.workingDirectory = StartFolder(context);
    context.services.startUserProgram(options);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Services of a real run
//-----------------------------------------------------------------------------------------------------------

UpdaterServices DefaultServices(ProgressView& view)
{
    UpdaterServices services;
    services.startProgram = platform::StartDetachedProcess;
    services.showMessage = [&view](const MessageBoxRequest& box) { view.ShowMessageBox(box); };
    services.wait = [&view](std::chrono::milliseconds duration) { return view.Wait(duration); };
    services.tempFolder = [] { return platform::PrivateTempFolder(); };
    services.killLauncher = [](const fs::path& folder) { KillLauncher(folder, LauncherOwner()); };
    return services;
}

} // namespace updater
