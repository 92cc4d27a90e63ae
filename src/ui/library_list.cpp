// The library's game list (left panel): the filter box, the favourites group and the all-games group
// with their headers, one row per game (icon, coloured title, context menu), and the sort combo below. A
// row's colour reads on what the row shows under it: the panel, or its selected, hovered or pressed
// highlight.
// A game installed in two library folders is a row per copy, as it is a card per copy in the grid: each
// row says which copy it is (a hint of its library folder after the title), shows that copy's update
// state, and opens, starts and uninstalls that copy. A row cut short to fit the list shows its whole title
// and its copy's folder in a tooltip.
// Rows push their key (LibraryEntry::key) as ID, so a row keeps its state when the list is re-sorted or
// rebuilt, and two rows of one appid (two copies, or an account that lists a game twice) stay apart.
//
// [SECTION] Panel
// [SECTION] One row
#include "ui/readable_colors.h"
#include "ui/library_screens.h"

#include "imgui_internal.h"

#include "core/config_manager.h"
#include "games/image_cache.h"
#include "games/shortcuts.h"
#include "online/favorites_service.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

constexpr float kLeftPanelMin = 250.0f;
constexpr float kLeftPanelMax = 500.0f;
// The room the game page beside the list needs for its widest row (the failed installation's retry and
// close buttons, in Russian too); a narrow window narrows the list towards its least width to keep it.
constexpr float kPageMinWidth = 360.0f;
constexpr float kIconSize = 20.0f;

// How many child windows the current window is, counting itself, each inside the one before: each lays
// its background over the one below.
int ChildDepth(const ImGuiWindow* window)
{
    int depth = 0;
    for (; window && (window->Flags & ImGuiWindowFlags_ChildWindow) && !(window->Flags & ImGuiWindowFlags_Popup);
         window = window->ParentWindow)
        ++depth;
    return depth;
}

// A selectable row (a click, or a double click) whose text is drawn in `design`'s colour kept readable on
// what the row shows under it this frame: the panels it lies in, or the selected, hovered or pressed row's
// highlight over them.
// Which highlight the row gets is known only once it is submitted, so its label goes in unseen and its
// text is drawn after it, where Dear ImGui's Selectable draws it.
bool RowSelectable(const UIApp& app, const std::string& label, bool selected, ImVec4 design)
{
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 textAt(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    const bool pressed = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick);
    ImGui::PopStyleColor();
    if (!ImGui::IsItemVisible())
        return pressed;
    const RowHighlight highlight = RowHighlightOf(selected, ImGui::IsItemHovered(), ImGui::IsItemActive());
    const ImRect row(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const ImVec2 textSize = ImGui::CalcTextSize(label.c_str(), nullptr, true);
    ImGui::PushStyleColor(ImGuiCol_Text, ReadableOnRow(app, design, highlight, ChildDepth(window)));
    ImGui::RenderTextClipped(textAt, ImVec2(std::min(row.Max.x, window->WorkRect.Max.x), textAt.y + textSize.y), label.c_str(),
                             nullptr, &textSize, ImGui::GetStyle().SelectableTextAlign, &row);
    ImGui::PopStyleColor();
    return pressed;
}

// The row's icon: the game's cached icon image, the executable's icon, else the default icon (the
// "default_icon.png" of the data folder, else a grey square).
std::uint32_t RowIcon(UIController& ui, UIApp& app, const LibraryEntry& entry)
{
    std::uint32_t texture = 0;
    if (ui.imageCache)
        texture = ui.imageCache->GetGameImage(entry.appid, "icon");
    if (texture == 0 && entry.game && !entry.game->exePath.empty())
    {
        if (!entry.game->iconLoaded)
        {
            entry.game->iconTexture = LoadExeIconTexture(entry.game->exePath);
            entry.game->iconLoaded = true;
        }
        texture = entry.game->iconTexture;
    }
    if (texture == 0 && ui.library.defaultIconTexture == 0 && ui.imageCache && !app.executablePath.empty())
    {
        const std::filesystem::path iconPath = app.executablePath.parent_path() / "kzlsystem" / "textures" / "default_icon.png";
        std::error_code error;
        if (std::filesystem::exists(iconPath, error))
            ui.library.defaultIconTexture = ui.imageCache->LoadTexture(iconPath.string());
    }
    return texture != 0 ? texture : ui.library.defaultIconTexture;
}

void DrawGameListItem(UIController& ui, UIApp& app, const LibraryEntry& entry)
{
    ImGui::PushID(entry.key.c_str());
    const std::uint32_t icon = RowIcon(ui, app, entry);
    if (icon != 0)
        ImGui::Image(ImTextureRef(static_cast<ImTextureID>(icon)), ImVec2(kIconSize, kIconSize));
    else
    {
        // (the default icon: a grey square of the icon's size)
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + kIconSize, at.y + kIconSize), IM_COL32(100, 100, 100, 255));
        ImGui::Dummy(ImVec2(kIconSize, kIconSize));
    }
    ImGui::SameLine();

    GameManager* games = app.games;
    const EntryStatus status = EntryStatusOf(app, entry);
    // (the colour as designed; RowSelectable keeps it readable on the row's highlight)
    ImVec4 color = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    if (status == EntryStatus::Running || status == EntryStatus::Starting)
        color = kAccentGreen;
    else if (status == EntryStatus::Update || status == EntryStatus::Updating)
        color = kAccentBlue;
    else if (status == EntryStatus::InstallFailed || status == EntryStatus::UpdateFailed)
        color = kAccentRed;
    else if (status == EntryStatus::NotInstalled)
        color = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    const char* markKey = ListRowMarkKey(status);
    const std::string mark = markKey ? app.Text(markKey) : std::string();
    const std::string shown = ListRowText(entry.title, mark, ImGui::GetContentRegionAvail().x,
                                          [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; },
                                          entry.copyHint);
    const std::string label = shown + "##row";

    // (an installed row is selected when its own copy's page shows, not another copy of the game)
    const bool selected =
        (entry.installed && entry.game && ui.selection.selectedIndex >= 0 && games &&
         ui.selection.selectedIndex < static_cast<int>(games->GetGames().size()) &&
         &games->GetGame(ui.selection.selectedIndex) == entry.game) ||
        (!entry.installed && ui.selection.selectedRuzodAppid != -1 && ui.selection.selectedRuzodAppid == entry.appid);
    if (RowSelectable(app, label, selected, color))
    {
        // (the first click of a double click selects as well)
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        {
            if (entry.installed && entry.game)
                LaunchInstalledGame(app, *entry.game);
            else if (!entry.installed)
                ui.OpenInstallDialog(entry.appid, entry.title, entry.contextDlc, entry.contextDlc != 0);
        }
        SelectEntry(ui, app, entry);
    }
    // (a row cut short says the rest where it is pointed at: the title, and which copy it is)
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    {
        const std::string tooltip =
            ListRowTooltip(shown, entry.title, mark, entry.copyHint, entry.game ? entry.game->libraryFolder : std::string());
        if (!tooltip.empty())
            ImGui::SetTooltip("%s", tooltip.c_str());
    }

    if (ImGui::BeginPopupContextItem("RowContextMenu", ImGuiPopupFlags_MouseButtonRight))
    {
        if (entry.installed && entry.game)
        {
            if (ImGui::MenuItem(KeyLabel(app.Text("add_to_favorites"), "add_to_favorites").c_str(), nullptr, entry.game->favorite))
                ToggleInstalledFavorite(ui, app, *entry.game);
            UninstallMenuItem(app, *entry.game);
            if (ImGui::MenuItem(KeyLabel(app.Text("properties"), "properties").c_str()))
                ui.OpenGameProperties(app, *entry.game);
        }
        else
        {
            if (ImGui::MenuItem(KeyLabel(app.Text("install"), "install").c_str()))
                ui.OpenInstallDialog(entry.appid, entry.title, entry.contextDlc, entry.contextDlc != 0);
            const bool favorite = app.favorites && app.favorites->IsFavorite(entry.appid);
            // (the list only adds: an owned favourite stays one; the grid and the page's heart remove)
            if (ImGui::MenuItem(KeyLabel(app.Text("add_to_favorites"), "add_to_favorites").c_str(), nullptr, favorite) &&
                app.favorites)
            {
                app.favorites->AddFavorite(entry.appid);
                ui.MarkDirty();
            }
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

// A group header in `color`: a click shows the group's grid, a double click folds or unfolds the group.
void DrawGroupHeader(UIController& ui, const UIApp& app, const std::string& label, ImVec4 color, LibraryView view, bool& expanded)
{
    if (RowSelectable(app, label, ui.selection.libraryView == view, color))
    {
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            expanded = !expanded;
        else
        {
            ui.selection.libraryView = view;
            ui.selection.selectedIndex = -1;
            ui.selection.selectedRuzodAppid = -1;
        }
    }
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Panel
//-----------------------------------------------------------------------------

void DrawLeftPanel(UIController& ui, UIApp& app, LibraryFrame& frame)
{
    const float setting = std::clamp(app.config ? app.config->GetUISettings().left_panel_width : 360.0f, kLeftPanelMin, kLeftPanelMax);
    const float width = std::max(kLeftPanelMin, std::min(setting, ImGui::GetContentRegionAvail().x - kPageMinWidth));
    ImGui::BeginChild("LeftPanel", ImVec2(width, 0), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);

    ImGui::TextUnformatted(kIconFilter);
    ImGui::SameLine();
    char filterBuf[256];
    const std::size_t filterLength = Utf8PrefixLength(ui.library.filterText, sizeof(filterBuf) - 1);
    std::memcpy(filterBuf, ui.library.filterText.data(), filterLength);
    filterBuf[filterLength] = '\0';
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::InputText("##filter", filterBuf, sizeof(filterBuf)))
        ui.library.filterText = filterBuf;
    ImGui::Separator();

    ImGui::BeginChild("GameList", ImVec2(0, -ImGui::GetFrameHeightWithSpacing() - 40.0f), ImGuiChildFlags_Borders);
    std::vector<GameInfo> noGames;
    std::vector<LibraryEntry> all = BuildListEntries(app.games ? app.games->GetGames() : noGames, frame.owned,
                                                     [&](int appid) { return frame.OwnedFavorite(app, appid); });
    if (!ui.library.filterText.empty())
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const LibraryEntry& e) { return !MatchesFilter(e.title, ui.library.filterText); }),
                  all.end());
    SortLibraryEntries(all, ui.library.sortMode, frame.lastPlayed, frame.playTime);
    const LibraryGroups groups = SplitFavorites(all);

    if (!groups.favorites.empty())
    {
        DrawGroupHeader(ui, app, GroupHeaderLabel(app.Text("favorites"), groups.favorites.size()) + "##favorites_header",
                        kAccentYellow, LibraryView::Favorites, ui.library.favoritesExpanded);
        if (ui.library.favoritesExpanded)
        {
            ImGui::Indent();
            for (const LibraryEntry* entry : groups.favorites)
                DrawGameListItem(ui, app, *entry);
            ImGui::Unindent();
        }
        ImGui::Separator();
    }
    if (!groups.others.empty())
    {
        DrawGroupHeader(ui, app, GroupHeaderLabel(app.Text("all_games"), groups.others.size()) + "##all_games_header",
                        ImGui::GetStyleColorVec4(ImGuiCol_Text), LibraryView::AllGames, ui.library.allGamesExpanded);
        if (ui.library.allGamesExpanded)
        {
            ImGui::Indent();
            // (only the visible rows are drawn: a long library costs what fits on the screen)
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(groups.others.size()));
            while (clipper.Step())
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                    DrawGameListItem(ui, app, *groups.others[static_cast<std::size_t>(i)]);
            ImGui::Unindent();
        }
    }
    ImGui::EndChild();

    ImGui::BeginGroup();
    const std::string sortItems[4] = {app.Text("sort_title_asc"), app.Text("sort_title_desc"), app.Text("sort_last_played"),
                                      app.Text("sort_playtime")};
    const char* items[4] = {sortItems[0].c_str(), sortItems[1].c_str(), sortItems[2].c_str(), sortItems[3].c_str()};
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::Combo("##sort_combo", &ui.library.sortMode, items, 4);
    ImGui::EndGroup();
    ImGui::EndChild();
}
