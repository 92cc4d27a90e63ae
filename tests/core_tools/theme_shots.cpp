// Renders a launcher-like screen in every colour theme and saves one PNG per theme, for looking at the
// themes. Needs a display (Xvfb is enough):
//
//   xvfb-run -a -s "-screen 0 1280x800x24" theme_shots <output folder> [<locales folder>]
//
// The files are "theme_00_dark.png" to "theme_20_custom.png". With a locales folder the labels come from
// the Russian language pack, so Cyrillic text is seen in every theme too. Theme 20 is shown with the
// custom colours switched on and set to Dear ImGui's light set with a red accent.
//
// [SECTION] Screen
// [SECTION] Program

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include "gl_window.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/themes.h"

namespace {

// Window size in logical units; the tooltip position in DrawScreen is derived from these same two
// numbers.
constexpr int kWidth = 1024;
constexpr int kHeight = 640;

// Indexed by theme number, so the order must follow the theme numbering. The entries serve as
// language-pack keys for the title and as the source of the file names.
const char* const kThemeKeys[ThemeId_COUNT] = {
    "theme_dark", "theme_light", "theme_blue", "theme_green", "theme_red", "theme_purple", "theme_orange",
    "theme_gray", "theme_discord", "theme_gradient_blue", "theme_gradient_sunset", "theme_gradient_ocean",
    "theme_gradient_monored", "theme_gradient_monogreen", "theme_gradient_monopurple",
    "theme_gradient_mixedcyanorange", "theme_gradient_mixedpinklime", "theme_gradient_crimsongold",
    "theme_rainbow", "theme_shifting", "theme_custom",
};

//-----------------------------------------------------------------------------
// [SECTION] Screen
//-----------------------------------------------------------------------------

// A label from the language pack, or the key itself when there is no pack.
struct Labels
{
    // Null when no locales folder was given, in which case every label falls back to its key.
    const LanguageManager* languages = nullptr;

    const char* operator()(const char* key) const
    {
        // A key with empty text in the pack also shows as the key itself, so a missing translation
        // stays visible in the pictures.
        if (languages == nullptr || languages->Get(key).empty())
            return key;
        return languages->Get(key).c_str();
    }
};

// Builds one full-screen frame using many widget kinds, so most style colours appear in a single
// picture. It must run between a new ImGui frame and ImGui::Render.
void DrawScreen(int theme, const Labels& text)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Themes 8 through 19 (theme_discord to theme_shifting in kThemeKeys) get a four-corner
    // gradient on the background draw list, behind the window. The other themes show only the
    // window background.
    if (theme >= 8 && theme <= 19)
    {
        const std::array<ImU32, 4> corners = ConfigManager::GetGradientColors(theme);
        // Dear ImGui reads the corners as upper-left, upper-right, bottom-right and bottom-left,
        // in that order.
        ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(viewport->Pos, viewport->Pos + viewport->Size, corners[0],
                                                                corners[1], corners[2], corners[3]);
    }
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("Launcher", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);

    // Title bar and navigation.
    ImGui::BeginChild("TitleBar", ImVec2(0, 40), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_MenuBar);
    if (ImGui::BeginMenuBar())
    {
        ImGui::TextUnformatted("KZL");
        ImGui::SameLine(ImGui::GetWindowWidth() / 2 - 60);
        // Shows the theme number beside its name, so each picture can be matched to its file.
        ImGui::Text("%s  [%d] %s", text("app_name"), theme, text(kThemeKeys[theme]));
        ImGui::EndMenuBar();
    }
    ImGui::EndChild();
    const char* sections[] = { "ruzod", "library", "community", "profile" };
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            ImGui::SameLine();
        // Only the second button is drawn in the active-button colour, so one picture shows both
        // the plain and the active shade.
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(i == 1 ? ImGuiCol_ButtonActive : ImGuiCol_Button));
        ImGui::Button(text(sections[i]), ImVec2(155, 30));
        ImGui::PopStyleColor();
    }

    // Left panel: the game list.
    ImGui::BeginChild("LeftPanel", ImVec2(300, 0), ImGuiChildFlags_Borders);
    // Static, so typed text would survive across frames and themes; nothing types here, so the
    // hint stays visible.
    static char filter[64] = "";
    ImGui::InputTextWithHint("##filter", text("search_placeholder"), filter, sizeof filter);
    ImGui::Separator();
    // ImGuiCond_Always forces both headers open on every frame, so their rows appear whatever open
    // state ImGui kept.
    ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    if (ImGui::CollapsingHeader(text("favorites")))
    {
        ImGui::Selectable("Stellar Frontier", true);
        ImGui::Selectable("Quiet Harbour");
    }
    ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    if (ImGui::CollapsingHeader(text("all_games")))
    {
        const char* games[] = { "Ashen Roads", "Blue Meridian", "Copper Hollow", "Drift Circuit", "Ember Vale",
                                "Frostline", "Glass Orchard", "Harbor Lights", "Iron Tide", "Jade Lantern" };
        for (const char* game : games)
            ImGui::Selectable(game, std::string(game) == "Drift Circuit");
    }
    ImGui::EndChild();
    ImGui::SameLine();

    // Right panel: game page, settings-like controls, a table and graphs.
    ImGui::BeginChild("RightPanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::TextUnformatted("Stellar Frontier");
    ImGui::TextDisabled("%s: 12 %s 40 %s", text("you_played"), text("hours_short"), text("minutes_short"));
    ImGui::Button(text("play"), ImVec2(200, 36));
    ImGui::SameLine();
    ImGui::Button(text("properties"), ImVec2(0, 36));
    ImGui::SameLine();
    // The update button borrows the hovered colour, so that shade shows without a mouse over it.
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonHovered));
    ImGui::Button(text("update"), ImVec2(0, 36));
    ImGui::PopStyleColor();
    ImGui::ProgressBar(0.62f, ImVec2(300, 0));
    if (ImGui::BeginTabBar("Tabs"))
    {
        if (ImGui::BeginTabItem(text("general")))
            ImGui::EndTabItem();
        if (ImGui::BeginTabItem(text("colors")))
            ImGui::EndTabItem();
        if (ImGui::BeginTabItem(text("storage")))
            ImGui::EndTabItem();
        ImGui::EndTabBar();
    }
    // Statics keep the widget values between frames. With no input they keep these start values,
    // so every theme shows the same checked, unchecked and slider states.
    static bool autostart = true;
    static bool ask = false;
    static int section = 1;
    static float scale = 0.6f;
    ImGui::Checkbox(text("autostart"), &autostart);
    ImGui::SameLine();
    ImGui::Checkbox(text("always_ask_switch_account"), &ask);
    ImGui::RadioButton(text("section_ruzod"), &section, 0);
    ImGui::SameLine();
    ImGui::RadioButton(text("section_library"), &section, 1);
    ImGui::SetNextItemWidth(250);
    ImGui::SliderFloat("##scale", &scale, 0.0f, 1.0f);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", text("never"));
    ImGui::SeparatorText(text("my_games"));
    if (ImGui::BeginTable("Games", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg, ImVec2(0, 110)))
    {
        ImGui::TableSetupColumn(text("title_label"));
        ImGui::TableSetupColumn(text("size"));
        ImGui::TableSetupColumn(text("last_played"));
        ImGui::TableHeadersRow();
        const char* rows[][3] = { { "Ashen Roads", "12.4 GB", "21.05.2025" }, { "Blue Meridian", "3.1 GB", "02.03.2025" },
                                  { "Copper Hollow", "48.0 GB", "11.01.2025" } };
        for (const auto& row : rows)
        {
            ImGui::TableNextRow();
            for (int c = 0; c < 3; ++c)
            {
                ImGui::TableSetColumnIndex(c);
                ImGui::TextUnformatted(row[c]);
            }
        }
        ImGui::EndTable();
    }
    static const float speeds[] = { 1, 3, 2, 5, 7, 6, 9, 8, 11, 10, 12, 9, 13, 15, 14 };
    // The fixed range of 0 to 16 holds the largest sample, 15, and stops the plots from rescaling.
    // The histogram uses the same data and range.
    ImGui::PlotLines("##speed", speeds, IM_ARRAYSIZE(speeds), 0, nullptr, 0, 16, ImVec2(300, 60));
    ImGui::SameLine();
    ImGui::PlotHistogram("##hist", speeds, IM_ARRAYSIZE(speeds), 0, nullptr, 0, 16, ImVec2(300, 60));
    ImGui::EndChild();
    ImGui::End();

    // A tooltip shows the popup background.
    ImGui::SetNextWindowPos(ImVec2(kWidth - 330, kHeight - 60));
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text("synced_tooltip"));
    ImGui::EndTooltip();
}

std::string FileName(int theme)
{
    // Adding 6 skips the key's "theme_" prefix. For example, theme 3 "theme_green" becomes
    // "green", and the result is "theme_03_green.png".
    std::string name = kThemeKeys[theme] + 6; // (without "theme_")
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "theme_%02d_", theme);
    return prefix + name + ".png";
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Program
//-----------------------------------------------------------------------------

int main(int argc, char** argv)
{
    // Exit code 2 is for wrong usage, kept apart from 1, which is used for start-up and screenshot
    // failures.
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: theme_shots <output folder> [<locales folder>]\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::filesystem::create_directories(output);
    std::unique_ptr<LanguageManager> languages;
    // Labels are translated only when a locales folder is given, using the Russian pack.
    if (argc > 2)
        languages = std::make_unique<LanguageManager>(argv[2], "ru");

    if (!SDL_Init(SDL_INIT_VIDEO))
    {
        std::fprintf(stderr, "theme_shots: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // A core 3.3 context matches the "#version 330" string given to the OpenGL backend below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("theme_shots", kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (gl == nullptr)
    {
        std::fprintf(stderr, "theme_shots: no OpenGL 3.3 window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, gl);

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file, no window state is read or written between runs.
    io.IniFilename = nullptr;
    ImFontConfig fontConfig;
    // NoLoadError keeps a failed font load from raising an error, and the font is only added when
    // the file exists. Otherwise ImGui falls back to its built-in font.
    fontConfig.Flags |= ImFontFlags_NoLoadError;
    const char* font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (std::filesystem::exists(font))
        io.Fonts->AddFontFromFileTTF(font, 18.0f, &fontConfig);
    ImGui_ImplSDL3_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330");

    // Theme 20 is shown with the custom colours on: the light set with a red accent.
    StyleSlotColors custom = BuiltInStyleSlotColors(true);
    // Only the button and check-mark slots change; every other slot keeps its value from
    // BuiltInStyleSlotColors.
    custom[StyleSlot_Button] = Rgba{ 0.85f, 0.25f, 0.2f, 0.9f };
    custom[StyleSlot_CheckMark] = Rgba{ 0.85f, 0.25f, 0.2f, 1.0f };
    const Labels labels{ languages.get() };

    int failures = 0;
    for (int theme = 0; theme < ThemeId_COUNT; ++theme)
    {
        // The custom array is passed every time, but the flag is true only for ThemeId_Custom.
        // Each theme rewrites the shared style once, before its frames are drawn.
        ApplyThemeToStyle(ImGui::GetStyle(), theme, theme == ThemeId_Custom, custom.data());
        // A few frames, so that fonts and layout settle before the picture is taken.
        for (int frame = 0; frame < 4; ++frame)
        {
            PollGlImGuiEvents();
            NewGlImGuiFrame();
            DrawScreen(theme, labels);
            ImGui::Render();
            // The viewport is set in framebuffer pixels, the display size times the framebuffer
            // scale, so it also covers the window on scaled displays.
            glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                       static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            // Only the last of the four frames is saved. Its path is printed on success; a failure
            // is counted, and the loop goes on to the next theme.
            if (frame == 3)
            {
                const std::string path = (output / FileName(theme)).string();
                std::string error;
                if (SaveGlScreenshot(window, path, error))
                    std::printf("%s\n", path.c_str());
                else
                {
                    std::fprintf(stderr, "theme_shots: %s\n", error.c_str());
                    ++failures;
                }
            }
            SDL_GL_SwapWindow(window);
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DestroyContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    // The exit code is 1 if any picture failed, returned after shutdown has run in the reverse
    // order of set-up.
    return failures == 0 ? 0 : 1;
}
