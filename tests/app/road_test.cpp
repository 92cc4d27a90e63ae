// The launcher's short roads, run as the real program with stub programs beside it: what it writes,
// what it starts (arguments, working directory) and how it ends. None of them opens a window.
#include "launcher_process.h"

#include "app/startup_update_check.h"
#include "support/fake_backend.h"
#include "support/linked_folder.h"
#include "support/zip_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_testing;
using testing_support::LinkedFolder;
using testing_support::PlantLinkedFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

const std::string kUpdater = platform::ProgramFileName(platform::kUpdaterProgram);
const std::string kWebHelper = platform::ProgramFileName(platform::kWebHelperProgram);
// A road that did its job ends the process with success; SDL ends it with 1 after a failure.
constexpr int kDone = 0;
constexpr int kFailed = 1;
// For the roads that meet a lock holder which never answers: the launcher's test-only override shortens
// its wait for the answer (how long it waits is no part of what these tests check).
const std::vector<std::pair<std::string, std::string>> kShortAnswerWait = {{"HALVANE_TEST_INSTANCE_ANSWER_MS", "200"}};

class RoadTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallLauncher(sandbox); }
    fs::path Beside(const std::string& name) const { return sandbox.Launcher() / name; }
    fs::path HandOver() const { return sandbox.Launcher() / "appcache/pending_launch.txt"; }
    std::string CwdLine() const { return "cwd=" + sandbox.Launcher().string(); }

    Sandbox sandbox;
};

TEST_F(RoadTest, APlainStartStartsTheUpdateProgram)
{
    InstallStub(Beside(kUpdater));
    InstallStub(Beside(kWebHelper));
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--loginsuccessfull", "--username=x"}})
    {
        fs::remove(Beside(kUpdater + ".started"));
        EXPECT_EQ(RunLauncher(sandbox, arguments), kDone);
        EXPECT_EQ(WaitForStubStart(Beside(kUpdater), 5s), std::vector<std::string>{CwdLine()});
    }
    EXPECT_FALSE(fs::exists(Beside(kWebHelper + ".started")));
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "kzlsystem")); // no log, no configuration
}

TEST_F(RoadTest, APlainStartWithoutTheUpdateProgramDoesNothing)
{
    EXPECT_EQ(RunLauncher(sandbox, {}), kFailed);  // (nothing to start)
    EXPECT_EQ(testing_support::ListTree(sandbox.Launcher()), std::vector<std::string>{"HalvaneLauncher"});
}

TEST_F(RoadTest, ALaunchLinkWithNoLauncherRunningStartsTheWebHelper)
{
    InstallStub(Beside(kWebHelper));
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update", "kzl://launch/123/", "rvo://launch/5"}), kDone);
    EXPECT_EQ(ReadFile(HandOver()), "123");
    EXPECT_EQ(WaitForStubStart(Beside(kWebHelper), 5s), (std::vector<std::string>{CwdLine(), "arg=--force"}));
}

TEST_F(RoadTest, ALaunchLinkOnlyHandsOverWhateverElseIsGiven)
{
    InstallStub(Beside(kUpdater));
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update", "--loginsuccessfull", "--username=u", "rvo://launch/77"}), kDone);
    EXPECT_EQ(ReadFile(HandOver()), "77");
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "kzlsystem")); // no window, no log
    EXPECT_FALSE(WaitForStubStart(Beside(kUpdater), 300ms));
}

TEST_F(RoadTest, ALaunchLinkToALauncherThatDoesNotAnswerStartsNothing)
{
    InstallStub(Beside(kWebHelper));
    platform::InstanceLock running;
    ASSERT_EQ(running.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    // (it reads the file at its next frame)
    EXPECT_EQ(RunLauncher(sandbox, {"kzl://launch/42"}, 20s, kShortAnswerWait), kDone);
    EXPECT_EQ(ReadFile(HandOver()), "42");
    EXPECT_FALSE(WaitForStubStart(Beside(kWebHelper), 300ms));
}

TEST_F(RoadTest, ALaunchLinkWithoutANumberWritesAndStartsNothing)
{
    InstallStub(Beside(kWebHelper));
    InstallStub(Beside(kUpdater));
    for (const char* link : {"kzl://launch/abc", "rvo://launch/99999999999", "kzl://launch/"})
    {
        EXPECT_EQ(RunLauncher(sandbox, {"--skip-update", link}), kFailed) << link;
        EXPECT_FALSE(fs::exists(sandbox.Launcher() / "appcache")) << link;
    }
    EXPECT_FALSE(WaitForStubStart(Beside(kWebHelper), 300ms));
    EXPECT_FALSE(fs::exists(Beside(kUpdater + ".started")));
}

TEST_F(RoadTest, ALinkNumberedMinusOneCountsAsNoLink)
{
    InstallStub(Beside(kUpdater));
    EXPECT_EQ(RunLauncher(sandbox, {"kzl://launch/-1"}), kDone);
    EXPECT_FALSE(fs::exists(HandOver()));
    EXPECT_TRUE(WaitForStubStart(Beside(kUpdater), 5s)); // a plain start
}

// Roads that meet a running launcher: the test holds the instance lock and records what it is asked, as
// the running launcher's frames would.
TEST_F(RoadTest, HandOversToARunningLauncherEndWithSuccess)
{
    InstallStub(Beside(kWebHelper));
    platform::InstanceLock running;
    ASSERT_EQ(running.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<platform::InstanceRequest> requests;
    std::thread frames([&] {
        while (!stop)
        {
            running.ServeRequests([&](platform::InstanceRequest request) {
                std::lock_guard lock(mutex);
                requests.push_back(request);
                return true;
            });
            std::this_thread::sleep_for(5ms);
        }
    });
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<platform::InstanceRequest> asked;
        std::string handedOver;  // the hand-over file afterwards ("" = none)
    };
    // Every road that starts the launcher brings the running one's window back, minimised or not, and
    // neither the update program nor the web helper is started.
    const Case cases[] = {
        {{"kzl://launch/570/"}, kDone, {platform::InstanceRequest::Activate}, "570"},
        {{"--skip-update", "rvo://launch/8"}, kDone, {platform::InstanceRequest::Activate}, "8"},
        {{"--skip-update", "--loginsuccessfull", "--username=u"}, kDone, {platform::InstanceRequest::Activate}, ""},
        {{"--skip-update"}, kDone, {platform::InstanceRequest::Activate}, ""},
        {{}, kDone, {platform::InstanceRequest::Activate}, ""},
        {{"kzl://launch/x"}, kFailed, {}, ""},
    };
    InstallStub(Beside(kUpdater));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        fs::remove(HandOver());
        {
            std::lock_guard lock(mutex);
            requests.clear();
        }
        EXPECT_EQ(RunLauncher(sandbox, c.arguments), c.exitCode);
        std::lock_guard lock(mutex);
        EXPECT_EQ(requests, c.asked);
        EXPECT_EQ(fs::exists(HandOver()) ? ReadFile(HandOver()) : "", c.handedOver);
    }
    stop = true;
    frames.join();
    EXPECT_FALSE(fs::exists(Beside(kWebHelper + ".started")));
    EXPECT_FALSE(fs::exists(Beside(kUpdater + ".started")));
}

// A launcher that holds the lock but never answers (hung): a second start says so on the terminal and
// ends with failure once its wait is over, instead of a message box that waits for a click.
TEST_F(RoadTest, ARunningLauncherThatDoesNotAnswerEndsTheSecondStart)
{
    InstallStub(Beside(kUpdater));
    platform::InstanceLock running;
    ASSERT_EQ(running.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    EXPECT_EQ(RunLauncher(sandbox, {}, 20s, kShortAnswerWait), kFailed);
    EXPECT_FALSE(fs::exists(Beside(kUpdater + ".started")));
}

TEST_F(RoadTest, ALinkThatCannotBeHandedOverFails)
{
    WriteFile(sandbox.Launcher() / "appcache", "a file where the folder belongs");
    // (no display: the message box that tells the user cannot open and wait for a click)
    EXPECT_EQ(RunLauncher(sandbox, {"kzl://launch/5"}, 20s, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), kFailed);
}

// A signed-in start whose data folder is linked into a folder others can write: the launcher cannot work
// without it, so it says why (in a box, which has no display here, and on the terminal) and ends with a
// failure, having written nothing there or beside it.
TEST_F(RoadTest, ASignedInStartWithARefusedDataFolderEndsWritingNothing)
{
    const testing_support::TempDir scratch;
    const fs::path target = PlantLinkedFolder(scratch.Path(), sandbox.Launcher() / "kzlsystem", LinkedFolder::InFolderOthersCanWrite);
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update", "--loginsuccessfull", "--username=u"}, 20s,
                          {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}),
              kFailed);
    EXPECT_TRUE(fs::is_empty(target));
    for (const char* beside : {"userdata", "appcache"})
        EXPECT_FALSE(fs::exists(sandbox.Launcher() / beside)) << beside;
}

class UpdateCheckRoadTest : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        InstallStub(Beside(kWebHelper));
        ASSERT_TRUE(backend.Start());
        WriteFile(sandbox.Data("host.json"),
                  R"({"address":"127.0.0.1","port":)" + std::to_string(backend.Port()) + "}");
    }
    fs::path TempCopy() const { return sandbox.root / ("tmp/halvane-" + std::to_string(getuid())) / "KZLUpdaterTemp" / kUpdater; }

    testing_support::FakeBackend backend;
};

TEST_F(UpdateCheckRoadTest, NothingToReplaceStartsTheWebHelper)
{
    backend.SetRoute("GET", "/api/updater/version",
                     testing_support::JsonReply(R"({"url":"/u.zip","version":")" HALVANE_UPDATER_VERSION R"("})"));
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update"}), kDone);
    EXPECT_EQ(WaitForStubStart(Beside(kWebHelper), 5s), std::vector<std::string>{CwdLine()});
    ASSERT_EQ(backend.RequestCount(), 1u);
    EXPECT_EQ(backend.Requests()[0].path, "/api/updater/version");
    EXPECT_FALSE(fs::exists(TempCopy()));
}

// A data folder linked into a folder others can write is not read: its host.json, which whoever can write
// there may have put in, names no back end to fetch a program from. The check is not made; the web helper
// starts (and the launcher it starts says why it cannot).
TEST_F(UpdateCheckRoadTest, ARefusedDataFolderIsNotAskedWhereToCheck)
{
    const std::string hostJson = ReadFile(sandbox.Data("host.json"));
    fs::remove_all(sandbox.Launcher() / "kzlsystem");
    const testing_support::TempDir scratch;
    const fs::path target = PlantLinkedFolder(scratch.Path(), sandbox.Launcher() / "kzlsystem", LinkedFolder::InFolderOthersCanWrite);
    WriteFile(target / "host.json", hostJson);
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update"}), kDone);
    EXPECT_TRUE(WaitForStubStart(Beside(kWebHelper), 5s));
    EXPECT_EQ(backend.RequestCount(), 0u);
    EXPECT_EQ(testing_support::ListTree(target), std::vector<std::string>{"host.json"});
}

TEST_F(UpdateCheckRoadTest, AServerThatIsDownStartsTheWebHelper)
{
    backend.Stop();
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update"}), kDone);
    EXPECT_TRUE(WaitForStubStart(Beside(kWebHelper), 5s));
}

TEST_F(UpdateCheckRoadTest, WithoutHostJsonPort8090IsAsked)
{
    fs::remove(sandbox.Data("host.json"));
    testing_support::FakeBackend on8090;
    if (!on8090.Start(8090))
        GTEST_SKIP() << "port 8090 is taken on this machine";
    on8090.SetRoute("GET", "/api/updater/version", testing_support::JsonReply("{}"));
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update"}), kDone);
    EXPECT_EQ(on8090.RequestCount(), 1u);
}

TEST_F(UpdateCheckRoadTest, ANewUpdateProgramIsStartedFromItsTemporaryCopy)
{
    backend.SetRoute("GET", "/api/updater/version", testing_support::JsonReply(R"({"version":"9.9.9","url":"/u.zip"})"));
    const fs::path zip = sandbox.root / "fixture.zip";
    testing_support::BuildZip(zip, {{"pkg/" + kUpdater, ReadFile(kStubFolder / "record_start.sh"), 0100644}});
    backend.SetRoute("GET", "/u.zip", testing_support::FileReply(ReadFile(zip)));

    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update"}), kDone);
    const auto copy = WaitForStubStart(TempCopy(), 5s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, (std::vector<std::string>{CwdLine(), "arg=--replace-me", "arg=" + Beside(kUpdater).string(),
                                                "arg=--cleanup", "arg=" + Beside("updater_update.zip").string(),
                                                "arg=" + Beside("_updater_update").string()}));
    EXPECT_FALSE(fs::exists(Beside("updater_update.zip")));
    EXPECT_FALSE(fs::exists(Beside("_updater_update")));
    EXPECT_EQ(ReadFile(sandbox.Data(kUpdaterInstalledOfferFile)), "9.9.9");
    EXPECT_FALSE(WaitForStubStart(Beside(kWebHelper), 300ms));

    // The next start does not install the same offer again; the web helper starts instead.
    fs::remove(TempCopy().string() + ".started");
    EXPECT_EQ(RunLauncher(sandbox, {"--skip-update"}), kDone);
    EXPECT_TRUE(WaitForStubStart(Beside(kWebHelper), 5s));
    EXPECT_FALSE(fs::exists(TempCopy().string() + ".started"));
}

} // namespace
