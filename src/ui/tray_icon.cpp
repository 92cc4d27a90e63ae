// The tray icon on SDL's tray: the icon, its menu entries (rebuilt when the model changes), and what a
// chosen entry does.
#include "ui/tray_icon.h"

#include "core/logger.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>

// SDL_RegisterEvents yields 0 when no user event type is left, and ReadTrayEvent accepts no event
// for type 0. The first menu is built without a title lookup, so it holds only "open launcher", a
// separator and "quit", in the default texts.
TrayIcon::TrayIcon()
    : m_eventType(SDL_RegisterEvents(1))
    , m_items(BuildTrayMenu({}, nullptr))
{
}

// Shutdown destroys the tray while the bindings its entries point at still exist, and only then
// frees them.
TrayIcon::~TrayIcon()
{
    Shutdown();
}

bool TrayIcon::Create(SDL_Surface* icon, const char* tooltip)
{
    // A second Create keeps the icon it has and reports success.
    if (m_tray)
        return true;
    // (the desktop toolkit behind SDL's tray sets the process locale from the environment when it starts;
    // the launcher's texts and files are written with the C locale's number format, so it is put back)
    const char* current = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the string setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string locale = current ? current : "C";
    m_tray = SDL_CreateTray(icon, tooltip);
    std::setlocale(LC_ALL, locale.c_str());
    if (!m_tray)
    {
        LogMessage(LogLevel::Warn, "Tray icon unavailable: %s", SDL_GetError());
        return false;
    }
    // The entries come from m_items, which already holds the games if SetSources ran before
    // Create.
    m_menu = SDL_CreateTrayMenu(m_tray);
    RebuildEntries();
    return true;
}

void TrayIcon::SetSources(TraySources sources)
{
    m_sources = std::move(sources);
    Refresh();
}

void TrayIcon::Refresh()
{
    // Each source is optional: no lastPlayed gives an empty map, no texts gives the default texts,
    // and no installedTitle gives a menu without games.
    const std::map<int, std::uint64_t> lastPlayed = m_sources.lastPlayed ? m_sources.lastPlayed() : std::map<int, std::uint64_t>();
    std::vector<TrayMenuItem> items = BuildTrayMenu(lastPlayed, m_sources.installedTitle,
                                                    m_sources.texts ? m_sources.texts() : TrayMenuTexts());
    // TrayMenuItem compares kind, label and appid, so a Refresh that finds nothing changed leaves
    // SDL's entries untouched.
    if (items == m_items)
        return;
    m_items = std::move(items);
    RebuildEntries();
}

void TrayIcon::RebuildEntries()
{
    // Before Create there is no SDL menu; m_items is still kept, and Create shows it later.
    if (!m_menu)
        return;
    int count = 0;
    const SDL_TrayEntry** entries = SDL_GetTrayEntries(m_menu, &count);
    // (removing shifts the list: take the entries first, then remove them one by one)
    std::vector<SDL_TrayEntry*> old;
    for (int i = 0; entries && i < count; ++i)
        old.push_back(const_cast<SDL_TrayEntry*>(entries[i]));
    for (SDL_TrayEntry* entry : old)
        SDL_RemoveTrayEntry(entry);
    // Bindings are freed only after every old entry is removed, so no entry is left pointing at a
    // freed binding.
    m_bindings.clear();

    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        const TrayMenuItem& item = m_items[i];
        if (item.kind == TrayItemKind::Separator)
        {
            // An entry with a null label is a separator in SDL's tray.
            SDL_InsertTrayEntryAt(m_menu, -1, nullptr, SDL_TRAYENTRY_BUTTON);
            continue;
        }
        const SDL_TrayEntryFlags flags =
            SDL_TRAYENTRY_BUTTON | (item.kind == TrayItemKind::NoGames ? SDL_TRAYENTRY_DISABLED : 0);
        SDL_TrayEntry* entry = SDL_InsertTrayEntryAt(m_menu, -1, item.label.c_str(), flags);
        // Bindings keep the item's index `i`, not the entry's position, so an entry that failed to
        // insert does not shift later choices.
        if (!entry || item.kind == TrayItemKind::NoGames)
            continue;
        // Each binding is heap-allocated so the pointer given to SDL stays valid while m_bindings
        // grows.
        m_bindings.push_back(std::make_unique<Binding>(Binding{this, i}));
        SDL_SetTrayEntryCallback(entry, &TrayIcon::OnEntry, m_bindings.back().get());
    }
}

void SDLCALL TrayIcon::OnEntry(void* userdata, SDL_TrayEntry* /*entry*/)
{
    const Binding* binding = static_cast<const Binding*>(userdata);
    // Choose checks the index again, since it is also reachable from outside.
    binding->tray->Choose(binding->index);
}

void TrayIcon::Choose(std::size_t index)
{
    if (index >= m_items.size())
        return;
    const TrayMenuItem& item = m_items[index];
    switch (item.kind)
    {
    case TrayItemKind::Game:
    {
        // The game is not started here: the appid goes to the application's event loop as a
        // LaunchGame request.
        SDL_Event event = MakeTrayEvent(m_eventType, {TrayEvent_LaunchGame, item.appid});
        SDL_PushEvent(&event);
        break;
    }
    case TrayItemKind::OpenLauncher:
        RestoreMainWindow();
        break;
    case TrayItemKind::Quit:
    {
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&quit);
        break;
    }
    case TrayItemKind::NoGames:
    case TrayItemKind::Separator:
        break;
    }
}

void TrayIcon::RestoreMainWindow()
{
    if (!m_window)
        return;
    // A minimised window is restored, a hidden one is shown; either way it is raised and the show
    // request follows with appid 0.
    if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(m_window);
    else
        SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    SDL_Event event = MakeTrayEvent(m_eventType, {TrayEvent_ShowWindow, 0});
    SDL_PushEvent(&event);
}

void TrayIcon::Shutdown()
{
    // The pointers are reset so IsCreated turns false and a second Shutdown does nothing.
    if (m_tray)
        SDL_DestroyTray(m_tray);
    m_tray = nullptr;
    m_menu = nullptr;
    m_bindings.clear();
}

SDL_Surface* CreateTrayIconSurface()
{
    constexpr int kSize = 32;
    SDL_Surface* surface = SDL_CreateSurface(kSize, kSize, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return nullptr;
    // A blue disc with a white "play" triangle, edges smoothed over one pixel.
    const SDL_PixelFormatDetails* format = SDL_GetPixelFormatDetails(surface->format);
    for (int y = 0; y < kSize; ++y)
    {
        // Rows are reached through the surface's pitch, which may be wider than 32 pixels of 4
        // bytes.
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < kSize; ++x)
        {
            // Pixel centres are measured from the image centre: x = 0 gives px = 0.5 - 16 = -15.5.
            const float px = static_cast<float>(x) + 0.5f - kSize / 2.0f;
            const float py = static_cast<float>(y) + 0.5f - kSize / 2.0f;
            // Coverage is full up to a distance of 14.5 and fades to none at 15.5; at distance
            // 15.0 it is 0.5, giving alpha 127.
            const float disc = std::clamp(15.5f - std::sqrt(px * px + py * py), 0.0f, 1.0f);
            // (inside the triangle with corners (-5, -8), (-5, 8), (9, 0))
            const bool play = px >= -5.0f && std::fabs(py) <= (9.0f - px) * 8.0f / 14.0f;
            const Uint8 alpha = static_cast<Uint8>(disc * 255.0f);
            // White pixels take the disc's alpha too, so the triangle is cut off at the disc's
            // edge.
            row[x] = play ? SDL_MapRGBA(format, nullptr, 255, 255, 255, alpha)
                          : SDL_MapRGBA(format, nullptr, 66, 170, 255, alpha);
        }
    }
    return surface;
}
