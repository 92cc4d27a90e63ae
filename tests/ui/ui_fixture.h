// A UIController drawn in a headless Dear ImGui context, with a configuration store in a temporary data
// folder, the project's language packs and hand-overs that record what they would start instead of
// starting it; the launcher's own look for such a context, and the lines a frame shows a wrapped path on.
#pragma once

#include "app/app_fonts.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "games/game_manager.h"
#include "imgui_internal.h"
#include "support/fake_backend.h"
#include "support/imgui_harness.h"
#include "support/temp_dir.h"
#include "ui/ui_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ui_testing {

// The launcher's own look in a window of `display`: its regular font at its size (FontPath is empty where
// the font is not installed).
inline testing_support::ImGuiHarnessOptions LauncherLook(ImVec2 display)
{
    testing_support::ImGuiHarnessOptions look;
    look.DisplaySize = display;
    look.FontPath = FindLauncherFont(LauncherFont::Regular, DefaultFontFolders()).string();
    look.FontSize = kRegularFontSize;
    return look;
}

// The lines of `logged` (a frame's texts, one a line) that show `path` whole, one after another, as a path
// wrapped on lines of its own is logged; empty where no run of lines does.
inline std::vector<std::string> LinesShowing(const std::string& logged, const std::string& path)
{
    std::istringstream shown(logged);
    std::string joined, line;
    std::vector<std::string> lines;
    while (joined != path && std::getline(shown, line))
        if (!line.empty() && path.compare(joined.size(), line.size(), line) == 0)
            joined += line, lines.push_back(line);
        else
            joined.clear(), lines.clear();
    return joined == path ? lines : std::vector<std::string>();
}

class UITest : public ::testing::Test
{
protected:
    explicit UITest(const testing_support::ImGuiHarnessOptions& look = {}) : harness(look)
    {
        std::filesystem::create_directories(temp / "kzlsystem");
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "tester");
        config->SetUserDataPath("tester");
        language = std::make_unique<LanguageManager>(HALVANE_DATA_DIR, "en");
        app.config = config.get();
        app.language = language.get();
        app.executablePath = temp / "launcher" / "HalvaneLauncher";
        app.handOver.startProcess = [this](const platform::ProcessStartOptions& options) {
            started.push_back(options);
            return platform::ProcessStartResult{true, 1, {}};
        };
        app.handOver.delay = [this](std::uint32_t milliseconds) { delays.push_back(milliseconds); };
        app.handOver.requestQuit = [this] { ++quits; };
    }

    // One launcher frame: the window and its dialogs, then the changelog window.
    void Frame()
    {
        harness.Frame([this] {
            ui.Draw(app);
            ui.DrawChangelogWindow(app);
        });
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Clicks the item with this label (visible part or full label) in the launcher's frame.
    bool Click(const std::string& label)
    {
        return harness.ClickItem(label, [this] {
            ui.Draw(app);
            ui.DrawChangelogWindow(app);
        });
    }
    // One frame of the launcher window; the texts it drew, one per line.
    std::string FrameText()
    {
        std::string text;
        harness.Frame([&] {
            ImGui::LogToBuffer();
            ui.Draw(app);
            text = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }
    bool Shown(const std::string& label) const { return harness.FindItem(label).has_value(); }
    // The window of that name as drawn in the last frame (a modal popup's window carries its identifier),
    // or null when it was not drawn.
    ImGuiWindow* DrawnWindow(const char* name) const
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        ImGui::SetCurrentContext(previous);
        return window && window->Active ? window : nullptr;
    }
    bool DialogShown(const char* name) const { return DrawnWindow(name) != nullptr; }

    testing_support::TempDir temp;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<LanguageManager> language;
    testing_support::ImGuiHarness harness;
    UIController ui;
    UIApp app;
    std::vector<platform::ProcessStartOptions> started;
    std::vector<std::uint32_t> delays;
    int quits = 0;
};

// For a test whose game library restores cloud saves from `backend`: however the test ends, the restore of
// a start still waiting is let go and the library shut down before the test's cloud-save service goes.
struct EndRestoreAtExit
{
    testing_support::FakeBackend& backend;
    GameManager& games;
    ~EndRestoreAtExit()
    {
        backend.ReleaseHeldReplies();
        games.Shutdown();
    }
};

} // namespace ui_testing
