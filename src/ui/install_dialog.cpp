// The install dialog (popup kInstallDialogId, opened by the dialog router after OpenInstallDialog): the
// title bar with its close button, the game's name, the shortcut options, then either the library
// folders with their drives and free space (a game) or the base game's folder (downloadable content),
// and the install and cancel buttons. Confirming hands the request to the game library's install queue.
// A folder that another user could change (the chosen library, a folder above it, its "common", or the
// base game's folder) is named under the folders with what to do about it, and the install button is greyed.
#include "ui/library_screens.h"
#include "ui/readable_colors.h"

#include "core/logger.h"
#include "games/download_manager.h"
#include "games/library_manager.h"
#include "online/ruzod_service.h"

#include "imgui_internal.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr float kButtonWidth = 145.0f;
constexpr float kButtonHeight = 30.0f;

// The base game's folder for downloadable content: the game library's answer, else a search of the
// library folders' "common" folders for the base game's folder name, else one more question.
std::string FindBaseGameFolder(UIApp& app, int baseAppid)
{
    GameManager& games = *app.games;
    std::string basePath = games.GetInstallPathForAppid(baseAppid);
    if (basePath.empty())
    {
        const std::optional<GameInfo> base = games.FindGameCopy(baseAppid);
        if (base && !base->apppath.empty())
            for (const LibraryFolder& folder : games.GetLibraryFolders())
            {
                const std::filesystem::path candidate = std::filesystem::path(folder.path) / "common" / base->apppath;
                std::error_code error;
                if (std::filesystem::is_directory(candidate, error))
                {
                    basePath = candidate.string();
                    LogMessage(LogLevel::Debug, "Manual search found base game at: %s", basePath.c_str());
                    break;
                }
            }
    }
    if (basePath.empty() && games.IsGameInstalled(baseAppid))
    {
        LogMessage(LogLevel::Warn, "IsGameInstalled=true but path not found, using fallback");
        basePath = games.GetInstallPathForAppid(baseAppid);
    }
    return basePath;
}

void DrawFolderList(UIController& ui, UIApp& app)
{
    LibraryScreensState& state = ui.library;
    std::vector<std::string> libraryFolders;
    if (app.games)
        for (const LibraryFolder& folder : app.games->GetLibraryFolders())
            libraryFolders.push_back(folder.path);
    std::error_code error;
    const bool defaultExists = !app.libraryPath.empty() && std::filesystem::is_directory(app.libraryPath, error);
    state.installLibraryPaths = BuildInstallFolderList(app.libraryPath, defaultExists, libraryFolders);
    state.installDrives.Request(state.installLibraryPaths, state.installDrivesStale);
    state.installDrivesStale = false;

    if (state.installLibraryPaths.empty())
    {
        ImGui::TextColored(FixedTextColor(app, FixedText::InstallNoFolders), "%s", app.Text("no_library_folders").c_str());
        return;
    }
    if (state.installLibraryIndex >= static_cast<int>(state.installLibraryPaths.size()) || state.installLibraryIndex < 0)
        state.installLibraryIndex = 0;
    for (std::size_t i = 0; i < state.installLibraryPaths.size(); ++i)
    {
        const std::string& path = state.installLibraryPaths[i];
        const DriveInfo* drive = state.installDrives.Find(path);
        if (!drive)
            RequestAnimationFrames(0.2f);  // (keep drawing until the worker has described the drive)
        // "<path> (<volume label>)", the drive's mount point and free space beside it once described; a
        // path longer than the row goes on over more lines, broken after its separators
        std::string label = path;
        if (drive && !drive->label.empty())
            label += " (" + drive->label + ")";
        label.resize(Utf8PrefixLength(label, 255));
        const float indent = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
        // (a blank in a folder's name is no place to break; the drive's label follows the path)
        const std::size_t pathEnd = std::min(path.size(), label.size());
        label = WrapPathWithNote(label.substr(0, pathEnd), label.size() > pathEnd + 1 ? label.substr(pathEnd + 1) : std::string(),
                                 ImGui::GetContentRegionAvail().x - indent,
                                 [](const std::string& line) { return ImGui::CalcTextSize(line.c_str()).x; });
        label += "##folder" + std::to_string(i);
        if (ImGui::RadioButton(label.c_str(), state.installLibraryIndex == static_cast<int>(i)))
            state.installLibraryIndex = static_cast<int>(i);
        // (the chosen folder in view where the list scrolls: the notice under the list may name it)
        const std::pair<int, float> shown{static_cast<int>(i), ImGui::GetWindowHeight()};
        if (state.installLibraryIndex == shown.first && state.installChosenInView != shown)
        {
            state.installChosenInView = shown;
            ImGui::ScrollToRectEx(ImGui::GetCurrentWindow(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()),
                                  ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent);
        }
        if (drive)
        {
            const std::string freeText =
                "(" + app.Text("free_space") + ": " + UIController::FormatSize(drive->freeBytes, SizeUnitsOf(app)) + ")";
            // (beside the row when it fits, else under it, level with the row's text; decided before the
            // cursor goes beside the row, which would lay out the gap after a row that ends near the edge)
            const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
            const float besideAt = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
            if (besideAt + ImGui::CalcTextSize(freeText.c_str()).x <= right)
                ImGui::SameLine();
            else
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
            ImGui::TextColored(FixedTextColor(app, FixedText::InstallFreeSpace), "%s", freeText.c_str());
        }
    }
}

// Under the folders: why the folder the installation would go into is refused, and what to do about it.
// True when it is (the install button then does nothing).
bool DrawRefusedFolder(UIApp& app, InstallTargetCheck& check, const std::string& target, bool isDlc)
{
    if (target.empty())
        return false;
    const platform::FolderResult& result = check.For(target, isDlc, ImGui::GetTime());
    if (!platform::IsTrustRefusal(result))
        return false;
    TextWrappedAtSeparators(FixedTextColor(app, FixedText::InstallFolderRefused), UntrustedFolderText(app, result.problems.front()));
    return true;
}

} // namespace

const platform::FolderResult& InstallTargetCheck::For(const std::string& newTarget, bool newIsDlc, double now)
{
    if (newTarget != target || newIsDlc != isDlc || checkedAt < 0.0 || now - checkedAt >= kRecheckSeconds)
    {
        target = newTarget;
        isDlc = newIsDlc;
        checkedAt = now;
        result = CheckInstallFolders(target, isDlc);
    }
    return result;
}

void UIController::DrawInstallDialog(UIApp& app)
{
    LibraryScreensState& state = library;
    InstallDialogState& dialog = state.installDialog;
    // (it grows to hold all it shows, a refused folder's notice with the buttons under it too, as far as the
    // launcher window has room: its content's height of the last frame is its least)
    const float contentHeight = DialogContentHeight(kInstallDialogId);
    PlaceDialog(kInstallDialogId, ImVec2(540, 380), ImGuiCond_Appearing, ImVec2(620, std::max(300.0f, contentHeight)),
                ImVec2(1000, FLT_MAX));
    if (!ImGui::BeginPopupModal(kInstallDialogId, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse))
        return;
    if (!app.games)
    {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    GameManager& games = *app.games;
    bool close = false;

    ImGui::BeginChild("InstallDialogTitleBar", ImVec2(0, 40), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    const std::string& heading = app.Text("install");
    const float regionWidth = ImGui::GetWindowWidth();
    ImGui::SetCursorPosX((regionWidth - ImGui::CalcTextSize(heading.c_str()).x) / 2.0f);
    ImGui::TextUnformatted(heading.c_str());
    ImGui::SameLine(regionWidth - 40.0f);
    if (ImGui::Button("\xC3\x97##close_install_dialog", ImVec2(30, 25)))
        close = true;
    ImGui::EndChild();

    ImGui::Dummy(ImVec2(0, 10));
    ImGui::PushFont(nullptr, 22.0f);
    ImGui::TextUnformatted(dialog.gameName.c_str());
    ImGui::PopFont();
    const std::optional<GameInfo> held = dialog.appid > 0 ? games.FindGameCopy(dialog.appid) : std::nullopt;
    if (held)
    {
        // (the size of a game already in the library: the figure the system has always shown here)
        ImGui::Text("%.2f %s", 1189085184.0 / 1073741824.0, app.Text("gb_short").c_str());
    }

    ImGui::Separator();
    ImGui::Checkbox(KeyLabel(app.Text("create_desktop_shortcut"), "create_desktop_shortcut").c_str(),
                    &dialog.createDesktopShortcut);
    ImGui::Checkbox(KeyLabel(app.Text("create_startmenu_shortcut"), "create_startmenu_shortcut").c_str(),
                    &dialog.createStartMenuShortcut);
    ImGui::Separator();

    const bool dlcMode = IsDlcInstallMode(dialog.contextDlcAppid, held);
    std::string basePath;
    ImGui::Text("%s:", app.Text("install_to").c_str());
    bool retarget = false;
    RuzodGame baseEntry;
    if (dlcMode)
    {
        basePath = FindBaseGameFolder(app, dialog.contextDlcAppid);
        if (basePath.empty())
        {
            ImGui::TextColored(FixedTextColor(app, FixedText::InstallBaseNotInstalled), "%s", app.Text("dlc_base_not_installed").c_str());
            bool found = false;
            if (app.ruzod)
                for (const RuzodGame& entry : app.ruzod->GetGames())
                    if (entry.appid == dialog.contextDlcAppid)
                    {
                        baseEntry = entry;
                        found = true;
                        break;
                    }
            if (found)
            {
                if (ImGui::Button(KeyLabel(app.Text("install_base_game"), "install_base_game").c_str()))
                    retarget = true;
            }
            else
            {
                ImGui::TextColored(FixedTextColor(app, FixedText::InstallBaseNotInStore), "%s", app.Text("dlc_base_not_in_store").c_str());
            }
        }
        else
        {
            TextWrappedAtSeparators(FixedTextColor(app, FixedText::InstallBaseFolder), basePath);
            ImGui::TextColored(FixedTextColor(app, FixedText::InstallWillInstallHere), "%s", app.Text("dlc_will_install_here").c_str());
        }
    }
    else
    {
        // (a list of its own, as tall as its folders where the launcher window has the room, else
        // scrolled: what the dialog shows under it stays in view; a little room above and below, where the
        // letters of its first and last lines reach past their lines; on the dialog's own background, which
        // its texts' colours are made to read on)
        const float above = ImGui::GetCursorScreenPos().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
        const float room = ImGui::GetMainViewport()->Size.y - 2.0f * kDialogMargin - above - dialog.heightUnderFolders -
                           ImGui::GetStyle().WindowPadding.y - ImGui::GetStyle().ItemSpacing.y;
        ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, std::max(2.0f * ImGui::GetFrameHeight(), room)));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, ImGui::GetStyle().FramePadding.y));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        ImGui::BeginChild("InstallFolders", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_AlwaysUseWindowPadding);
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
        DrawFolderList(*this, app);
        ImGui::EndChild();
    }
    const float underFolders = ImGui::GetCursorScreenPos().y;
    // (a folder another user could change is refused by the installation before anything is fetched; said
    // here at once, with the button that would start it greyed)
    const std::string target = dlcMode ? basePath
                                       : state.installLibraryPaths.empty()
                                             ? std::string()
                                             : state.installLibraryPaths[static_cast<std::size_t>(state.installLibraryIndex)];
    const bool refused = DrawRefusedFolder(app, state.installTargetCheck, target, dlcMode);

    ImGui::Dummy(ImVec2(0, 15));
    const bool mayInstall = (!dlcMode || !basePath.empty()) && !refused;
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - 2 * kButtonWidth - 10) / 2.0f);
    if (!mayInstall)
    {
        PushGreyedButtonColors(app, FixedText::InstallGreyedButton);
    }
    const bool installPressed =
        ImGui::Button(KeyLabel(app.Text("install"), "install_confirm").c_str(), ImVec2(kButtonWidth, kButtonHeight));
    if (!mayInstall)
        ImGui::PopStyleColor(4);
    if (installPressed && mayInstall)
    {
        if (dlcMode)
            dialog.installPath = basePath;
        else if (!state.installLibraryPaths.empty())
            dialog.installPath = state.installLibraryPaths[static_cast<std::size_t>(state.installLibraryIndex)];
        games.InstallGame(dialog.appid, dialog.gameName, dialog.installPath, dialog.createDesktopShortcut,
                          dialog.createStartMenuShortcut, dialog.contextDlcAppid);
        close = true;
    }
    ImGui::SameLine(0, 10);
    if (ImGui::Button(KeyLabel(app.Text("cancel"), "cancel").c_str(), ImVec2(kButtonWidth, kButtonHeight)))
        close = true;
    dialog.heightUnderFolders = ImGui::GetItemRectMax().y - underFolders;

    if (close || retarget)
    {
        dialogs.installDialogRequested = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    if (retarget)
    {
        // (the same dialog, now for the base game: isDlc keeps its value)
        const bool isDlc = dialog.isDlc;
        OpenInstallDialog(baseEntry.appid, baseEntry.title, 0, false);
        dialog.isDlc = isDlc;
    }
}
