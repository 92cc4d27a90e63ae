#include "platform/single_instance.h"
#include "platform/paths.h"

#include "instance_server.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ContactRunningInstance;
using platform::InstanceContact;
using platform::InstanceLock;
using platform::InstanceRequest;
using testing_support::TempDir;

namespace {

constexpr const char* kName = "Test_Instance_Mutex";
// The wait of a request that the holder answers: only a bound for a failure, however loaded the machine.
constexpr auto kAnswerBound = 20s;

using Server = app_testing::InstanceServer;

// A peer connected to the lock's socket in `dir` that has sent nothing yet.
int ConnectPeer(const fs::path& dir)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir / (std::string(kName) + ".sock")).string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

TEST(SingleInstanceTest, OneHolderAtATime)
{
    TempDir dir;
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, 100ms), InstanceContact::NotRunning);

    InstanceLock first;
    ASSERT_EQ(first.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
    EXPECT_TRUE(first.IsHeld());
    InstanceLock second;
    EXPECT_EQ(second.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, 100ms), InstanceContact::NotRunning);
    EXPECT_EQ(second.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
}

// Two starts of the same user (the desktop's, and an ssh, su or container shell's) whose TMPDIR,
// XDG_CACHE_HOME and HOME differ: the second finds the first and reaches it.
TEST(SingleInstanceTest, StartsFindEachOtherWhateverTheirTmpdirXdgFoldersAndHome)
{
    TempDir root;
    platform::UserEnvironment desktop;
    desktop.home = (root / "home").string();
    desktop.xdgCacheHome = (root / "cache-a").string();
    desktop.tmpDir = (root / "tmp").string();
    desktop.sharedTempFolder = (root / "shared").string();
    desktop.accountHome = (root / "account").string();
    for (const char* folder : {"tmp", "other-tmp", "shared", "account"})
        fs::create_directories(root / folder);
    platform::UserEnvironment shell = desktop;
    shell.xdgCacheHome = (root / "cache-b").string();
    shell.home = (root / "other-home").string();
    shell.tmpDir = (root / "other-tmp").string();

    const platform::FolderResult firstFolder = platform::RuntimeFolder(desktop);
    ASSERT_TRUE(firstFolder.Ok()) << firstFolder.error;
    InstanceLock first;
    ASSERT_EQ(first.Acquire(firstFolder.path, kName), InstanceLock::AcquireResult::Acquired);
    Server server(first, true);

    const platform::FolderResult secondFolder = platform::RuntimeFolder(shell);
    ASSERT_TRUE(secondFolder.Ok()) << secondFolder.error;
    EXPECT_EQ(ContactRunningInstance(secondFolder.path, kName, InstanceRequest::Activate, kAnswerBound), InstanceContact::Done);
    InstanceLock second;
    EXPECT_EQ(second.Acquire(secondFolder.path, kName), InstanceLock::AcquireResult::HeldElsewhere);
    EXPECT_EQ(server.Stop(), std::vector<InstanceRequest>{InstanceRequest::Activate});
}

TEST(SingleInstanceTest, RequestsReachTheHolderAndAreAnswered)
{
    TempDir dir;
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
    std::vector<InstanceRequest> seen;
    {
        Server server(lock, true);
        EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, kAnswerBound), InstanceContact::Done);
        EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Activate, kAnswerBound), InstanceContact::Done);
        seen = server.Stop();
    }
    EXPECT_EQ(seen, (std::vector<InstanceRequest>{InstanceRequest::Show, InstanceRequest::Activate}));
}

TEST(SingleInstanceTest, NoAnswerWhenTheHolderDoesNotServeOrDeclines)
{
    TempDir dir;
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
    // Held but never served: the asker gives up after its time limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, 150ms), InstanceContact::NoAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    // Served, but the holder has no window to show.
    Server server(lock, false);
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Activate, 2000ms), InstanceContact::NoAnswer);
}

TEST(SingleInstanceTest, ALockOfADeadProcessIsFreeAndItsSocketIsReplaced)
{
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        InstanceLock lock;
        const bool held = lock.Acquire(dir.Path(), kName) == InstanceLock::AcquireResult::Acquired;
        const char byte = held ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(byte, 'y');

    InstanceLock mine;
    EXPECT_EQ(mine.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::HeldElsewhere);
    // The child holds the lock but serves nothing.
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, 100ms), InstanceContact::NoAnswer);

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Killed without clean-up: its socket file stays, but the lock went with it.
    EXPECT_TRUE(fs::exists(dir / (std::string(kName) + ".sock")));
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, 100ms), InstanceContact::NotRunning);
    ASSERT_EQ(mine.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
    Server server(mine, true);
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, kAnswerBound), InstanceContact::Done);
}

TEST(SingleInstanceTest, GarbageAndSilentPeersDoNotDisturbTheHolder)
{
    TempDir dir;
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
    const int silent = ConnectPeer(dir.Path());
    const int garbage = ConnectPeer(dir.Path());
    ASSERT_EQ(write(garbage, "x", 1), 1);

    int performed = 0;
    lock.ServeRequests([&](InstanceRequest) {
        ++performed;
        return true;
    });
    EXPECT_EQ(performed, 0);
    char answer = 0;
    EXPECT_EQ(read(garbage, &answer, 1), 0); // closed without an answer
    close(garbage);
    // A real request still gets through while the silent peer waits.
    Server server(lock, true);
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, kAnswerBound), InstanceContact::Done);
    close(silent);
}

// On its way out the holder serves nothing from its frames, but a thread of the lock answers every request
// that it is ending: a peer that was still waiting for the frames and a new one alike. Then the lock goes.
TEST(SingleInstanceTest, AHolderOnItsWayOutAnswersThatItIsEnding)
{
    TempDir dir;
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
    const int early = ConnectPeer(dir.Path());
    int performed = 0;
    const auto perform = [&](InstanceRequest) {
        ++performed;
        return true;
    };
    lock.ServeRequests(perform); // (accepted; its request has not come yet)

    std::atomic<int> answered{0};
    lock.AnswerEnding([&] { ++answered; });
    ASSERT_EQ(write(early, "a", 1), 1);
    char answer = 0;
    EXPECT_EQ(read(early, &answer, 1), 1);
    EXPECT_EQ(answer, 'e');
    close(early);
    for (const InstanceRequest request : {InstanceRequest::Show, InstanceRequest::Activate})
        EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, request, kAnswerBound), InstanceContact::Ending);
    lock.ServeRequests(perform);
    EXPECT_EQ(performed, 0);
    EXPECT_TRUE(lock.IsHeld());

    lock.Release();
    EXPECT_EQ(answered.load(), 3);
    EXPECT_EQ(ContactRunningInstance(dir.Path(), kName, InstanceRequest::Show, 100ms), InstanceContact::NotRunning);
    InstanceLock next;
    EXPECT_EQ(next.Acquire(dir.Path(), kName), InstanceLock::AcquireResult::Acquired);
}

TEST(SingleInstanceTest, BadNamesAndLongPathsFail)
{
    TempDir dir;
    InstanceLock lock;
    std::string error;
    EXPECT_EQ(lock.Acquire(dir.Path(), "a/b", &error), InstanceLock::AcquireResult::Failed);
    EXPECT_FALSE(error.empty());
    const fs::path deep = dir / std::string(120, 'd');
    fs::create_directories(deep);
    error.clear();
    EXPECT_EQ(lock.Acquire(deep, kName, &error), InstanceLock::AcquireResult::Failed);
    EXPECT_NE(error.find("too long"), std::string::npos);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(lock.Acquire(dir / "missing", kName, &error), InstanceLock::AcquireResult::Failed);
}

} // namespace
