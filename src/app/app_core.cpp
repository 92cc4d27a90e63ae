// The application object's start-up and shut-down. The frame and the events are in app_frame.cpp.
//
// [SECTION] Environment and construction
// [SECTION] Start-up
// [SECTION] Start-up steps
// [SECTION] Shut-down
// [SECTION] Settings
#include "app/app_core.h"

#include <SDL3/SDL_opengl.h>

#include "app/already_running.h"
#include "app/app_fonts.h"
#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "core/themes.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"
#include "games/download_manager.h"
#include "games/game_helpers.h"
#include "games/game_manager.h"
#include "games/image_cache.h"
#include "games/library_manager.h"
#include "games/pipe_server.h"
#include "online/account_service.h"
#include "online/avatar_service.h"
#include "online/cloud_save_service.h"
#include "online/favorites_service.h"
#include "online/friends_manager.h"
#include "online/user_settings_service.h"
#include "online/connection_check.h"
#include "online/network_client.h"
#include "online/ruzod_service.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/program_name.h"
#include "platform/temp_folder.h"
#include "platform/trusted_folder.h"
#include "platform/url_scheme.h"
#include "ui/social_window.h"
#include "ui/ui_controller.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------
// [SECTION] Environment and construction
//-----------------------------------------------------------------------------

namespace {

// The folders the launcher made for itself besides its data folder -- the default library with its
// "common" and "downloading", and the applications folder of its link handler and game menu entries --
// lose the write bits of group and others that a start under a wider umask left on them: whoever could
// write there could put their own program in place of a game or of the handler. Only folders of this user
// are changed; another user's folder is left alone (an installation into it is refused).
void CloseLauncherFolders(const fs::path& libraryPath, const fs::path& applications)
{
    std::vector<fs::path> folders = {libraryPath, libraryPath / "common", libraryPath / "downloading"};
    if (applications.is_absolute())  // (without a home folder there is none)
        folders.push_back(applications);
    for (const fs::path& folder : folders)
        if (const platform::FolderResult closed = platform::CloseOwnFolder(folder); !closed.Ok())
            LogMessage(LogLevel::Warn, "Start-up: %s", closed.error.c_str());
}

} // namespace

AppCoreEnvironment DefaultAppCoreEnvironment()
{
    AppCoreEnvironment environment;
    environment.executablePath = platform::ExecutablePath();
    environment.user = platform::ReadUserEnvironment();
    // (a message box would wait for a click, and cannot show Cyrillic under every locale)
    environment.showInfoMessage = [](const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); };
    // A start that cannot run at all says so in a box as well: started from a menu, nobody reads the
    // terminal. (The box needs no window and no video start-up; without a display only the line remains.)
    environment.showErrorMessage = [](const char* caption, const char* text) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, WrapForMessageBox(text).c_str(), nullptr);
    };
    environment.messagesLocale = MessagesLocale();
    environment.fontFolders = DefaultFontFolders();
    return environment;
}

platform::InstanceContact ContactPastEnding(const std::function<platform::InstanceContact()>& contact,
                                            const InstanceEndingWait& wait)
{
    // (often enough that the start follows the end closely, rarely enough to cost nothing)
    constexpr std::chrono::milliseconds kPoll{100};
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> lastEnding;
    for (;;)
    {
        const platform::InstanceContact answer = contact();
        const Clock::time_point now = Clock::now();
        if (answer == platform::InstanceContact::Ending)
            lastEnding = now;
        else if (answer != platform::InstanceContact::NoAnswer || !lastEnding || now - *lastEnding >= wait.grace)
            return answer;
        if (now - start >= wait.limit)
            return platform::InstanceContact::Ending;
        std::this_thread::sleep_for(kPoll);
    }
}

namespace {

// Asks the holder of the instance lock in `folder`, waiting for one on its way out (ContactPastEnding).
platform::InstanceContact ContactLauncherIn(const fs::path& folder, platform::InstanceRequest request,
                                            std::chrono::milliseconds timeout, const InstanceEndingWait& endingWait)
{
    return ContactPastEnding([&] { return platform::ContactRunningInstance(folder, kInstanceLockName, request, timeout); },
                             endingWait);
}

} // namespace

platform::InstanceContact ContactRunningLauncher(const platform::UserEnvironment& user, const fs::path& runtime,
                                                 platform::InstanceRequest request, std::chrono::milliseconds timeout,
                                                 const InstanceEndingWait& endingWait)
{
    const platform::InstanceContact contact = ContactLauncherIn(runtime, request, timeout, endingWait);
    if (contact != platform::InstanceContact::NotRunning)
        return contact;
    const fs::path earlier = platform::EarlierRuntimeFolder(user, runtime);
    if (earlier.empty())
        return contact;
    return ContactLauncherIn(earlier, request, timeout, endingWait);
}

AppCore::AppCore()
    : AppCore(DefaultAppCoreEnvironment())
{
}

AppCore::AppCore(AppCoreEnvironment environment)
    : m_environment(std::move(environment))
{
}

AppCore::~AppCore() = default;

//-----------------------------------------------------------------------------
// [SECTION] Start-up
//-----------------------------------------------------------------------------

bool AppCore::Init(int /*argc*/, char** /*argv*/, std::string& userName, int pendingAppid)
{
    // The appid to start after the first scan.
    m_pendingAppid = pendingAppid;
    // Nothing is logged or written when another launcher holds the lock, or none can be taken: the log is
    // not open yet, and launch links must go on reaching a launcher that can start.
    if (!AcquireInstanceLock())
        return false;
    if (!OpenLogAndConfiguration(userName))
        return false;
    // What interrupted writes left goes before the background writer writes anything; then the
    // launch-link schemes, at every start, on that writer (the first frame waits for no disk).
    RemoveLeftoversOfInterruptedWrites();
    RegisterUrlSchemes();
    if (!CreateWindowWithContext())
        return false;
    BuildServices();
    m_languageManager->SetLanguageById(m_configManager->GetLanguageSetting());
    StartGameLibrary();
    if (!StartUserInterface())
        return false;
    StartSession();
    LogMessage(LogLevel::Info, "Initialization complete, %zu games found", m_gameManager->GetGameCount());
    return true;
}

bool AppCore::OpenLogAndConfiguration(std::string& userName)
{
    // Folders.
    m_executablePath = m_environment.executablePath.string();
    const fs::path launcherFolder = m_environment.executablePath.parent_path();
    m_libraryPath = (launcherFolder / kDefaultLibraryName).string();

    // The data folder, resolved once to its real path (a symlink in its place followed and that path
    // checked from the root down), which everything kept there uses from then on. It is ours alone: one
    // that an earlier start made under a wider umask loses the write bits of group and others. The
    // launcher cannot work without it: a refused one is not used, and the start says why and ends, with
    // nothing written there. (The log lives there: the terminal and a box tell it.)
    const platform::FolderResult dataFolder = platform::EnsureOwnFolders(launcherFolder, "kzlsystem");
    if (!dataFolder.Ok())
    {
        ShowDataFolderRefused(DataFolderKind::Launcher, launcherFolder / "kzlsystem", dataFolder.problems);
        return false;
    }
    m_dataFolder = dataFolder.path.string();
    m_iconFontPath = (dataFolder.path / "OpenFontIcons.ttf").string();

    // The log, made first, so the very first start is logged too.
    LogOpen((dataFolder.path / "halvane_debug.cstlog").string(), LogLevel::Debug, false);
    LogMessage(LogLevel::Info, "Application started");

    // The configuration store, host.json and config.json, then the user's data folder and its user.json
    // (missing or broken files leave the defaults). Its saves go through the background writer. The
    // user's folder is taken as the data folder is, and the launcher cannot work without it either: a
    // start whose folder is refused ends before anything is read or written there (the store goes, so
    // the shut-down saves nothing).
    m_writer = std::make_unique<BackgroundWriter>();
    if (m_environment.fileWriter)
        m_writer->SetFileWriter(m_environment.fileWriter);
    m_configManager = std::make_unique<ConfigManager>(m_dataFolder, userName, launcherFolder.string());
    m_configManager->SetBackgroundWriter(m_writer.get());
    m_configManager->LoadHostConfig();
    m_configManager->LoadConfig();
    m_configManager->SetUserDataPath(UserToOpen(userName));
    if (const std::optional<platform::FolderProblem> refused = m_configManager->GetUserFolderRefusal())
    {
        LogMessage(LogLevel::Error, "Start-up: the user's folder cannot be used; the launcher ends");
        m_configManager.reset();
        ShowDataFolderRefused(DataFolderKind::User, launcherFolder / "userdata", {*refused});
        return false;
    }
    // (a refused cache is not used: no hand-over file is read from it)
    if (const std::string cache = m_configManager->GetAppCacheDir(); !cache.empty())
        m_handOverPath = fs::path(cache) / kPendingLaunchFileName;
    m_configManager->LoadUserData();

    // Installed-version records, and the language packs.
    if (const platform::FolderResult versions = platform::EnsureOwnFolders(dataFolder.path, "game_versions"); !versions.Ok())
        LogMessage(LogLevel::Error, "Version records: %s", versions.error.c_str());
    m_languageManager = std::make_unique<LanguageManager>((dataFolder.path / "locales").string(),
                                                          m_configManager->GetLanguageCode());

    CloseLauncherFolders(m_libraryPath, platform::ApplicationsFolder(m_environment.user));
    return true;
}

// The user named on the command line. A start that names none, with no web helper beside the launcher
// to sign anybody in, opens the user who last signed in through the launcher's own popup (the store
// checks the remembered name before it becomes a folder); "default" when there is none.
std::string AppCore::UserToOpen(const std::string& userName) const
{
    if (!userName.empty())
        return userName;
    const std::string remembered = HasWebHelper() ? std::string() : m_configManager->GetRememberedUser();
    return remembered.empty() ? "default" : remembered;
}

bool AppCore::HasWebHelper() const
{
    std::error_code ec;
    return fs::is_regular_file(
        m_environment.executablePath.parent_path() / platform::ProgramFileName(platform::kWebHelperProgram), ec);
}

bool AppCore::CreateWindowWithContext()
{
    // An OpenGL 3.3 core context with double buffering and a 24-bit depth buffer. SDL keeps these
    // attributes only once its video subsystem runs, so that comes first.
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO))
    {
        LogMessage(LogLevel::Error, "SDL_InitSubSystem error: %s", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    m_window = SDL_CreateWindow(kLauncherWindowTitle, 1024, 768,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    if (!m_window)
    {
        LogMessage(LogLevel::Error, "SDL_CreateWindow error: %s", SDL_GetError());
        return false;
    }

    // The context is current on this thread from here on. Kept at once, so a failure further on still
    // destroys it.
    m_glContext = SDL_GL_CreateContext(m_window);
    if (!m_glContext)
    {
        LogMessage(LogLevel::Error, "SDL_GL_CreateContext error: %s", SDL_GetError());
        return false;
    }

    // Vertical sync and the minimum size.
    SDL_GL_SetSwapInterval(1);
    const UISettings ui = m_configManager->GetUISettings();
    SDL_SetWindowMinimumSize(m_window, ui.window_min_width, ui.window_min_height);
    return true;
}

// The services and their wiring: ImageCache; NetworkClient with host.json's address and port;
// GameManager; AccountService (avatar textures through the image cache) with its follow-ups;
// RuzodService; PipeServer (games it hears of are marked running in the game library); the connection
// check; UIController; FriendsManager with the social window that draws it; then the cross-setters.
void AppCore::BuildServices()
{
    m_imageCache = std::make_unique<ImageCache>();
    const HostConfig host = m_configManager->GetHostConfig();
    m_networkClient = std::make_unique<NetworkClient>(host.address, host.port, host.scheme);
    m_gameManager = std::make_unique<GameManager>(m_configManager.get(), m_networkClient.get());
    m_gameManager->SetImageCache(m_imageCache.get());
    AvatarTextureLink avatarTextures;
    avatarTextures.loadTexture = [cache = m_imageCache.get()](const std::string& path) { return cache->LoadTexture(path); };
    avatarTextures.deleteTexture = [cache = m_imageCache.get()](std::uint32_t texture) { cache->DeleteTexture(texture); };
    m_accountService = std::make_unique<AccountService>(m_networkClient.get(), m_configManager.get(), avatarTextures,
                                                        m_environment.accountTimings);
    m_favoritesService = std::make_unique<FavoritesService>(m_configManager.get(), m_writer.get());
    m_avatarService = std::make_unique<AvatarService>(m_networkClient.get(), m_configManager.get(),
                                                      m_accountService.get(), avatarTextures);
    m_userSettingsService = std::make_unique<UserSettingsService>(
        m_networkClient.get(), m_configManager.get(), [account = m_accountService.get()] { return account->GetToken(); });
    AccountFollowUps followUps;
    followUps.loadFavorites = [favorites = m_favoritesService.get()] { favorites->LoadFavorites(); };
    followUps.loadAvatar = [avatar = m_avatarService.get()] { avatar->LoadAvatar(); };
    followUps.loadUserSettings = [settings = m_userSettingsService.get()] { settings->LoadUserSettings(); };
    m_accountService->SetFollowUps(std::move(followUps));
    m_gameManager->SetFavorites({[favorites = m_favoritesService.get()](int appid) { return favorites->IsFavorite(appid); },
                                 [favorites = m_favoritesService.get()](int appid) { favorites->RemoveFavorite(appid); }});
    m_gameManager->SetFavoriteKeeper([favorites = m_favoritesService.get()](int appid) { favorites->AddFavorite(appid); });
    m_ruzodService = std::make_unique<RuzodService>(m_networkClient.get(), m_accountService.get());
    m_pipeServer = std::make_unique<PipeServer>(
        [games = m_gameManager.get()](int appid, bool running) { games->SetGameRunning(appid, running); },
        m_runtimeFolder / kGamePipeName);
    m_connection = std::make_unique<ConnectionCheck>(m_networkClient.get(), m_ruzodService.get(),
                                                     m_accountService.get(), m_environment.connectionTimings);
    // The images that failed while the back end was away are worth a new try when it returns. The client's
    // first answer after silence to a request sent since (a ping, the store, an image) goes to the
    // connection check, which alone decides whether that is a return: it ends the offline state for every
    // screen at once (the next ping may be a minute away), while an answer after one path's 5xx, with the
    // back end reachable all along, changes nothing and so wipes no image's back-off. The screens read the
    // connection check's flags each frame, so nothing here touches the interface (the handlers run on the
    // thread of the request).
    m_connection->SetReturnHandler([cache = m_imageCache.get()] { cache->ForgetFailures(); });
    m_networkClient->SetReturnHandler([connection = m_connection.get()] { connection->NoteBackEndAnswered(); });
    m_uiController = std::make_unique<UIController>();
    m_friendsManager = std::make_unique<FriendsManager>(m_networkClient.get(), m_configManager.get());
    m_socialWindow = std::make_unique<SocialWindow>(
        *m_friendsManager, m_languageManager.get(),
        [cache = m_imageCache.get()](const std::string& path) { return cache->LoadTexture(path); });
    m_uiController->SetImageCache(m_imageCache.get());
    // The account hands owned games' last-played times to the game library, whose play-time book alone
    // writes the statistics file (so its guard holds on this road too); a loaded profile marks the
    // screens dirty and starts the play-time fetch.
    m_accountService->SetGameLibrary(
        {[games = m_gameManager.get()](int appid, std::uint64_t time) { games->SetLastPlayed(appid, time); },
         [games = m_gameManager.get()] { games->SaveStats(); }});
    m_accountService->SetProfileLoadedCallback([ui = m_uiController.get(), games = m_gameManager.get()] {
        ui->MarkDirty();
        games->FetchUserStatsAsync();
    });
}

// The game library: the library folders, the scan, the clean-up of what interrupted work left, a pending
// launch, the download queue, cloud saves, the tray icon and the pipe server's start.
void AppCore::StartGameLibrary()
{
    PrepareLibraryFolder();

    // The game scan; the user interface's installed-games table follows it.
    m_gameManager->ScanGames();
    m_gameManager->MergeFavorites();
    m_uiController->InvalidateInstalledGames();
    // What interrupted installs left goes before anything of ours writes into those folders again (a
    // launch-link game below among it); the staging clean-up asks the scan what is installed.
    m_downloadManager = std::make_unique<DownloadManager>(m_networkClient.get(), m_gameManager.get());
    {
        std::vector<std::filesystem::path> libraries;
        for (const LibraryFolder& folder : m_libraryManager->GetFoldersCopy())
            libraries.emplace_back(folder.path);
        m_downloadManager->CleanUpStaging(libraries);
    }
    // Cloud saves, brought in before a launch and sent after the game's end: in place before the pending
    // game below starts (its watcher reads the service from its own thread when the game ends).
    m_cloudSaveService = std::make_unique<CloudSaveService>(m_networkClient.get(), m_configManager.get(), m_libraryPath);
    m_gameManager->SetCloudSaveService(m_cloudSaveService.get());
    // (a start waiting for its cloud save is the signed-in user's: a sign-out, from any road, drops it)
    m_gameManager->SetSignOutCount([account = m_accountService.get()] { return account->GetSignOutCount(); });
    // Then the pending appid is started when it is installed, and set to -1.
    if (m_pendingAppid != -1)
    {
        LaunchInstalledGame(m_pendingAppid);
        m_pendingAppid = -1;
    }
    // The download queue takes the game library's installs; the library-changed callback refreshes the
    // screens (workers raise the library's flag instead, and only while a callback is set).
    m_gameManager->SetInstallQueue([downloads = m_downloadManager.get()](const InstallRequest& request) {
        downloads->AddTask(request.appid, request.name, request.downloadUrl, request.manifestUrl,
                           request.targetFolder, request.desktopShortcut, request.startMenuShortcut, request.isDlc);
    });
    m_gameManager->SetOnLibraryChanged([this] { OnLibraryChanged(); });
    // The tray icon (the launcher runs on without one when the desktop offers no tray); it shows a few
    // frames after the first.
    m_tray.Start({m_window, m_gameManager.get(), m_languageManager.get(),
                  [this](int appid) { LaunchInstalledGame(appid); }, m_environment.queryTrayHost});
    // Games that load the game API library may now report themselves.
    m_pipeServer->Start();
}

// Cursors, Dear ImGui with the fonts, the screens, the theme and the backends; false when the backends
// cannot be initialised.
bool AppCore::StartUserInterface()
{
    CreateCursors();

    // Dear ImGui.
    IMGUI_CHECKVERSION();
    m_imguiContext = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // (Dear ImGui would write its settings file itself, in a frame: it is read here, and written by
    // QueueImGuiSettings)
    io.IniFilename = nullptr;
    ImGui::LoadIniSettingsFromDisk(kImGuiIniFile);
    io.LogFilename = kImGuiLogFile;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;

    // Fonts: regular with the icon font merged into it, bold, monospaced.
    m_fonts = LoadLauncherFonts(m_environment.fontFolders, m_iconFontPath);

    // The user interface: its fonts, what it reaches of the application and the first section.
    ConnectUserInterface();

    LogMessage(LogLevel::Info, "Loading Custom Font-> %s", m_iconFontPath.c_str());

    // The base style, then the configured theme.
    m_baseStyle = ImGui::GetStyle();
    ApplyTheme(m_configManager->GetTheme());

    // The Dear ImGui backends.
    m_platformBackendReady = ImGui_ImplSDL3_InitForOpenGL(m_window, m_glContext);
    m_rendererBackendReady = m_platformBackendReady && ImGui_ImplOpenGL3_Init("#version 330");
    if (!m_rendererBackendReady)
    {
        LogMessage(LogLevel::Error, "Init: the Dear ImGui backends could not be initialised");
        return false;
    }
    return true;
}

// The user's own state and the back end: statistics, the image cache's folder and client, the profile
// load, the connection checks and the changelog.
void AppCore::StartSession()
{
    // Per-user statistics, whose play times count as acknowledged by the back end until a fetch.
    m_gameManager->LoadStats();

    // The image cache's folder and client.
    m_imageCache->SetCacheDir(m_configManager->GetAppCacheDir());
    m_imageCache->SetNetworkClient(m_networkClient.get());
    // A stored login token starts the profile load, and the play-time fetch after it.
    if (!m_configManager->GetToken().empty())
        m_accountService->LoadProfile([games = m_gameManager.get()] { games->FetchUserStatsAsync(); });

    // The server connection check, then the periodic check.
    m_connection->StartServerConnection();
    m_connection->StartPeriodicConnectionCheck();

    CheckChangelog();
}

//-----------------------------------------------------------------------------
// [SECTION] Start-up steps
//-----------------------------------------------------------------------------

bool AppCore::IsConnectionFailed() const
{
    return m_connection && m_connection->IsConnectionFailed();
}

bool AppCore::IsOffline() const
{
    return m_connection && m_connection->IsOffline();
}

void AppCore::RegisterUrlSchemes() const
{
    platform::UrlSchemeRegistration registration;
    registration.desktopFileName = kLaunchLinkDesktopFile;
    registration.displayName = kLauncherWindowTitle;
    registration.executable = m_environment.executablePath;
    registration.arguments = {"--skip-update"};
    registration.schemes = {"kzl", "rvo"};
    BackgroundWriter* writer = m_writer.get();
    QueueOrRun(writer, kLaunchLinkDesktopFile, [writer, registration = std::move(registration), user = m_environment.user] {
        const platform::UrlSchemeResult result = platform::RegisterUrlSchemes(
            registration, user,
            [writer](const fs::path& path, std::string_view bytes, unsigned mode) { return WriteFileNow(writer, path, bytes, mode); });
        if (!result.error.empty())
            LogMessage(LogLevel::Warn, "Launch links not registered: %s", result.error.c_str());
    });
}

void AppCore::RemoveLeftoversOfInterruptedWrites()
{
    std::vector<fs::path> libraries = {m_libraryPath};
    for (const LibraryFolder& folder : m_configManager->GetLibraryFolders())
        if (folder.path != m_libraryPath)
            libraries.emplace_back(folder.path);
    RemoveInterruptedWritesAtStart(*m_configManager, libraries, m_environment.user);
}

// Only a launcher that holds the lock goes on (and only it opens, and so replaces, the log). Another start
// hands the window request to the holder; it claims that a launcher runs only when the lock is held and
// the holder did not answer. A holder on its way out is waited for, and the start then goes on. A start
// that can take no lock at all says why.
bool AppCore::AcquireInstanceLock()
{
    const platform::FolderResult folder = platform::RuntimeFolder(m_environment.user);
    if (!folder.Ok())
    {
        ShowStartError([&](std::string_view locale) { return NoRuntimeFolderNotice(locale, folder.problems); });
        return false;
    }
    // (a launcher that started while the temporary folder's name was refused may run on in the home's)
    const auto contactIn = [&](const fs::path& runtime) {
        return ContactLauncherIn(runtime, platform::InstanceRequest::Activate, m_environment.instanceAnswerTimeout,
                                 m_environment.instanceEndingWait);
    };
    platform::InstanceContact contact = platform::InstanceContact::NotRunning;
    if (const fs::path earlier = platform::EarlierRuntimeFolder(m_environment.user, folder.path); !earlier.empty())
        contact = contactIn(earlier);
    // (twice: a holder that ends between the attempt and the request leaves the lock free)
    for (int attempt = 0; attempt < 2 && contact == platform::InstanceContact::NotRunning; ++attempt)
    {
        std::string error;
        const platform::InstanceLock::AcquireResult result = m_instanceLock.Acquire(folder.path, kInstanceLockName, &error);
        if (result == platform::InstanceLock::AcquireResult::Acquired)
        {
            m_runtimeFolder = folder.path;
            return true;
        }
        if (result == platform::InstanceLock::AcquireResult::Failed)
        {
            ShowStartError([&](std::string_view locale) { return InstanceLockFailedNotice(locale, folder.path, error); });
            return false;
        }
        contact = contactIn(folder.path);
    }
    m_handedOver = contact == platform::InstanceContact::Done;
    if (contact == platform::InstanceContact::Ending)
        ShowStartError([](std::string_view locale) { return StillEndingNotice(locale); });
    else if (!m_handedOver)
        m_environment.showInfoMessage(kLauncherWindowTitle, AlreadyRunningNotice(m_environment.messagesLocale).c_str());
    return false;
}

void AppCore::ShowStartError(const std::function<std::string(std::string_view locale)>& notice) const
{
    m_environment.showErrorMessage(kLauncherWindowTitle, MessageBoxNotice(notice, m_environment.messagesLocale).c_str());
}

void AppCore::ShowDataFolderRefused(DataFolderKind kind, const fs::path& folder,
                                    const std::vector<platform::FolderProblem>& problems) const
{
    // (a refusal always names its folder; a bare failure is told as that folder's)
    const platform::FolderProblem problem = problems.empty() ? platform::RefusedFolder(folder, platform::FolderRefusal::CannotOpen) : problems.front();
    ShowStartError([&](std::string_view locale) { return DataFolderRefusedNotice(locale, kind, folder, problem); });
}

void AppCore::PrepareLibraryFolder()
{
    // The default library folder beside the launcher joins the configured list (created with its marker
    // when missing); the list is saved and handed to the game library.
    m_libraryManager = std::make_unique<LibraryManager>(m_libraryPath);
    SetUpLibraryFolders(*m_libraryManager, *m_configManager, m_libraryPath, m_writer.get());
    m_gameManager->SetLibraryManager(m_libraryManager.get());
}

bool AppCore::CreateCursors()
{
    constexpr SDL_SystemCursor kSystemCursors[] = {SDL_SYSTEM_CURSOR_DEFAULT, SDL_SYSTEM_CURSOR_NWSE_RESIZE,
                                                   SDL_SYSTEM_CURSOR_NESW_RESIZE, SDL_SYSTEM_CURSOR_EW_RESIZE,
                                                   SDL_SYSTEM_CURSOR_NS_RESIZE};
    static_assert(std::size(kSystemCursors) == static_cast<size_t>(ChromeCursor::Count));
    bool all = true;
    for (size_t i = 0; i < m_cursors.size(); ++i)
    {
        m_cursors[i] = SDL_CreateSystemCursor(kSystemCursors[i]);
        all = all && m_cursors[i] != nullptr;
    }
    return all;
}

bool AppCore::CheckChangelog()
{
    if (!m_configManager)
        return false;
    std::error_code ec;
    const bool available = fs::exists(fs::path(m_configManager->GetRootDir()) / "changelog.txt", ec);
    if (available && m_uiController)
        m_uiController->SetChangelogAvailable(true);
    return available;
}

//-----------------------------------------------------------------------------
// [SECTION] Shut-down
//-----------------------------------------------------------------------------

void AppCore::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // A start from now on learns that this launcher is ending and waits for the lock, which goes once
    // everything queued is on disk (seconds on a slow disk).
    m_instanceLock.AnswerEnding(m_environment.instanceEndingAnswered);
    // Each phase undoes only what start-up made: after a failed Init some objects and contexts are missing.
    LogMessage(LogLevel::Info, "Application quitting");
    StopServices();
    SaveUserFiles();
    StopUserInterface();
    DestroyWindowWithContext();
    StopBackgroundWriter();
    // (the last line first: the next start, free to begin once the lock goes, replaces the log)
    LogMessage(LogLevel::Info, "Cleanup complete, calling SDL_Quit");
    m_instanceLock.Release();
    SDL_Quit();
}

// Running transfers end at once, then the connection check and the services' workers stop, before any
// file they write is saved and before anything they use goes away. The store stops before the account:
// a purchase ends by reloading the profile. Then the pipe server and the tray icon.
void AppCore::StopServices()
{
    if (m_networkClient)
    {
        m_networkClient->CancelTransfers();
        m_networkClient->SetReturnHandler(nullptr);  // (it reaches the image cache and the connection check)
    }
    ShutdownUserInterface();
    if (m_connection)
        m_connection->StopPeriodicConnectionCheck();
    if (m_downloadManager)
        m_downloadManager->Shutdown();
    if (m_gameManager)
        m_gameManager->Shutdown();
    if (m_cloudSaveService)
        m_cloudSaveService->Stop();
    if (m_ruzodService)
        m_ruzodService->Stop();
    if (m_accountService)
        m_accountService->Stop();
    if (m_avatarService)
        m_avatarService->Stop();
    if (m_userSettingsService)
        m_userSettingsService->Stop();
    if (m_friendsManager)
        m_friendsManager->Shutdown();
    if (m_pipeServer)
        m_pipeServer->Stop();
    m_tray.Shutdown();
    // With every worker stopped, the calls that point from an object to one destroyed before it are
    // dropped, so none can reach it afterwards.
    if (m_gameManager)
        m_gameManager->SetInstallQueue({});
    if (m_accountService)
    {
        m_accountService->SetFollowUps({});
        m_accountService->SetProfileLoadedCallback({});
    }
}

// Per-user statistics, per-game settings, then the main configuration.
void AppCore::SaveUserFiles()
{
    if (m_gameManager)
    {
        m_gameManager->SaveStats();
        m_gameManager->SaveGameConfigs();
    }
    if (m_configManager)
        m_configManager->SaveConfig();
}

// Game, avatar and image textures while the image cache and the OpenGL context still exist; Dear
// ImGui's backends, then its context; the cursors.
void AppCore::StopUserInterface()
{
    if (m_gameManager)
        m_gameManager->ReleaseTextures();
    if (m_accountService)
        m_accountService->ReleaseTextures();
    if (m_imageCache)
        m_imageCache->Shutdown();

    if (m_imguiContext)
        QueueImGuiSettings(true);
    if (m_rendererBackendReady)
        ImGui_ImplOpenGL3_Shutdown();
    if (m_platformBackendReady)
        ImGui_ImplSDL3_Shutdown();
    m_rendererBackendReady = m_platformBackendReady = false;
    if (m_imguiContext)
    {
        ImGui::DestroyContext(m_imguiContext);
        m_imguiContext = nullptr;
    }

    for (SDL_Cursor*& cursor : m_cursors)
    {
        if (cursor)
            SDL_DestroyCursor(cursor);
        cursor = nullptr;
    }
}

// The OpenGL context, then the window.
void AppCore::DestroyWindowWithContext()
{
    if (m_glContext)
    {
        SDL_GL_DestroyContext(m_glContext);
        m_glContext = nullptr;
    }
    if (m_window)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

// Everything queued (the files saved above among it) reaches the disk before the next start can take the
// instance lock; later saves are written at once.
void AppCore::StopBackgroundWriter()
{
    if (m_writer)
        m_writer->Stop();
}

//-----------------------------------------------------------------------------
// [SECTION] Settings
//-----------------------------------------------------------------------------

void AppCore::ApplyTheme(int theme)
{
    if (!m_imguiContext || !m_configManager)
        return;
    ::ApplyTheme(theme, *m_configManager);
}

void AppCore::SetUIScale(float scale)
{
    if (!m_imguiContext || !m_configManager)
        return;
    scale = std::clamp(scale, 0.5f, 2.0f);
    ImGuiStyle& style = ImGui::GetStyle();
    // (the base style holds the colours from before the theme: the current ones are kept)
    ImVec4 colors[ImGuiCol_COUNT];
    std::copy(std::begin(style.Colors), std::end(style.Colors), colors);
    style = m_baseStyle;
    style.ScaleAllSizes(scale);
    std::copy(std::begin(colors), std::end(colors), style.Colors);
    style.FontScaleMain = scale;
    for (float* border : {&style.WindowBorderSize, &style.ChildBorderSize, &style.PopupBorderSize, &style.FrameBorderSize})
        *border = std::max(*border, 0.5f);

    UISettings ui = m_configManager->GetUISettings();
    ui.window_scale_ui = scale;
    m_configManager->SetUISettings(ui);
    m_configManager->SaveConfig();
}
