// The social window driven through a Dear ImGui context with no window, against the fake back end: its
// tabs and lists, the error texts, a friend's removal through its modal, the chat, the search and the
// profile window, the chat's scrolling, and the avatar addresses.

#include <gtest/gtest.h>

#include <cstring>

#include "core/language_manager.h"
#include "drawn_frame.h"
#include "social_fixture.h"
#include "support/imgui_harness.h"
#include "ui/social_window.h"

namespace {

using namespace online_test;
using nlohmann::json;

constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);

class SocialWindowTest : public SocialTest
{
protected:
    void SetUp() override
    {
        SocialTest::SetUp();
        // The pack is English, so texts owned by the language pack read in English ("Loading...",
        // "No response from server"), while the other labels the tests look for are Russian.
        language = std::make_unique<LanguageManager>(HALVANE_DATA_DIR, "en");
        // The third argument is the avatar texture lookup; with null here no avatar is looked up,
        // and AvatarAddressesAndTextures builds its own window with a lookup instead.
        window = std::make_unique<SocialWindow>(*friends, language.get(), nullptr);
        // The fake back end's workers read this state when they reply, so every change to it is
        // made under stateMutex.
        std::lock_guard lock(stateMutex);
        state.friends = {Friend(2, "aleksei"), Friend(3, "marta")};
        // A friend marked "pending" is drawn with the online marker too, which is why
        // TabsLoadTheirListsOnceAndShowThem counts that marker twice.
        state.friends[0]["status"] = "pending";  // (shown as online all the same)
        state.requests = {Friend(4, "игорь")};
        state.names = {{4, "игорь"}};
    }

    // One frame of the launcher's social window; `shown` holds every text it drew.
    void Frame()
    {
        // harness.Frame wraps the draw in a whole Dear ImGui frame, so `shown` and `red` always
        // describe the latest frame only.
        harness.Frame([this] { DrawCapturingText(); });
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    void DrawCapturingText()
    {
        // Logging starts before Draw so each text the window draws lands in LogBuffer; the buffer
        // is copied out before LogFinish ends the capture.
        ImGui::LogToBuffer();
        window->Draw();
        shown = ImGui::GetCurrentContext()->LogBuffer.c_str();
        // The colour is checked inside the frame, while the draw lists still hold this frame's
        // vertices.
        red = HasColour(kRed);
        ImGui::LogFinish();
    }
    // Whether any open window drew something in `colour` this frame.
    static bool HasColour(ImU32 colour)
    {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        {
            // Inactive windows are skipped, so a window that was not drawn this frame cannot
            // report an old red.
            if (!window->Active)
                continue;
            for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
                if (vertex.col == colour)
                    return true;
        }
        return false;
    }
    bool Shows(const std::string& text) const { return shown.find(text) != std::string::npos; }
    int CountShown(const std::string& text) const
    {
        int count = 0;
        // Searching again from at + 1 counts overlapping occurrences as well: "aa" in "aaa" counts
        // 2.
        for (size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1))
            ++count;
        return count;
    }

    // Clicks the `nth` item (0 first) labelled `label` in the last frame, or the item at an ID path.
    bool Click(const std::string& label, int nth = 0)
    {
        // Items are scanned in draw order and nth drops only on a label match, so nth = 1 picks
        // the second matching item; when nothing matches, the label is tried as an ID path through
        // FindItem.
        std::optional<testing_support::ImGuiHarnessItem> found;
        for (const auto& item : harness.Items())
            if (item.Label == label && nth-- == 0)
                found = item;
        if (!found)
            found = harness.FindItem(label);
        if (!found)
            return false;
        harness.MouseMove(found->Center());
        Frame();  // (tabs take a press only where the mouse already was a frame before)
        harness.MouseClick();
        // The frames after the click let the press and release be handled and whatever the click
        // opens be drawn before the caller inspects the last frame.
        Frames(3);
        return true;
    }
    // The tabs report no label: they are found by their ID path.
    bool ClickTab(const std::string& tab) { return Click("Друзья/SocialTabs/" + tab); }
    // Clicks the `nth` text field `label` and types `text` into it.
    bool Type(const std::string& label, const std::string& text, int nth = 0)
    {
        // The typed text goes to the field the click focused, so nothing is typed when the field
        // was not found; the two frames let the text reach the window's buffer.
        if (!Click(label, nth))
            return false;
        harness.TypeText(text);
        Frames(2);
        return true;
    }
    // Steps frames until `condition` holds (replies arrive on workers).
    bool FramesUntil(const std::function<bool()>& condition)
    {
        // Each poll of the condition first draws a frame, so replies that workers delivered
        // meanwhile are taken in and drawn before the check.
        return WaitUntil([&] {
            Frame();
            return condition();
        });
    }

    void OpenWithFriendsLoaded()
    {
        window->SetShown(true);
        // A friend's name on screen shows the list reply arrived and was drawn; the ASSERT returns
        // only from this helper, not from the test.
        ASSERT_TRUE(FramesUntil([&] { return Shows("marta"); }));
    }

    void TearDown() override
    {
        window.reset();  // (before the manager it draws)
        SocialTest::TearDown();
    }

    std::unique_ptr<LanguageManager> language;
    std::unique_ptr<SocialWindow> window;
    testing_support::ImGuiHarness harness;
    std::string shown;
    bool red = false;
};

//-----------------------------------------------------------------------------------------------------------
// Tabs, lists and errors
//-----------------------------------------------------------------------------------------------------------

TEST_F(SocialWindowTest, NothingIsDrawnUntilShown)
{
    // Without SetShown(true) the window draws nothing and sends no request, however many frames
    // pass.
    Frames(2);
    EXPECT_FALSE(harness.FindItem("Друзья").has_value());
    EXPECT_EQ(backend.RequestCount(), 0u);
}

TEST_F(SocialWindowTest, TabsLoadTheirListsOnceAndShowThem)
{
    // The friends list reply is held, so the loading text can be seen before ReleaseHeldReplies
    // lets it through.
    ServeSocialState(0ms, /*friendsHeld=*/true);
    window->SetShown(true);
    Frames(5);
    EXPECT_TRUE(Shows("Loading..."));  // (the language pack's "loading")
    EXPECT_EQ(window->GetActiveTab(), SocialWindow::Tab::Friends);
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(FramesUntil([&] { return Shows("marta"); }));
    EXPECT_TRUE(Shows("aleksei"));
    EXPECT_EQ(CountShown("● Онлайн"), 2);
    for (const char* button : {"Написать", "Профиль", "Удалить"})
        EXPECT_TRUE(harness.FindItem(button).has_value()) << button;
    Frames(5);
    // Frames after the list arrived start no new load: exactly one GET of the list.
    EXPECT_EQ(backend.RequestsTo("GET", "/api/friends").size(), 1u);

    ASSERT_TRUE(ClickTab("Заявки"));
    ASSERT_TRUE(FramesUntil([&] { return Shows("игорь"); }));
    EXPECT_EQ(window->GetActiveTab(), SocialWindow::Tab::Requests);
    EXPECT_TRUE(harness.FindItem("Принять").has_value());
    ASSERT_TRUE(Click("Принять"));
    ASSERT_TRUE(FramesUntil([&] { return Shows("Нет входящих заявок."); }));
    // Accepting moves the requester into the friends list, giving ids 2, 3 and 4 in that order.
    EXPECT_EQ(UserIds(friends->GetFriends()), (std::vector<int>{2, 3, 4}));

    Frames(5);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/friends/requests").size(), 2u);  // (the tab's load, the accept's)
}

TEST_F(SocialWindowTest, EmptyListIsLoadedOnce)
{
    {
        std::lock_guard lock(stateMutex);
        // An emptied list must still count as loaded: a request on every frame would make the
        // count after ten frames larger than one.
        state.friends.clear();
    }
    window->SetShown(true);
    ASSERT_TRUE(FramesUntil([&] { return Shows("У вас пока нет друзей."); }));
    Frames(10);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/friends").size(), 1u);
}

TEST_F(SocialWindowTest, ErrorTextIsSharedByBothTabsAndStartsNoLoad)
{
    // An empty body makes the list load fail with the "No response from server" text, drawn in
    // red.
    ServeJson("/api/friends", "");
    window->SetShown(true);
    ASSERT_TRUE(FramesUntil([&] { return Shows("No response from server"); }));
    EXPECT_TRUE(red);
    // The requests tab shows the same error and starts no load of its own while it stands.
    ASSERT_TRUE(ClickTab("Заявки"));
    Frames(5);
    EXPECT_TRUE(Shows("No response from server"));
    EXPECT_TRUE(red);
    EXPECT_EQ(backend.RequestsTo("GET", "/api/friends").size(), 1u);
    EXPECT_TRUE(backend.RequestsTo("GET", "/api/friends/requests").empty());
}

// Every glyph of the social window and a chat, on every built-in theme, as drawn: the friends online in
// green and the chat's error in red; then the list's error in red.
TEST_F(SocialWindowTest, EveryGlyphReadsAsDrawnOnEveryTheme)
{
    // Draws three frames with the given theme index; the glyph check calls it once per built-in
    // theme.
    const auto look = [&](int theme) { harness.StepFrames(3, [&] { window->Draw(theme); }); };
    OpenWithFriendsLoaded();
    ServeJson("/api/messages/conversation/2", "");
    // The conversation endpoint fails too, so the chat's red error is on screen together with the
    // green online markers.
    window->OpenChat(2, "aleksei");
    ASSERT_TRUE(FramesUntil([&] { return Shows("No response from server"); }));
    ui_testing::ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), look, "the friends online and a chat's error");
    ServeJson("/api/friends", "");
    // A reload of the list against a failing endpoint puts the list's error on screen for the
    // second pass.
    friends->LoadFriends();
    ASSERT_TRUE(FramesUntil([&] { return Shows("No response from server"); }));
    ui_testing::ExpectEveryGlyphReadsOnEveryTheme(*harness.Context(), look, "the list's error");
}

//-----------------------------------------------------------------------------------------------------------
// Removal, chat, search, profile
//-----------------------------------------------------------------------------------------------------------

TEST_F(SocialWindowTest, FriendIsRemovedThroughTheModal)
{
    OpenWithFriendsLoaded();
    ASSERT_TRUE(Click("Удалить", 1));  // marta's row
    EXPECT_TRUE(Shows("Удалить marta из друзей?"));
    // Refusing closes the modal with no request, so its confirm button is no longer drawn.
    ASSERT_TRUE(Click("Нет"));
    EXPECT_FALSE(harness.FindItem("Да").has_value());

    ASSERT_TRUE(Click("Удалить", 1));
    ASSERT_TRUE(Click("Да"));
    EXPECT_FALSE(harness.FindItem("Да").has_value());
    ASSERT_TRUE(FramesUntil([&] { return Shows("aleksei") && !Shows("marta"); }));
    const auto removals = backend.RequestsTo("POST", "/api/friends/remove");
    ASSERT_EQ(removals.size(), 1u);
    // Only the confirmed removal is sent, and it carries the id of the second row's friend.
    EXPECT_EQ(removals[0].body, R"({"friend_id":3})");
    EXPECT_TRUE(Shows("aleksei"));
}

TEST_F(SocialWindowTest, ChatMessageIsSent)
{
    OpenWithFriendsLoaded();
    ASSERT_TRUE(Click("Написать"));
    EXPECT_TRUE(window->IsChatOpen());
    EXPECT_TRUE(Shows("Чат с aleksei"));
    // The chat field has only a hidden ID; Click finds it by that label.
    ASSERT_TRUE(Type("##chatInput", "Сыграем вечером?"));
    ASSERT_TRUE(Click("Отправить"));
    // The input is emptied as soon as the send is clicked, before any reply arrives.
    EXPECT_STREQ(window->ChatInput(), "");
    ASSERT_TRUE(FramesUntil([&] { return Shows("Сыграем вечером?"); }));
    EXPECT_TRUE(Shows("tester [2024-11-04 17:00:00]:"));
    const auto sent = backend.RequestsTo("POST", "/api/messages/send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"content":"Сыграем вечером?","to_user_id":2})");

    // User id 0 opens a chat that shows an error and draws no send button.
    window->OpenChat(0, "nobody");
    Frame();
    EXPECT_TRUE(Shows("Ошибка"));
    EXPECT_FALSE(harness.FindItem("Отправить").has_value());
}

TEST_F(SocialWindowTest, SearchAndProfile)
{
    ServeJson("/api/users/search", R"([{"id":3,"username":"marta","avatar_url":""}])");
    // The reply's id 33 differs from the asked 3, and the bio holds format specifiers; the checks
    // below use both.
    ServeJson("/api/users/3/profile", R"({"id":33,"username":"marta","bio":"Pixel art %s %n"})");
    ServeJson("/api/users/3/comments", R"([{"id":1,"from_user":"aleksei","content":"Привет!","created_at":"t"}])");
    OpenWithFriendsLoaded();
    ASSERT_TRUE(ClickTab("Поиск"));
    EXPECT_EQ(window->GetActiveTab(), SocialWindow::Tab::Search);
    ASSERT_TRUE(Click("Найти"));  // (empty input: nothing)
    EXPECT_TRUE(backend.RequestsTo("GET", "/api/users/search").empty());

    // A search that finds nobody shows nothing below the field.
    ServeJson("/api/users/search", "[]");
    ASSERT_TRUE(Type("Поиск", "mar", 1));  // (the field; the tab comes first)
    ASSERT_TRUE(Click("Найти"));
    // Waiting for the request and for the search to end makes sure the empty result was applied
    // before the missing add button is checked.
    ASSERT_TRUE(FramesUntil([&] { return backend.RequestsTo("GET", "/api/users/search").size() == 1 && !friends->IsSearching(); }));
    EXPECT_FALSE(harness.FindItem("Добавить").has_value());
    EXPECT_EQ(backend.RequestsTo("GET", "/api/users/search")[0].target, "/api/users/search?q=mar");
    // The field keeps its text after a search.
    EXPECT_STREQ(window->SearchInput(), "mar");

    ServeJson("/api/users/search", R"([{"id":3,"username":"marta","avatar_url":""}])");
    ASSERT_TRUE(Click("Найти"));
    ASSERT_TRUE(FramesUntil([&] { return harness.FindItem("Добавить").has_value(); }));
    ASSERT_TRUE(Click("Добавить"));
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("POST", "/api/friends/request").size() == 1; }));
    EXPECT_EQ(backend.RequestsTo("POST", "/api/friends/request")[0].body, R"({"friend_id":3})");

    ASSERT_TRUE(Click("Профиль"));
    ASSERT_TRUE(FramesUntil([&] { return Shows("Имя: marta"); }));
    EXPECT_TRUE(Shows("ID: 33"));                   // the reply's id ...
    EXPECT_TRUE(Shows("О себе: Pixel art %s %n"));  // (server text is never a format)
    EXPECT_TRUE(Shows("Привет!"));
    // Requests are cleared so the profile's add button is counted on its own.
    backend.ClearRequests();
    ASSERT_TRUE(Click("Добавить в друзья"));
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("POST", "/api/friends/request").size() == 1; }));
    EXPECT_EQ(backend.RequestsTo("POST", "/api/friends/request")[0].body, R"({"friend_id":3})");  // ... the asked one

    // A posted comment leaves its input empty.
    ASSERT_TRUE(Type("Новый комментарий", "Класс!"));
    ASSERT_TRUE(Click("Оставить комментарий"));
    EXPECT_STREQ(window->CommentInput(), "");
    ASSERT_TRUE(WaitUntil([&] { return backend.RequestsTo("POST", "/api/users/3/comments").size() == 1; }));
    EXPECT_EQ(backend.RequestsTo("POST", "/api/users/3/comments")[0].body, R"({"content":"Класс!"})");
}

TEST_F(SocialWindowTest, ChatFollowsNewMessagesButNotWhileScrolledBack)
{
    {
        std::lock_guard lock(stateMutex);
        // Sixty messages overflow the messages region, so ScrollMax.y is above zero and "at the
        // bottom" can be told apart.
        for (int i = 1; i <= 60; ++i)
            state.messages.push_back({{"id", i}, {"from_user", "a"}, {"to_user", "b"},
                                      {"content", "Сообщение " + std::to_string(i)}, {"created_at", "t"}});
    }
    // The region is found by prefix because Dear ImGui adds the child's ID to a child window's
    // name.
    const auto messages = [] {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (std::string(window->Name).starts_with("Чат/Messages"))
                return window;
        return static_cast<ImGuiWindow*>(nullptr);
    };
    const auto atBottom = [&] {
        // The check runs outside a frame, so the harness context is made current and the previous
        // one restored afterwards.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        ImGuiWindow* region = messages();
        // Bottom means scrollable and scrolled to the end; a missing or short region never counts
        // as at the bottom.
        const bool bottom = region && region->ScrollMax.y > 0 && region->Scroll.y >= region->ScrollMax.y;
        ImGui::SetCurrentContext(previous);
        return bottom;
    };
    window->OpenChat(2, "a");
    ASSERT_TRUE(FramesUntil([&] { return Shows("Сообщение 60"); }));
    Frames(3);
    EXPECT_TRUE(atBottom());

    // The reader scrolls back: the region stays there, also over a reload with nothing new.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(harness.Context());
    const ImVec2 inside = messages()->Rect().GetCenter();
    ImGui::SetCurrentContext(previous);
    harness.MouseMove(inside);
    // A positive vertical wheel scrolls up, away from the last message.
    harness.MouseWheel(0.0f, 5.0f);
    Frames(5);
    EXPECT_FALSE(atBottom());
    // A reload that brings nothing new must leave the reader's scroll position alone.
    friends->LoadConversation();
    ASSERT_TRUE(FramesUntil([&] { return !friends->IsConversationLoading(); }));
    Frames(3);
    EXPECT_FALSE(atBottom());

    // A new message brings it to the bottom.
    {
        std::lock_guard lock(stateMutex);
        state.messages.push_back(
            {{"id", 61}, {"from_user", "a"}, {"to_user", "b"}, {"content", "Новое"}, {"created_at", "t"}});
    }
    // A reload with one more message moves the region back to the bottom.
    friends->LoadConversation();
    ASSERT_TRUE(FramesUntil([&] { return Shows("Новое"); }));
    Frames(3);
    EXPECT_TRUE(atBottom());
}

//-----------------------------------------------------------------------------------------------------------
// Avatars
//-----------------------------------------------------------------------------------------------------------

TEST_F(SocialWindowTest, AvatarAddressesAndTextures)
{
    const HostConfig host = config->GetHostConfig();
    // The base has no trailing slash, so a relative address is joined to it exactly as given.
    const std::string base = "http://" + host.address + ":" + std::to_string(host.port);
    // An empty address stays empty, http and https addresses are kept, and any other address gets
    // the base put in front: "a.png" becomes base + "a.png" with no slash between.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"http://cdn.example/a.png", "http://cdn.example/a.png"},
        {"https://cdn.example/a.png", "https://cdn.example/a.png"},
        {"/avatars/a.png", base + "/avatars/a.png"},
        {"a.png", base + "a.png"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(friends->ResolveAvatarUrl(url), expected) << url;

    // Request rows ask the image cache for the resolved address; no texture leaves a blank space.
    std::vector<std::string> asked;
    // The lookup records every address asked for and returns 0, so no avatar texture is ever
    // drawn, yet the rows must still be drawn.
    SocialWindow withCache(*friends, language.get(), [&](const std::string& path) {
        asked.push_back(path);
        return 0u;
    });
    {
        std::lock_guard lock(stateMutex);
        state.requests[0]["avatar_url"] = "/avatars/4.png";
    }
    friends->LoadFriendRequests();
    // The requests are loaded before the window opens, so the first frames of the requests tab
    // already have a row with an avatar.
    ASSERT_TRUE(WaitUntil([&] { return !friends->GetFriendRequests().empty(); }));
    withCache.SetShown(true);
    harness.StepFrames(3, [&] { withCache.Draw(); });
    const auto tab = harness.FindItem("Друзья/SocialTabs/Заявки");
    ASSERT_TRUE(tab.has_value());
    // The same move, frame, then click as Click, but drawing this window instead of the fixture's.
    harness.MouseMove(tab->Center());
    harness.Frame([&] { withCache.Draw(); });
    harness.MouseClick();
    ASSERT_TRUE(WaitUntil([&] {
        harness.Frame([&] { withCache.Draw(); });
        return !asked.empty();
    }));
    // The row asks for the address after resolving, not the stored relative path.
    EXPECT_EQ(asked.back(), base + "/avatars/4.png");
}

} // namespace
