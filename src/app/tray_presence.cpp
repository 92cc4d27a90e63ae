// The tray icon, the tray-host question and the window's close.
//
// [SECTION] Start and stop
// [SECTION] Frame and events
// [SECTION] The tray-host question
// [SECTION] Closing the window
#include "app/tray_presence.h"

#include "app/window_chrome.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "games/game_manager.h"
#include "ui/tray_icon.h"

#include <optional>
#include <string>
#include <utility>

namespace {
constexpr std::uint64_t kTrayRefreshIntervalMs = 1000;
constexpr int kFramesBeforeTrayIcon = 10;
} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Start and stop
//-----------------------------------------------------------------------------

TrayPresence::TrayPresence() = default;

TrayPresence::~TrayPresence() = default;

void TrayPresence::Start(TrayPresenceLinks links)
{
    m_links = std::move(links);
    m_icon = std::make_unique<TrayIcon>();
    m_eventType = m_icon->GetUserEventType();
    m_icon->SetWindow(m_links.window);
    TraySources sources;
    if (GameManager* games = m_links.games)
    {
        // (copies: the game library's workers may change both while the menu is built)
        sources.lastPlayed = [games] { return games->GetLastPlayedMap(); };
        sources.installedTitle = [games](int appid) -> std::optional<std::string> {
            const std::optional<GameInfo> game = games->FindGameCopy(appid);
            return game ? std::optional<std::string>(game->title) : std::nullopt;
        };
    }
    sources.texts = [language = m_links.language] {
        const auto text = [language](const char* key) { return language ? language->Get(key) : std::string(); };
        return TrayMenuTexts{text("tray_no_games"), text("tray_open_launcher"), text("tray_quit")};
    };
    m_icon->SetSources(std::move(sources));
}

void TrayPresence::Shutdown()
{
    if (m_icon)
        m_icon->Shutdown();
}

//-----------------------------------------------------------------------------
// [SECTION] Frame and events
//-----------------------------------------------------------------------------

void TrayPresence::RefreshMenu()
{
    // The menu follows the games and their last-played times; a look once a second is enough (its
    // entries are rebuilt only when what it lists changed).
    const std::uint64_t now = SDL_GetTicks();
    if (m_icon && now - m_menuRefreshedAt >= kTrayRefreshIntervalMs)
    {
        m_menuRefreshedAt = now;
        m_icon->Refresh();
    }
}

void TrayPresence::RefreshMenuNow()
{
    if (m_icon)
        m_icon->Refresh();
}

void TrayPresence::EndFrame()
{
    ShowIconOnce();
    TakeHostAnswer();
}

void TrayPresence::ShowIconOnce()
{
    // The desktop toolkit behind the tray takes a tenth of a second to start: it starts a few frames
    // after the first one, so the window is on screen before (the display sees a frame only once the
    // event pump has flushed it).
    if (!m_icon || m_iconShown || ++m_framesBeforeIcon < kFramesBeforeTrayIcon)
        return;
    m_iconShown = true;
    // An icon nobody shows would only cost the toolkit's start (and, without a session bus, the toolkit
    // would launch one that outlives the launcher): the window then minimises instead of hiding. The bus
    // is asked on a worker; the icon is made by the frame that finds the answer.
    m_iconAwaitsHost = true;
    AskHost();
}

bool TrayPresence::HandleEvent(const SDL_Event& event)
{
    const std::optional<TrayEvent> request = ReadTrayEvent(event, m_eventType);
    if (!request)
        return false;
    if (request->kind == TrayEvent_ShowWindow)
        ShowWindow();
    // TrayEvent_LaunchGame: the appid chosen in the menu.
    else if (request->kind == TrayEvent_LaunchGame && request->appid > 0 && m_links.launchGame)
        m_links.launchGame(request->appid);
    return true;
}

void TrayPresence::ShowWindow()
{
    SDL_Window* window = m_links.window;
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(window);
    else
        SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    m_lowPowerMode = false;
}

//-----------------------------------------------------------------------------
// [SECTION] The tray-host question
//-----------------------------------------------------------------------------

void TrayPresence::AskHost()
{
    if (m_hostAnswer.valid())
        return; // (one question at a time: its answer serves whatever waits for it)
    std::function<platform::TrayHostState()> query = m_links.queryTrayHost;
    m_hostAnswer = std::async(std::launch::async, [query = std::move(query)] {
        return query ? query() : platform::QueryTrayHost();
    });
}

void TrayPresence::TakeHostAnswer()
{
    if (!m_hostAnswer.valid() || m_hostAnswer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const platform::TrayHostState host = m_hostAnswer.get();
    if (std::exchange(m_iconAwaitsHost, false))
        CreateIconFor(host);
    if (std::exchange(m_closeAwaitsHost, false))
        CloseWindowFor(host);
}

void TrayPresence::CreateIconFor(platform::TrayHostState host)
{
    if (host != platform::TrayHostState::HostPresent)
    {
        LogMessage(LogLevel::Info, "Tray icon not shown: %s",
                   host == platform::TrayHostState::NoSessionBus ? "no session bus"
                                                                  : "no status-notifier host on the session bus");
        return;
    }
    SDL_Surface* icon = CreateTrayIconSurface();
    // (the tooltip is the window's title)
    if (m_icon->Create(icon, SDL_GetWindowTitle(m_links.window)))
        LogMessage(LogLevel::Info, "Tray icon shown");
    SDL_DestroySurface(icon);
}

//-----------------------------------------------------------------------------
// [SECTION] Closing the window
//-----------------------------------------------------------------------------

bool TrayPresence::IsIconCreated() const
{
    return m_icon && m_icon->IsCreated();
}

void TrayPresence::CloseWindow()
{
    if (!m_links.window)
        return;
    // (the host is asked again: a panel that went away since the icon was made shows nothing)
    if (!IsIconCreated())
    {
        CloseWindowFor(platform::TrayHostState::NoHost);
        return;
    }
    m_closeAwaitsHost = true;
    AskHost();
}

void TrayPresence::CloseWindowFor(platform::TrayHostState host)
{
    if (ChooseCloseAction(IsIconCreated(), host) == CloseAction::HideToTray)
    {
        SDL_HideWindow(m_links.window);
        SetLowPowerMode(true);
        LogMessage(LogLevel::Info, "Window closed to the tray");
        return;
    }
    SDL_MinimizeWindow(m_links.window);
    LogMessage(LogLevel::Info, "Window minimised: no tray icon would bring it back");
}
