// The launcher on the desktop: shortcuts that open a game's launch link "kzl://launch/<appid>", the icon
// file made for them, the autostart entry and safe file names. Folder sizes, relative dates, the version
// and ending a game's process are in games/game_helpers.h.
//
// Shortcuts and the autostart entry are desktop entries (".desktop" files): a game's desktop shortcut in
// the user's desktop folder, its menu entry in "<data home>/applications", the autostart entry
// "HalvaneLauncher.desktop" in "<config home>/autostart". Every value in them is escaped, so no title can
// add keys or change the command. Functions that reach the user's folders take a UserEnvironment in a
// second form; the plain form reads the process environment.
//
// The menu folder holds every program's entries, so a game's files are named by a fixed prefix and the
// appid ("halvane-launcher-game-<appid>.desktop"), never by its title (which is shown through the Name
// key): no title can replace another program's entry, the launch-link handler or another game's file.
// A desktop file that is not ours (its command does not open that game's launch link) is never
// overwritten or deleted.
//
// None of these keep state; all may run on any thread except LoadExeIconTexture (UI thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paths.h"

class GameManager;

// "kzl://launch/" followed by the appid.
std::string LaunchLink(int appid);

// `name` without \ / : * ? " < > | and control characters; "Game" when nothing is left.
std::string SanitizeFileName(const std::string& name);

//-----------------------------------------------------------------------------------------------------------
// Desktop entries
//-----------------------------------------------------------------------------------------------------------

struct DesktopEntry
{
    std::string name;       // shown to the user
    std::string exec;       // the command line as the file holds it: each argument from DesktopExecArgument
    std::string icon;       // icon file; empty: no "Icon" key
};

// The text of an application entry: "[Desktop Entry]", Type, Version, Name, Exec, Icon (when given) and
// Terminal=false, one per line; Name and Icon escaped as string values (platform/url_scheme.h).
std::string BuildDesktopEntry(const DesktopEntry& entry);

// Writes an entry titled `title` that opens `url` through xdg-open (mode 0755, which desktops require of
// launchers on the desktop), replacing the file atomically. False (logged) when it cannot be written.
bool WriteUrlShortcut(const std::string& path, const std::string& title, const std::string& url,
                      const std::string& iconPath);

//-----------------------------------------------------------------------------------------------------------
// Game shortcuts
//-----------------------------------------------------------------------------------------------------------

// The file name of a game's desktop shortcut and menu entry.
std::string GameShortcutFileName(int appid);
// Whether `path` is a desktop file (not a link) that the launcher wrote for `appid`: its Exec key opens
// that game's launch link.
bool IsGameShortcutFile(const std::string& path, int appid);
// Removes the game's desktop shortcut and menu entry, and those that earlier versions named after the
// safe title, each only when it is ours (IsGameShortcutFile). Logs "Deleted desktop shortcut: %s" and
// "Deleted Start Menu shortcut: %s".
void RemoveGameShortcuts(int appid, const std::string& title);
void RemoveGameShortcuts(int appid, const std::string& title, const platform::UserEnvironment& env);

// "<desktop>/<GameShortcutFileName>" opening the game's launch link, titled after the game, with the
// game's "icon.ico" (made from its cached icon image) when there is one. False without a game library,
// when the desktop folder is missing, when a file of that name is not ours or cannot be written.
bool CreateDesktopShortcut(int appid, const std::string& title, GameManager* gameManager);
bool CreateDesktopShortcut(int appid, const std::string& title, GameManager* gameManager,
                           const platform::UserEnvironment& env);
// "<data home>/applications/<GameShortcutFileName>" (the folder is created when missing), with the game's
// cached icon image when there is one; the same rules.
bool CreateStartMenuShortcut(int appid, const std::string& title, GameManager* gameManager);
bool CreateStartMenuShortcut(int appid, const std::string& title, GameManager* gameManager,
                             const platform::UserEnvironment& env);

// "<cache>/games/<appid>/icon.ico": returned at once when it exists, else converted (FreeImage, 32 bits,
// the image's own size; a picture larger than an icon holds is scaled down to 256 pixels, one that is not
// square is centred on a transparent square) from the first of "icon" + ".png", ".jpg", ".jpeg", ".webp". Empty when there is
// no source or the conversion fails (logged), or for an empty cache folder or an appid below 1.
std::string ConvertIconToIco(int appid, const std::string& cacheFolder);
// The first existing "<cache>/games/<appid>/icon" + ".png", ".jpg", ".jpeg", ".webp", ".ico"; empty when
// none exists, for an empty cache folder or an appid below 1.
std::string FindCachedIcon(int appid, const std::string& cacheFolder);

//-----------------------------------------------------------------------------------------------------------
// Autostart and icons
//-----------------------------------------------------------------------------------------------------------

// Writes (true) or deletes (false) "<config home>/autostart/HalvaneLauncher.desktop", which starts the
// launcher's executable without arguments. Nothing is reported.
void SetAutoStart(bool enable);
void SetAutoStart(bool enable, const platform::UserEnvironment& env, const std::string& executablePath);

// Windows executables carry their icons in resources that nothing here reads: always 0, and the screens
// draw their default icon.
std::uint32_t LoadExeIconTexture(const std::string& path);
