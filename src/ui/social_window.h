// The social window: the window "Друзья" with its tabs, the chat window and the profile window, drawn from
// a FriendsManager's lists and operated through its requests (ui/social_window.cpp says what it draws). The
// window keeps which of them are open and their text inputs (UI thread, like everything here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class FriendsManager;
enum class FixedText;
class LanguageManager;
struct FriendInfo;

class SocialWindow
{
public:
    // Makes a texture of a local image file (the image cache's LoadTexture); 0 when it cannot.
    using TextureLoader = std::function<std::uint32_t(const std::string& path)>;

    // `friends` must outlive the window. `language` gives the "loading" text (may be null: the text is then
    // empty); `loadTexture` may be empty (no image cache: no avatars are drawn).
    SocialWindow(FriendsManager& friends, const LanguageManager* language, TextureLoader loadTexture);

    // Once per frame, UI thread, inside a Dear ImGui frame: the window "Друзья", the chat window and the
    // profile window, each while it is open, their coloured texts kept readable on `theme` (a ThemeId).
    void Draw(int theme = 0);

    // The window "Друзья" is drawn while shown; its close box hides it.
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    // Opens the chat window on the chat with `userId` (the manager sets the partner and loads the
    // conversation); the chat starts afresh at its newest message.
    void OpenChat(int userId, const std::string& name);
    bool IsChatOpen() const { return m_chatOpen; }
    // Opens the profile window on `userId`'s profile (the manager loads it).
    void OpenProfile(int userId);

    // The text inputs as the user left them: the search keeps its query, the chat and comment inputs are
    // emptied when the manager takes their text.
    const char* SearchInput() const { return m_searchInput; }
    const char* ChatInput() const { return m_chatInput; }
    const char* CommentInput() const { return m_commentInput; }

    // The tabs of the window "Друзья", in the order they are shown.
    enum class Tab
    {
        Friends,
        Requests,
        Search,
    };
    // The tab the window last showed.
    Tab GetActiveTab() const { return m_activeTab; }

private:
    void DrawSocialTabs();
    void DrawFriendsList();
    void DrawFriendRequests();
    void DrawUserSearch();
    void DrawChatWindow();
    void DrawUserProfile();
    void DrawRemoveFriendPopup(const FriendInfo& friendInfo);
    const std::string& LoadingText() const;
    // `text` in the error colour, readable where `where` (a FixedText) stands.
    void ErrorText(const std::string& text, FixedText where) const;
    // A texture of the avatar at `avatarUrl` (resolved against the back end); 0 when there is none.
    std::uint32_t AvatarTexture(const std::string& avatarUrl) const;

    FriendsManager& m_friends;
    const LanguageManager* m_language;
    TextureLoader m_loadTexture;

    int m_theme = 0;
    bool m_shown = false;
    bool m_chatOpen = false;
    bool m_profileOpen = false;
    // The text inputs, edited in place; each of its size in bytes.
    static constexpr std::size_t kSearchInputSize = 128;
    static constexpr std::size_t kChatInputSize = 2048;
    static constexpr std::size_t kCommentInputSize = 1024;
    char m_searchInput[kSearchInputSize] = {};
    char m_chatInput[kChatInputSize] = {};
    char m_commentInput[kCommentInputSize] = {};

    Tab m_activeTab = Tab::Friends;
    // Where the chat region stands, from the last frame that drew the messages.
    struct ChatScroll
    {
        std::size_t messagesDrawn = 0;
        bool atBottom = true;
        float y = 0.0f;
        bool listShown = false;  // the last frame drew the messages (not "Загрузка..." or an error)
    };
    ChatScroll m_chatScroll;
};
