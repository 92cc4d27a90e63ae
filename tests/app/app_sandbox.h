// A launcher installation in a temporary folder for the application tests: the launcher's folder, the
// two places of the runtime folder (the instance lock's), desktop folders for the launch-link registration
// and a private temporary folder, so nothing reaches the developer's own home, runtime or temp folders.
#pragma once

#include "app/app_core.h"
#include "app/app_fonts.h"
#include "ui/ui_controller.h"
#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app_testing {

struct Sandbox
{
    testing_support::TempDir root;
    std::vector<std::pair<std::string, std::string>> messages; // (caption, text) of information boxes
    std::vector<std::pair<std::string, std::string>> errors;   // (caption, text) of error boxes

    Sandbox()
    {
        for (const char* folder : {"launcher", "xdg-runtime", "data", "config", "home", "tmp", "shared-tmp", "account"})
        {
            std::filesystem::create_directories(root / folder);
            chmod((root / folder).c_str(), 0700);
        }
        for (const std::filesystem::path& folder : {UserTemp(), Runtime()})
        {
            std::filesystem::create_directory(folder);
            chmod(folder.c_str(), 0700);
        }
    }

    std::filesystem::path Launcher() const { return root / "launcher"; }
    // This user's folder in the sandbox's shared temporary folder, and the runtime folder in it, where the
    // instance lock and the game socket live. (A launcher started by a test sees the former as
    // "/tmp/halvane-<uid>": launcher_process.h.)
    std::filesystem::path UserTemp() const { return root / "shared-tmp" / ("halvane-" + std::to_string(geteuid())); }
    std::filesystem::path Runtime() const { return UserTemp() / "runtime"; }
    std::filesystem::path Data(const std::string& name) const { return root / "launcher/kzlsystem" / name; }
    std::filesystem::path Log() const { return Data("halvane_debug.cstlog"); }

    platform::UserEnvironment User() const
    {
        platform::UserEnvironment user;
        user.home = (root / "home").string();
        user.xdgDataHome = (root / "data").string();
        user.xdgConfigHome = (root / "config").string();
        user.tmpDir = (root / "tmp").string();
        user.sharedTempFolder = (root / "shared-tmp").string();
        user.accountHome = (root / "account").string();
        return user;
    }

    // AppCore's surroundings inside the sandbox; message boxes are recorded instead of shown.
    AppCoreEnvironment Environment()
    {
        AppCoreEnvironment environment;
        environment.executablePath = Launcher() / "HalvaneLauncher";
        environment.user = User();
        environment.showInfoMessage = [this](const char* caption, const char* text) { messages.emplace_back(caption, text); };
        environment.showErrorMessage = [this](const char* caption, const char* text) { errors.emplace_back(caption, text); };
        environment.fontFolders = DefaultFontFolders();
        return environment;
    }

    // The environment variables a launcher process started by a test needs to stay inside the sandbox.
    std::vector<std::pair<std::string, std::string>> ProcessEnvironment() const
    {
        return {{"HOME", (root / "home").string()},   {"XDG_DATA_HOME", (root / "data").string()},
                {"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_RUNTIME_DIR", (root / "xdg-runtime").string()},
                {"TMPDIR", (root / "tmp").string()}};
    }
};

// Sets environment variables for the life of the object and restores the former values afterwards.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, value] : values)
        {
            const char* former = getenv(name.c_str());
            m_former.push_back({name, former ? std::optional<std::string>(former) : std::nullopt});
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // Unsets `name` as well, until the object goes.
    void Unset(const std::string& name)
    {
        const char* former = getenv(name.c_str());
        m_former.push_back({name, former ? std::optional<std::string>(former) : std::nullopt});
        unsetenv(name.c_str());
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_former)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_former;
};

// `count` frames of the application in this process, each after handing it the waiting events (the quit
// event aside: the test decides when the application ends). The test steps the frames, so each frame asks
// for the next at full rate: a still window would otherwise wait for events between them.
inline void RunFrames(AppCore& app, int count)
{
    for (int i = 0; i < count; ++i)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type != SDL_EVENT_QUIT)
                app.HandleEvent(event);
        if (ImGui::GetCurrentContext())
            RequestAnimationFrames(0.1f);
        app.RunFrame();
    }
}

} // namespace app_testing
