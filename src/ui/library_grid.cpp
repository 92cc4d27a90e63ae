// The library grid: shown on the right when no game is selected. Two buttons (all games / favourites,
// A-Z / Z-A), then one card per game in columns: the cover (grown and outlined while hovered), the title,
// installed or not, and after a rested hover the play time and last-played date; a right click opens the
// card's context menu. Cards push their key as ID and keep their hover under it: a game copied into a
// second library folder is two cards, each hovered, grown and clicked on its own.
#include "ui/readable_colors.h"
#include "ui/library_screens.h"

#include "games/game_helpers.h"
#include "games/image_cache.h"
#include "games/shortcuts.h"
#include "online/favorites_service.h"

#include <algorithm>
#include <cmath>

namespace {

void DrawGridContextMenu(UIController& ui, UIApp& app, const LibraryEntry& entry)
{
    // The popup belongs to this card's ID scope, pushed in DrawCard, so each card opens its own
    // menu.
    if (!ImGui::BeginPopupContextItem("GridContextMenu", ImGuiPopupFlags_MouseButtonRight))
        return;
    if (entry.installed && entry.game)
    {
        GameInfo& game = *entry.game;
        if (ImGui::MenuItem(KeyLabel(app.Text("add_to_favorites"), "add_to_favorites").c_str(), nullptr, game.favorite))
            ToggleInstalledFavorite(ui, app, game);
        InstalledGameMenuItems(ui, app, game);
    }
    else
    {
        // A nonzero contextDlc makes the dialog install downloadable content.
        if (ImGui::MenuItem(KeyLabel(app.Text("install"), "install").c_str()))
            ui.OpenInstallDialog(entry.appid, entry.title, entry.contextDlc, entry.contextDlc != 0);
        const bool favorite = app.favorites && app.favorites->IsFavorite(entry.appid);
        if (ImGui::MenuItem(KeyLabel(app.Text("add_to_favorites"), "add_to_favorites").c_str(), nullptr, favorite))
            ToggleOwnedFavorite(ui, app, entry.appid);
    }
    ImGui::EndPopup();
}

// The invisible button is the card's hit area at the base cover size. The cover is painted on the
// draw list, so its growth while hovered overlaps its neighbours without moving the layout.
void DrawCard(UIController& ui, UIApp& app, const LibraryFrame& frame, const LibraryEntry& entry, const GridLayout& layout,
              float now, float deltaTime)
{
    LibraryScreensState& state = ui.library;
    ImGui::BeginGroup();
    ImGui::PushID(entry.key.c_str());
    const ImVec2 baseImageSize(layout.cardWidth, layout.imageHeight);
    const ImVec2 imagePos = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##grid_click", baseImageSize);
    const bool hovered = ImGui::IsItemHovered();
    const bool leftClick = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool rightClick = ImGui::IsItemClicked(ImGuiMouseButton_Right);

    // Hover progress, hover start and info fade are kept per card key. operator[] gives a new key
    // zeroed entries, which is a card not yet hovered.
    CardHover card{state.gridHover[entry.key], state.gridHoverStart[entry.key], state.gridInfoFade[entry.key]};
    const CardHover before = card;
    card = StepCardHover(card, hovered, now, deltaTime);
    state.gridHover[entry.key] = card.progress;
    state.gridHoverStart[entry.key] = card.hoverStart;
    state.gridInfoFade[entry.key] = card.infoFade;
    // Frames are asked for only while the animation still moves, so an idle grid does not redraw.
    if (CardHoverMoving(before, card, hovered))
        RequestAnimationFrames(0.25f);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const std::uint32_t cover = ui.imageCache ? ui.imageCache->GetGameImage(entry.appid, "library_600x900") : 0;
    if (cover != 0)
    {
        const float scale = 1.0f + kGridImageGrowth * card.progress;
        const ImVec2 size(baseImageSize.x * scale, baseImageSize.y * scale);
        // The grown cover stays centred on the base one. For example, a 200-wide card at scale 1.1
        // is 220 wide and starts 10 pixels further left.
        const ImVec2 at(imagePos.x - (size.x - baseImageSize.x) * 0.5f, imagePos.y - (size.y - baseImageSize.y) * 0.5f);
        const ImVec2 end(at.x + size.x, at.y + size.y);
        draw->AddImage(ImTextureRef(static_cast<ImTextureID>(cover)), at, end);
        if (card.progress > 0.001f)
        {
            draw->AddRect(at, end, IM_COL32(255, 255, 255, static_cast<int>(220.0f * card.progress)), 2.0f, 0, 2.0f);
            // A corner fold at the top right, with legs 40% of the shorter grown side times
            // progress. A 200×300 cover at full progress, unscaled, gives 80-pixel legs.
            const float t = 0.4f * std::min(size.x, size.y) * card.progress;
            const ImVec2 p1(end.x, at.y);
            draw->AddTriangleFilled(p1, ImVec2(p1.x, p1.y + t), ImVec2(p1.x - t, p1.y),
                                    IM_COL32(255, 255, 255, static_cast<int>(80.0f * card.progress)));
        }
    }
    else
    {
        // The placeholder keeps the base size and does not grow.
        draw->AddRectFilled(imagePos, ImVec2(imagePos.x + baseImageSize.x, imagePos.y + baseImageSize.y), IM_COL32(60, 60, 70, 255));
        draw->AddText(ImVec2(imagePos.x + 10.0f, imagePos.y + 10.0f), FixedTextColorU32(app, FixedText::GridNoImage), app.Text("no_image").c_str());
    }

    ImGui::Dummy(ImVec2(0, 6));
    // The title's font grows with the same progress as the cover. rowHeight allows for the fully
    // grown size.
    ImGui::PushFont(nullptr, 18.0f * (1.0f + kGridFontGrowth * card.progress));
    ImGui::TextWrapped("%s", entry.title.c_str());
    ImGui::PopFont();
    const EntryStatus status = EntryStatusOf(app, entry);
    const bool failed = status == EntryStatus::InstallFailed || status == EntryStatus::UpdateFailed;
    // A failed install or update takes the failure colour, whether or not the game is installed.
    const FixedText statusText = failed ? FixedText::GridFailed : entry.installed ? FixedText::GridInstalled : FixedText::GridNotInstalled;
    // (wrapped at the card's edge: a longer status, such as a start that brings in the cloud save, in
    // a narrow card)
    ImGui::PushStyleColor(ImGuiCol_Text, FixedTextColor(app, statusText));
    ImGui::TextWrapped("%s", app.Text(GridCardStatusKey(status)).c_str());
    ImGui::PopStyleColor();

    // The play lines are drawn only once the fade has begun, and their alpha follows it.
    if (card.infoFade > 0.001f)
    {
        ImVec4 info = FixedTextColor(app, FixedText::GridPlayInfo);
        info.w *= card.infoFade;
        ImGui::PushStyleColor(ImGuiCol_Text, info);
        ImGui::PushFont(nullptr, 14.0f);
        const PlayTimeParts played = SplitPlayTime(frame.PlayTime(entry.appid));
        ImGui::Text("%s: %llu %s %llu %s", app.Text("you_played").c_str(), static_cast<unsigned long long>(played.hours),
                    app.Text("hours_short").c_str(),
                    static_cast<unsigned long long>(played.minutes), app.Text("minutes_short").c_str());
        ImGui::Text("%s: %s", app.Text("last_played").c_str(), RelativeDateText(app, frame.LastPlayed(entry.appid)).c_str());
        ImGui::PopFont();
        ImGui::PopStyleColor();
    }

    // The last item is now text, not the click button, so the right click caught on the button
    // opens the popup by name under the card's ID.
    if (rightClick)
        ImGui::OpenPopup("GridContextMenu");
    DrawGridContextMenu(ui, app, entry);

    // The selection comes after the menu is drawn, so a card clicked this frame still finishes its
    // own layout.
    if (leftClick)
        SelectEntry(ui, app, entry);
    ImGui::PopID();
    ImGui::EndGroup();
    // This is the 12-pixel gap counted at the end of rowHeight.
    ImGui::Dummy(ImVec2(0, 12));
}

} // namespace

void DrawLibraryGrid(UIController& ui, UIApp& app, LibraryFrame& frame, bool favoritesOnly)
{
    LibraryScreensState& state = ui.library;
    // The flag is set from the argument each frame, and the switch button below flips it together
    // with the view, which is chosen from there.
    state.gridFavoritesOnly = favoritesOnly;
    std::vector<GameInfo> noGames;
    std::vector<LibraryEntry> items =
        BuildGridEntries(app.games ? app.games->GetGames() : noGames, frame.owned,
                         [&](int appid) { return frame.OwnedFavorite(app, appid); }, favoritesOnly);
    // Only the title order is used here. The two empty arguments leave play time and last-played
    // out of the sort.
    SortLibraryEntries(items, state.gridSortAscending ? LibrarySort_TitleAscending : LibrarySort_TitleDescending, {}, {});

    ImGui::BeginGroup();
    const char* switchKey = state.gridFavoritesOnly ? "all_games" : "favorites";
    if (ImGui::Button(KeyLabel(app.Text(switchKey), "grid_switch").c_str()))
    {
        state.gridFavoritesOnly = !state.gridFavoritesOnly;
        ui.selection.libraryView = state.gridFavoritesOnly ? LibraryView::Favorites : LibraryView::AllGames;
    }
    ImGui::SameLine();
    if (ImGui::Button(KeyLabel(app.Text(state.gridSortAscending ? "grid_sort_az" : "grid_sort_za"), "grid_sort").c_str()))
        state.gridSortAscending = !state.gridSortAscending;
    ImGui::EndGroup();

    const GridLayout layout = ComputeGridLayout(ImGui::GetContentRegionAvail().x, state.gridCardWidth, state.gridCardHeight);
    ImGui::Dummy(ImVec2(0, 20));
    ImGui::Indent(10.0f);
    const float now = static_cast<float>(ImGui::GetTime());
    const float deltaTime = ImGui::GetIO().DeltaTime;

    // Rows of cards; only the rows in view are drawn (a row's height is measured from the first one drawn).
    const int columns = layout.columns;
    // Rounds up so a part row still counts. For example, 7 games in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    const float columnStep = layout.cardWidth + kGridSpacing;
    const float originX = ImGui::GetCursorPosX();
    // (a card: cover, gap, title, status and the two play-time lines, then the gap below the card)
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // An estimate for one line of title and one of status. Taller wrapped cards are padded for at
    // the row's end.
    const float rowHeight = layout.imageHeight + 6.0f + 18.0f * (1.0f + kGridFontGrowth) + ImGui::GetTextLineHeight() +
                            2.0f * 14.0f + 6.0f * spacing + 12.0f;
    ImGuiListClipper clipper;
    // Only the rows in view call DrawCard, so hover state of cards scrolled out of view is not
    // stepped until they return.
    clipper.Begin(rows, rowHeight);
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
        {
            const float rowTop = ImGui::GetCursorPosY();
            float rowBottom = rowTop;
            for (int column = 0; column < columns; ++column)
            {
                const std::size_t index = static_cast<std::size_t>(row * columns + column);
                // The last row may be short, so the loop stops at the end of the list.
                if (index >= items.size())
                    break;
                // Each card is placed at the row's top by hand, because the card before it leaves
                // the cursor below itself.
                ImGui::SetCursorPos(ImVec2(originX + columnStep * static_cast<float>(column), rowTop));
                // Titles and status wrap at this card's right edge rather than the window's.
                ImGui::PushTextWrapPos(originX + columnStep * static_cast<float>(column) + layout.cardWidth);
                DrawCard(ui, app, frame, items[index], layout, now, deltaTime);
                ImGui::PopTextWrapPos();
                // The row ends under its tallest card.
                rowBottom = std::max(rowBottom, ImGui::GetCursorPosY());
            }
            // (rows are as tall as the clipper was told, so the scroll range stays true)
            ImGui::SetCursorPos(ImVec2(originX, std::max(rowBottom, rowTop + rowHeight)));
            // An item after moving the cursor makes the window's content reach the new position.
            ImGui::Dummy(ImVec2(0, 0));
        }
    ImGui::Unindent(10.0f);
}
