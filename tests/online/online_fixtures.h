// Shared pieces of the online tests: a fake back end with a client pointed at it, a configuration store on
// a fresh folder, and the log written to a file the test can read.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/network_client.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/thread_count.h"

namespace online_test {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` passes; the condition's last value. (The default only
// bounds a failure: long enough for a loaded machine and a sanitizer build.)
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The threads the process has now (finished ones, joined or not, are gone). A wait for it to fall back to
// an earlier count waits for every thread started meanwhile to end: a request's and its worker's.
using testing_support::ThreadCount;

// A port on 127.0.0.1 where nothing listens (a server was bound there and stopped again).
inline int ClosedPort()
{
    testing_support::FakeBackend probe;
    probe.Start();
    const int port = probe.Port();
    probe.Stop();
    return port;
}

// Each test gets a running fake back end, a client for it and the log in "<temp>/test.log" at Debug.
class OnlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.Start());
        client = std::make_unique<NetworkClient>("127.0.0.1", backend.Port());
        ASSERT_TRUE(LogOpen(LogPath(), LogLevel::Debug, false));
    }

    void TearDown() override { LogClose(); }

    std::string LogPath() const { return (temp / "test.log").string(); }
    std::string LogText() const { return testing_support::ReadFile(LogPath()); }

    // A configuration store on "<temp>/kzlsystem" for the user `user`, whose "user.json" holds `token`.
    std::unique_ptr<ConfigManager> MakeConfig(const std::string& token, const std::string& user = "tester")
    {
        auto config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), user);
        testing_support::WriteFile(UserFilePath(user), "{\"isLoggedIn\": true, \"token\": \"" + token +
                                                           "\", \"username\": \"" + user + "\"}");
        config->LoadUserData();
        return config;
    }

    // Answers GET `path` with the JSON text `body`, after `delay`.
    void ServeJson(const std::string& path, const std::string& body, int status = 200,
                   std::chrono::milliseconds delay = 0ms)
    {
        testing_support::FakeRoute route;
        route.path = path;
        route.reply = testing_support::JsonReply(body, status);
        route.delay = delay;
        backend.SetRoute(route);
    }

    std::filesystem::path UserFilePath(const std::string& user = "tester") const
    {
        return temp / "userdata" / user / "user.json";
    }

    testing_support::TempDir temp;
    testing_support::FakeBackend backend;
    std::unique_ptr<NetworkClient> client;
};

} // namespace online_test
