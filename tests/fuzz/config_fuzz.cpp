// The configuration store's files: "config.json" (with its custom theme), "host.json", "user.json",
// "games_config.json" and "logo_positions.json". The first byte picks the file, the rest is its text.
// Whatever a file holds, the store loads what it can, keeps its defaults for the rest, and writes files
// it reads back.
#include "fuzz/fuzz_target.h"

#include "core/config_manager.h"
#include "games/manifest.h"

#include <cmath>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class File
{
    Config,
    Host,
    User,
    GamesConfig,
    LogoPositions,
    Count
};

} // namespace

HALVANE_FUZZ_TARGET(config)
{
    if (size == 0)
        return 0;
    const auto file = static_cast<File>(data[0] % static_cast<int>(File::Count));
    const std::string_view text = fuzz::AsText(data + 1, size - 1);

    const fs::path launcher = fuzz::EmptyFolder(fuzz::ScratchFolder() / "config");
    const fs::path dataFolder = launcher / "kzlsystem";
    // (logo positions are read by the constructor, so that file must be there first)
    if (file == File::LogoPositions)
        fuzz::WriteBytes(launcher / "appcache" / "logo_positions.json", text);
    ConfigManager config(dataFolder.string(), "player");

    switch (file)
    {
    case File::Config:
    {
        fuzz::WriteBytes(dataFolder / "config.json", text);
        config.LoadConfig();
        config.LoadCustomTheme();
        const int theme = config.GetTheme();
        FUZZ_CHECK(theme >= 0 && theme <= 20);
        for (const LibraryFolder& folder : config.GetLibraryFolders())
            FUZZ_CHECK(!folder.path.empty());
        // Written back and read again, the settings are the same.
        config.SaveConfig();
        const UISettings ui = config.GetUISettings();
        FUZZ_CHECK(config.LoadConfig());
        FUZZ_CHECK(config.GetTheme() == theme);
        const UISettings again = config.GetUISettings();
        FUZZ_CHECK(again.window_min_width == ui.window_min_width && again.default_section == ui.default_section);
        break;
    }
    case File::Host:
    {
        fuzz::WriteBytes(dataFolder / "host.json", text);
        config.LoadHostConfig();
        (void)config.GetHostConfig();
        break;
    }
    case File::User:
    {
        fuzz::WriteBytes(fs::path(config.GetUserDataPath()) / "user.json", text);
        if (config.LoadUserData())
        {
            const std::string token = config.GetToken();
            const std::string name = config.GetUsername();
            config.SaveUserData();
            FUZZ_CHECK(config.LoadUserData());
            FUZZ_CHECK(config.GetToken() == token && config.GetUsername() == name);
        }
        break;
    }
    case File::GamesConfig:
    {
        fuzz::WriteBytes(dataFolder / "games_config.json", text);
        std::vector<GameInfo> games(4);
        for (size_t i = 0; i < games.size(); ++i)
            games[i].appid = static_cast<int>(i) - 1; // (-1, 0, 1, 2)
        if (config.LoadGamesConfig(games))
        {
            config.SaveGamesConfig(games);
            std::vector<GameInfo> again(games.size());
            for (size_t i = 0; i < again.size(); ++i)
                again[i].appid = games[i].appid;
            FUZZ_CHECK(config.LoadGamesConfig(again));
            for (size_t i = 0; i < games.size(); ++i)
                FUZZ_CHECK(again[i].favorite == games[i].favorite && again[i].commandLine == games[i].commandLine &&
                           again[i].language == games[i].language && again[i].runAsAdmin == games[i].runAsAdmin &&
                           again[i].compatibilityMode == games[i].compatibilityMode);
        }
        break;
    }
    case File::LogoPositions:
    {
        for (const int appid : {0, 1, 2, -1, 42})
        {
            float x = 0, y = 0, scaleX = 0, scaleY = 0;
            config.GetLogoPosition(appid, x, y, scaleX, scaleY);
        }
        config.SaveLogoPositions();
        config.LoadLogoPositions();
        break;
    }
    case File::Count:
        break;
    }
    return 0;
}
