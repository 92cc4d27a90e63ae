// The social window, drawn with Dear ImGui on the UI thread once per frame by SocialWindow::Draw, in this
// order:
//   "Друзья"               tabs "Друзья" (friends, with the removal modal "RemoveFriend_<id>"), "Заявки"
//                          (incoming requests) and "Поиск" (user search), while the show flag is set
//   "Чат"                  the conversation with the chat partner, its input and "Отправить"/"Обновить"
//   "Профиль пользователя" a user's profile, its comments and the comment input
// Each window opens at the centre of the screen and closes through its close box. Every list is copied
// under its mutex before it is drawn; texts from the server are drawn as text, never as a format. Buttons
// are at least their nominal size and wide enough for their label; a row's buttons end at its right edge.
//
// Index
// [SECTION] Frame entry and avatars
// [SECTION] Window "Друзья"
// [SECTION] Window "Чат"
// [SECTION] Window "Профиль пользователя"

#include "ui/social_window.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "imgui.h"

#include "core/language_manager.h"
#include "online/friends_manager.h"
#include "ui/readable_colors.h"
#include "ui/ui_shell.h"

namespace {

constexpr ImVec2 kSocialWindowSize(700.0f, 500.0f);
constexpr ImVec2 kSideWindowSize(500.0f, 600.0f);  // chat and profile
constexpr ImVec2 kRowButtonSize(70.0f, 25.0f);
constexpr ImVec2 kChatButtonSize(80.0f, 30.0f);
constexpr ImVec2 kRowAvatarSize(32.0f, 32.0f);
constexpr ImVec2 kProfileAvatarSize(128.0f, 128.0f);
constexpr float kRowButtonGap = 5.0f;  // between a friend row's buttons (the other rows use the style's spacing)
constexpr float kInputHeight = 60.0f;

// The window `name`: centred each time it becomes visible, sized only the first time it is ever shown,
// and kept inside the launcher window.
void PlaceWindow(const char* name, ImVec2 size)
{
    PlaceDialog(name, size, ImGuiCond_FirstUseEver);
}

// A button of at least `size`, widened to hold its label in the font in use (the launcher's 22-pixel font
// does not fit "Написать" into 70 pixels).
ImVec2 FitButton(const char* label, ImVec2 size)
{
    const float needed = ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    return ImVec2(std::max(size.x, needed), size.y);
}

// A row's buttons, right-aligned so that the last one ends at the content's right edge; true for the one
// pressed. Call at the start of the row's last line, after what stands left of the buttons.
int RightAlignedButtons(float rightEdge, std::initializer_list<const char*> labels, ImVec2 size, float gap)
{
    float total = 0.0f;
    for (const char* label : labels)
        total += FitButton(label, size).x;
    total += gap * static_cast<float>(labels.size() - 1);
    int pressed = -1;
    int index = 0;
    for (const char* label : labels)
    {
        if (index == 0)
            ImGui::SameLine(std::max(rightEdge - total, ImGui::GetCursorPosX()));
        else
            ImGui::SameLine(0.0f, gap);
        if (ImGui::Button(label, FitButton(label, size)))
            pressed = index;
        ++index;
    }
    return pressed;
}

// The window-local x of the content's right edge, read at the start of a line.
float ContentRightEdge()
{
    return ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Frame entry and avatars
//-----------------------------------------------------------------------------------------------------------

SocialWindow::SocialWindow(FriendsManager& friends, const LanguageManager* language, TextureLoader loadTexture)
    : m_friends(friends)
    , m_language(language)
    , m_loadTexture(std::move(loadTexture))
{
}

void SocialWindow::Draw(int theme)
{
    m_theme = theme;
    DrawSocialTabs();
    DrawChatWindow();
    DrawUserProfile();
}

void SocialWindow::OpenChat(int userId, const std::string& name)
{
    m_friends.OpenChat(userId, name);
    m_chatOpen = true;
    m_chatScroll = {};  // (a chat opened afresh starts at its newest message)
}

void SocialWindow::OpenProfile(int userId)
{
    m_friends.OpenProfile(userId);
    m_profileOpen = true;
}

void SocialWindow::ErrorText(const std::string& text, FixedText where) const
{
    ImGui::TextColored(FixedTextColor(ImGui::GetStyle(), m_theme, where), "%s", text.c_str());
}

const std::string& SocialWindow::LoadingText() const
{
    static const std::string kNone;
    return m_language ? m_language->Get("loading") : kNone;
}

std::uint32_t SocialWindow::AvatarTexture(const std::string& avatarUrl) const
{
    if (!m_loadTexture || avatarUrl.empty())
        return 0;
    return m_loadTexture(m_friends.ResolveAvatarUrl(avatarUrl));
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Window "Друзья"
//-----------------------------------------------------------------------------------------------------------

void SocialWindow::DrawSocialTabs()
{
    if (!m_shown)
        return;
    PlaceWindow("Друзья", kSocialWindowSize);
    bool shown = true;
    if (ImGui::Begin("Друзья", &shown) && ImGui::BeginTabBar("SocialTabs"))
    {
        // A tab shown with an empty list starts its load, unless one runs or the last one failed. A list
        // that a load found empty stays so: the tab does not ask again every frame.
        const auto loadWhenEmpty = [this](bool empty, bool loaded, void (FriendsManager::*load)()) {
            if (empty && !loaded && !m_friends.IsFriendsLoading() && m_friends.GetFriendsError().empty())
                (m_friends.*load)();
        };
        if (ImGui::BeginTabItem("Друзья"))
        {
            m_activeTab = Tab::Friends;
            loadWhenEmpty(m_friends.GetFriends().empty(), m_friends.IsFriendsLoaded(), &FriendsManager::LoadFriends);
            DrawFriendsList();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Заявки"))
        {
            m_activeTab = Tab::Requests;
            loadWhenEmpty(m_friends.GetFriendRequests().empty(), m_friends.IsRequestsLoaded(),
                          &FriendsManager::LoadFriendRequests);
            DrawFriendRequests();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Поиск"))
        {
            m_activeTab = Tab::Search;
            DrawUserSearch();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
    if (!shown)
        m_shown = false;
}

void SocialWindow::DrawFriendsList()
{
    const std::vector<FriendInfo> friends = m_friends.GetFriends();
    const std::string error = m_friends.GetFriendsError();
    if (m_friends.IsFriendsLoading())
        return ImGui::TextUnformatted(LoadingText().c_str());
    if (!error.empty())
        return ErrorText(error, FixedText::SocialError);
    if (friends.empty())
        ImGui::TextUnformatted("У вас пока нет друзей.");
    for (const FriendInfo& friendInfo : friends)
    {
        ImGui::PushID(friendInfo.user_id);
        const float rightEdge = ContentRightEdge();
        ImGui::Dummy(kRowAvatarSize);  // (no avatar is looked up for friends)
        ImGui::SameLine();
        ImGui::TextUnformatted(friendInfo.username.c_str());
        ImGui::SameLine();
        ImGui::TextColored(FixedTextColor(ImGui::GetStyle(), m_theme, FixedText::SocialOnline), "%s", "● Онлайн");  // (whatever the status says)
        switch (RightAlignedButtons(rightEdge, {"Написать", "Профиль", "Удалить"}, kRowButtonSize, kRowButtonGap))
        {
        case 0:
            OpenChat(friendInfo.user_id, friendInfo.username);
            break;
        case 1:
            OpenProfile(friendInfo.user_id);
            break;
        case 2:
            ImGui::OpenPopup(("RemoveFriend_" + std::to_string(friendInfo.user_id)).c_str());
            break;
        }
        DrawRemoveFriendPopup(friendInfo);
        ImGui::PopID();
        ImGui::Separator();
    }
}

void SocialWindow::DrawRemoveFriendPopup(const FriendInfo& friendInfo)
{
    const std::string name = "RemoveFriend_" + std::to_string(friendInfo.user_id);
    PlaceDialog(name.c_str(), ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(name.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("Удалить %s из друзей?", friendInfo.username.c_str());
    if (ImGui::Button("Да"))
    {
        m_friends.RemoveFriend(friendInfo.user_id);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Нет"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void SocialWindow::DrawFriendRequests()
{
    const std::vector<FriendInfo> requests = m_friends.GetFriendRequests();
    const std::string error = m_friends.GetFriendsError();
    if (m_friends.IsFriendsLoading())
        return ImGui::TextUnformatted(LoadingText().c_str());
    if (!error.empty())
        return ErrorText(error, FixedText::SocialError);
    if (requests.empty())
        ImGui::TextUnformatted("Нет входящих заявок.");
    for (const FriendInfo& request : requests)
    {
        ImGui::PushID(request.user_id);
        const float rightEdge = ContentRightEdge();
        const std::uint32_t texture = AvatarTexture(request.avatar_url);
        if (texture != 0)
            ImGui::Image(ImTextureRef(static_cast<ImTextureID>(texture)), kRowAvatarSize, ImVec2(0, 0), ImVec2(1, 1));
        else
            ImGui::Dummy(kRowAvatarSize);
        ImGui::SameLine();
        ImGui::TextUnformatted(request.username.c_str());
        const int pressed = RightAlignedButtons(rightEdge, {"Принять", "Отклонить"}, kRowButtonSize,
                                                ImGui::GetStyle().ItemSpacing.x);
        if (pressed == 0)
            m_friends.AcceptFriend(request.user_id);
        else if (pressed == 1)
            m_friends.RejectFriend(request.user_id);
        ImGui::PopID();
        ImGui::Separator();
    }
}

void SocialWindow::DrawUserSearch()
{
    ImGui::InputText("Поиск", m_searchInput, kSearchInputSize);
    ImGui::SameLine();
    if (ImGui::Button("Найти"))
        m_friends.SearchUsers(m_searchInput);
    const std::vector<UserProfile> results = m_friends.GetSearchResults();
    const std::string error = m_friends.GetSearchError();
    if (m_friends.IsSearching())
        return ImGui::TextUnformatted("Загрузка...");
    if (!error.empty())
        return ErrorText(error, FixedText::SocialError);
    for (const UserProfile& user : results)
    {
        ImGui::PushID(user.id);
        const float rightEdge = ContentRightEdge();
        ImGui::TextUnformatted(user.username.c_str());
        const int pressed = RightAlignedButtons(rightEdge, {"Профиль", "Добавить"}, kRowButtonSize,
                                                ImGui::GetStyle().ItemSpacing.x);
        if (pressed == 0)
            OpenProfile(user.id);
        else if (pressed == 1)
            m_friends.SendFriendRequest(user.id);
        ImGui::PopID();
        ImGui::Separator();
    }
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Window "Чат"
//-----------------------------------------------------------------------------------------------------------

void SocialWindow::DrawChatWindow()
{
    if (!m_chatOpen)
        return;
    PlaceWindow("Чат", kSideWindowSize);
    bool open = true;
    const bool visible = ImGui::Begin("Чат", &open);
    if (!open)
        m_chatOpen = false;
    if (!visible)
        return ImGui::End();
    if (m_friends.GetChatPartnerId() == 0)
    {
        ImGui::TextUnformatted("Ошибка");
        return ImGui::End();
    }
    ImGui::Text("Чат с %s", m_friends.GetChatPartnerName().c_str());
    ImGui::Separator();

    const std::vector<ChatMessage> conversation = m_friends.GetConversation();
    const std::string error = m_friends.GetChatError();
    // (the region leaves room for the input and the buttons below it, so they stay inside the window)
    const float belowMessages = kInputHeight + kChatButtonSize.y + 2.0f * ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("Messages", ImVec2(0.0f, ImGui::GetContentRegionAvail().y - belowMessages),
                      ImGuiChildFlags_Borders);
    const bool loading = m_friends.IsConversationLoading();
    if (loading)
        ImGui::TextUnformatted("Загрузка...");
    else if (!error.empty())
        ErrorText(error, FixedText::SocialChatError);
    else
    {
        for (const ChatMessage& message : conversation)
        {
            ImGui::Text("%s [%s]:", message.from_user.c_str(), message.created_at.c_str());
            ImGui::TextWrapped("%s", message.content.c_str());
            ImGui::Separator();
        }
        // Follow the newest message only while the reader is at the bottom, or when a new one came:
        // a reader scrolled back to older messages stays there, also over a reload (while "Загрузка..."
        // stands in the region its scroll position is lost, so it is put back).
        ChatScroll& scroll = m_chatScroll;
        const bool newMessage = conversation.size() > scroll.messagesDrawn;
        const bool atBottom = scroll.listShown ? ImGui::GetScrollY() >= ImGui::GetScrollMaxY() : scroll.atBottom;
        const bool restore = !newMessage && !atBottom && !scroll.listShown;
        if (newMessage || atBottom)
            ImGui::SetScrollHereY(1.0f);
        else if (restore)
            ImGui::SetScrollY(scroll.y);
        if (!restore)
        {
            scroll.atBottom = atBottom;
            scroll.y = ImGui::GetScrollY();
        }
        scroll.messagesDrawn = conversation.size();
        scroll.listShown = true;
    }
    if (loading || !error.empty())
        m_chatScroll.listShown = false;
    ImGui::EndChild();

    ImGui::InputTextMultiline("##chatInput", m_chatInput, kChatInputSize,
                              ImVec2(ImGui::GetContentRegionAvail().x - 1.0f, kInputHeight));
    if (ImGui::Button("Отправить", FitButton("Отправить", kChatButtonSize)) && m_friends.SendChatMessage(m_chatInput))
        m_chatInput[0] = '\0';
    ImGui::SameLine();
    if (ImGui::Button("Обновить", FitButton("Обновить", kChatButtonSize)))
        m_friends.LoadConversation();
    ImGui::End();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Window "Профиль пользователя"
//-----------------------------------------------------------------------------------------------------------

void SocialWindow::DrawUserProfile()
{
    if (!m_profileOpen)
        return;
    PlaceWindow("Профиль пользователя", kSideWindowSize);
    bool open = true;
    const bool visible = ImGui::Begin("Профиль пользователя", &open);
    if (!open)
        m_profileOpen = false;
    if (!visible)
        return ImGui::End();
    if (m_friends.IsProfileLoading())
    {
        ImGui::TextUnformatted("Загрузка...");
        return ImGui::End();
    }
    const UserProfile profile = m_friends.GetProfile();
    const std::vector<ProfileComment> comments = m_friends.GetProfileComments();

    if (const std::uint32_t texture = AvatarTexture(profile.avatar_url); texture != 0)
        ImGui::Image(ImTextureRef(static_cast<ImTextureID>(texture)), kProfileAvatarSize);
    ImGui::Text("Имя: %s", profile.username.c_str());
    ImGui::Text("ID: %d", profile.id);  // (the reply's id; the buttons use the id that was asked for)
    if (!profile.bio.empty())
        ImGui::Text("О себе: %s", profile.bio.c_str());
    ImGui::Separator();

    if (ImGui::Button("Добавить в друзья"))
        m_friends.SendFriendRequest(m_friends.GetProfileUserId());
    ImGui::SameLine();
    if (ImGui::Button("Написать сообщение"))
        OpenChat(m_friends.GetProfileUserId(), profile.username);
    ImGui::Separator();

    ImGui::TextUnformatted("Комментарии:");
    for (const ProfileComment& comment : comments)
    {
        ImGui::Text("%s [%s]:", comment.from_user.c_str(), comment.created_at.c_str());
        ImGui::TextWrapped("%s", comment.content.c_str());
        ImGui::Separator();
    }
    // (the field leaves room for its label beside it)
    const float labelWidth = ImGui::CalcTextSize("Новый комментарий").x + ImGui::GetStyle().ItemInnerSpacing.x;
    ImGui::InputTextMultiline("Новый комментарий", m_commentInput, kCommentInputSize,
                              ImVec2(ImGui::GetContentRegionAvail().x - 1.0f - labelWidth, kInputHeight));
    if (ImGui::Button("Оставить комментарий") && m_friends.PostProfileComment(m_commentInput))
        m_commentInput[0] = '\0';
    ImGui::End();
}
