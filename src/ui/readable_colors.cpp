// Accent colours kept readable on the theme in use (see readable_colors.h).
#include "ui/readable_colors.h"

#include "core/config_manager.h"
#include "core/themes.h"
#include "ui/ui_app.h"

// Hands ReadableOn every colour the theme can show under `surface` (more than one where a gradient
// lies behind), so the accent is fitted to all of them at once rather than to one.
ImVec4 ReadableAccent(const ImGuiStyle& style, int theme, ImVec4 accent, StyleSlot surface)
{
    const std::vector<ImVec4> surfaces = ThemeSurfaces(style, theme, surface);
    return ReadableOn(accent, surfaces);
}

std::vector<ImVec4> ThemeSurfacesInUse(const UIApp& app, StyleSlot surface)
{
    // When app.config is null the dark theme's surfaces are used, so the caller still gets colours
    // to fit against.
    const int theme = app.config ? app.config->GetTheme() : ThemeId_Dark;
    return ThemeSurfaces(ImGui::GetStyle(), theme, surface);
}

RowHighlight RowHighlightOf(bool selected, bool hovered, bool held)
{
    // Hover decides first, and held counts only on a hovered row: selected=true, hovered=false,
    // held=true gives Selected, as a row stops showing pressed once the mouse leaves it.
    if (hovered)
        return held ? RowHighlight::Pressed : RowHighlight::Hovered;
    return selected ? RowHighlight::Selected : RowHighlight::None;
}

std::vector<ImVec4> RowBackgrounds(const ImGuiStyle& style, std::span<const ImVec4> panel, RowHighlight highlight)
{
    // With no highlight the row's text stands on the panel itself, so the panel's colours come
    // back unchanged, one for one.
    if (highlight == RowHighlight::None)
        return std::vector<ImVec4>(panel.begin(), panel.end());
    // Selected is the only case left after Pressed and Hovered, so it falls through to
    // ImGuiCol_Header.
    const ImGuiCol slot = highlight == RowHighlight::Pressed   ? ImGuiCol_HeaderActive
                          : highlight == RowHighlight::Hovered ? ImGuiCol_HeaderHovered
                                                               : ImGuiCol_Header;
    std::vector<ImVec4> backgrounds;
    // The highlight is composited over each panel colour separately, so the result keeps one
    // background per panel colour: a gradient panel giving two surfaces gives two highlighted
    // backgrounds.
    for (const ImVec4& surface : panel)
        backgrounds.push_back(Composite(style.Colors[slot], surface));
    return backgrounds;
}

ImVec4 ReadableOnRow(const ImGuiStyle& style, int theme, ImVec4 design, RowHighlight highlight, int depth)
{
    // The panel's surfaces for a row `depth` child windows deep come first, the highlight goes
    // over each, and the design colour is then fitted to the whole set.
    return ReadableOn(design, RowBackgrounds(style, ThemeSurfaces(style, theme, StyleSlot_ChildBg, depth), highlight));
}

ImVec4 ReadableOnRow(const UIApp& app, ImVec4 design, RowHighlight highlight, int depth)
{
    // The same dark-theme fallback as ThemeSurfacesInUse when there is no configuration.
    return ReadableOnRow(ImGui::GetStyle(), app.config ? app.config->GetTheme() : ThemeId_Dark, design, highlight, depth);
}

//-----------------------------------------------------------------------------
// Texts in colours of their own
//-----------------------------------------------------------------------------

namespace {

// Turns 0–255 channels into Dear ImGui's 0–1 floats, alpha opaque unless given: Rgb8(0, 0, 0, 140)
// has alpha 140/255, about 0.55.
constexpr ImVec4 Rgb8(int r, int g, int b, int a = 255)
{
    return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                  static_cast<float>(a) / 255.0f);
}

constexpr ImVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
constexpr ImVec4 kOrange(1.0f, 0.5f, 0.0f, 1.0f);
constexpr ImVec4 kWarningRed(1.0f, 0.3f, 0.3f, 1.0f);

// (a screen's panel: a child window on the launcher's window; a dialog; a pane of the settings dialog)
constexpr TextGround kPanel{TextWindow::Launcher, 1};
// kDialog stands straight on the popup background; kSettingsPane is one child window inside a
// dialog, so ChildBg is laid over it once.
constexpr TextGround kDialog{TextWindow::Dialog, 0};
constexpr TextGround kSettingsPane{TextWindow::Dialog, 1};
// Backings left out stay {} with alpha 0, which GroundSurfaces skips, so On(kPanel, x) gives a
// ground with exactly one backing.
constexpr TextGround On(TextGround ground, ImVec4 backing, ImVec4 second = {}, ImVec4 third = {})
{
    ground.backings[0] = backing;
    ground.backings[1] = second;
    ground.backings[2] = third;
    return ground;
}

} // namespace

// Lookups index this table by the FixedText's value and never check an entry's own `text` field,
// so an entry out of order would hand its colour to another text.
const FixedTextStyle kFixedTexts[static_cast<int>(FixedText::Count)] = {
    {FixedText::GridInstalled, "grid card: installed", kAccentGreen, kPanel},
    {FixedText::GridNotInstalled, "grid card: not installed", kOrange, kPanel},
    {FixedText::GridFailed, "grid card: failed", kAccentRed, kPanel},
    {FixedText::GridPlayInfo, "grid card: play time and last played", ImVec4(0.8f, 0.8f, 0.8f, 1.0f), kPanel},
    {FixedText::GridNoImage, "grid card: no image", Rgb8(200, 200, 200), On(kPanel, Rgb8(60, 60, 70))},
    {FixedText::InstallNoFolders, "install: no library folders", kOrange, kDialog},
    {FixedText::InstallFreeSpace, "install: free space", ImVec4(0.6f, 0.6f, 0.6f, 1.0f), kDialog},
    {FixedText::InstallBaseNotInstalled, "install: base game not installed", kOrange, kDialog},
    {FixedText::InstallBaseNotInStore, "install: base game not in the store", kRed, kDialog},
    {FixedText::InstallBaseFolder, "install: base game's folder", ImVec4(0.8f, 0.8f, 0.8f, 1.0f), kDialog},
    {FixedText::InstallWillInstallHere, "install: will install here", ImVec4(0.5f, 0.8f, 1.0f, 1.0f), kDialog},
    {FixedText::InstallGreyedButton, "install: greyed install button", ImVec4(0.6f, 0.6f, 0.6f, 1.0f),
     On(kDialog, ImVec4(0.4f, 0.4f, 0.4f, 1.0f))},
    {FixedText::InstallFolderRefused, "install: refused folder", kRed, kDialog},
    {FixedText::DetailsInstallFailed, "game details: install failed", kRed, kDialog},
    {FixedText::PageInstallFailed, "page: install failed", kRed, kPanel},
    {FixedText::PageUpdateFailed, "page: update failed", kRed, kPanel},
    {FixedText::PageFavouriteHeart, "page: heart of a favourite", kAccentBlue,
     On(kPanel, kGlyphButton, kGlyphButtonHovered, kGlyphButtonActive)},
    {FixedText::PageSyncing, "page: play time syncing", ImVec4(1.0f, 1.0f, 0.0f, 1.0f), kPanel},
    {FixedText::PageSynced, "page: play time synced", kAccentGreen, kPanel},
    {FixedText::PageSyncError, "page: play time sync failed", kAccentRed, kPanel},
    {FixedText::PageShortcutNotice, "page: shortcut notice", kAccentOrange, kPanel},
    {FixedText::PageLaunchNotice, "page: launch notice", kAccentRed, kPanel},
    {FixedText::PageSpeedAxis, "page: speed graph's axis", Rgb8(200, 200, 200),
     [] {
         // The speed graph's axis sits on a black band at alpha 140 laid over the header image.
         TextGround ground = On(kPanel, Rgb8(0, 0, 0, 140));
         // This adds pure black and pure white under that band, so the axis colour is fitted to
         // whatever image shows through it.
         ground.overImage = true;
         return ground;
     }()},
    {FixedText::StoreNoConnection, "store: no connection", kOrange, kPanel},
    {FixedText::StoreCardTitle, "store card: title", ImVec4(0.95f, 0.95f, 0.95f, 1.0f), On(kPanel, Rgb8(40, 40, 50, 220))},
    {FixedText::StoreCardNoImage, "store card: no image", Rgb8(200, 200, 200), On(kPanel, Rgb8(80, 80, 90))},
    {FixedText::ProfileError, "profile: load failed", kRed, kPanel},
    {FixedText::ProfileAvatarError, "profile: avatar dialog or upload failed", kRed, TextGround{TextWindow::Launcher, 2}},
    {FixedText::StorageFolderDialogFailed, "storage: folder dialog failed", kRed, kSettingsPane},
    {FixedText::StorageFolderRefused, "storage: refused library folder", kRed, kSettingsPane},
    {FixedText::StorageCardTitle, "storage card: title", Rgb8(255, 255, 255), On(kSettingsPane, Rgb8(30, 30, 40))},
    {FixedText::StorageCardDetail, "storage card: size and last played", Rgb8(200, 200, 200, 200),
     On(kSettingsPane, Rgb8(30, 30, 40))},
    {FixedText::StorageCardNoImage, "storage card: no image", Rgb8(200, 200, 200, 180),
     On(kSettingsPane, Rgb8(70, 75, 90), Rgb8(40, 45, 60))},  // (the lightest and darkest corners of its gradient)
    {FixedText::StorageRemoveDeletesFolder, "storage: removing deletes the folder", kWarningRed, kDialog},
    {FixedText::StorageDeleteWarning, "storage: uninstall warning", kWarningRed, kDialog},
    {FixedText::LoginMessage, "sign-in: message", kRed, kDialog},
    {FixedText::UpdateDialogWarning, "dialogs: orange message", kAccentOrange, kDialog},
    {FixedText::GamesRunningGreyedButton, "running games: greyed OK", ImVec4(0.7f, 0.7f, 0.7f, 1.0f),
     On(kDialog, ImVec4(0.5f, 0.5f, 0.5f, 1.0f))},
    {FixedText::ChangelogMarkup, "changelog: words on its pane", Rgb8(255, 165, 0),
     On(kDialog, ImVec4(0.1f, 0.1f, 0.1f, 0.7f))},  // (the scroll pane's own background)
    {FixedText::SocialError, "social: error", kRed, TextGround{TextWindow::OwnWindow, 0}},
    {FixedText::SocialChatError, "social: chat error", kRed, TextGround{TextWindow::OwnWindow, 1}},
    {FixedText::SocialOnline, "social: online", ImVec4(0.0f, 1.0f, 0.0f, 1.0f), TextGround{TextWindow::OwnWindow, 0}},
};

std::vector<ImVec4> GroundSurfaces(const ImGuiStyle& style, int theme, const TextGround& ground)
{
    std::vector<ImVec4> surfaces;
    // A window of its own lies over the launcher's panels, so its WindowBg is composited over each
    // ChildBg surface of the theme rather than over the bare window background.
    if (ground.window == TextWindow::OwnWindow)
        for (const ImVec4& panel : ThemeSurfaces(style, theme, StyleSlot_ChildBg))
            surfaces.push_back(Composite(style.Colors[ImGuiCol_WindowBg], panel));
    else
        surfaces = ThemeSurfaces(style, theme, ground.window == TextWindow::Dialog ? StyleSlot_PopupBg : StyleSlot_WindowBg);
    // Each child layer composites ChildBg over every surface again: childDepth 2 applies it twice,
    // so a see-through ChildBg counts once per nested child.
    for (int layer = 0; layer < ground.childDepth; ++layer)
        for (ImVec4& surface : surfaces)
            surface = Composite(style.Colors[ImGuiCol_ChildBg], surface);
    if (ground.overImage)
    {
        // Black and white are the darkest and lightest colours an image can put under the text.
        surfaces.push_back(ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
        surfaces.push_back(ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    std::vector<ImVec4> backings;
    // A backing with alpha 0 stands for none, so only the backings the ground sets are kept.
    for (const ImVec4& backing : ground.backings)
        if (backing.w > 0.0f)
            backings.push_back(backing);
    // Without a backing the text stands straight on the window surfaces just built.
    if (backings.empty())
        return surfaces;
    std::vector<ImVec4> shown;
    // Every backing is composited over every surface, and the bare surfaces are dropped:
    // StorageCardNoImage's two backings on a gradient's two surfaces give four colours.
    for (const ImVec4& backing : backings)
        for (const ImVec4& surface : surfaces)
            shown.push_back(Composite(backing, surface));
    return shown;
}

ImVec4 ReadableWhere(const ImGuiStyle& style, int theme, ImVec4 design, FixedText text)
{
    // Only the entry's ground is read here; the colour fitted is `design`, so a colour carried by
    // changelog markup is fitted to ChangelogMarkup's pane.
    return ReadableOn(design, GroundSurfaces(style, theme, kFixedTexts[static_cast<int>(text)].ground));
}

ImVec4 FixedTextColor(const ImGuiStyle& style, int theme, FixedText text)
{
    // The designed colour from the same entry is the one fitted, so this is ReadableWhere on the
    // table's own colour.
    return ReadableWhere(style, theme, kFixedTexts[static_cast<int>(text)].design, text);
}

ImVec4 FixedTextColor(const UIApp& app, FixedText text)
{
    // Falls back to the dark theme when there is no configuration, as the other UIApp overloads
    // do.
    return FixedTextColor(ImGui::GetStyle(), app.config ? app.config->GetTheme() : ThemeId_Dark, text);
}

ImU32 FixedTextColorU32(const UIApp& app, FixedText text)
{
    // Packed to ImU32 for calls that take packed colours, such as draw-list calls.
    return ImGui::ColorConvertFloat4ToU32(FixedTextColor(app, text));
}

void PushGreyedButtonColors(const UIApp& app, FixedText text)
{
    // The greyed fill is the very backing the label's colour was fitted on in the table, so the
    // label reads on the fill pushed here.
    const ImVec4 greyed = FixedTextBacking(text);
    // One push per fill slot, the same colour for bare, hovered and pressed, so the button does
    // not react; with the text colour below that makes four pushes to pop.
    for (const ImGuiCol slot : kButtonFillSlots)
        ImGui::PushStyleColor(slot, greyed);
    ImGui::PushStyleColor(ImGuiCol_Text, FixedTextColor(app, text));
}

//-----------------------------------------------------------------------------
// Buttons in colours of their own
//-----------------------------------------------------------------------------

// (pressed lies between bare and hovered: it shows while the mouse button is held on the hovered button)
const FixedButtonStyle kFixedButtons[static_cast<int>(FixedButton::Count)] = {
    {FixedButton::PagePlay, "page: play",
     {ImVec4(0.0f, 0.6f, 0.0f, 1.0f), ImVec4(0.0f, 1.0f, 0.0f, 1.0f), ImVec4(0.0f, 0.8f, 0.0f, 1.0f)}, kPanel},
    {FixedButton::PageStop, "page: stop",
     {ImVec4(0.8f, 0.4f, 0.0f, 1.0f), ImVec4(1.0f, 0.6f, 0.0f, 1.0f), ImVec4(0.9f, 0.5f, 0.0f, 1.0f)}, kPanel},
    {FixedButton::PageUpdate, "page: update",
     {ImVec4(0.8f, 0.6f, 0.0f, 1.0f), ImVec4(1.0f, 0.8f, 0.0f, 1.0f), ImVec4(0.9f, 0.7f, 0.0f, 1.0f)}, kPanel},
    {FixedButton::PageInstall, "page: install",
     {ImVec4(0.3f, 0.6f, 1.0f, 1.0f), ImVec4(0.4f, 0.7f, 1.0f, 1.0f), ImVec4(0.35f, 0.65f, 1.0f, 1.0f)}, kPanel},
};

ImVec4 FixedButtonFill(const ImGuiStyle& style, int theme, FixedButton button, ButtonState state)
{
    const FixedButtonStyle& entry = kFixedButtons[static_cast<int>(button)];
    // (the style's alpha fades the fill and the label alike, as Dear ImGui draws a disabled button)
    ImVec4 fill = entry.fills[static_cast<int>(state)];
    // The label is the theme's own text colour; only the fill is moved to suit it.
    ImVec4 text = style.Colors[ImGuiCol_Text];
    // Both fill and label are faded by the style's alpha before fitting, so a button inside
    // BeginDisabled is checked as it is actually seen.
    fill.w *= style.Alpha;
    text.w *= style.Alpha;
    // The fill, not the text, is moved lighter or darker until the label reads on it over every
    // surface the button's ground can show.
    ImVec4 shown = FillReadableUnder(fill, text, GroundSurfaces(style, theme, entry.ground));
    // The designed alpha is put back because Dear ImGui multiplies by style.Alpha itself when it
    // draws; keeping the faded alpha would fade the fill twice.
    shown.w = entry.fills[static_cast<int>(state)].w;
    return shown;
}

void PushFixedButtonColors(const UIApp& app, FixedButton button)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const int theme = app.config ? app.config->GetTheme() : ThemeId_Dark;
    // The states go in ButtonState order, matching kButtonFillSlots, so each fill lands in its own
    // slot; the caller pops three.
    for (const ButtonState state : {ButtonState::Bare, ButtonState::Hovered, ButtonState::Pressed})
        ImGui::PushStyleColor(kButtonFillSlots[static_cast<int>(state)], FixedButtonFill(style, theme, button, state));
}
