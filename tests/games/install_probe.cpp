// install_probe: one side of the install kill check (bench/install_kill.sh).
//
// (bench/install_kill.sh runs it; it is built with the tests but is not one of them.)
//
//   install_probe serve PACKAGE APPID APPPATH PORT_FILE
//       Serves PACKAGE as the game APPID (manifest with "apppath" APPPATH, version 1.0.0) on 127.0.0.1 and
//       writes the port into PORT_FILE; runs until SIGTERM or SIGINT.
//   install_probe install PORT LIBRARY DATA APPID
//       Does what the launcher does for one installation: cleans the library's staging folders up, then
//       installs APPID from the back end at PORT into LIBRARY through the download queue. Exit code 0 when
//       the game was installed, 2 when the installation failed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/config_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_manager.h"
#include "games/library_manager.h"
#include "online/network_client.h"
#include "platform/atomic_file.h"
#include "support/fake_backend.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

volatile std::sig_atomic_t g_stop = 0;

int Serve(const fs::path& package, int appid, const std::string& apppath, const fs::path& portFile)
{
    std::ifstream in(package, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testing_support::FakeBackend backend;
    const std::string game = "/api/games/" + std::to_string(appid);
    backend.SetRoute("GET", game + "/download", testing_support::FileReply(bytes));
    backend.SetRoute("GET", game + "/manifest",
                     testing_support::TextReply("appid=" + std::to_string(appid) + "\ntitle=Kill check\napppath=" +
                                                apppath + "\nversion=1.0.0\n"));
    backend.SetRoute("GET", game + "/update/info", testing_support::JsonReply("{\"version\":\"1.0.0\"}"));
    if (!backend.Start())
        return 1;
    platform::WriteFileAtomically(portFile, std::to_string(backend.Port()));
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    while (!g_stop)
        std::this_thread::sleep_for(50ms);
    return 0;
}

int Install(int port, const fs::path& library, const fs::path& data, int appid)
{
    fs::create_directories(data);
    LogOpen((data / "install.log").string(), LogLevel::Debug, true);
    platform::WriteFileAtomically(data / "host.json", "{\"address\":\"127.0.0.1\",\"port\":" + std::to_string(port) + "}");
    ConfigManager config(data.string(), "u");
    config.LoadHostConfig();
    NetworkClient network("127.0.0.1", port);
    LibraryManager libraries(library.string());
    libraries.AddFolder(library.string(), true);
    GameManager games(&config, &network);
    games.SetLibraryManager(&libraries);
    games.ScanGames();
    DownloadManager downloads(&network, &games);
    downloads.CleanUpStaging({library});
    games.SetInstallQueue([&downloads](const InstallRequest& r) {
        downloads.AddTask(r.appid, r.name, r.downloadUrl, r.manifestUrl, r.targetFolder, false, false, r.isDlc);
    });
    if (games.IsGameInstalled(appid))
        return 0;
    games.InstallGame(appid, "Kill check", library.string(), false, false, 0);
    while (downloads.GetState(appid) != DownloadState::None && !IsFinalState(downloads.GetState(appid)))
        std::this_thread::sleep_for(5ms);
    const DownloadState state = downloads.GetState(appid);
    downloads.Shutdown();
    games.Shutdown();
    return state == DownloadState::Completed ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 6)
        return Serve(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    if (mode == "install" && argc == 6)
        return Install(std::atoi(argv[2]), argv[3], argv[4], std::atoi(argv[5]));
    std::fprintf(stderr, "usage: install_probe serve PACKAGE APPID APPPATH PORT_FILE\n"
                         "       install_probe install PORT LIBRARY DATA APPID\n");
    return 1;
}
