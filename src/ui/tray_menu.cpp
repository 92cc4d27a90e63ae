// The tray menu's model and the tray event's encoding.
#include "ui/tray_menu.h"

#include <algorithm>
#include <cstdint>
#include <utility>

std::vector<TrayMenuItem> BuildTrayMenu(const std::map<int, std::uint64_t>& lastPlayed,
                                        const InstalledTitleLookup& installedTitle, const TrayMenuTexts& texts)
{
    std::vector<TrayMenuItem> items;
    // Without a title lookup there is neither a game section nor the separator after it.
    if (installedTitle)
    {
        std::vector<std::pair<int, std::uint64_t>> played(lastPlayed.begin(), lastPlayed.end());
        // (the map is ordered by appid, so a stable sort keeps the smaller appid first among equal times)
        std::stable_sort(played.begin(), played.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [appid, time] : played)
        {
            // Only listed games count towards the limit, so skipped appids let later ones in.
            if (items.size() == kTrayMenuGames)
                break;
            const std::optional<std::string> title = installedTitle(appid);
            if (!title || title->empty())
                continue;
            items.push_back({TrayItemKind::Game, *title, appid});
        }
        if (items.empty())
            items.push_back({TrayItemKind::NoGames, texts.noGames, 0});
        items.push_back({TrayItemKind::Separator, {}, 0});
    }
    items.push_back({TrayItemKind::OpenLauncher, texts.openLauncher, 0});
    items.push_back({TrayItemKind::Separator, {}, 0});
    items.push_back({TrayItemKind::Quit, texts.quit, 0});
    return items;
}

SDL_Event MakeTrayEvent(Uint32 type, const TrayEvent& request)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.user.code = request.kind;
    // The appid travels as a pointer-sized integer in data1; ReadTrayEvent casts it back the same
    // way.
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(request.appid));
    return event;
}

std::optional<TrayEvent> ReadTrayEvent(const SDL_Event& event, Uint32 type)
{
    // A zero type matches no event, so a failed registration reads nothing as a tray request.
    if (type == 0 || event.type != type)
        return std::nullopt;
    // Unknown codes are refused before the cast, so the returned kind is always one of the two
    // requests.
    if (event.user.code != TrayEvent_ShowWindow && event.user.code != TrayEvent_LaunchGame)
        return std::nullopt;
    TrayEvent request;
    request.kind = static_cast<TrayEventKind>(event.user.code);
    request.appid = static_cast<int>(reinterpret_cast<std::intptr_t>(event.user.data1));
    return request;
}
