// The launcher's accent colours (installed and running green, favourites yellow, update blue, warning
// orange) and the glyph buttons' backing, and how each is kept readable on the theme in use: an accent is
// moved towards black or white just far enough to reach the contrast every text needs (core/themes.h).
#pragma once

#include "imgui.h"

#include "core/style_slots.h"

#include <span>
#include <vector>

inline constexpr ImVec4 kAccentGreen(0.0f, 1.0f, 0.0f, 1.0f);
inline constexpr ImVec4 kAccentYellow(1.0f, 0.8f, 0.2f, 1.0f);
inline constexpr ImVec4 kAccentBlue(0.3f, 0.6f, 1.0f, 1.0f);
inline constexpr ImVec4 kAccentOrange(243.0f / 255.0f, 165.0f / 255.0f, 5.0f / 255.0f, 1.0f);
inline constexpr ImVec4 kAccentRed(1.0f, 0.0f, 0.0f, 1.0f);
// The see-through backings of the game page's gear and heart buttons, bare, hovered and pressed; their
// glyphs take the theme's text colour, which is readable on them (the heart of a favourite: kFixedTexts).
inline constexpr ImVec4 kGlyphButton(0.2f, 0.2f, 0.2f, 0.3f);
inline constexpr ImVec4 kGlyphButtonHovered(0.4f, 0.4f, 0.4f, 0.5f);
inline constexpr ImVec4 kGlyphButtonActive(0.6f, 0.6f, 0.6f, 0.6f);

// `accent` readable on the `surface` slot of `style` under `theme` (its gradient, if any, behind).
ImVec4 ReadableAccent(const ImGuiStyle& style, int theme, ImVec4 accent, StyleSlot surface = StyleSlot_ChildBg);
struct UIApp;
// The colours text drawn on the `surface` slot can stand on, under the current style and the theme the
// configuration holds (ThemeSurfaces).
std::vector<ImVec4> ThemeSurfacesInUse(const UIApp& app, StyleSlot surface);

// What a selectable row paints under its text, as Dear ImGui's Selectable does: the pressed row's
// highlight over the hovered one's, the hovered one's over the selected one's, else nothing.
enum class RowHighlight
{
    None,
    Selected,  // ImGuiCol_Header
    Hovered,   // ImGuiCol_HeaderHovered
    Pressed,   // ImGuiCol_HeaderActive
};
RowHighlight RowHighlightOf(bool selected, bool hovered, bool held);
// What a row's text stands on: each of `panel` (the surfaces of the panel the row lies in), with the
// highlight's colour of `style` drawn over it.
std::vector<ImVec4> RowBackgrounds(const ImGuiStyle& style, std::span<const ImVec4> panel, RowHighlight highlight);
// A row's colour (grey not installed, red failed, green running, ...) readable on the row under `theme`
// with this highlight, the row lying in `depth` child windows inside one another (each lays its
// see-through background over the one below): kept where it reads, else made lighter or darker just far
// enough (ReadableOn), so it keeps its hue.
ImVec4 ReadableOnRow(const ImGuiStyle& style, int theme, ImVec4 design, RowHighlight highlight, int depth);
// The same on the current style and the theme the configuration holds.
ImVec4 ReadableOnRow(const UIApp& app, ImVec4 design, RowHighlight highlight, int depth);

//-----------------------------------------------------------------------------
// Texts in colours of their own
//-----------------------------------------------------------------------------
// Every text the screens draw in a colour of their own rather than the theme's (an error in red, the
// grid card's play time in light grey, a store card's title on its dark card) reads its colour from the
// table kFixedTexts, which names what the text stands on; the colour drawn is the designed one where it
// reads on every colour that can be under it, else moved just far enough (ReadableOn), so it keeps its
// hue. One table for all of them lets one sweep over it and the themes cover every such text. (The
// list's rows and the title bar change their colours with their state: ReadableOnRow, title_bar.h.)
enum class FixedText
{
    GridInstalled,            // a grid card's status
    GridNotInstalled,
    GridFailed,
    GridPlayInfo,             // a hovered grid card's "You played" and "Last played"
    GridNoImage,              // on the grey box of a card without a cover
    InstallNoFolders,         // the install dialog
    InstallFreeSpace,
    InstallBaseNotInstalled,
    InstallBaseNotInStore,
    InstallBaseFolder,
    InstallWillInstallHere,
    InstallGreyedButton,      // the install button while it can do nothing
    InstallFolderRefused,     // a folder others could change, under the folders
    DetailsInstallFailed,     // the store's game details
    PageInstallFailed,        // a game's page
    PageUpdateFailed,
    PageFavouriteHeart,
    PageSyncing,
    PageSynced,
    PageSyncError,
    PageShortcutNotice,
    PageLaunchNotice,
    PageSpeedAxis,            // the download's speed graph, over the header image where there is one
    StoreNoConnection,
    StoreCardTitle,
    StoreCardNoImage,
    ProfileError,
    ProfileAvatarError,
    StorageFolderDialogFailed,  // the settings' storage tab
    StorageFolderRefused,
    StorageCardTitle,
    StorageCardDetail,
    StorageCardNoImage,
    StorageRemoveDeletesFolder,
    StorageDeleteWarning,
    LoginMessage,
    UpdateDialogWarning,      // the update, log-out and running-games dialogs' orange texts
    GamesRunningGreyedButton,
    ChangelogMarkup,          // the changelog's words on its dark pane (a colour may come with the text)
    SocialError,              // the social windows
    SocialChatError,          // in the chat's messages
    SocialOnline,
    Count,
};

// The window a text is in: the launcher's, a dialog or popup, or a window of its own, which lies over the
// launcher's panels.
enum class TextWindow
{
    Launcher,
    Dialog,
    OwnWindow,
};

// What a text stands on: the background of the window it is in, the child windows between (each laying
// its ChildBg over the one below), then the backings the screen itself lays under the text (a card, a
// button in each of its states; alpha 0: none), over an image where one may be (any colour, black to
// white).
struct TextGround
{
    TextWindow window = TextWindow::Launcher;
    int childDepth = 0;
    ImVec4 backings[3] = {};
    bool overImage = false;
};

struct FixedTextStyle
{
    FixedText text;
    const char* name;
    ImVec4 design;
    TextGround ground;
};

// One entry for each FixedText, in its order.
extern const FixedTextStyle kFixedTexts[static_cast<int>(FixedText::Count)];
// The first backing of `text`'s ground: the colour of the card or button the screen draws under it.
inline ImVec4 FixedTextBacking(FixedText text)
{
    return kFixedTexts[static_cast<int>(text)].ground.backings[0];
}

// Every colour `ground` can show under a text in `style` under `theme`.
std::vector<ImVec4> GroundSurfaces(const ImGuiStyle& style, int theme, const TextGround& ground);
// The colour to draw `text` in: its designed colour readable on its ground.
ImVec4 FixedTextColor(const ImGuiStyle& style, int theme, FixedText text);
// The same on the current style and the theme the configuration holds.
ImVec4 FixedTextColor(const UIApp& app, FixedText text);
ImU32 FixedTextColorU32(const UIApp& app, FixedText text);
// A colour that comes with the text (the changelog's markup) readable where `text` stands.
ImVec4 ReadableWhere(const ImGuiStyle& style, int theme, ImVec4 design, FixedText text);
// Pushes the colours of a greyed button that does nothing, bare, hovered and pressed alike: the first
// backing of `text`'s ground, and `text`'s colour for its label (four colours to pop).
void PushGreyedButtonColors(const UIApp& app, FixedText text);

//-----------------------------------------------------------------------------
// Buttons in colours of their own
//-----------------------------------------------------------------------------
// The buttons the screens fill with colours of their own under a label in the theme's text colour (the
// game page's actions: Play green, Stop and Update orange, Install blue) take their fills, bare, hovered
// and pressed, from the table kFixedButtons: each designed fill where the label reads on it as drawn,
// else made lighter or darker just far enough (FillReadableUnder), so it keeps its hue. One table for all
// of them lets one sweep over it and the themes cover every such button.
enum class FixedButton
{
    PagePlay,
    PageStop,
    PageUpdate,
    PageInstall,
    Count,
};

// A button's states, in the order of its fills.
enum class ButtonState
{
    Bare,     // ImGuiCol_Button
    Hovered,  // ImGuiCol_ButtonHovered
    Pressed,  // ImGuiCol_ButtonActive
};
inline constexpr ImGuiCol kButtonFillSlots[] = {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive};

struct FixedButtonStyle
{
    FixedButton button;
    const char* name;
    ImVec4 fills[3];    // (by ButtonState)
    TextGround ground;  // (what lies under the button; its backings unused)
};

// One entry for each FixedButton, in its order.
extern const FixedButtonStyle kFixedButtons[static_cast<int>(FixedButton::Count)];

// The fill `button` shows in `state` under a label in `style`'s text colour, on `theme`, both drawn at the
// style's alpha (a disabled button's, fainter, reads too).
ImVec4 FixedButtonFill(const ImGuiStyle& style, int theme, FixedButton button, ButtonState state);
// Pushes `button`'s three fills for the current style and the theme the configuration holds (three colours
// to pop); a button that may be disabled pushes them inside its BeginDisabled.
void PushFixedButtonColors(const UIApp& app, FixedButton button);
