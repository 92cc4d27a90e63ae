// The store section: the back end's catalogue as a searchable grid of cards. Top to bottom: the no-connection
// message with its Retry button ("##ruzod_retry"), or the loading, error or empty text, or the search field
// "##ruzod_search" and the cards ("##ruzod_click", each with its header image, title and, while hovered, the
// ownership stripe). A click on a card asks for the game details popup, where the game is bought or
// installed.
#include "ui/ui_controller.h"
#include "ui/readable_colors.h"

#include "games/game_manager.h"
#include "games/image_cache.h"
#include "online/account_service.h"
#include "online/ruzod_service.h"
#include "ui/account_screens_logic.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float kNoConnectionIconSize = 26.0f;
constexpr float kSearchWidthShare = 0.6f;
constexpr float kCardRounding = 6.0f;
constexpr float kStripeWidth = 6.0f;
constexpr float kHoverRise = 5.0f; // 0.2 s to full size
constexpr float kHoverFall = 8.0f; // 0.125 s back

} // namespace

void UIController::DrawRuzodList(UIApp& app)
{
    AccountScreensState& state = accountScreens;
    StoreFlags flags;
    flags.connectionFailed = app.ConnectionFailed();
    flags.offline = app.Offline();
    if (app.ruzod && !flags.connectionFailed && !flags.offline && !app.ruzod->IsLoaded() && !app.ruzod->IsLoading() &&
        RetryDue(state.ruzodLastFetch, ImGui::GetTime()))
    {
        state.ruzodLastFetch = ImGui::GetTime();
        app.ruzod->FetchGames();
    }
    std::vector<RuzodGame> catalogue;
    if (app.ruzod)
    {
        flags.loaded = app.ruzod->IsLoaded();
        flags.loading = app.ruzod->IsLoading();
        if (flags.loaded && !flags.loading)
            catalogue = app.ruzod->GetGames();
    }
    flags.catalogueEmpty = catalogue.empty();
    flags.attempted = state.ruzodLastFetch >= 0.0;

    switch (DecideStoreView(flags))
    {
    case StoreView::NoConnection:
        // A user who comes to the store wants to know whether the back end is back: showing this page asks
        // (the connection check keeps such checks seconds apart), and so does the Retry button; a check
        // that finds it back starts the catalogue's load.
        app.CheckConnection();
        ImGui::BeginChild("RuzodList", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders);
        ImGui::PushFont(nullptr, kNoConnectionIconSize);
        ImGui::TextColored(FixedTextColor(app, FixedText::StoreNoConnection), "%s", kIconNoConnection);
        ImGui::SameLine(0.0f, 15.0f);
        ImGui::TextUnformatted(app.Text("ruzod_connection_error").c_str());
        ImGui::PopFont();
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        if (ImGui::Button(KeyLabel(app.Text("retry"), "ruzod_retry").c_str()))
            app.CheckConnection();
        ImGui::EndChild();
        return;
    case StoreView::Loading:
        ImGui::TextUnformatted(app.Text("ruzod_loading").c_str());
        return;
    case StoreView::Error:
        ImGui::TextUnformatted(app.Text("ruzod_load_error").c_str());
        return;
    case StoreView::Empty:
        ImGui::TextUnformatted(app.Text("ruzod_empty").c_str());
        return;
    case StoreView::Grid:
        break;
    }

    ImGui::BeginChild("RuzodList", ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 childPos = ImGui::GetWindowPos();
    const ImVec2 childSize = ImGui::GetWindowSize();
    draw->PushClipRect(childPos, ImVec2(childPos.x + childSize.x, childPos.y + childSize.y), true);

    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * kSearchWidthShare);
    ImGui::InputTextWithHint("##ruzod_search", app.Text("search_placeholder").c_str(), state.ruzodSearch,
                             sizeof(state.ruzodSearch));
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0.0f, 15.0f));

    std::vector<const RuzodGame*> shown;
    for (const RuzodGame& game : catalogue)
        if (TitleMatchesSearch(game.title, state.ruzodSearch))
            shown.push_back(&game);
    if (shown.empty())
    {
        ImGui::TextUnformatted(app.Text("no_games_found").c_str());
        draw->PopClipRect();
        ImGui::EndChild();
        return;
    }

    const StoreGridLayout grid = ComputeStoreGrid(ImGui::GetContentRegionAvail().x);
    float titleHeight = 20.0f;
    for (const RuzodGame* game : shown)
        titleHeight = std::max(titleHeight, ImGui::CalcTextSize(game->title.c_str(), nullptr, false, grid.cardWidth - 10.0f).y);
    const float cardHeight = grid.imageHeight + titleHeight + 4.0f;
    const float dt = ImGui::GetIO().DeltaTime;
    bool animating = false;

    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        const RuzodGame& game = *shown[i];
        if (i % static_cast<std::size_t>(grid.columns) != 0)
            ImGui::SameLine(0.0f, kStoreGapX);
        else
        {
            if (i != 0)
                ImGui::Dummy(ImVec2(0.0f, kStoreGapY));
            ImGui::SetCursorPosX(grid.startX);
        }
        ImGui::PushID(game.id);
        ImGui::BeginGroup();
        ImGui::InvisibleButton("##ruzod_click", ImVec2(grid.cardWidth, cardHeight));
        const bool hovered = ImGui::IsItemHovered();
        const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);

        float& t = state.ruzodHover[game.id];
        const float before = t;
        t = StepHover(t, hovered, dt, kHoverRise, kHoverFall);
        animating = animating || t != before;
        const float s = 1.0f + (kStoreHoverScale - 1.0f) * t;
        const float o = grid.cardWidth * (s - 1.0f) / 2.0f;
        const float scaledHeight = cardHeight * s;
        const ImVec2 p = ImGui::GetItemRectMin();

        draw->AddRectFilled(ImVec2(p.x - o, p.y), ImVec2(p.x + grid.cardWidth * s + o, p.y + scaledHeight),
                            ImGui::ColorConvertFloat4ToU32(FixedTextBacking(FixedText::StoreCardTitle)),
                            kCardRounding);
        const ImTextureID image = app.imageCache ? static_cast<ImTextureID>(app.imageCache->GetGameImage(game.appid, "header")) : 0;
        const ImVec2 imageMin(p.x - o, p.y);
        const ImVec2 imageMax(imageMin.x + grid.cardWidth * s, imageMin.y + grid.imageHeight * s);
        if (image)
            draw->AddImage(ImTextureRef(image), imageMin, imageMax);
        else
        {
            draw->AddRectFilled(imageMin, imageMax, IM_COL32(80, 80, 90, 255), 4.0f);
            draw->AddText(ImVec2(imageMin.x + 10.0f, imageMin.y + 10.0f), FixedTextColorU32(app, FixedText::StoreCardNoImage), app.Text("no_image").c_str());
        }
        if (t > 0.01f)
        {
            const bool owned = app.account && app.account->OwnsGame(game.appid);
            const bool installed = app.games && app.games->IsGameInstalled(game.appid);
            const StripeColors stripe = OwnershipStripe(owned, installed, t);
            const float right = p.x + grid.cardWidth * s + o;
            draw->AddRectFilledMultiColor(ImVec2(right - kStripeWidth, p.y), ImVec2(right, p.y + scaledHeight), stripe.top,
                                          stripe.top, stripe.bottom, stripe.bottom);
        }
        ImGui::SetCursorScreenPos(ImVec2(p.x + 6.0f, p.y + grid.imageHeight * s + 2.0f));
        ImGui::PushTextWrapPos(p.x + grid.cardWidth * s - 6.0f - 4.0f - ImGui::GetWindowPos().x + ImGui::GetScrollX());
        // (the card's background is dark in every theme, so its title is light in every theme)
        ImGui::PushStyleColor(ImGuiCol_Text, FixedTextColor(app, FixedText::StoreCardTitle));
        ImGui::TextUnformatted(game.title.c_str());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        // (the title sits on the button; the group ends at the button's bottom so rows keep their pitch)
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + cardHeight));
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
        if (clicked)
            OpenGameDetails(game.id);
        ImGui::EndGroup();
        ImGui::PopID();
    }
    if (animating)
        RequestAnimationFrames(0.3f);
    draw->PopClipRect();
    ImGui::EndChild();
}
