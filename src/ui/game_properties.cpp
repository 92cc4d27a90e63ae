// The game properties window (popup PopupTitle(text of "game_properties", kGamePropertiesPopupId), opened
// by the dialog router while dialogs.propertiesGame is set): a header with the close button, then the
// tabs general (title, appid, company, created, version), location (path, size on disk measured off the
// UI thread, browse) and options (language, command line, run as administrator) with save and cancel.
// The window follows its copy of the game (a game copied into a second library folder has a record per
// folder, each with its own folder and size): when a rescan moves the record it follows, when the record
// leaves the list the window closes.
#include "ui/library_screens.h"

#include <cstring>

namespace {

// The window keeps one size whatever its tab and game, and opens at the same place, centred on the
// launcher's window: an auto-sized window grew and shrank from tab to tab and, centred on the size it had
// when it last closed, opened somewhere else each time.
constexpr float kPropertiesWidth = 480.0f;

// Tall enough for the tallest tab, options (two labels, the combo, the command line, a separator and the
// check box), with the header above and the save and cancel row below; a longer path scrolls.
ImVec2 PropertiesWindowSize()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float row = ImGui::GetFrameHeightWithSpacing();
    const float separator = 1.0f + style.ItemSpacing.y;
    const float tab = 2.0f * line + 3.0f * row + separator;
    return ImVec2(kPropertiesWidth, 2.0f * style.WindowPadding.y + row + separator + row + tab + separator + row);
}

// A tab's content, on the window's own background: all the room above the separator and the button row.
void BeginTabContent()
{
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::BeginChild("##tab", ImVec2(0.0f, -(ImGui::GetFrameHeightWithSpacing() + 1.0f + ImGui::GetStyle().ItemSpacing.y)));
    ImGui::PopStyleColor();
}

void CloseProperties(UIController& ui)
{
    ui.dialogs.propertiesGame.reset();
    ImGui::CloseCurrentPopup();
}

void DrawGeneralTab(UIApp& app, const GameInfo& game)
{
    const auto orDash = [](const std::string& value) { return value.empty() ? std::string("-") : value; };
    ImGui::Text("%s: %s", app.Text("title_label").c_str(), game.title.c_str());
    ImGui::Text("%s: %d", app.Text("appid_label").c_str(), game.appid);
    ImGui::Separator();
    ImGui::Text("%s: %s", app.Text("company_label").c_str(), orDash(game.company).c_str());
    ImGui::Text("%s: %s", app.Text("created_label").c_str(), orDash(game.created).c_str());
    ImGui::Text("%s: %s", app.Text("version_label").c_str(), orDash(game.version).c_str());
}

void DrawLocationTab(UIController& ui, UIApp& app, GameInfo& game)
{
    const std::string folder = FolderOfPath(game.exePath);
    if (!game.sizeComputed && !folder.empty())
    {
        // (measured on a worker; the record takes the size once the walk has ended)
        ui.library.folderSizes.Request(folder);
        std::uint64_t bytes = 0;
        if (ui.library.folderSizes.Result(folder, bytes))
        {
            game.sizeOnDisk = bytes;
            game.sizeComputed = true;
        }
        else
            RequestAnimationFrames(0.2f);
    }
    ImGui::PushFont(nullptr, 16.0f);
    ImGui::Text("%s:", app.Text("path_label").c_str());
    // (wrapped at 300 pixels right of the cursor as the other paths are, after a separator: never inside a
    // folder's name, a blank in it included)
    const std::string path = WrapPathAtSeparators(game.exePath, 300.0f,
                                                  [](const std::string& line) { return ImGui::CalcTextSize(line.c_str()).x; });
    ImGui::TextUnformatted(path.c_str());
    if (game.sizeComputed)
        ImGui::Text("%s: %.2f %s", app.Text("disk_space_label").c_str(), static_cast<double>(game.sizeOnDisk) / 1048576.0,
                    app.Text("mb_short").c_str());
    else
        ImGui::Text("%s: ...", app.Text("disk_space_label").c_str());
    ImGui::PopFont();
    if (ImGui::Button(KeyLabel(app.Text("browse"), "browse").c_str()) && !folder.empty())
        OpenFolder(app, folder);
}

void DrawOptionsTab(UIApp& app, GameInfo& game)
{
    ImGui::Text("%s:", app.Text("language_label").c_str());
    const std::vector<std::string> items = {app.Text("default_language"), app.Text("russian"), app.Text("english")};
    const int current = LanguageItemIndex(game.language, items);
    if (ImGui::BeginCombo("##language", items[static_cast<std::size_t>(current)].c_str()))
    {
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(items[i].c_str(), static_cast<int>(i) == current))
                game.language = items[i];
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::Text("%s:", app.Text("command_line").c_str());
    char buffer[1024];
    // (a longer command line written by hand shows its first 1023 bytes and stays whole until edited)
    const std::size_t length = Utf8PrefixLength(game.commandLine, sizeof(buffer) - 1);
    std::memcpy(buffer, game.commandLine.data(), length);
    buffer[length] = '\0';
    if (ImGui::InputText("##cmdline", buffer, sizeof(buffer)))
        game.commandLine = buffer;
    ImGui::Separator();
    ImGui::Checkbox(KeyLabel(app.Text("run_as_admin"), "run_as_admin").c_str(), &game.runAsAdmin);
}

} // namespace

void UIController::DrawGameProperties(UIApp& app)
{
    if (!app.games)
        return;
    GameManager& games = *app.games;
    std::vector<GameInfo>& list = games.GetGames();
    const int index = dialogs.propertiesGame ? IndexOfCopy(list, *dialogs.propertiesGame) : -1;
    const std::string popupId = PopupTitle(app.Text("game_properties"), kGamePropertiesPopupId);
    if (index < 0)
    {
        // (the game left the list: the window closes)
        dialogs.propertiesGame.reset();
        return;
    }
    GameInfo& game = list[static_cast<std::size_t>(index)];

    PlaceDialog(popupId.c_str(), PropertiesWindowSize(), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(popupId.c_str(), nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize))
    {
        dialogs.propertiesGame.reset();
        return;
    }
    ImGui::PushID(game.appid);
    ImGui::TextUnformatted(app.Text("game_properties").c_str());
    const std::string closeLabel = KeyLabel(app.Text("close_button"), "close_button");
    const float closeWidth = ImGui::CalcTextSize(closeLabel.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    // (right-aligned to the content width, at least past the header text)
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowWidth() - closeWidth - ImGui::GetStyle().WindowPadding.x));
    bool closed = false;
    if (ImGui::Button(closeLabel.c_str()))
    {
        CloseProperties(*this);
        closed = true;
    }
    ImGui::Separator();

    bool optionsSelected = false;
    if (!closed && ImGui::BeginTabBar("PropertiesTabs"))
    {
        if (ImGui::BeginTabItem(KeyLabel(app.Text("general"), "general").c_str()))
        {
            BeginTabContent();
            DrawGeneralTab(app, game);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem(KeyLabel(app.Text("location"), "location").c_str()))
        {
            BeginTabContent();
            DrawLocationTab(*this, app, game);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem(KeyLabel(app.Text("options"), "options").c_str()))
        {
            optionsSelected = true;
            BeginTabContent();
            DrawOptionsTab(app, game);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::Separator();
    if (!closed && optionsSelected)
    {
        if (ImGui::Button(KeyLabel(app.Text("save"), "save").c_str()))
        {
            ShareSettingsWithCopies(list, game);
            games.SaveGameConfigs();
            CloseProperties(*this);
        }
        ImGui::SameLine();
        if (ImGui::Button(KeyLabel(app.Text("cancel"), "cancel").c_str()))
            CloseProperties(*this);
    }
    ImGui::PopID();
    ImGui::EndPopup();
}
