// The tray icon on SDL's tray, on the test display: its entries follow the menu model, and choosing one
// sends the tray event (kind and appid apart) or SDL's quit event. The tray's toolkit talks to a session
// bus of the test's own (without one it would launch a bus that outlives the test). The application's
// tray presence acts on those events.
#include "x11_window.h"

#include "support/session_bus.h"

#include "app/tray_presence.h"
#include "ui/tray_icon.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Points the process at a private session bus, without the accessibility bridge the toolkit would start
// on it; false when there is no bus to point at.
bool UseSessionBus(const testing_support::PrivateSessionBus& bus)
{
    if (bus.Address().empty())
        return false;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return true;
}

class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x11.IsOpen())
            GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
        if (!UseSessionBus(bus))
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        tray = std::make_unique<TrayIcon>();
        SDL_Surface* icon = CreateTrayIconSurface();
        ASSERT_NE(icon, nullptr);
        const bool created = tray->Create(icon, "Halvane Launcher");
        SDL_DestroySurface(icon);
        // (the setup installs the status-notifier library SDL loads; without it there is no tray)
        ASSERT_TRUE(created) << SDL_GetError();
    }
    void TearDown() override
    {
        tray.reset();
        SDL_Quit();
    }

    // SDL's entries and their labels ("" for a separator).
    std::vector<SDL_TrayEntry*> Entries() const
    {
        int count = 0;
        const SDL_TrayEntry** list = SDL_GetTrayEntries(tray->GetMenu(), &count);
        std::vector<SDL_TrayEntry*> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(const_cast<SDL_TrayEntry*>(list[i]));
        return entries;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (SDL_TrayEntry* entry : Entries())
        {
            const char* label = SDL_GetTrayEntryLabel(entry);
            labels.push_back(label ? label : "");
        }
        return labels;
    }
    std::vector<SDL_Event> TakeEvents() const
    {
        std::vector<SDL_Event> events;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_EVENT_QUIT || event.type == tray->GetUserEventType())
                events.push_back(event);
        return events;
    }

    testing_support::PrivateSessionBus bus;
    app_testing::X11Connection x11;
    std::unique_ptr<TrayIcon> tray;
};

TEST_F(TrayIconTest, EntriesFollowTheGamesAndSendTheirEvents)
{
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Открыть лаунчер", "", "Выход"}));

    std::map<int, std::uint64_t> lastPlayed = {{515, 300}, {7, 100}};
    tray->SetSources({[&] { return lastPlayed; },
                      [](int appid) -> std::optional<std::string> { return "Game " + std::to_string(appid); }, {}});
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Game 515", "Game 7", "", "Открыть лаунчер", "", "Выход"}));

    // A game with appid 515 asks to start that game, not to show the window.
    TakeEvents();
    SDL_ClickTrayEntry(Entries()[0]);
    std::vector<SDL_Event> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    const std::optional<TrayEvent> request = ReadTrayEvent(events[0], tray->GetUserEventType());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, TrayEvent_LaunchGame);
    EXPECT_EQ(request->appid, 515);

    SDL_ClickTrayEntry(Entries()[5]);
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<Uint32>(SDL_EVENT_QUIT));

    // Play times change: the menu is rebuilt; nothing changed: the entries stay as they are.
    lastPlayed[7] = 400;
    tray->Refresh();
    EXPECT_EQ(Labels()[0], "Game 7");
    const std::vector<SDL_TrayEntry*> before = Entries();
    tray->Refresh();
    EXPECT_EQ(Entries(), before);

    // No played game left: "Нет игр", which cannot be chosen.
    lastPlayed.clear();
    tray->Refresh();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Нет игр", "", "Открыть лаунчер", "", "Выход"}));
    EXPECT_FALSE(SDL_GetTrayEntryEnabled(Entries()[0]));
}

TEST(TrayIconLocale, StartingTheTrayLeavesTheNumberFormatAlone)
{
    app_testing::X11Connection x11;
    if (!x11.IsOpen())
        GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
    testing_support::PrivateSessionBus bus;
    if (!UseSessionBus(bus))
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    {
        TrayIcon tray;
        tray.Create(nullptr, "Halvane Launcher");
        char text[16];
        std::snprintf(text, sizeof(text), "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }
    SDL_Quit();
}

TEST_F(TrayIconTest, OpenLauncherShowsTheHiddenWindowAndAsksToLeaveLowPower)
{
    SDL_Window* window = SDL_CreateWindow("tray test", 200, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    tray->SetWindow(window);
    TakeEvents();
    SDL_ClickTrayEntry(Entries()[0]); // "Открыть лаунчер"
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    const std::vector<SDL_Event> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    const std::optional<TrayEvent> request = ReadTrayEvent(events[0], tray->GetUserEventType());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, TrayEvent_ShowWindow);
    SDL_DestroyWindow(window);
}

// The application takes only its own tray's events: "open launcher" brings the hidden window back and
// ends low-power mode, a game of the menu goes to the launch call, an appid of 0 goes nowhere.
TEST(TrayPresenceTest, ItsTrayEventsShowTheWindowOrLaunchTheChosenGame)
{
    app_testing::X11Connection x11;
    if (!x11.IsOpen())
        GTEST_SKIP() << "no X display (the test suite runs window tests under Xvfb)";
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("tray presence test", 200, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    std::vector<int> launched;
    {
        TrayPresence tray;
        tray.Start({window, nullptr, nullptr, [&](int appid) { launched.push_back(appid); }, {}});
        tray.SetLowPowerMode(true);

        // (its event type is registered by SDL at Start: of all the user-event types, one is taken)
        std::vector<Uint32> taken;
        for (Uint32 type = SDL_EVENT_USER; type < SDL_EVENT_LAST; ++type)
            if (tray.HandleEvent(MakeTrayEvent(type, {TrayEvent_LaunchGame, 515})))
                taken.push_back(type);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(launched, std::vector<int>{515});
        EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        EXPECT_TRUE(tray.IsLowPowerMode());

        EXPECT_TRUE(tray.HandleEvent(MakeTrayEvent(taken[0], {TrayEvent_LaunchGame, 0})));
        EXPECT_EQ(launched.size(), 1u);

        EXPECT_TRUE(tray.HandleEvent(MakeTrayEvent(taken[0], {TrayEvent_ShowWindow, 0})));
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        EXPECT_FALSE(tray.IsLowPowerMode());
        tray.Shutdown();
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
