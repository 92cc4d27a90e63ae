// The game page (right panel of the library): the header image with the game's logo over it (editable:
// move and resize with handles, stored per appid when a drag ends), the speed graph over the header
// while an owned game downloads or unpacks, the one action row that fits the game's state (a failure's
// reason, its paths broken at their separators, scrolled into view with its Retry and Close), the play
// details, the gear menu and the heart, and under them the notices of a desktop shortcut its installation
// could not make and of a start of the game that was refused. Without a selected game the same child
// shows the grid.
//
// [SECTION] Selection
// [SECTION] Header image and logo
// [SECTION] Action row
// [SECTION] Details, gear menu and heart
// [SECTION] Speed graph
#include "ui/readable_colors.h"
#include "ui/library_screens.h"

#include "core/config_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_helpers.h"
#include "games/image_cache.h"
#include "games/shortcuts.h"
#include "online/favorites_service.h"
#include "ui/speed_plot.h"

#include "imgui_internal.h"

#include <algorithm>
#include <optional>

namespace {

// What the page shows this frame.
struct PageGame
{
    int appid = -1;
    std::string title;
    GameInfo* installed = nullptr;
    std::optional<ProfileLibraryGame> owned;
    int contextDlc = 0;
};

//-----------------------------------------------------------------------------
// [SECTION] Selection
//-----------------------------------------------------------------------------

PageGame ResolvePageGame(UIController& ui, UIApp& app, const LibraryFrame& frame)
{
    PageGame page;
    if (!app.games)
        return page;
    GameManager& games = *app.games;
    if (ui.selection.selectedIndex >= 0 && ui.selection.selectedIndex < static_cast<int>(games.GetGames().size()))
    {
        page.installed = &games.GetGame(ui.selection.selectedIndex);
        page.appid = page.installed->appid;
        page.title = page.installed->title;
        page.contextDlc = page.installed->contextdlc;
        return page;
    }
    if (ui.selection.selectedRuzodAppid == -1)
        return page;
    for (const ProfileLibraryGame& owned : frame.owned)
        if (owned.appid == ui.selection.selectedRuzodAppid)
        {
            page.owned = owned;
            break;
        }
    if (!page.owned)
        return page;
    page.appid = page.owned->appid;
    page.title = page.owned->title;
    page.contextDlc = page.owned->contextdlc;
    // (an owned game that has been installed meanwhile switches to its installed page at once)
    const int index = IndexOfAppid(games.GetGames(), page.appid);
    if (index >= 0)
    {
        ui.selection.selectedIndex = index;
        ui.selection.selectedRuzodAppid = -1;
        page.installed = &games.GetGame(index);
        page.owned.reset();
    }
    return page;
}

//-----------------------------------------------------------------------------
// [SECTION] Header image and logo
//-----------------------------------------------------------------------------

struct HeroResult
{
    bool drawn = false;
    Rect image;
};

Rect ItemRect()
{
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    return Rect{a.x, a.y, b.x, b.y};
}

void EditLogo(UIController& ui, UIApp& app, int appid, const Rect& image, const Rect& logo, LogoPlacement& placement)
{
    LibraryScreensState& state = ui.library;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const bool buttonDown = ImGui::IsMouseDown(ImGuiMouseButton_Left);

    draw->AddRectFilled(ImVec2(image.minX, image.minY), ImVec2(image.maxX, image.maxY), IM_COL32(0, 0, 0, 150));
    draw->AddRect(ImVec2(logo.minX, logo.minY), ImVec2(logo.maxX, logo.maxY), IM_COL32(255, 255, 0, 255), 0.0f, 0, 2.0f);
    const float midX = (logo.minX + logo.maxX) * 0.5f;
    const float midY = (logo.minY + logo.maxY) * 0.5f;
    const ImVec2 anchors[8] = {{logo.minX, logo.minY}, {midX, logo.minY}, {logo.maxX, logo.minY}, {logo.maxX, midY},
                               {logo.maxX, logo.maxY}, {midX, logo.maxY}, {logo.minX, logo.maxY}, {logo.minX, midY}};
    for (const ImVec2& anchor : anchors)
        draw->AddRectFilled(ImVec2(anchor.x - 4, anchor.y - 4), ImVec2(anchor.x + 4, anchor.y + 4), IM_COL32(255, 255, 0, 255));

    const ImVec2 restore = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(image.maxX - 70.0f, image.maxY - 30.0f));
    if (ImGui::Button(KeyLabel(app.Text("logo_done"), "logo_done").c_str(), ImVec2(71, 26)))
        state.logoEditMode = false;
    ImGui::SetCursorScreenPos(restore);

    const ImVec2 mouse = ImGui::GetMousePos();
    const int handle = HoveredLogoHandle(logo, mouse.x, mouse.y);
    const bool bodyHovered = handle < 0 && mouse.x >= logo.minX && mouse.x <= logo.maxX && mouse.y >= logo.minY &&
                             mouse.y <= logo.maxY;
    static const ImGuiMouseCursor kCursors[8] = {ImGuiMouseCursor_ResizeNWSE, ImGuiMouseCursor_ResizeNS,
                                                 ImGuiMouseCursor_ResizeNESW, ImGuiMouseCursor_ResizeEW,
                                                 ImGuiMouseCursor_ResizeNWSE, ImGuiMouseCursor_ResizeNS,
                                                 ImGuiMouseCursor_ResizeNESW, ImGuiMouseCursor_ResizeEW};
    if (handle >= 0)
        ImGui::SetMouseCursor(kCursors[handle]);

    const bool dragging = ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    if (!state.logoDragging && dragging && (handle >= 0 || bodyHovered))
    {
        state.logoDragging = true;
        state.logoDragHandle = handle >= 0 ? handle : -2;
        state.logoDragStartMouse = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
        state.logoDragStartX = placement.x;
        state.logoDragStartY = placement.y;
        state.logoDragStartScaleX = placement.scaleX;
        state.logoDragStartScaleY = placement.scaleY;
    }
    if (state.logoDragging && buttonDown)
    {
        const LogoPlacement start{state.logoDragStartX, state.logoDragStartY, state.logoDragStartScaleX, state.logoDragStartScaleY};
        const float dx = mouse.x - state.logoDragStartMouse.x;
        const float dy = mouse.y - state.logoDragStartMouse.y;
        placement = state.logoDragHandle == -2 ? MoveLogo(start, placement, dx, dy, image)
                                               : ResizeLogo(start, placement, state.logoDragHandle, dx, dy, image);
        // (kept in memory while the drag lasts; written once when the button is released)
        state.logoPending = true;
        state.logoPendingAppid = appid;
        state.logoPendingX = placement.x;
        state.logoPendingY = placement.y;
        state.logoPendingScaleX = placement.scaleX;
        state.logoPendingScaleY = placement.scaleY;
    }
}

// Ends a drag when the button is up and stores the placement it left.
void FinishLogoDrag(UIController& ui, UIApp& app)
{
    LibraryScreensState& state = ui.library;
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
        return;
    state.logoDragging = false;
    state.logoDragHandle = -1;
    if (state.logoPending && app.config)
        app.config->SetLogoPosition(state.logoPendingAppid, state.logoPendingX, state.logoPendingY, state.logoPendingScaleX,
                                    state.logoPendingScaleY);
    state.logoPending = false;
}

HeroResult DrawHero(UIController& ui, UIApp& app, int appid)
{
    HeroResult hero;
    LibraryScreensState& state = ui.library;
    FinishLogoDrag(ui, app);
    LogoPlacement placement;
    if (appid != -1 && app.config)
        app.config->GetLogoPosition(appid, placement.x, placement.y, placement.scaleX, placement.scaleY);
    if (state.logoPending && state.logoPendingAppid == appid)
        placement = LogoPlacement{state.logoPendingX, state.logoPendingY, state.logoPendingScaleX, state.logoPendingScaleY};

    const std::uint32_t heroTexture = (ui.imageCache && appid != -1) ? ui.imageCache->GetGameImage(appid, "library_hero") : 0;
    if (heroTexture == 0)
        return hero;
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Image(ImTextureRef(static_cast<ImTextureID>(heroTexture)), ImVec2(width, width * kHeroAspect));
    hero.drawn = true;
    hero.image = ItemRect();
    const ImVec2 cursorAfterHero = ImGui::GetCursorPos();

    const std::uint32_t logoTexture = ui.imageCache->GetGameImage(appid, "logo");
    if (logoTexture == 0)
        return hero;
    const Rect logo = PlaceLogo(hero.image, placement);
    ImGui::SetCursorScreenPos(ImVec2(logo.minX, logo.minY));
    ImGui::Image(ImTextureRef(static_cast<ImTextureID>(logoTexture)), ImVec2(logo.Width(), logo.Height()));
    ImGui::SetCursorScreenPos(ImVec2(logo.minX, logo.minY));
    ImGui::InvisibleButton("logo_drag", ImVec2(std::max(1.0f, logo.Width()), std::max(1.0f, logo.Height())));
    const bool logoHovered = ImGui::IsItemHovered();
    ImGui::SetCursorPos(cursorAfterHero);

    if (!state.logoEditMode && logoHovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        ImGui::OpenPopup("LogoContextMenu");
    if (ImGui::BeginPopup("LogoContextMenu"))
    {
        if (ImGui::MenuItem(KeyLabel(app.Text("edit_logo"), "edit_logo").c_str(), nullptr, state.logoEditMode))
        {
            state.logoEditMode = !state.logoEditMode;
            state.logoDragging = false;
            state.logoDragHandle = -1;
        }
        ImGui::EndPopup();
    }
    if (state.logoEditMode)
    {
        EditLogo(ui, app, appid, hero.image, logo, placement);
        ImGui::SetCursorPos(cursorAfterHero);
    }
    return hero;
}

//-----------------------------------------------------------------------------
// [SECTION] Action row
//-----------------------------------------------------------------------------

bool ActionButton(const std::string& label, ImVec2 size)
{
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 1.0f);
    const bool pressed = ImGui::Button(label.c_str(), size);
    ImGui::PopStyleVar();
    return pressed;
}

void DrawPlayButton(UIApp& app, const PageGame& page, float buttonWidth)
{
    ImGui::Dummy(ImVec2(0, 3));
    PushFixedButtonColors(app, FixedButton::PagePlay);
    if (ActionButton(IconLabel(kIconPlay, app, "play"), ImVec2(buttonWidth, 36)))
    {
        // (the page's own copy; an owned page whose game has just been installed starts the first copy)
        const std::optional<GameInfo> game = page.installed ? std::optional<GameInfo>(*page.installed)
                                                            : app.games->FindGameCopy(page.appid);
        if (game)
            LaunchInstalledGame(app, *game);
    }
    ImGui::PopStyleColor(3);
}

// Starts the offered update of the page's copy (nothing when the offer has gone meanwhile).
void StartOfferedUpdate(GameUpdateJob& updates, int appid, const std::string& libraryFolder)
{
    const std::string version = updates.GetAvailableUpdateVersion(appid);
    if (!version.empty())
        updates.StartUpdate(appid, libraryFolder, "/api/games/" + std::to_string(appid) + "/update/download", version);
}

// A failure's notice that starts at `top` (screen y) and ends with its buttons, the last item, is brought
// into the panel's view with as little scrolling as that takes (its top first where the two cannot both
// show): where the header image leaves too little room under it, the page scrolls so that the reason and
// what to do about it are read together. Once for each `key` (the page and the text), place on the page and
// size of the panel: the user's own scrolling is left alone.
void ShowNoticeWithItsButtons(UIController& ui, const std::string& key, float top)
{
    // (one notice a frame: where a failed update's and a refused start's show together, the first keeps the
    // view, or each would scroll the panel to itself in turn)
    if (ui.library.noticeInViewFrame == ImGui::GetFrameCount())
        return;
    ui.library.noticeInViewFrame = ImGui::GetFrameCount();
    ImGuiWindow* panel = ImGui::GetCurrentWindow();
    const std::string shown = key + "\n" + std::to_string(static_cast<int>(top - panel->Pos.y + panel->Scroll.y)) + "\n" +
                              std::to_string(static_cast<int>(panel->Size.x)) + "x" + std::to_string(static_cast<int>(panel->Size.y));
    if (ui.library.noticeInView == shown)
        return;
    ui.library.noticeInView = shown;
    const ImRect notice(panel->InnerRect.Min.x, top, panel->InnerRect.Max.x, ImGui::GetItemRectMax().y);
    ImGui::ScrollToRectEx(panel, notice, ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent);
}

// Draws the action row; true when the copy's Update or Retry waits, disabled, for another update to end
// (the job takes one update at a time).
bool DrawActionRow(UIController& ui, UIApp& app, const PageGame& page, DownloadState downloadState, float buttonWidth)
{
    GameManager& games = *app.games;
    GameUpdateJob& updates = games.Updates();
    // (the update state is the page's own copy's: a game in two library folders is updated copy by copy)
    const std::string copyFolder = page.installed ? page.installed->libraryFolder : std::string();
    GameStateInputs inputs;
    inputs.deleting = games.IsDeleting();
    inputs.installedRecord = page.installed != nullptr;
    inputs.running = games.IsGameRunning(page.appid);
    inputs.hasUpdate = page.installed && updates.HasUpdate(page.appid, copyFolder);
    inputs.updating = page.installed && updates.IsUpdating(page.appid, copyFolder);
    const std::string updateFailure = page.installed ? updates.GetUpdateFailure(page.appid, copyFolder) : std::string();
    inputs.updateFailed = !updateFailure.empty();
    inputs.installedNow = !page.installed && games.IsGameInstalled(page.appid);
    inputs.downloadState = downloadState;
    inputs.anotherUpdateRuns = !inputs.updating && updates.IsUpdateInProgress();
    inputs.starting = page.installed && games.IsStartingCopy(page.appid, copyFolder);
    DownloadManager* downloads = app.downloads;

    switch (ChooseActionRow(inputs))
    {
    case ActionRow::Uninstalling:
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::TextUnformatted(kIconUninstalling);
        ImGui::SameLine();
        ImGui::ProgressBar(static_cast<float>(games.GetDeleteProgress()) / 100.0f, ImVec2(buttonWidth, 0), "");
        RequestProgressFrames(0.5f);
        break;
    case ActionRow::Starting:
        // (the frame starts the game once its cloud save is in: a calm rate looks for that)
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(IconText(kIconPlay, app, "starting_cloud_save").c_str());
        ImGui::PopTextWrapPos();
        RequestProgressFrames(0.5f);
        break;
    case ActionRow::Stop:
        PushFixedButtonColors(app, FixedButton::PageStop);
        ImGui::Dummy(ImVec2(0, 3));
        if (ActionButton(IconLabel(kIconStop, app, "close"), ImVec2(buttonWidth, 36)))
            games.StopGame(page.appid);
        ImGui::PopStyleColor(3);
        break;
    case ActionRow::Play:
        DrawPlayButton(app, page, buttonWidth);
        break;
    case ActionRow::Updating:
        // (a failure shows once the job has ended, in the row of its own below)
        ImGui::ProgressBar(updates.GetUpdateProgress(), ImVec2(buttonWidth, 20), "");
        ImGui::TextUnformatted(IconText(kIconUpdate, app, "updating").c_str());
        RequestProgressFrames(0.5f);
        break;
    case ActionRow::UpdateFailed:
    {
        // As a failed installation: the reason, wrapped (in a narrow window it would run out of the panel),
        // Retry, which starts the update again, and Close, which forgets the failure so that the page
        // offers Update again.
        const float top = ImGui::GetCursorScreenPos().y;
        const std::string notice = app.Text("update_failed") + ": " + FailureReasonText(app, updateFailure);
        TextWrappedAtSeparators(FixedTextColor(app, FixedText::PageUpdateFailed), notice);
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::BeginDisabled(inputs.anotherUpdateRuns);
        if (ActionButton(IconLabel(kIconRetry, app, "retry"), ImVec2(buttonWidth, 36)))
            StartOfferedUpdate(updates, page.appid, copyFolder);
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("close"), "dismiss_update_failure").c_str(), ImVec2(0, 36)))
            updates.DismissUpdateFailure(page.appid, copyFolder);
        ShowNoticeWithItsButtons(ui, std::to_string(page.appid) + "\n" + copyFolder + "\n" + notice, top);
        return inputs.anotherUpdateRuns;
    }
    case ActionRow::Update:
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::BeginDisabled(inputs.anotherUpdateRuns);
        PushFixedButtonColors(app, FixedButton::PageUpdate);
        if (ActionButton(IconLabel(kIconUpdate, app, "update"), ImVec2(buttonWidth, 36)))
            StartOfferedUpdate(updates, page.appid, copyFolder);
        ImGui::PopStyleColor(3);
        ImGui::EndDisabled();
        return inputs.anotherUpdateRuns;
    case ActionRow::Downloading:
    {
        ImGui::Dummy(ImVec2(0, 3));
        const float progress = downloads ? downloads->GetProgress(page.appid) : 0.0f;
        ImGui::ProgressBar(progress, ImVec2(buttonWidth, 20), "");
        ImGui::SameLine();
        ImGui::Text("%.0f%%", progress * 100.0f);
        ImGui::TextUnformatted(app.Text("downloading").c_str());
        const float speed = downloads ? downloads->GetDownloadSpeed(page.appid) : 0.0f;
        if (speed > 0.0f)
            ImGui::Text("%s %s", app.Text("download_speed").c_str(), UIController::FormatSpeed(speed, SizeUnitsOf(app)).c_str());
        RequestProgressFrames(0.5f);
        break;
    }
    case ActionRow::Unpacking:
    {
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::TextUnformatted(app.Text("installing").c_str());
        const float speed = downloads ? downloads->GetExtractSpeed(page.appid) : 0.0f;
        if (speed > 0.0f)
            ImGui::Text("%s %s", app.Text("extract_speed").c_str(), UIController::FormatSpeed(speed, SizeUnitsOf(app)).c_str());
        RequestProgressFrames(0.5f);
        break;
    }
    case ActionRow::Failed:
    {
        const std::string error = downloads ? downloads->GetError(page.appid) : std::string();
        // (wrapped: in a narrow window the reason would run out of the panel)
        const float top = ImGui::GetCursorScreenPos().y;
        const std::string notice = app.Text("install_failed") + ": " + FailureReasonText(app, error);
        TextWrappedAtSeparators(FixedTextColor(app, FixedText::PageInstallFailed), notice);
        ImGui::Dummy(ImVec2(0, 3));
        // Retry resumes the same installation from the package the failed attempt left; Close forgets
        // the failure, and the page offers Install again.
        if (ActionButton(IconLabel(kIconRetry, app, "retry"), ImVec2(buttonWidth, 36)) &&
            !(downloads && downloads->Retry(page.appid)))
            ui.OpenInstallDialog(page.appid, page.title, page.contextDlc, page.contextDlc != 0);
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("close"), "dismiss_failed").c_str(), ImVec2(0, 36)) && downloads)
            downloads->DismissFailed(page.appid);
        ShowNoticeWithItsButtons(ui, std::to_string(page.appid) + "\n" + notice, top);
        break;
    }
    case ActionRow::Install:
    {
        ImGui::Dummy(ImVec2(0, 3));
        PushFixedButtonColors(app, FixedButton::PageInstall);
        ImGui::PushFont(nullptr, 20.0f);
        if (ActionButton(IconLabel(kIconInstall, app, "install"), ImVec2(buttonWidth * 1.2f, 36)))
        {
            const int contextDlc = SanitizeContextDlc(page.contextDlc);
            if (contextDlc != page.contextDlc)
                LogMessage(LogLevel::Warn, "RightPanel: resetting invalid contextDlcAppid=%d for appid %d", page.contextDlc,
                           page.appid);
            ui.OpenInstallDialog(page.appid, page.title, contextDlc, contextDlc != 0);
        }
        ImGui::PopFont();
        ImGui::PopStyleColor(3);
        break;
    }
    }
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Details, gear menu and heart
//-----------------------------------------------------------------------------

// The row under the action goes on beside the last item while the next piece fits before the panel's
// right edge, and wraps to a new line where it does not: in a narrow window nothing runs out of the panel.
void WrapUnlessRoom(float width)
{
    if (ImGui::GetContentRegionAvail().x < width)
        ImGui::NewLine();
}

void SameLineIfRoom(float width)
{
    ImGui::SameLine();
    WrapUnlessRoom(width);
}

constexpr float kDetailsFontSize = 16.0f;
constexpr float kGlyphFontSize = 36.0f;
constexpr float kGlyphButtonSize = 38.0f;
constexpr float kGlyphButtonGap = 5.0f;

float TextWidthAt(float size, const std::string& text)
{
    ImGui::PushFont(nullptr, size);
    const float width = ImGui::CalcTextSize(text.c_str()).x;
    ImGui::PopFont();
    return width;
}

// A detail of the page: its label over its value, at the details' font size.
void PlayDetail(const std::string& label, const std::string& value)
{
    SameLineIfRoom(std::max(TextWidthAt(kDetailsFontSize, label), TextWidthAt(kDetailsFontSize, value)));
    ImGui::BeginGroup();
    ImGui::PushFont(nullptr, kDetailsFontSize);
    ImGui::TextUnformatted(label.c_str());
    ImGui::TextUnformatted(value.c_str());
    ImGui::PopFont();
    ImGui::EndGroup();
}

// Last played and play time, each label with its colon as on the grid's cards and in the storage manager.
void PlayDetails(UIApp& app, const LibraryFrame& frame, int appid)
{
    PlayDetail(app.Text("last_played") + ":", RelativeDateText(app, frame.LastPlayed(appid)));
    const PlayTimeParts played = SplitPlayTime(frame.PlayTime(appid));
    PlayDetail(app.Text("you_played") + ":", std::to_string(played.hours) + " " + app.Text("hours_short") + " " +
                                                 std::to_string(played.minutes) + " " + app.Text("minutes_short"));
}

void MoveCursorXTo(float x)
{
    if (ImGui::GetCursorPosX() < x)
        ImGui::SetCursorPosX(x);
}

// Where the gear and the heart end: 20 px inside the panel's right edge, or inside its scroll bar while
// one shows.
float GlyphButtonsEnd()
{
    return std::min(ImGui::GetWindowWidth() - 20.0f, ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x);
}

// The heart: blue for a favourite, else in the theme's text colour. True when clicked.
bool HeartButton(const UIApp& app, const char* id, bool favorite)
{
    ImGui::PushStyleColor(ImGuiCol_Text,
                          favorite ? FixedTextColor(app, FixedText::PageFavouriteHeart) : ImGui::GetStyleColorVec4(ImGuiCol_Text));
    ImGui::PushStyleColor(ImGuiCol_Button, kGlyphButton);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kGlyphButtonHovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kGlyphButtonActive);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
    ImGui::PushFont(nullptr, 36.0f);
    const bool pressed = ImGui::Button((std::string(kIconHeart) + "##" + id).c_str(), ImVec2(38, 38));
    ImGui::PopFont();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    return pressed;
}

void DrawOwnedDetails(UIController& ui, UIApp& app, const LibraryFrame& frame, const PageGame& page, DownloadState downloadState)
{
    if (ShowOwnedDetails(downloadState))
    {
        PlayDetails(app, frame, page.appid);
        SameLineIfRoom(kGlyphButtonSize);
        MoveCursorXTo(GlyphButtonsEnd() - kGlyphButtonSize);
        const bool favorite = app.favorites && app.favorites->IsFavorite(page.appid);
        if (HeartButton(app, "heart_button_lib", favorite))
            ToggleOwnedFavorite(ui, app, page.appid);
    }
    ImGui::Separator();
}

void DrawSyncIndicator(UIApp& app)
{
    const StatsSyncState state = StatsSyncStateOf(*app.games);
    if (state == StatsSyncState::None)
    {
        ImGui::Dummy(ImVec2(0, 0));
        return;
    }
    // (by StatsSyncState; None has returned above)
    static const FixedText kColors[4] = {FixedText::PageSyncing, FixedText::PageSyncing, FixedText::PageSynced,
                                         FixedText::PageSyncError};
    static const char* kTips[4] = {"", "syncing_tooltip", "synced_tooltip", "sync_error_tooltip"};
    const auto sync = static_cast<std::size_t>(state);
    WrapUnlessRoom(TextWidthAt(kGlyphFontSize, kIconSync));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 3.0f);
    ImGui::PushFont(nullptr, 36.0f);
    ImGui::TextColored(FixedTextColor(app, kColors[sync]), "%s", kIconSync);
    ImGui::PopFont();
    if (ImGui::IsItemHovered())
    {
        ImGui::BeginTooltip();
        ImGui::PushFont(nullptr, 18.0f);
        ImGui::TextUnformatted(app.Text(kTips[sync]).c_str());
        ImGui::PopFont();
        ImGui::EndTooltip();
    }
}

void DrawGearMenu(UIController& ui, UIApp& app, GameInfo& game)
{
    SameLineIfRoom(kGlyphButtonSize + kGlyphButtonGap + kGlyphButtonSize);
    MoveCursorXTo(GlyphButtonsEnd() - kGlyphButtonSize - kGlyphButtonGap - kGlyphButtonSize);
    // (the glyph in the theme's text colour: a forced white vanished on the light themes)
    ImGui::PushStyleColor(ImGuiCol_Button, kGlyphButton);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kGlyphButtonHovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kGlyphButtonActive);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
    ImGui::PushFont(nullptr, 36.0f);
    const bool pressed = ImGui::Button((std::string(kIconGear) + "##gear_context_menu").c_str(), ImVec2(38, 38));
    ImGui::PopFont();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    if (pressed)
        ImGui::OpenPopup("GameContextMenu");

    // (as wide as its widest item's text in either language, never wider than the window: a fixed 250 px
    // cut the Russian first item)
    ImGui::SetNextWindowSizeConstraints(ImVec2(150, 0), ImVec2(ImGui::GetMainViewport()->WorkSize.x, FLT_MAX));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 12));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 8));
    if (ImGui::BeginPopup("GameContextMenu"))
    {
        InstalledGameMenuItems(ui, app, game);
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar(2);
}

void DrawInstalledDetails(UIController& ui, UIApp& app, const LibraryFrame& frame, GameInfo& game)
{
    DrawSyncIndicator(app);
    PlayDetails(app, frame, game.appid);
    DrawGearMenu(ui, app, game);
    ImGui::SameLine();
    MoveCursorXTo(GlyphButtonsEnd() - kGlyphButtonSize);
    if (HeartButton(app, "heart_button", game.favorite))
        ToggleInstalledFavorite(ui, app, game);
    ImGui::Separator();
}

// A notice under the details, wrapped, with a close button (`dismissId`); true when that was clicked.
bool DrawNotice(const UIApp& app, const std::string& text, FixedText color, const char* dismissId)
{
    TextWrappedAtSeparators(FixedTextColor(app, color), text);
    const bool dismissed = ImGui::Button(KeyLabel(app.Text("close"), dismissId).c_str());
    ImGui::Separator();
    return dismissed;
}

// The desktop shortcut the installation asked for and could not make, with a button that puts the
// notice away.
void DrawShortcutNotice(UIApp& app, int appid)
{
    if (DrawNotice(app, app.Text("desktop_shortcut_failed"), FixedText::PageShortcutNotice, "dismiss_shortcut_notice"))
        app.downloads->DismissShortcutNotice(appid);
}

// Why the copy's Update (or Retry) is disabled: another update runs, and this one can start once it ends.
void DrawUpdateWaitNote(const UIApp& app)
{
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(app.Text("update_waits").c_str());
    ImGui::PopTextWrapPos();
    ImGui::Separator();
}

// Why the last start of this copy was refused (a click on Play is never left without an answer), and why
// its cloud save was not restored before it. As a failure's notice, brought into the panel's view with its
// Close: the advice ends with the command to run, which must not stay under the panel's edge.
void DrawRefusedLaunchNotice(UIController& ui, UIApp& app, const GameInfo& game)
{
    const float top = ImGui::GetCursorScreenPos().y;
    const auto text = [&](std::string_view key) { return app.Text(key); };
    const std::string launch = RefusedLaunchNotice(app.games->GetRefusedLaunch(), game, text);
    if (!launch.empty() && DrawNotice(app, launch, FixedText::PageLaunchNotice, "dismiss_launch_notice"))
        app.games->DismissRefusedLaunch();
    const std::string restore = RefusedRestoreNotice(app.games->GetRefusedRestore(), game, text);
    if (!restore.empty() && DrawNotice(app, restore, FixedText::PageLaunchNotice, "dismiss_restore_notice"))
        app.games->DismissRefusedRestore();
    // (both notices, where both show, as one: two keys in turn would scroll the panel at every frame)
    if (!launch.empty() || !restore.empty())
        ShowNoticeWithItsButtons(ui, std::to_string(game.appid) + "\n" + launch + "\n" + restore, top);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Speed graph
//-----------------------------------------------------------------------------

void DrawSpeedGraph(const UIApp& app, const std::vector<float>& samples, ImVec2 size)
{
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // (a dark backing keeps the axis readable over the header image)
    const ImVec4 backing = FixedTextBacking(FixedText::PageSpeedAxis);
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), ImGui::ColorConvertFloat4ToU32(backing));
    const SizeUnits units = SizeUnitsOf(app);
    SpeedPlotColors colors;
    colors.axis = FixedTextColorU32(app, FixedText::PageSpeedAxis);
    DrawSpeedPlot(ImGui::GetWindowDrawList(), at, size, samples, colors,
                  SpeedUnitLabels{units.bytes + units.perSecond, units.kilo + units.perSecond, units.mega + units.perSecond});
    ImGui::Dummy(size);
}

//-----------------------------------------------------------------------------
// The page
//-----------------------------------------------------------------------------

void DrawRightPanel(UIController& ui, UIApp& app, LibraryFrame& frame)
{
    ImGui::BeginChild("RightPanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    const PageGame page = ResolvePageGame(ui, app, frame);
    if (page.appid == -1 || !app.games)
    {
        DrawLibraryGrid(ui, app, frame, ui.selection.libraryView == LibraryView::Favorites);
        ImGui::EndChild();
        return;
    }
    const float playWidth = app.config ? app.config->GetUISettings().play_button_width : 200.0f;
    const float buttonWidth = std::min(playWidth, ImGui::GetContentRegionAvail().x);
    const DownloadState downloadState = app.downloads ? app.downloads->GetState(page.appid) : DownloadState::None;

    const HeroResult hero = DrawHero(ui, app, page.appid);

    if (!page.installed)
    {
        bool graphShown = false;
        std::vector<float> history;
        if (downloadState == DownloadState::Downloading && app.downloads)
            history = app.downloads->GetDownloadSpeedHistory(page.appid), graphShown = true;
        else if (downloadState == DownloadState::Installing && app.downloads)
            history = app.downloads->GetExtractSpeedHistory(page.appid), graphShown = true;
        if (!history.empty())
        {
            const ImVec2 after = ImGui::GetCursorPos();
            if (hero.drawn)
                ImGui::SetCursorScreenPos(ImVec2(hero.image.minX, hero.image.minY));
            const ImVec2 size = hero.drawn ? ImVec2(hero.image.Width(), hero.image.Height())
                                           : ImVec2(0.8f * ImGui::GetContentRegionAvail().x, 160.0f);
            DrawSpeedGraph(app, history, size);
            if (hero.drawn)
                ImGui::SetCursorPos(after);
        }
        if (!hero.drawn)
            ImGui::Dummy(ImVec2(0, graphShown ? 10.0f : 210.0f));
    }
    else if (!hero.drawn)
    {
        ImGui::Dummy(ImVec2(0, 210.0f));
    }

    ui.selection.selectedAppid = page.appid;
    ImGui::PushID(page.appid);
    // (a long title wraps in a narrow window instead of running out of the panel)
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(page.title.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Separator();

    const bool updateWaits = DrawActionRow(ui, app, page, downloadState, buttonWidth);
    if (page.owned && !app.games->IsDeleting())
        DrawOwnedDetails(ui, app, frame, page, downloadState);
    if (page.installed)
    {
        ImGui::SameLine();
        DrawInstalledDetails(ui, app, frame, *page.installed);
        if (updateWaits)
            DrawUpdateWaitNote(app);
        if (app.downloads && app.downloads->DesktopShortcutFailed(page.appid))
            DrawShortcutNotice(app, page.appid);
        DrawRefusedLaunchNotice(ui, app, *page.installed);
    }
    ImGui::PopID();
    ImGui::EndChild();
}
