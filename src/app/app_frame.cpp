// The application object's frame and event handling: one frame per SDL iteration, the borderless
// window's chrome (drag, double-click maximise, edge resize, cursors), smoothed wheel scrolling, the
// hand-over of launch links and show requests from other processes, the connection dialog, pacing.
//
// [SECTION] Frame
// [SECTION] Hand-overs from other processes
// [SECTION] Window chrome
// [SECTION] Events
#include "app/app_core.h"

#include <SDL3/SDL_opengl.h>

#include "anim/anim.h"
#include "app/app_launch_link.h"
#include "app/connection_dialog.h"
#include "app/idle_frames.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "online/avatar_service.h"
#include "online/connection_check.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"

#include <cfloat>
#include <system_error>

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------
// [SECTION] Frame
//-----------------------------------------------------------------------------

bool AppCore::RunFrame()
{
    // A window hidden in the tray shows nothing: nothing is built or drawn for it.
    if (IsWindowHidden())
    {
        RunHiddenFrame();
        return true;
    }

    // 1. Finished avatar downloads become textures.
    if (m_accountService)
        m_accountService->ProcessPendingAvatar();
    if (m_avatarService)
        m_avatarService->ProcessPendingAvatar();

    // 2. A launch link handed over by another process, and show requests of other launchers; a start
    //    whose cloud save has been restored.
    ProcessHandOverFile();
    ServeInstanceRequests();
    TellRefusedOutsideStartWhenDue();
    FinishGameStart();

    // 3. The user-interface frame, with this frame's share of the wheel movement.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    const WheelRemainder share = TakeWheelShare(m_wheelRemainder, m_wheelSmoothing);
    if (share.x != 0.0f || share.y != 0.0f)
        ImGui::GetIO().AddMouseWheelEvent(share.x, share.y);
    // (the platform backend reports a focused window's pointer even outside it; a hover ends when the
    // pointer leaves, unless a held button drags something)
    if (m_pointerOutside && !ImGui::IsAnyMouseDown())
        ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();

    // 4. Drag and edge resize of the borderless window.
    const ChromeReading reading = ReadChrome();
    UpdateWindowChrome(reading);

    // 5. and 6. A rescan of the game library, a changed library.
    TakeLibraryNews();

    // 7. The connection dialog (drawn every frame, so it also closes when the check ends).
    if (m_connection)
    {
        const ConnectionDialogState dialog{m_connection->IsDialogShown(), m_connection->IsConnectionFailed(),
                                           m_connection->GetStatus()};
        if (DrawConnectionDialog(dialog))
            m_connection->GoOffline();
    }

    // 8. The launcher window, its dialogs and the changelog window.
    DrawUserInterface();

    // 9. The cursor for where the mouse was at step 4.
    UpdateCursor(reading);

    // 10. The download queue: finished tasks go, the next one starts.
    if (m_downloadManager)
        m_downloadManager->Update();

    // 11. The animation engine's frame.
    iam_update_begin_frame();
    iam_clip_update(ImGui::GetIO().DeltaTime);

    // 12. Render and present. A window hidden during this frame shows nothing, so its frame ends without
    //     drawing. A shown window presents only a picture that differs from the one on screen.
    if (IsWindowHidden())
        ImGui::EndFrame();
    else
        PresentFrame();
    QueueImGuiSettings(false);

    // 13.
    m_tray.EndFrame();
    PaceFrame();
    return true;
}

bool AppCore::IsWindowHidden() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_HIDDEN) != 0;
}

void AppCore::RunHiddenFrame()
{
    // What other processes and the workers hand over still arrives (a launch link, a second start that
    // shows the window, a game whose cloud save has been restored, an installation that ends and changes
    // the tray menu, the next queued download); the avatars, the dialogs and the screens wait until the
    // window shows again.
    ProcessHandOverFile();
    ServeInstanceRequests();
    TellRefusedOutsideStartWhenDue();
    FinishGameStart();
    TakeLibraryNews();
    m_tray.RefreshMenu();
    if (m_downloadManager)
        m_downloadManager->Update();
    m_tray.EndFrame();
    PaceFrame();
}

void AppCore::TakeLibraryNews()
{
    // A rescan the game library asked for (after an install, update or removal). The request is cleared
    // before the scan, so one raised during the scan is not lost. The screens keep or move their
    // selection through it.
    if (m_gameManager && m_gameManager->IsRescanRequested())
    {
        m_gameManager->ClearRescanRequested();
        const int selectAppid = m_gameManager->GetSelectedAppid();
        m_gameManager->ScanGames();
        m_gameManager->MergeFavorites();
        OnLibraryRescanned(selectAppid);
        m_gameManager->ClearSelectedAppid();
    }
    // The library changed: the screens refresh.
    if (m_gameManager && m_gameManager->IsLibraryChanged())
    {
        m_gameManager->ClearLibraryChanged();
        OnLibraryChanged();
    }
}

void AppCore::PaceFrame()
{
    const std::uint64_t now = SDL_GetTicks();
    if (IsWindowHidden())
    {
        // Hidden in the tray: no frame is drawn, so the loop only waits, for the next event (the tray
        // menu's) or the slow beat that looks for what other processes and the workers handed over.
        const std::uint64_t wait = FrameDelay(m_framePacer, now, kHiddenWakeMs);
        if (wait > 0)
            SDL_WaitEventTimeout(nullptr, static_cast<Sint32>(wait));
        MarkFrameEnd(m_framePacer, SDL_GetTicks());
        return;
    }
    std::optional<std::uint64_t> interval = kLowPowerFrameIntervalMs;
    const bool lowPower = m_tray.IsLowPowerMode();
    if (!lowPower)
    {
        const WindowMotion motion = MotionNow();
        const bool focused = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        interval = FrameIntervalMs(motion, focused);
    }
    if (lowPower || interval == kFrameIntervalMs)
    {
        // Full rate (or the slow beat of low-power mode): the rest of the interval is slept.
        const std::uint64_t delay = FrameDelay(m_framePacer, now, *interval);
        if (delay > 0)
            SDL_Delay(static_cast<Uint32>(delay));
    }
    else
    {
        // Calm decorative frames, or a still window: wait for the next event (an event wakes the loop at
        // once), at most until the next decorative frame is due, or until the slow wake-up.
        const std::uint64_t wait = interval ? FrameDelay(m_framePacer, now, *interval) : kIdleWakeMs;
        if (wait > 0)
            SDL_WaitEventTimeout(nullptr, static_cast<Sint32>(wait));
    }
    MarkFrameEnd(m_framePacer, SDL_GetTicks());
}

//-----------------------------------------------------------------------------
// [SECTION] Hand-overs from other processes
//-----------------------------------------------------------------------------

void AppCore::ProcessHandOverFile()
{
    const PendingLaunchFile file = ReadPendingLaunchFile(m_handOverPath);
    if (!file.exists)
    {
        m_unreadableHandOver.reset();
        return;
    }
    if (!file.appid)
    {
        // Reported once per version of the file, not every frame; the file stays for a later reader.
        if (m_unreadableHandOver == file.stamp)
            return;
        m_unreadableHandOver = file.stamp;
        LogMessage(LogLevel::Info, "DEBUG: pending file exists: %s", m_handOverPath.c_str());
        LogMessage(LogLevel::Warn, "DEBUG: failed to read appid from pending file");
        return;
    }
    m_unreadableHandOver.reset();
    const int appid = *file.appid;
    LogMessage(LogLevel::Info, "DEBUG: pending file exists: %s", m_handOverPath.c_str());
    LogMessage(LogLevel::Info, "DEBUG: read appid=%d from pending file", appid);
    std::error_code ec;
    fs::remove(m_handOverPath, ec);
    if (appid < 1 || !LaunchInstalledGame(appid))
        LogMessage(LogLevel::Warn, "DEBUG: appid %d not installed", appid);
}

bool AppCore::LaunchInstalledGame(int appid)
{
    if (!m_gameManager || !m_gameManager->IsGameInstalled(appid))
        return false;
    const std::vector<GameInfo> games = m_gameManager->GetGamesCopy();
    for (size_t index = 0; index < games.size(); ++index)
    {
        if (games[index].appid != appid)
            continue;
        LogMessage(LogLevel::Info, "DEBUG: launching game index %zu", index);
        if (!m_gameManager->LaunchGame(static_cast<int>(index)))
            m_refusedStartBoxInFrames = 2;
        else if (m_gameManager->IsGameStarting(appid))
            m_outsideStartAppid = appid;
        return true;
    }
    return false;
}

void AppCore::FinishGameStart()
{
    if (!m_gameManager)
        return;
    const std::optional<FinishedStart> finished = m_gameManager->FinishRestoredStart();
    if (!finished)
        return;
    const bool outside = m_outsideStartAppid == finished->appid;
    m_outsideStartAppid.reset();
    // (a start dropped by a sign-out is no refusal: the user left)
    if (outside && !finished->started && !finished->dropped)
        TellRefusedOutsideStart();
}

void AppCore::TellRefusedOutsideStartWhenDue()
{
    if (m_refusedStartBoxInFrames > 0 && --m_refusedStartBoxInFrames == 0)
        TellRefusedOutsideStart();
}

void AppCore::TellRefusedOutsideStart()
{
    if (!m_languageManager)
        return;
    const LanguageManager& language = *m_languageManager;
    const auto text = [&](std::string_view key) { return language.Get(key); };
    // (English follows another language, read from its own pack only when a box is shown)
    std::optional<LanguageManager> english;
    std::function<std::string(std::string_view)> englishText;
    if (language.GetLanguageId() != 0)
        englishText = [&](std::string_view key) {
            if (!english)
                english.emplace((fs::path(m_dataFolder) / "locales").string(), "en");
            return english->Get(key);
        };
    const std::optional<std::string> notice = RefusedOutsideStartNotice(m_gameManager->GetRefusedLaunch(), text, englishText);
    if (notice)
        m_environment.showErrorMessage(kLauncherWindowTitle, notice->c_str());
}

void AppCore::ServeInstanceRequests()
{
    m_instanceLock.ServeRequests([this](platform::InstanceRequest request) {
        if (!m_window)
            return false;
        const SDL_WindowFlags flags = SDL_GetWindowFlags(m_window);
        if (flags & SDL_WINDOW_HIDDEN)
            SDL_ShowWindow(m_window);
        if (request == platform::InstanceRequest::Activate && (flags & SDL_WINDOW_MINIMIZED))
            SDL_RestoreWindow(m_window);
        SDL_RaiseWindow(m_window);
        return true;
    });
}

//-----------------------------------------------------------------------------
// [SECTION] Window chrome
//-----------------------------------------------------------------------------

AppCore::ChromeReading AppCore::ReadChrome() const
{
    ChromeReading reading;
    const SDL_MouseButtonFlags buttons = SDL_GetGlobalMouseState(&reading.mouseX, &reading.mouseY);
    reading.leftDown = (buttons & SDL_BUTTON_LMASK) != 0;
    SDL_GetWindowPosition(m_window, &reading.window.x, &reading.window.y);
    SDL_GetWindowSize(m_window, &reading.window.width, &reading.window.height);
    return reading;
}

void AppCore::UpdateWindowChrome(const ChromeReading& reading)
{
    if (!reading.leftDown)
    {
        m_dragging = false;
        m_resizing = false;
        SDL_CaptureMouse(false);
    }
    if (m_dragging)
    {
        // From the values of the press, so the window follows the mouse without drift.
        const int x = static_cast<int>(m_chromeStart.x + (reading.mouseX - m_chromeStart.mouseX));
        const int y = static_cast<int>(m_chromeStart.y + (reading.mouseY - m_chromeStart.mouseY));
        SDL_SetWindowPosition(m_window, x, y);
    }
    if (m_resizing)
        ResizeWindowStep(reading);
}

void AppCore::ResizeWindowStep(const ChromeReading& reading)
{
    WindowRect window;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    SDL_GetWindowPosition(m_window, &window.x, &window.y);
    SDL_GetWindowSize(m_window, &window.width, &window.height);
    SDL_GetGlobalMouseState(&mouseX, &mouseY);
    const bool inside = IsPointInWindow(mouseX, mouseY, window);
    int minWidth = 0;
    int minHeight = 0;
    SDL_GetWindowMinimumSize(m_window, &minWidth, &minHeight);

    WindowRect display = kDisplayFallback;
    SDL_Rect bounds;
    const SDL_DisplayID displayId = SDL_GetDisplayForWindow(m_window);
    if (displayId != 0 && SDL_GetDisplayBounds(displayId, &bounds))
        display = {bounds.x, bounds.y, bounds.w, bounds.h};

    const WindowRect next = ResizeStep(m_resizeEdges, reading.mouseX, reading.mouseY, m_chromeStart, inside,
                                       minWidth, minHeight, display);
    SDL_SetWindowPosition(m_window, next.x, next.y);
    SDL_SetWindowSize(m_window, next.width, next.height);
    m_chromeStart = {reading.mouseX, reading.mouseY, static_cast<float>(next.x), static_cast<float>(next.y),
                     static_cast<float>(next.width), static_cast<float>(next.height)};
}

void AppCore::UpdateCursor(const ChromeReading& reading)
{
    const WindowRect& window = reading.window;
    const bool inside = IsPointInWindow(reading.mouseX, reading.mouseY, window);
    const ChromeCursor cursor = CursorForPoint(reading.mouseX - static_cast<float>(window.x),
                                               reading.mouseY - static_cast<float>(window.y), window.width,
                                               window.height, inside);
    if (SDL_Cursor* chosen = m_cursors[static_cast<size_t>(cursor)])
        SDL_SetCursor(chosen);
}

//-----------------------------------------------------------------------------
// [SECTION] Events
//-----------------------------------------------------------------------------

bool AppCore::HandleEvent(const SDL_Event& event)
{
    // Any event may change the picture: the next frames run at full rate and are presented.
    m_lastEventTicks = SDL_GetTicks();
    m_presentWanted = true;

    // 1. The tray icon's events.
    if (m_tray.HandleEvent(event))
        return true;
    // 2. A double click in the title-bar zone maximises or restores; it does not reach the interface.
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.clicks == 2 && m_window)
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        if (IsInTitleBarZone(event.button.x, event.button.y, width))
        {
            if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED)
                SDL_RestoreWindow(m_window);
            else
                SDL_MaximizeWindow(m_window);
            return true;
        }
    }
    // 3. Wheel movement is spread over the next frames instead.
    if (event.type == SDL_EVENT_MOUSE_WHEEL)
    {
        AddWheelEvent(m_wheelRemainder, event.wheel.x, event.wheel.y, m_wheelSpeed);
        return true;
    }

    // 4. Everything else reaches the user interface first.
    if (m_platformBackendReady)
        ImGui_ImplSDL3_ProcessEvent(&event);
    switch (event.type)
    {
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (event.button.button == SDL_BUTTON_LEFT && m_window)
            HandleLeftButtonDown(event.button.x, event.button.y);
        break;
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
        m_pointerOutside = true;
        break;
    case SDL_EVENT_WINDOW_MOUSE_ENTER:
    case SDL_EVENT_MOUSE_MOTION:
        m_pointerOutside = false;
        break;
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        // (the window manager's close does what the close button does)
        if (m_window && event.window.windowID == SDL_GetWindowID(m_window))
            CloseWindow();
        break;
    case SDL_EVENT_WINDOW_SHOWN:
    case SDL_EVENT_WINDOW_RESTORED:
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
        m_tray.SetLowPowerMode(false);
        break;
    case SDL_EVENT_MOUSE_BUTTON_UP:
        if (event.button.button == SDL_BUTTON_LEFT)
        {
            m_dragging = false;
            m_resizing = false;
            SDL_CaptureMouse(false);
        }
        break;
    default:
        break;
    }
    return true;
}

void AppCore::HandleLeftButtonDown(float x, float y)
{
    WindowRect window;
    SDL_GetWindowPosition(m_window, &window.x, &window.y);
    SDL_GetWindowSize(m_window, &window.width, &window.height);
    const bool maximised = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
    const int edges = WindowEdgesAt(x, y, window.width, window.height);
    if (edges != 0)
    {
        float mouseX = static_cast<float>(window.x) + x;
        float mouseY = static_cast<float>(window.y) + y;
        if (maximised)
        {
            // Resized from the restored size, under the mouse where it is now.
            SDL_RestoreWindow(m_window);
            SDL_GetWindowPosition(m_window, &window.x, &window.y);
            SDL_GetWindowSize(m_window, &window.width, &window.height);
            SDL_GetGlobalMouseState(&mouseX, &mouseY);
        }
        m_resizing = true;
        m_resizeEdges = edges;
        m_chromeStart = {mouseX, mouseY, static_cast<float>(window.x), static_cast<float>(window.y),
                         static_cast<float>(window.width), static_cast<float>(window.height)};
        SDL_CaptureMouse(true);
        return;
    }
    if (!maximised && IsInTitleBarZone(x, y, window.width))
    {
        m_dragging = true;
        m_chromeStart.mouseX = static_cast<float>(window.x) + x;
        m_chromeStart.mouseY = static_cast<float>(window.y) + y;
        m_chromeStart.x = static_cast<float>(window.x);
        m_chromeStart.y = static_cast<float>(window.y);
        SDL_CaptureMouse(true);
    }
}
