// The sign-in popup against a recording account, and the tray menu's model.
#include "ui_fixture.h"

#include "ui/tray_menu.h"

namespace {

using ui_testing::UITest;

class LoginPopupTest : public UITest
{
protected:
    LoginPopupTest()
    {
        // Each hook reads or records a fixture field, so a test steers the login state by setting
        // inProgress, succeeded or message and checks the calls in resets, logins and
        // registrations.
        app.login.isLoginInProgress = [this] { return inProgress; };
        app.login.isLoginSucceeded = [this] { return succeeded; };
        app.login.getLoginMessage = [this] { return message; };
        app.login.resetLoginState = [this] { ++resets; };
        // Credentials are recorded as "user:password", so one string comparison checks both
        // fields.
        app.login.login = [this](const std::string& user, const std::string& password) { logins.push_back(user + ":" + password); };
        app.login.registerAccount = [this](const std::string& user, const std::string& password) {
            registrations.push_back(user + ":" + password);
        };
        ui.dialogs.login.requested = true; // (the dialog router opens it on the next frame)
    }
    void Draw() { ui.Draw(app); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            harness.Frame([this] { Draw(); });
    }
    // Draw is passed as the frame callback, so the popup keeps being drawn against this fixture's
    // app while the harness finds and clicks the item.
    bool ClickInPopup(const std::string& label) { return harness.ClickItem(label, [this] { Draw(); }); }
    void Type(const std::string& field, const std::string& text)
    {
        ASSERT_TRUE(ClickInPopup(field));
        harness.TypeText(text);
        // Two more frames let the popup draw after the typing before the test reads the field
        // buffers.
        Frames(2);
    }

    bool inProgress = false;
    bool succeeded = false;
    std::string message;
    int resets = 0;
    std::vector<std::string> logins;
    std::vector<std::string> registrations;
};

TEST_F(LoginPopupTest, SignsInAndRegistersWithWhatWasTypedAndCancelEmptiesTheFields)
{
    // Three frames give the dialog router time to act on the request set in the constructor and
    // show the popup.
    Frames(3);
    ASSERT_TRUE(DialogShown("Sign in###LoginPopup"));
    Type("##username", "player");
    Type("##password", "s3cret");
    EXPECT_STREQ(ui.dialogs.login.username, "player");
    EXPECT_STREQ(ui.dialogs.login.password, "s3cret");
    ASSERT_TRUE(ClickInPopup("Sign in##login"));
    ASSERT_TRUE(ClickInPopup("Register##register"));
    EXPECT_EQ(logins, std::vector<std::string>{"player:s3cret"});
    EXPECT_EQ(registrations, std::vector<std::string>{"player:s3cret"});
    // One reset is expected for each of the two submissions.
    EXPECT_EQ(resets, 2);

    ASSERT_TRUE(ClickInPopup("Cancel##cancel"));
    // Cancel clears both buffers at once, before the popup has gone away on the next frame.
    EXPECT_STREQ(ui.dialogs.login.username, "");
    EXPECT_STREQ(ui.dialogs.login.password, "");
    Frames(1);
    EXPECT_FALSE(DialogShown("Sign in###LoginPopup"));
}

TEST_F(LoginPopupTest, FieldsHoldAtMost127Bytes)
{
    Frames(3);
    Type("##username", std::string(200, 'u'));
    // Typing 200 characters leaves exactly the first 127 in the buffer.
    EXPECT_EQ(std::string(ui.dialogs.login.username), std::string(127, 'u'));
}

TEST_F(LoginPopupTest, ASuccessClosesThePopupEvenWhileConnecting)
{
    Frames(3);
    Type("##username", "player");
    inProgress = true;
    // While an attempt runs the fields are not drawn.
    Frames(2);
    EXPECT_FALSE(harness.FindItem("##username")); // only "connecting" while the attempt runs
    // inProgress stays true here, so closing depends only on success.
    succeeded = true;
    Frames(2);
    EXPECT_FALSE(DialogShown("Sign in###LoginPopup"));
    EXPECT_STREQ(ui.dialogs.login.username, "");
    // A lower bound, since the number of resets over these frames is not pinned down.
    EXPECT_GE(resets, 1);
}

// ---- The tray menu

std::vector<std::string> Labels(const std::vector<TrayMenuItem>& items)
{
    // Separators become "-", so whole menus compare as plain string lists.
    std::vector<std::string> labels;
    for (const TrayMenuItem& item : items)
        labels.push_back(item.kind == TrayItemKind::Separator ? "-" : item.label);
    return labels;
}

// Installed games 1..9 titled "G<appid>", except 4 (not installed) and 6 (no title).
std::optional<std::string> Installed(int appid)
{
    // Appid 4 and anything outside 1..9, such as 42 in the cases below, count as not installed.
    if (appid == 4 || appid < 1 || appid > 9)
        return std::nullopt;
    // Appid 6 is installed but has an empty title.
    return appid == 6 ? std::string() : "G" + std::to_string(appid);
}

TEST(TrayMenu, FiveMostRecentlyPlayedInstalledGamesThenTheFixedItems)
{
    using V = std::vector<std::string>;
    // Case two has only appids 4, 6 and 42, none of which can be shown, so it gets the same
    // placeholder menu as an empty history.
    const std::pair<std::map<int, std::uint64_t>, V> cases[] = {
        {{}, {"Нет игр", "-", "Открыть лаунчер", "-", "Выход"}},
        {{{4, 100}, {6, 200}, {42, 300}}, {"Нет игр", "-", "Открыть лаунчер", "-", "Выход"}},
        {{{1, 10}, {2, 30}, {3, 20}}, {"G2", "G3", "G1", "-", "Открыть лаунчер", "-", "Выход"}},
        // Seven played: the five latest; a game no longer installed and one without a title make room.
        {{{1, 1}, {2, 2}, {3, 3}, {4, 9}, {5, 5}, {6, 8}, {7, 7}, {8, 6}, {9, 4}},
         {"G7", "G8", "G5", "G9", "G3", "-", "Открыть лаунчер", "-", "Выход"}},
        // Equal times: the smaller appid first.
        {{{3, 5}, {2, 5}}, {"G2", "G3", "-", "Открыть лаунчер", "-", "Выход"}},
    };
    for (const auto& [lastPlayed, expected] : cases)
        EXPECT_EQ(Labels(BuildTrayMenu(lastPlayed, Installed)), expected);

    // The cases above check only labels; a game item must also carry its kind and appid.
    const std::vector<TrayMenuItem> menu = BuildTrayMenu({{9, 1}}, Installed);
    EXPECT_EQ(menu[0].kind, TrayItemKind::Game);
    EXPECT_EQ(menu[0].appid, 9);
}

TEST(TrayMenu, WithoutTheGameLibraryOnlyTheFixedItems)
{
    // With no lookup, neither games nor the placeholder and its separator appear.
    EXPECT_EQ(Labels(BuildTrayMenu({{1, 1}}, nullptr)), (std::vector<std::string>{"Открыть лаунчер", "-", "Выход"}));
}

TEST(TrayMenu, FixedItemsInTheGivenLanguage)
{
    const TrayMenuTexts english{"No games", "Open launcher", "Quit"};
    EXPECT_EQ(Labels(BuildTrayMenu({}, Installed, english)),
              (std::vector<std::string>{"No games", "-", "Open launcher", "-", "Quit"}));
}

TEST(TrayEvents, KindAndAppidTravelApart)
{
    // An arbitrary registered type; ReadTrayEvent must be given the same one.
    constexpr Uint32 kType = SDL_EVENT_USER + 7;
    for (const TrayEvent request : {TrayEvent{TrayEvent_ShowWindow, 0}, TrayEvent{TrayEvent_LaunchGame, 515},
                                    TrayEvent{TrayEvent_LaunchGame, 1}})
    {
        const SDL_Event event = MakeTrayEvent(kType, request);
        // The window id stays zero, so it carries no part of the request.
        EXPECT_EQ(event.user.windowID, 0u);
        const std::optional<TrayEvent> read = ReadTrayEvent(event, kType);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->kind, request.kind);
        EXPECT_EQ(read->appid, request.appid);
    }
    // Another event type, an unknown kind, or no registered type: not a tray request.
    EXPECT_FALSE(ReadTrayEvent(MakeTrayEvent(kType, {TrayEvent_ShowWindow, 0}), kType + 1));
    SDL_Event odd = MakeTrayEvent(kType, {TrayEvent_ShowWindow, 0});
    // Code 515 is a valid appid in the loop above, yet here it is rejected as a kind, so kind and
    // appid are carried in separate fields.
    odd.user.code = 515;
    EXPECT_FALSE(ReadTrayEvent(odd, kType));
    // A zeroed event with type 0 stands for no registered type.
    EXPECT_FALSE(ReadTrayEvent(SDL_Event{}, 0));
}

} // namespace
