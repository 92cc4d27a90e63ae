// The application's side of the user interface: what the screens reach of it (UIApp), their place in the
// frame, and what the game library's rescans and changes tell them and the tray's menu.
#include "app/app_core.h"

#include <SDL3/SDL_opengl.h>

#include "app/idle_frames.h"
#include "imgui_impl_opengl3.h"

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/logger.h"
#include "core/setting_ids.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "online/friends_manager.h"
#include "ui/social_window.h"
#include "ui/ui_controller.h"

void AppCore::ConnectUserInterface()
{
    // Pointers are borrowed with get(): m_uiApp owns none of them, and a member that is null stays
    // null for the screens.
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
    // These lambdas capture this, so m_uiApp's callbacks may only be called while this AppCore
    // exists.
    m_uiApp.isConnectionFailed = [this] { return IsConnectionFailed(); };
    m_uiApp.isOffline = [this] { return IsOffline(); };
    // The connection pointer is taken once, now; if it is null at this point the callback does
    // nothing.
    m_uiApp.checkConnection = [connection = m_connection.get()] {
        if (connection)
            connection->CheckSoon();
    };
    m_uiApp.setLowPowerMode = [this](bool lowPower) { SetLowPowerMode(lowPower); };
    m_uiApp.closeWindow = [this] { CloseWindow(); };
    m_uiApp.applyTheme = [this](int theme) { ApplyTheme(theme); };
    m_uiApp.libraryPath = m_libraryPath;
    m_uiApp.executablePath = m_environment.executablePath;
    m_uiApp.handOver = DefaultHandOverActions();
    // Without an account service the login callbacks stay empty.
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

    // From here on m_uiController is used directly, so it has to exist before this method runs.
    ConnectCommunityRequests();

    // Nobody signed in and no web helper to do it: the launcher's own sign-in popup opens.
    if (m_configManager->GetToken().empty() && !HasWebHelper())
    {
        LogMessage(LogLevel::Info, "No login token and no web helper: the sign-in popup opens");
        m_uiController->dialogs.login.requested = true;
    }

    m_uiController->SetFonts(m_fonts.regular, m_fonts.bold, m_fonts.monospace, kRegularFontSize, kBoldFontSize,
                             kMonospaceFontSize);
    // The section shown first comes from the saved UI settings.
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
    // Each call copies the account's current reviews into the screen's own row type, so the
    // screens need no account types.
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
        m_socialWindow->Draw(m_configManager ? m_configManager->GetTheme() : ThemeId_Dark);

    // Refreshed on every drawn frame; the library callbacks below use RefreshMenuNow instead.
    m_tray.RefreshMenu();
}

void AppCore::PresentFrame()
{
    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    const std::uint64_t fingerprint = DrawDataFingerprint(drawData);
    // Nothing is cleared or swapped when no present was asked for, the fingerprint equals the one
    // on screen and no texture work is pending. The texture check matters because texture work is
    // carried out by the render call, which a skip would leave undone.
    if (!m_presentWanted && fingerprint == m_presentedFingerprint && !HasTextureRequests(drawData))
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(drawData);
    SDL_GL_SwapWindow(m_window);
    // Recorded only after a swap, so skipped frames keep comparing against the picture actually on
    // screen.
    m_presentedFingerprint = fingerprint;
    m_presentWanted = false;
}

void AppCore::QueueImGuiSettings(bool always)
{
    ImGuiIO& io = ImGui::GetIO();
    // Saves when Dear ImGui asks, or, with always set, once at least one frame has run.
    if (!io.WantSaveIniSettings && !(always && ImGui::GetFrameCount() > 0))
        return;
    // Cleared here so the same request is not queued again next frame.
    io.WantSaveIniSettings = false;
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // (a failure goes unreported, as when Dear ImGui wrote the file itself)
    QueueOrWriteFile(m_writer.get(), kImGuiIniFile, std::string(text, size), platform::kDefaultFileMode, {});
}

WindowMotion AppCore::MotionNow() const
{
    StillnessInputs inputs;
    // Milliseconds since SDL started, the same clock as m_lastEventTicks.
    inputs.now = SDL_GetTicks();
    inputs.lastEvent = m_lastEventTicks;
    if (m_uiController)
    {
        const ScreenMotion screens = m_uiController->MotionOnScreen(m_uiApp);
        inputs.screens = {screens.decorative, screens.inputDriven, screens.progress};
    }
    inputs.chromeMoving = m_dragging || m_resizing;
    // Leftover smoothed movement on either axis counts as scrolling and keeps the full rate until
    // it is handed over.
    inputs.scrolling = m_wheelRemainder.x != 0.0f || m_wheelRemainder.y != 0.0f;
    return MotionOf(inputs);
}

void AppCore::ShutdownUserInterface()
{
    if (m_uiController)
        m_uiController->Shutdown();
}

void AppCore::OnLibraryRescanned(int selectAppid)
{
    // The tray menu is refreshed first, even when there is no UI controller.
    m_tray.RefreshMenuNow();
    if (!m_uiController)
        return;
    m_uiController->InvalidateInstalledGames();
    // -1 asks for no particular game: the controller works out the selection itself.
    if (selectAppid == -1)
    {
        m_uiController->RefreshSelection(m_uiApp);
        return;
    }
    bool owned = false;
    if (m_accountService)
    {
        // True when any game in the account's library has this appid; without an account service
        // it stays false.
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
    m_tray.RefreshMenuNow();
    if (!m_uiController)
        return;
    // Marked dirty before the selection is refreshed, so the refresh works on the changed library.
    m_uiController->MarkDirty();
    m_uiController->RefreshSelection(m_uiApp);
}
