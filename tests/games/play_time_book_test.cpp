// The play-time book on its own: what it books reaches the statistics file and a new book reads it back,
// a file it could not read is never replaced, and its side request to the back end keeps the configured
// client's https. (The sync with the back end is tested through the game library, play_time_sync_test.cpp.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config_manager.h"
#include "games/play_time_book.h"
#include "online/network_client.h"
#include "online/worker_group.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace {

namespace fs = std::filesystem;
using Stats = std::map<int, std::uint64_t>;

class PlayTimeBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config = std::make_unique<ConfigManager>((temp / "kzlsystem").string(), "u");
        config->SetUserDataPath("u");
    }

    fs::path StatsFile() const { return fs::path(config->GetUserDataPath()) / "data.cst"; }

    testing_support::TempDir temp;
    std::unique_ptr<ConfigManager> config;
    online::WorkerGroup workers;
};

TEST_F(PlayTimeBookTest, WhatIsBookedIsReadBackByTheNextRun)
{
    {
        PlayTimeBook book(config.get(), nullptr, workers);
        book.LoadStats();  // no file yet: the book may write one
        book.SetLastPlayed(7, 1'700'000'000);
        book.BookPlayTime(7, 90);
        book.BookPlayTime(7, 30);
        book.BookPlayTime(12, 5);
    }
    PlayTimeBook next(config.get(), nullptr, workers);
    EXPECT_EQ(next.GetPlayTime(7), 0u);
    next.LoadStats();
    EXPECT_EQ(next.GetPlayTimeMap(), (Stats{{7, 120}, {12, 5}}));
    EXPECT_EQ(next.GetLastPlayedMap(), (Stats{{7, 1'700'000'000}}));
    EXPECT_EQ(next.GetPlayTime(12), 5u);
    EXPECT_EQ(next.GetPlayTime(99), 0u);
}

TEST_F(PlayTimeBookTest, NothingIsWrittenBeforeTheFileWasReadOrOverAFileThatCouldNotBeRead)
{
    PlayTimeBook unread(config.get(), nullptr, workers);
    unread.BookPlayTime(7, 60);
    EXPECT_FALSE(fs::exists(StatsFile()));

    // Larger than any statistics file: it cannot be read, so what this run books stays in memory.
    fs::create_directories(StatsFile().parent_path());
    { std::ofstream(StatsFile()) << "x"; }
    const std::uintmax_t size = 64ull * 1024 * 1024;
    fs::resize_file(StatsFile(), size);
    PlayTimeBook book(config.get(), nullptr, workers);
    book.LoadStats();
    book.BookPlayTime(7, 60);
    book.SaveStats();
    EXPECT_EQ(fs::file_size(StatsFile()), size);
    EXPECT_EQ(book.GetPlayTime(7), 60u);
}

TEST_F(PlayTimeBookTest, ItsSideRequestKeepsTheConfiguredClientsHttpsAndAuthority)
{
    // A back end behind TLS whose certificate only the configured client's own authority vouches for: a
    // client rebuilt from host and port would speak plain http to it, or not trust it.
    const testing_support::TestCertificates certificates = testing_support::MakeTestCertificates(temp / "tls");
    testing_support::FakeBackend secure;
    ASSERT_TRUE(secure.StartTls(certificates.certificate.string(), certificates.key.string()));
    secure.SetRoute("POST", "/api/games/stats", testing_support::JsonReply(R"({"status":"ok"})"));
    config->SetToken("tok");
    NetworkClient configured("127.0.0.1", secure.Port(), "https", certificates.authority.string());
    PlayTimeBook book(config.get(), &configured, workers);

    EXPECT_TRUE(book.PostGameStats(7, 90));
    const auto posts = secure.RequestsTo("POST", "/api/games/stats");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Header("Authorization"), "Bearer tok");
    EXPECT_EQ(posts[0].body, R"({"appid":7,"seconds":90})");

    // The copy is cancelled together with the configured client.
    configured.CancelTransfers();
    EXPECT_FALSE(book.PostGameStats(7, 90));
    EXPECT_EQ(secure.RequestsTo("POST", "/api/games/stats").size(), 1u);
}

} // namespace
