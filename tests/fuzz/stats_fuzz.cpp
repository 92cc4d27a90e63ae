// The per-user statistics file "data.cst": read, written back, and read again to the same values.
#include "fuzz/fuzz_target.h"

#include "core/config_manager.h"

#include <map>

namespace fs = std::filesystem;

HALVANE_FUZZ_TARGET(stats)
{
    const fs::path launcher = fuzz::EmptyFolder(fuzz::ScratchFolder() / "stats");
    ConfigManager config((launcher / "kzlsystem").string(), "player");
    const fs::path file = fs::path(config.GetUserDataPath()) / "data.cst";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));

    std::map<int, std::uint64_t> playTime;
    std::map<int, std::uint64_t> lastPlayed;
    if (!config.LoadAllData(playTime, lastPlayed))
        return 0;
    // Every complete record is kept, the later of two for one appid and kind wins.
    FUZZ_CHECK(playTime.size() + lastPlayed.size() <= size / 13);

    config.SaveAllData(playTime, lastPlayed);
    std::map<int, std::uint64_t> playTimeAgain;
    std::map<int, std::uint64_t> lastPlayedAgain;
    FUZZ_CHECK(config.LoadAllData(playTimeAgain, lastPlayedAgain));
    FUZZ_CHECK(playTimeAgain == playTime);
    FUZZ_CHECK(lastPlayedAgain == lastPlayed);
    return 0;
}
