#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/background_writer.h"
#include "core_fixtures.h"
#include "support/held_writes.h"

using testing_support::HeldWrites;
using testing_support::ReadFile;
namespace fs = std::filesystem;

namespace {

class BackgroundWriterTest : public ::testing::Test
{
protected:
    BackgroundWriterTest() { writer.SetFileWriter(held.Writer()); }

    // Holds the thread in the write of "held" until the test releases it.
    void HoldTheThread()
    {
        writer.QueueFile(dir / "held", "held", platform::kDefaultFileMode, "held");
        ASSERT_TRUE(held.WaitForWrites(1));
    }

    testing_support::TempDir dir;
    BackgroundWriter writer;
    HeldWrites held;  // (last: lets go before the writer stops)
};

// While the disk holds one write, the others wait in order; a later job of a waiting key takes its place at
// the end, and what the files will hold is read as the queue will leave them.
TEST_F(BackgroundWriterTest, JobsRunInOrderAndTheLastStateOfEachKeyWins)
{
    HoldTheThread();
    std::vector<std::string> ran;  // (filled on the writer's thread, read after WaitUntilIdle)
    writer.Queue("x", [&] { ran.push_back("x1"); });
    writer.Queue("y", [&] { ran.push_back("y1"); });
    writer.Queue("x", [&] { ran.push_back("x2"); });
    writer.QueueFile(dir / "a", "a1", platform::kDefaultFileMode, "a");
    writer.QueueFile(dir / "b", "b1", platform::kDefaultFileMode, "b");
    writer.QueueFile(dir / "a", "a2", platform::kDefaultFileMode, "a");
    writer.QueueRemoval(dir / "b");

    std::string bytes;
    EXPECT_EQ(writer.Pending(dir / "a", bytes), PendingFile::Written);
    EXPECT_EQ(bytes, "a2");
    EXPECT_EQ(writer.Pending(dir / "b", bytes), PendingFile::Removed);
    EXPECT_EQ(writer.Pending(dir / "c", bytes), PendingFile::None);
    EXPECT_EQ(ReadFileAfterWrites(&writer, dir / "a").bytes, "a2");
    EXPECT_FALSE(ReadFileAfterWrites(&writer, dir / "b").ok);
    EXPECT_FALSE(fs::exists(dir / "a"));

    held.Release();
    writer.WaitUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"y1", "x2"}));
    EXPECT_EQ(held.Begun(), (std::vector<fs::path>{dir / "held", dir / "a"})) << "b1 and a1 were never written";
    EXPECT_EQ(ReadFile(dir / "a"), "a2");
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_EQ(writer.Pending(dir / "a", bytes), PendingFile::None);
    EXPECT_NE(held.Thread(), std::this_thread::get_id());
}

// A quit while writes wait still writes them; what comes after the quit is written at once.
TEST_F(BackgroundWriterTest, StopWritesWhatIsQueuedAndLaterWorkRunsAtOnce)
{
    HoldTheThread();
    writer.QueueFile(dir / "a", "queued before the quit", platform::kDefaultFileMode, "a");
    std::thread quit([&] { writer.Stop(); });
    held.Release();
    quit.join();
    EXPECT_EQ(ReadFile(dir / "a"), "queued before the quit");

    std::thread::id ranOn;
    writer.Queue("late", [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    writer.QueueFile(dir / "a", "after", platform::kDefaultFileMode, "a");
    EXPECT_EQ(ReadFile(dir / "a"), "after");
    writer.Stop();  // (a second stop does nothing)
}

TEST_F(BackgroundWriterTest, FailuresAreLoggedAndTheQueueGoesOn)
{
    const core_testing::LogCapture log;
    held.Release();
    bool ran = false;
    writer.Queue("broken", [] { throw std::runtime_error("boom"); });
    writer.QueueFile(dir / "missing-folder" / "file", "x", platform::kDefaultFileMode, "SaveSomething");
    writer.QueueFile(dir / "missing-folder" / "quiet", "x", platform::kDefaultFileMode, "");
    writer.Queue("next", [&] { ran = true; });
    writer.WaitUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(log.Contains("BackgroundWriter: broken failed: boom"));
    EXPECT_TRUE(log.Contains("SaveSomething: "));
    EXPECT_FALSE(log.Contains("quiet"));
}

} // namespace
