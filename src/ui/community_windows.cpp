// The community windows, which nothing in the launcher opens: the community page (a list of the user's
// games with an "Open" button each), a game's community window (tabs "tab_reviews" and "tab_discussions",
// each a list and a form) and the discussion window (a comment form). The requests go through the
// account's community requests (AccountScreensState::community); a missing request does nothing.
//
// [SECTION] Community page
// [SECTION] Opening the windows
// [SECTION] Community window
// [SECTION] Discussion window
#include "ui/ui_controller.h"

#include "core/language_manager.h"
#include "games/game_manager.h"
#include "online/account_service.h"
#include "ui/account_screens_logic.h"
#include "ui/ui_shell.h"

#include <vector>

namespace {

// A translucent background for both community windows. It is pushed only around Begin.
const ImVec4 kCommunityWindowBg(0.2f, 0.2f, 0.2f, 0.45f);

// Size limits, centring on opening, kept inside the launcher window, focus on every frame (when
// `takeFocus`) and the background; then Begin. False when the window is not drawn this frame (End must
// still be called).
bool BeginCommunityWindow(const std::string& title, bool& open, bool& opening, bool takeFocus)
{
    PlaceDialog(title.c_str(), ImVec2(0.0f, 0.0f), ImGuiCond_FirstUseEver, ImVec2(400.0f, 400.0f));
    // The opening flag is used once: the window is centred on its first frame and then left
    // wherever the user moves it.
    if (opening)
    {
        ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        opening = false;
    }
    if (takeFocus)
        ImGui::SetNextWindowFocus();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kCommunityWindowBg);
    const bool visible = ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse);
    // The colour only needs to be in place while Begin sets up the window, so it is popped
    // straight away.
    ImGui::PopStyleColor();
    return visible;
}

int UserLanguageId(const UIApp& app)
{
    // Falls back to language 0 when there is no language manager; the value is passed to
    // FormatDateTime for every date.
    return app.language ? app.language->GetLanguageId() : 0;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Community page
//-----------------------------------------------------------------------------

void UIController::DrawCommunityPage(UIApp& app)
{
    ImGui::BeginChild("CommunityPage", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders);
    ImGui::TextUnformatted(app.Text("community_choose_game").c_str());
    // Both lists are rebuilt every frame, and either one stays empty when its service is absent.
    std::vector<CommunityGame> installed;
    std::vector<CommunityGame> owned;
    if (app.games)
        for (const GameInfo& game : app.games->GetGamesCopy())
            installed.push_back({game.appid, game.title});
    if (app.account)
        for (const ProfileLibraryGame& game : app.account->GetLibraryGames())
            owned.push_back({game.appid, game.title});
    for (const CommunityGame& game : CommunityGameList(installed, owned))
    {
        ImGui::TextUnformatted(game.title.c_str());
        ImGui::SameLine();
        // The "##appid" suffix gives each row's identically labelled button its own ID.
        if (ImGui::Button(("Open##" + std::to_string(game.appid)).c_str()))
            OpenCommunityWindow(app, game.appid);
    }
    ImGui::EndChild();
}

//-----------------------------------------------------------------------------
// [SECTION] Opening the windows
//-----------------------------------------------------------------------------

void UIController::OpenCommunityWindow(UIApp& /*app*/, int appid)
{
    AccountScreensState& state = accountScreens;
    state.communityAppid = appid;
    state.showCommunityWindow = true;
    // This flag makes BeginCommunityWindow centre the window the next time it is drawn.
    state.communityWindowOpening = true;
    // Reviews and discussions are requested once, when the window opens, not every frame; a
    // missing callback is skipped.
    if (state.community.loadReviews)
        state.community.loadReviews(appid);
    if (state.community.loadDiscussions)
        state.community.loadDiscussions(appid);
}

void UIController::OpenDiscussion(UIApp& /*app*/, int discussionId)
{
    AccountScreensState& state = accountScreens;
    state.discussionId = discussionId;
    state.showDiscussionWindow = true;
    state.discussionWindowOpening = true;
    if (state.community.fetchDiscussion)
        state.community.fetchDiscussion(discussionId);
}

//-----------------------------------------------------------------------------
// [SECTION] Community window
//-----------------------------------------------------------------------------

void UIController::DrawCommunityWindow(UIApp& app)
{
    AccountScreensState& state = accountScreens;
    if (!state.showCommunityWindow)
        return;
    CommunityRequests& requests = state.community;
    // The "###" suffix keeps the window's identity, position and size the same across language
    // changes.
    const bool visible = BeginCommunityWindow(app.Text("community_window_title") + "###CommunityWindow",
                                              state.showCommunityWindow, state.communityWindowOpening,
                                              // (both taking the focus on every frame would cancel every click in the
                                              // discussion window, which stays in front)
                                              !state.showDiscussionWindow);
    // The tab bar is drawn only when the window is visible, while End at the bottom is called
    // either way.
    if (visible && ImGui::BeginTabBar("CommunityTabs"))
    {
        const int languageId = UserLanguageId(app);
        if (ImGui::BeginTabItem(KeyLabel(app.Text("tab_reviews"), "tab_reviews").c_str()))
        {
            // The lists are fetched again each frame from the request's getter; without one, the
            // tab shows only the form.
            const std::vector<CommunityReview> reviews = requests.getReviews ? requests.getReviews() : std::vector<CommunityReview>{};
            for (const CommunityReview& review : reviews)
            {
                ImGui::Text("%s (%d) %s", review.username.c_str(), review.rating,
                            FormatDateTime(review.created_at, languageId).c_str());
                ImGui::TextWrapped("%s", review.text.c_str());
                ImGui::Separator();
            }
            ImGui::Separator();
            ImGui::TextUnformatted(app.Text("leave_review").c_str());
            // The slider keeps the rating between 1 and 5.
            ImGui::SliderInt(KeyLabel(app.Text("rating"), "rating").c_str(), &state.reviewRating, 1, 5, "%d");
            // The buffer's size caps what can be typed, so the text always fits the fixed array.
            ImGui::InputTextMultiline(KeyLabel(app.Text("review_text"), "review_text").c_str(), state.reviewText,
                                      sizeof(state.reviewText));
            if (ImGui::Button(KeyLabel(app.Text("submit_review"), "submit_review").c_str()))
            {
                if (requests.postReview)
                    requests.postReview(state.communityAppid, state.reviewRating, state.reviewText);
                // The form is cleared and the rating set back to 5 after a click, whether or not a
                // postReview request exists.
                state.reviewText[0] = '\0';
                state.reviewRating = 5;
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem(KeyLabel(app.Text("tab_discussions"), "tab_discussions").c_str()))
        {
            const std::vector<CommunityDiscussion> discussions =
                requests.getDiscussions ? requests.getDiscussions() : std::vector<CommunityDiscussion>{};
            for (const CommunityDiscussion& discussion : discussions)
            {
                ImGui::Text("%s (%s) %s", discussion.title.c_str(), discussion.username.c_str(),
                            FormatDateTime(discussion.created_at, languageId).c_str());
                ImGui::SameLine();
                // The "##id" suffix keeps each discussion's "open" button distinct even though
                // they share a label.
                if (ImGui::SmallButton((app.Text("open_discussion") + "##" + std::to_string(discussion.id)).c_str()))
                    OpenDiscussion(app, discussion.id);
                ImGui::TextWrapped("%s", discussion.content.c_str());
                ImGui::Separator();
            }
            ImGui::Separator();
            ImGui::TextUnformatted(app.Text("create_discussion").c_str());
            ImGui::InputText(KeyLabel(app.Text("discussion_title"), "discussion_title").c_str(), state.discussionTitle,
                             sizeof(state.discussionTitle));
            ImGui::InputTextMultiline(KeyLabel(app.Text("discussion_content"), "discussion_content").c_str(),
                                      state.discussionContent, sizeof(state.discussionContent));
            if (ImGui::Button(KeyLabel(app.Text("create_discussion_button"), "create_discussion_button").c_str()))
            {
                if (requests.createDiscussion)
                    requests.createDiscussion(state.communityAppid, state.discussionTitle, state.discussionContent);
                // Both fields are emptied after the click, whether or not createDiscussion exists.
                state.discussionTitle[0] = '\0';
                state.discussionContent[0] = '\0';
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

//-----------------------------------------------------------------------------
// [SECTION] Discussion window
//-----------------------------------------------------------------------------

void UIController::DrawDiscussionWindow(UIApp& app)
{
    AccountScreensState& state = accountScreens;
    if (!state.showDiscussionWindow)
        return;
    // Always takes focus, so it stays in front of the community window.
    if (BeginCommunityWindow(app.Text("discussion_window_title") + "###DiscussionWindow", state.showDiscussionWindow,
                             state.discussionWindowOpening, true))
    {
        ImGui::TextUnformatted(app.Text("discussion_content_label").c_str());
        ImGui::InputTextMultiline(KeyLabel(app.Text("new_comment_label"), "new_comment_label").c_str(), state.commentText,
                                  sizeof(state.commentText));
        if (ImGui::Button(KeyLabel(app.Text("post_comment_button"), "post_comment_button").c_str()))
        {
            if (state.community.addComment)
                state.community.addComment(state.discussionId, state.commentText);
            // The comment box is emptied after the click, whether or not addComment exists.
            state.commentText[0] = '\0';
        }
    }
    // End is called whether or not Begin reported the window as visible, as ImGui requires.
    ImGui::End();
}
