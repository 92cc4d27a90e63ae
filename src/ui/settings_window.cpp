// The settings window: a modal popup (PopupTitle of "settings" and kSettingsPopupId, opened by the dialog
// router) with its own title bar "SettingsTitleBar" and "×", the tab list "left_pane" ("general", "colors",
// "storage") and the content pane "right_pane":
//   general: "##language_combo", "##theme_combo", "##default_section_combo", "autostart",
//            "always_ask_switch_account";
//   colors:  "use_custom_theme", one swatch per colour slot (named by the language pack), "reset_to_dark",
//            "reset_to_light";
//   storage: the storage manager (storage_manager.cpp).
// Every change takes effect at once; what is written when is said beside each control (the files are written
// on the background writer: a click never waits on the disk). A choice of language, theme or autostart is
// also stamped with its time and uploaded, and settings that arrive from the back end are adopted here,
// every frame, when they are the newer choice (see user_settings_service.h).
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

#include <ctime>

#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "core/style_slots.h"
#include "core/themes.h"
#include "games/shortcuts.h"
#include "online/user_settings_service.h"

namespace {

constexpr ImVec2 kSettingsSize(750.0f, 550.0f);
constexpr ImVec2 kSettingsLeastSize(600.0f, 400.0f);
constexpr ImVec2 kSettingsMostSize(850.0f, 700.0f);
constexpr float kTitleBarHeight = 40.0f;
constexpr float kTabListWidth = 150.0f;
constexpr float kBlockGap = 12.0f;

constexpr const char* kThemeKeys[ThemeId_COUNT] = {
    "theme_dark",
    "theme_light",
    "theme_blue",
    "theme_green",
    "theme_red",
    "theme_purple",
    "theme_orange",
    "theme_gray",
    "theme_discord",
    "theme_gradient_blue",
    "theme_gradient_sunset",
    "theme_gradient_ocean",
    "theme_gradient_monored",
    "theme_gradient_monogreen",
    "theme_gradient_monopurple",
    "theme_gradient_mixedcyanorange",
    "theme_gradient_mixedpinklime",
    "theme_gradient_crimsongold",
    "theme_rainbow",
    "theme_shifting",
    "theme_custom",
};
constexpr const char* kSectionKeys[] = {"section_ruzod", "section_library", "section_community", "section_profile"};
constexpr const char* kLanguageKeys[] = {"language_english", "language_russian"};
constexpr const char* kTabKeys[] = {"general", "colors", "storage"};
// The background writer's key of the autostart entry: the last choice is the one written.
constexpr const char* kAutoStartWriteKey = "autostart entry";

// A combo over language texts; true when the user picked another item (then `current` holds it).
template <std::size_t N>
bool TextCombo(const UIApp& app, const char* id, const char* const (&keys)[N], int& current)
{
    const int shown = current >= 0 && current < static_cast<int>(N) ? current : 0;
    bool changed = false;
    if (ImGui::BeginCombo(id, app.Text(keys[shown]).c_str()))
    {
        for (int i = 0; i < static_cast<int>(N); ++i)
        {
            if (ImGui::Selectable(KeyLabel(app.Text(keys[i]), keys[i]).c_str(), i == shown) && i != current)
            {
                current = i;
                changed = true;
            }
            if (i == shown)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    return changed;
}

void ApplyThemeNow(UIApp& app, int theme)
{
    if (app.applyTheme)
        app.applyTheme(theme);
}

void SetAutoStartEntry(UIApp& app, AccountScreensState& state, bool autoRun)
{
    if (state.setAutoStart)
        state.setAutoStart(autoRun);
    else
        QueueOrRun(app.writer, kAutoStartWriteKey, [autoRun] { SetAutoStart(autoRun); });
}

// The user chose a synced setting: it is stamped (the caller writes config.json) and sent to the back end.
void RecordSettingsChoice(UIApp& app)
{
    app.config->SetSettingsChangedAt(static_cast<std::int64_t>(std::time(nullptr)));
    if (app.userSettings)
        app.userSettings->StartUpload();
}

// Settings that arrived from the back end: adopted and switched to at once when they are the newer
// choice; the local choice is sent instead when it is the newer one.
void PumpArrivedSettings(UIApp& app, AccountScreensState& state)
{
    if (!app.userSettings)
        return;
    const std::optional<CloudSettings> arrived = app.userSettings->TakeArrivedSettings();
    if (!arrived)
        return;
    ConfigManager& config = *app.config;
    switch (ChooseSettingsSync(config.GetSettingsChangedAt(), *arrived))
    {
    case SettingsSync::Adopt:
    {
        const bool autoRunBefore = config.GetAutoRun();
        UserSettingsService::AdoptSettings(*arrived, config);
        if (app.language)
            app.language->SetLanguageById(config.GetLanguageSetting());
        ApplyThemeNow(app, config.GetTheme());
        if (config.GetAutoRun() != autoRunBefore)
            SetAutoStartEntry(app, state, config.GetAutoRun());
        LogMessage(LogLevel::Info, "Adopted the account's settings: theme %d, language %s", config.GetTheme(),
                   config.GetLanguageCode().c_str());
        break;
    }
    case SettingsSync::Upload:
        app.userSettings->StartUpload();
        break;
    case SettingsSync::Keep:
        break;
    }
}

void DrawGeneralTab(UIApp& app, AccountScreensState& state)
{
    ConfigManager& config = *app.config;
    // Language: the pack is reloaded at once; the window's title changes with it, so it closes.
    ImGui::TextUnformatted(app.Text("language").c_str());
    int language = app.language ? app.language->GetLanguageId() : 0;
    if (TextCombo(app, "##language_combo", kLanguageKeys, language))
    {
        if (app.language)
            app.language->SetLanguage(LanguageCodeFromId(language));
        config.SetLanguageSetting(language);
        RecordSettingsChoice(app);
        config.SaveConfig();
    }
    ImGui::Dummy(ImVec2(0.0f, kBlockGap));

    ImGui::TextUnformatted(app.Text("theme").c_str());
    int theme = config.GetTheme();
    if (TextCombo(app, "##theme_combo", kThemeKeys, theme))
    {
        config.SetTheme(theme);
        ApplyThemeNow(app, config.GetTheme());
        RecordSettingsChoice(app);
        config.SaveConfig();
    }
    ImGui::Dummy(ImVec2(0.0f, kBlockGap));

    // Start section: used at the next start; the section shown now stays.
    if (state.defaultSectionChoice < 0)
        state.defaultSectionChoice = config.GetUISettings().default_section;
    ImGui::TextUnformatted(app.Text("default_section").c_str());
    if (TextCombo(app, "##default_section_combo", kSectionKeys, state.defaultSectionChoice))
    {
        UISettings settings = config.GetUISettings();
        settings.default_section = state.defaultSectionChoice;
        config.SetUISettings(settings);
        config.SaveConfig();
    }
    ImGui::Dummy(ImVec2(0.0f, kBlockGap));

    bool autoRun = config.GetAutoRun();
    if (ImGui::Checkbox(KeyLabel(app.Text("autostart"), "autostart").c_str(), &autoRun))
    {
        config.SetAutoRun(autoRun);
        SetAutoStartEntry(app, state, autoRun);
        RecordSettingsChoice(app);
        config.SaveConfig();
    }
    ImGui::Dummy(ImVec2(0.0f, kBlockGap));

    bool ask = config.GetAlwaysAskSwitchAccount();
    if (ImGui::Checkbox(KeyLabel(app.Text("always_ask_switch_account"), "always_ask_switch_account").c_str(), &ask))
    {
        config.SetAlwaysAskSwitchAccount(ask);
        config.SaveConfig();
    }
    ImGui::Dummy(ImVec2(0.0f, kBlockGap));
}

// The custom colours become Dear ImGui's built-in dark or light set; the custom theme is switched on.
void ResetCustomColors(UIApp& app, bool light)
{
    ConfigManager& config = *app.config;
    const StyleSlotColors colors = BuiltInStyleSlotColors(light);
    Rgba* custom = config.GetCustomColors();
    for (int i = 0; i < kStyleSlotCount; ++i)
        custom[i] = colors[static_cast<std::size_t>(i)];
    config.SetUseCustomTheme(true);
    ApplyThemeNow(app, ThemeId_Custom);
}

void DrawColorsTab(UIApp& app)
{
    ConfigManager& config = *app.config;
    bool useCustom = config.GetUseCustomTheme();
    if (ImGui::Checkbox(KeyLabel(app.Text("use_custom_theme"), "use_custom_theme").c_str(), &useCustom))
    {
        config.SetUseCustomTheme(useCustom);
        ApplyThemeNow(app, useCustom ? static_cast<int>(ThemeId_Custom) : config.GetTheme());
        config.SaveCustomTheme();
    }
    ImGui::Separator();

    // Edits apply at once and switch the custom theme on; they reach the disk with the checkbox above.
    Rgba* custom = config.GetCustomColors();
    bool changed = false;
    for (int i = 0; i < kStyleSlotCount; ++i)
    {
        ImGui::PushID(i);
        const char* name = app.language ? app.language->GetColorName(i) : StyleSlotName(i);
        const std::string shown = name && *name ? name : StyleSlotName(i);
        // (the name beside the swatch wraps: some Russian names are wider than a small window's pane; the
        // picker still shows it as its title)
        changed |= ImGui::ColorEdit4((shown + "##color").c_str(), &custom[i].r,
                                     ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoLabel);
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(shown.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopID();
    }
    if (changed)
    {
        config.SetUseCustomTheme(true);
        ApplyThemeNow(app, ThemeId_Custom);
    }
    ImGui::Separator();
    if (ImGui::Button(KeyLabel(app.Text("reset_to_dark"), "reset_to_dark").c_str()))
        ResetCustomColors(app, false);
    ImGui::SameLine();
    if (ImGui::Button(KeyLabel(app.Text("reset_to_light"), "reset_to_light").c_str()))
        ResetCustomColors(app, true);
}

} // namespace

void UIController::DrawSettingsWindow(UIApp& app)
{
    // (the uninstall queue and the library folders move on whether the window is open or not)
    PumpStorageUninstalls(app);
    PumpLibraryFolderWork(app);
    if (!app.config)
        return;
    AccountScreensState& state = accountScreens;
    PumpArrivedSettings(app, state);
    // (each opening at the designed size, or the room a smaller launcher window has: a size kept from an
    // opening in a small window would leave it small in a large one)
    const std::string& title = app.Text("settings");
    const std::string popup = PopupTitle(title, kSettingsPopupId);
    PlaceDialog(popup.c_str(), kSettingsSize, ImGuiCond_Appearing, kSettingsLeastSize, kSettingsMostSize);
    if (!ImGui::BeginPopupModal(popup.c_str(), nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar))
        return;

    ImGui::BeginChild("SettingsTitleBar", ImVec2(0.0f, kTitleBarHeight), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    const float width = ImGui::GetWindowWidth();
    ImGui::SetCursorPosX((width - ImGui::CalcTextSize(title.c_str()).x) / 2.0f);
    ImGui::TextUnformatted(title.c_str());
    ImGui::SameLine(width - 40.0f);
    if (ImGui::Button("×##settings_close", ImVec2(30.0f, 25.0f)))
        ImGui::CloseCurrentPopup();
    ImGui::EndChild();

    ImGui::BeginChild("left_pane", ImVec2(kTabListWidth, 0.0f), ImGuiChildFlags_Borders);
    for (int i = 0; i < 3; ++i)
        if (ImGui::Selectable(KeyLabel(app.Text(kTabKeys[i]), kTabKeys[i]).c_str(), state.settingsTab == i))
            state.settingsTab = i;
    ImGui::EndChild();
    ImGui::SameLine();

    ImGui::BeginChild("right_pane", ImVec2(0.0f, ImGui::GetContentRegionAvail().y - 30.0f), ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysVerticalScrollbar);
    switch (state.settingsTab)
    {
    case 0:
        DrawGeneralTab(app, state);
        break;
    case 1:
        DrawColorsTab(app);
        break;
    case 2:
        DrawStorageSettings(app);
        break;
    default:
        break;
    }
    ImGui::EndChild();
    ImGui::EndPopup();
}
