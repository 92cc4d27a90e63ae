// The application's side of the user interface: what the screens reach of it (UIApp), their place in the
// frame, the tray icon, and what the game library's rescans and changes tell them.
#include "app/app_core.h"

#include <SDL3/SDL_opengl.h>

#include "app/idle_frames.h"
#include "imgui_impl_opengl3.h"

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/logger.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "online/friends_manager.h"
#include "ui/social_window.h"
#include "ui/tray_icon.h"
#include "ui/ui_controller.h"

namespace {
constexpr std::uint64_t kTrayRefreshIntervalMs = 1000;
constexpr int kFramesBeforeTrayIcon = 10;
} // namespace

void AppCore::ConnectUserInterface()
{
    m_uiApp.window = m_window;
    m_uiApp.config = m_configManager.get();
    m_uiApp.writer = m_writer.get();
    m_uiApp.language = m_languageManager.get();
    m_uiApp.network = m_networkClient.get();
    m_uiApp.games = m_gameManager.get();
    m_uiApp.downloads = m_downloadManager.get();
    m_uiApp.libraries = m_libraryManager.get();
    m_uiApp.account = m_accountService.get();
    m_uiApp.avatar = m_avatarService.get();
    m_uiApp.favorites = m_favoritesService.get();
    m_uiApp.ruzod = m_ruzodService.get();
    m_uiApp.imageCache = m_imageCache.get();
    m_uiApp.userSettings = m_userSettingsService.get();
    m_uiApp.isConnectionFailed = [this] { return IsConnectionFailed(); };
    m_uiApp.isOffline = [this] { return IsOffline(); };
    m_uiApp.setLowPowerMode = [this](bool lowPower) { SetLowPowerMode(lowPower); };
    m_uiApp.closeWindow = [this] { CloseWindow(); };
    m_uiApp.applyTheme = [this](int theme) { ApplyTheme(theme); };
    m_uiApp.libraryPath = m_libraryPath;
    m_uiApp.executablePath = m_environment.executablePath;
    m_uiApp.handOver = DefaultHandOverActions();
    if (AccountService* account = m_accountService.get())
    {
        LoginRequests& login = m_uiApp.login;
        login.isLoginInProgress = [account] { return account->IsLoginInProgress(); };
        login.isLoginSucceeded = [account] { return account->IsLoginSucceeded(); };
        login.getLoginMessage = [account] { return account->GetLoginMessage(); };
        login.resetLoginState = [account] { account->ResetLoginState(); };
        login.login = [account](const std::string& user, const std::string& password) { account->Login(user, password); };
        login.registerAccount = [account](const std::string& user, const std::string& password) {
            account->Register(user, password);
        };
        login.logout = [account] { account->Logout(); };
    }

    ConnectCommunityRequests();

    // Nobody signed in and no web helper to do it: the launcher's own sign-in popup opens.
    if (m_configManager->GetToken().empty() && !HasWebHelper())
    {
        LogMessage(LogLevel::Info, "No login token and no web helper: the sign-in popup opens");
        m_uiController->dialogs.login.requested = true;
    }

    m_uiController->SetFonts(m_fonts.regular, m_fonts.bold, m_fonts.monospace, kRegularFontSize, kBoldFontSize,
                             kMonospaceFontSize);
    m_uiController->SetActiveSection(m_configManager->GetUISettings().default_section);
}

// The community windows reach the account's review and discussion requests. The single-discussion fetch
// stays unconnected: nothing shows its reply, so sending it would only cost a request.
void AppCore::ConnectCommunityRequests()
{
    AccountService* account = m_accountService.get();
    if (!account)
        return;
    CommunityRequests& community = m_uiController->accountScreens.community;
    community.loadReviews = [account](int appid) { account->LoadReviews(appid); };
    community.loadDiscussions = [account](int appid) { account->LoadDiscussions(appid); };
    community.getReviews = [account] {
        std::vector<CommunityReview> rows;
        for (const GameReview& review : account->GetReviews())
            rows.push_back({review.username, review.rating, review.text, review.created_at});
        return rows;
    };
    community.getDiscussions = [account] {
        std::vector<CommunityDiscussion> rows;
        for (const Discussion& discussion : account->GetDiscussions())
            rows.push_back({discussion.id, discussion.username, discussion.title, discussion.content,
                            discussion.created_at});
        return rows;
    };
    community.postReview = [account](int appid, int rating, const std::string& text) {
        account->PostReview(appid, rating, text);
    };
    community.createDiscussion = [account](int appid, const std::string& title, const std::string& content) {
        account->CreateDiscussion(appid, title, content);
    };
    community.addComment = [account](int discussionId, const std::string& content) {
        account->AddComment(discussionId, content);
    };
}

void AppCore::DrawUserInterface()
{
    if (!m_uiController)
        return;
    // Whether anything moves is read before drawing (input handled this frame counts): a still window's
    // wake-up draws nothing new.
    const WindowMotion motion = MotionNow();
    m_uiController->windowStill = IsWindowStill(motion);
    m_uiController->Draw(m_uiApp);
    m_uiController->DrawChangelogWindow(m_uiApp);
    // The social window: drawn here only, once per frame (it draws nothing while its windows are closed).
    if (m_socialWindow)
        m_socialWindow->Draw();

    RefreshTrayMenu();
}

void AppCore::RefreshTrayMenu()
{
    // The tray menu follows the games and their last-played times; a look once a second is enough (the
    // menu's entries are rebuilt only when what it lists changed).
    const std::uint64_t now = SDL_GetTicks();
    if (m_trayIcon && now - m_trayRefreshedAt >= kTrayRefreshIntervalMs)
    {
        m_trayRefreshedAt = now;
        m_trayIcon->Refresh();
    }
}

void AppCore::PresentFrame()
{
    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    const std::uint64_t fingerprint = DrawDataFingerprint(drawData);
    if (!m_presentWanted && fingerprint == m_presentedFingerprint && !HasTextureRequests(drawData))
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(drawData);
    SDL_GL_SwapWindow(m_window);
    m_presentedFingerprint = fingerprint;
    m_presentWanted = false;
}

void AppCore::QueueImGuiSettings(bool always)
{
    ImGuiIO& io = ImGui::GetIO();
    if (!io.WantSaveIniSettings && !(always && ImGui::GetFrameCount() > 0))
        return;
    io.WantSaveIniSettings = false;
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // (a failure goes unreported, as when Dear ImGui wrote the file itself)
    QueueOrWriteFile(m_writer.get(), kImGuiIniFile, std::string(text, size), platform::kDefaultFileMode, {});
}

WindowMotion AppCore::MotionNow() const
{
    StillnessInputs inputs;
    inputs.now = SDL_GetTicks();
    inputs.lastEvent = m_lastEventTicks;
    if (m_uiController)
    {
        const ScreenMotion screens = m_uiController->MotionOnScreen(m_uiApp);
        inputs.screens = {screens.decorative, screens.inputDriven, screens.progress};
    }
    inputs.chromeMoving = m_dragging || m_resizing;
    inputs.scrolling = m_wheelRemainder.x != 0.0f || m_wheelRemainder.y != 0.0f;
    return MotionOf(inputs);
}

void AppCore::CreateTrayIcon()
{
    m_trayIcon = std::make_unique<TrayIcon>();
    m_trayEventType = m_trayIcon->GetUserEventType();
    m_trayIcon->SetWindow(m_window);
    TraySources sources;
    // (copies: the game library's workers may change both while the menu is built)
    sources.lastPlayed = [games = m_gameManager.get()] { return games->GetLastPlayedMap(); };
    sources.installedTitle = [games = m_gameManager.get()](int appid) -> std::optional<std::string> {
        const std::optional<GameInfo> game = games->FindGameCopy(appid);
        return game ? std::optional<std::string>(game->title) : std::nullopt;
    };
    sources.texts = [this] {
        return TrayMenuTexts{m_uiApp.Text("tray_no_games"), m_uiApp.Text("tray_open_launcher"), m_uiApp.Text("tray_quit")};
    };
    m_trayIcon->SetSources(std::move(sources));
}

void AppCore::ShowTrayIconOnce()
{
    // The desktop toolkit behind the tray takes a tenth of a second to start: it starts a few frames
    // after the first one, so the window is on screen before (the display sees a frame only once the
    // event pump has flushed it).
    if (!m_trayIcon || m_trayIconShown || ++m_framesBeforeTray < kFramesBeforeTrayIcon)
        return;
    m_trayIconShown = true;
    // An icon nobody shows would only cost the toolkit's start (and, without a session bus, the toolkit
    // would launch one that outlives the launcher): the window then minimises instead of hiding. The bus
    // is asked on a worker; the icon is made by the frame that finds the answer.
    m_trayIconAwaitsHost = true;
    AskTrayHost();
}

void AppCore::AskTrayHost()
{
    if (m_trayHostAnswer.valid())
        return; // (one question at a time: its answer serves whatever waits for it)
    std::function<platform::TrayHostState()> query = m_environment.queryTrayHost;
    m_trayHostAnswer = std::async(std::launch::async, [query = std::move(query)] {
        return query ? query() : platform::QueryTrayHost();
    });
}

void AppCore::TakeTrayHostAnswer()
{
    if (!m_trayHostAnswer.valid() ||
        m_trayHostAnswer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const platform::TrayHostState host = m_trayHostAnswer.get();
    if (std::exchange(m_trayIconAwaitsHost, false))
        CreateTrayIconFor(host);
    if (std::exchange(m_closeAwaitsHost, false))
        CloseWindowFor(host);
}

void AppCore::CreateTrayIconFor(platform::TrayHostState host)
{
    if (host != platform::TrayHostState::HostPresent)
    {
        LogMessage(LogLevel::Info, "Tray icon not shown: %s",
                   host == platform::TrayHostState::NoSessionBus ? "no session bus"
                                                                  : "no status-notifier host on the session bus");
        return;
    }
    SDL_Surface* icon = CreateTrayIconSurface();
    if (m_trayIcon->Create(icon, kLauncherWindowTitle))
        LogMessage(LogLevel::Info, "Tray icon shown");
    SDL_DestroySurface(icon);
}

void AppCore::CloseWindow()
{
    if (!m_window)
        return;
    // (the host is asked again: a panel that went away since the icon was made shows nothing)
    if (!(m_trayIcon && m_trayIcon->IsCreated()))
    {
        CloseWindowFor(platform::TrayHostState::NoHost);
        return;
    }
    m_closeAwaitsHost = true;
    AskTrayHost();
}

void AppCore::CloseWindowFor(platform::TrayHostState host)
{
    const bool trayIconCreated = m_trayIcon && m_trayIcon->IsCreated();
    if (ChooseCloseAction(trayIconCreated, host) == CloseAction::HideToTray)
    {
        SDL_HideWindow(m_window);
        SetLowPowerMode(true);
        LogMessage(LogLevel::Info, "Window closed to the tray");
        return;
    }
    SDL_MinimizeWindow(m_window);
    LogMessage(LogLevel::Info, "Window minimised: no tray icon would bring it back");
}

void AppCore::ShutdownUserInterface()
{
    if (m_uiController)
        m_uiController->Shutdown();
}

void AppCore::OnLibraryRescanned(int selectAppid)
{
    if (m_trayIcon)
        m_trayIcon->Refresh();
    if (!m_uiController)
        return;
    m_uiController->InvalidateInstalledGames();
    if (selectAppid == -1)
    {
        m_uiController->RefreshSelection(m_uiApp);
        return;
    }
    bool owned = false;
    if (m_accountService)
    {
        for (const ProfileLibraryGame& game : m_accountService->GetLibraryGames())
            owned = owned || game.appid == selectAppid;
    }
    if (owned)
    {
        // (an owned game that is not installed any more: its store page stays selected)
        m_uiController->selection = LibrarySelection{
            .selectedRuzodAppid = selectAppid, .selectedAppid = selectAppid, .libraryView = LibraryView::Game};
    }
    else
    {
        // (no game: the all-games grid)
        m_uiController->selection = LibrarySelection{};
    }
}

void AppCore::OnLibraryChanged()
{
    if (m_trayIcon)
        m_trayIcon->Refresh();
    if (!m_uiController)
        return;
    m_uiController->MarkDirty();
    m_uiController->RefreshSelection(m_uiApp);
}
