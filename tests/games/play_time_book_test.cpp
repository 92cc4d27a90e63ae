// The play-time book on its own: what it books reaches the statistics file and a new book reads it back,
// and a file it could not read is never replaced. (The sync with the back end is tested through the game
// library, play_time_sync_test.cpp.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config_manager.h"
#include "games/play_time_book.h"
#include "online/worker_group.h"
#include "support/temp_dir.h"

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

} // namespace
