// The message pipe layer: whole messages, the size limit, busy and absent listeners, interrupts, the safe
// takeover of the socket file, and peers of another user.
#include "platform/message_pipe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "gameapi/pipe_test_support.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MessagePipe;
using platform::PipeAcceptStatus;
using platform::PipeConnectStatus;
using platform::PipeReceiveStatus;

namespace {

// Closes the pipe at the end of the scope.
struct ScopedPipe
{
    MessagePipe pipe;
    // Closes whatever the member holds at scope end, including a pipe assigned after construction,
    // as waitingEnd is below.
    ~ScopedPipe() { platform::CloseMessagePipe(pipe); }
};

// A socket file that nobody listens on any more: what a process that died leaves behind.
void MakeStaleSocket(const fs::path& path)
{
    // Binding a Unix SOCK_SEQPACKET socket creates the socket file; closing it without listen or
    // unlink leaves a file with no listener behind it. The path must fit sun_path less one byte.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // An ASSERT in a void helper returns only from this helper, so a failed bind marks the test
    // failed while the caller goes on.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}

// The uid and gid the root-only tests switch their child process to, so it acts as a user other
// than the test's own.
constexpr uid_t kNobody = 65534;

class MessagePipeTest : public ::testing::Test
{
protected:
    testing_support::TempDir temp;
    // Initialized from temp, so it relies on temp being declared first.
    fs::path path = temp / "KZLAPI";
    platform::MessagePipeListener listener;

    void Listen()
    {
        std::string error;
        ASSERT_TRUE(listener.Listen(path, &error)) << error;
    }
    MessagePipe Connect(std::chrono::milliseconds wait = 2000ms)
    {
        // EXPECT rather than ASSERT because this returns a value; on failure the returned pipe is
        // whatever the result holds, which callers then find closed.
        platform::PipeConnectResult result = platform::ConnectMessagePipe(path, wait);
        EXPECT_EQ(result.status, PipeConnectStatus::Connected) << result.error;
        return result.pipe;
    }
    // Only called while a client is known to wait, so it never blocks.
    MessagePipe Accept()
    {
        MessagePipe pipe;
        std::string error;
        // A null interrupt means nothing can end the wait early.
        EXPECT_EQ(listener.Accept(pipe, nullptr, &error), PipeAcceptStatus::Accepted) << error;
        return pipe;
    }
};

TEST_F(MessagePipeTest, MessagesArriveWholeWithTheirBoundariesUpToTheLimit)
{
    Listen();
    ScopedPipe client{Connect()};
    ScopedPipe server{Accept()};
    // One message at exactly the limit, multibyte UTF-8, and one with an embedded NUL (built with
    // its length, 10, so it is not cut at the NUL).
    const std::vector<std::string> messages = {"a", "{\"type\":\"shutdown\"}", std::string(platform::kMaxPipeMessageSize, 'x'),
                                               "\xd0\x9c\xd0\xb5\xd0\xbd\xd1\x8e", std::string("nul\0inside", 10)};
    for (const std::string& message : messages)
        ASSERT_TRUE(platform::SendPipeMessage(client.pipe, message));
    // Closing the client ends the stream, so ReceiveUntilClosed returns after the last one;
    // comparing whole vectors checks order and that no two messages merged or split.
    platform::CloseMessagePipe(client.pipe);
    EXPECT_EQ(pipe_test::ReceiveUntilClosed(server.pipe), messages);
}

TEST_F(MessagePipeTest, SendRefusesEmptyAndOverLongMessagesAsAUnit)
{
    Listen();
    ScopedPipe client{Connect()};
    ScopedPipe server{Accept()};
    EXPECT_FALSE(platform::SendPipeMessage(client.pipe, ""));
    EXPECT_FALSE(platform::SendPipeMessage(client.pipe, std::string(platform::kMaxPipeMessageSize + 1, 'x')));
    // A default-constructed pipe is closed, so sending on it fails.
    EXPECT_FALSE(platform::SendPipeMessage(MessagePipe{}, "closed"));
    ASSERT_TRUE(platform::SendPipeMessage(client.pipe, "after"));

    std::string message;
    EXPECT_EQ(pipe_test::ReceiveWithin(server.pipe, message), PipeReceiveStatus::Message);
    EXPECT_EQ(message, "after"); // nothing of the refused ones went out, not even a part
}

TEST_F(MessagePipeTest, OverLongMessageIsReportedAndDiscardedWithoutSplitting)
{
    Listen();
    ScopedPipe client{Connect()};
    ScopedPipe server{Accept()};
    // SendUnchecked skips the sender's size check, sending what a misbehaving game could; the test
    // expects 5000 bytes to be over the limit too.
    ASSERT_TRUE(pipe_test::SendUnchecked(client.pipe, std::string(5000, 'y')));
    ASSERT_TRUE(pipe_test::SendUnchecked(client.pipe, std::string(platform::kMaxPipeMessageSize + 1, 'z')));
    ASSERT_TRUE(platform::SendPipeMessage(client.pipe, "next"));

    // Starts non-empty to show that a TooLong receive clears the output.
    std::string message = "stale";
    EXPECT_EQ(pipe_test::ReceiveWithin(server.pipe, message), PipeReceiveStatus::TooLong);
    EXPECT_EQ(message, "");
    EXPECT_EQ(pipe_test::ReceiveWithin(server.pipe, message), PipeReceiveStatus::TooLong);
    // next arriving intact shows each over-long message was dropped whole, not split into later
    // messages.
    EXPECT_EQ(pipe_test::ReceiveWithin(server.pipe, message), PipeReceiveStatus::Message);
    EXPECT_EQ(message, "next");
}

TEST_F(MessagePipeTest, ConnectFailsAtOnceWhenNothingListens)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"no file", [](const fs::path&) {}},
        {"stale socket", [](const fs::path& p) { MakeStaleSocket(p); }},
        {"regular file", [](const fs::path& p) { testing_support::WriteFile(p, "x"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so one case's file cannot affect another.
        testing_support::TempDir folder;
        c.prepare(folder / "KZLAPI");
        // (a long wait that is not used: these fail at once instead of waiting for a free listener)
        const auto started = std::chrono::steady_clock::now();
        const platform::PipeConnectResult result = platform::ConnectMessagePipe(folder / "KZLAPI", 10s);
        EXPECT_EQ(result.status, PipeConnectStatus::NotListening) << result.error;
        EXPECT_FALSE(result.pipe.IsOpen());
        // Well under the 10s given, proving the connect gave up at once instead of waiting.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
}

TEST_F(MessagePipeTest, BusyListenerIsWaitedForUntilItTakesTheWaitingClient)
{
    Listen();
    // One client being served, one waiting in the queue: the listener is busy for a third.
    ScopedPipe served{Connect()};
    ScopedPipe servedEnd{Accept()};
    ScopedPipe waiting{Connect()};

    // With one client queued the listener counts as busy: a connect given 200ms reports Busy and
    // hands back no pipe.
    const platform::PipeConnectResult refused = platform::ConnectMessagePipe(path, 200ms);
    EXPECT_EQ(refused.status, PipeConnectStatus::Busy) << refused.error;
    EXPECT_FALSE(refused.pipe.IsOpen());

    ScopedPipe waitingEnd;
    // Accepting the queued client after 150ms frees room, so the Connect below, allowed 5000ms,
    // keeps waiting instead of failing and then gets through.
    std::thread server([&] {
        std::this_thread::sleep_for(150ms);
        waitingEnd.pipe = Accept();
    });
    ScopedPipe late{Connect(5000ms)};
    // Joined before the next Accept, so the two Accept calls never run at once and waitingEnd is
    // set before its destructor runs.
    server.join();
    ASSERT_TRUE(late.pipe.IsOpen());
    ASSERT_TRUE(platform::SendPipeMessage(late.pipe, "late"));
    // The message was sent before this accept; it waits on the connection until the server end
    // takes it.
    ScopedPipe lateEnd{Accept()};
    std::string message;
    EXPECT_EQ(pipe_test::ReceiveWithin(lateEnd.pipe, message), PipeReceiveStatus::Message);
    EXPECT_EQ(message, "late");
}

TEST_F(MessagePipeTest, InterruptEndsAcceptAndReceiveUntilCleared)
{
    Listen();
    platform::PipeInterrupt interrupt;
    // A descriptor that Accept and Receive can wait on alongside the socket.
    ASSERT_GE(interrupt.Handle(), 0);
    std::thread raiser([&] {
        std::this_thread::sleep_for(50ms);
        interrupt.Raise();
    });
    MessagePipe pipe;
    // No client comes, so Accept waits until the other thread raises the interrupt after 50ms.
    EXPECT_EQ(listener.Accept(pipe, &interrupt), PipeAcceptStatus::Interrupted);
    raiser.join();
    EXPECT_TRUE(interrupt.IsRaised());

    // Raised stays raised: a waiting client is not taken, a pending message is not read.
    ScopedPipe client{Connect()};
    // Even with a client queued, a raised interrupt wins: Accept returns Interrupted without
    // taking it, and the plain Accept after Clear gets that client.
    EXPECT_EQ(listener.Accept(pipe, &interrupt), PipeAcceptStatus::Interrupted);
    interrupt.Clear();
    EXPECT_FALSE(interrupt.IsRaised());
    ScopedPipe server{Accept()};
    ASSERT_TRUE(platform::SendPipeMessage(client.pipe, "kept"));
    interrupt.Raise();
    std::string message;
    EXPECT_EQ(platform::ReceivePipeMessage(server.pipe, message, &interrupt), PipeReceiveStatus::Interrupted);
    interrupt.Clear();
    // The message sent before the raise was not consumed by the interrupted receive.
    EXPECT_EQ(platform::ReceivePipeMessage(server.pipe, message, &interrupt), PipeReceiveStatus::Message);
    EXPECT_EQ(message, "kept");
}

TEST_F(MessagePipeTest, ListenTakesOverOnlyAStaleSocketOfThisUser)
{
    struct Case
    {
        const char* name;
        // Puts something at the path; what it returns is kept alive during the check.
        std::function<std::shared_ptr<void>(const fs::path& folder, const fs::path& path)> prepare;
        bool listens;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) { return nullptr; }, true},
        {"stale socket of ours",
         [](const fs::path&, const fs::path& p) {
             MakeStaleSocket(p);
             return nullptr;
         },
         true},
        {"regular file",
         [](const fs::path&, const fs::path& p) {
             testing_support::WriteFile(p, "keep");
             return nullptr;
         },
         false},
        {"folder",
         [](const fs::path&, const fs::path& p) {
             fs::create_directory(p);
             return nullptr;
         },
         false},
        {"symlink to a stale socket",
         [](const fs::path& folder, const fs::path& p) {
             // A symlink to a stale socket is refused, so Listen never takes over a file through a
             // link.
             MakeStaleSocket(folder / "elsewhere");
             fs::create_symlink(folder / "elsewhere", p);
             return nullptr;
         },
         false},
        {"live listener",
         [](const fs::path&, const fs::path& p) {
             // Returned through shared_ptr<void> so the listener stays alive, its socket live,
             // until the case ends; the cast keeps its own deleter.
             auto other = std::make_shared<platform::MessagePipeListener>();
             EXPECT_TRUE(other->Listen(p));
             return std::static_pointer_cast<void>(other);
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing_support::TempDir folder;
        const fs::path socketPath = folder / "KZLAPI";
        std::shared_ptr<void> keep = c.prepare(folder.Path(), socketPath);
        std::error_code ec;
        // symlink_status reports a link as a link, not its target; with ec, the empty case gives
        // not_found instead of throwing.
        const auto before = fs::symlink_status(socketPath, ec).type();

        platform::MessagePipeListener candidate;
        std::string error;
        EXPECT_EQ(candidate.Listen(socketPath, &error), c.listens) << error;
        if (c.listens)
        {
            // A connection getting through shows the candidate really listens at the path after
            // taking it over.
            ScopedPipe client{platform::ConnectMessagePipe(socketPath, 1000ms).pipe};
            EXPECT_TRUE(client.pipe.IsOpen());
        }
        else
        {
            EXPECT_FALSE(error.empty());
            // A refused Listen leaves whatever was at the path unchanged.
            EXPECT_EQ(fs::symlink_status(socketPath, ec).type(), before); // left as it was
        }
    }
}

TEST_F(MessagePipeTest, LiveListenerKeepsWorkingAfterARefusedTakeover)
{
    Listen();
    platform::MessagePipeListener second;
    // Finding the path live takes a connection, which stays queued on the first listener until
    // accepted here.
    EXPECT_FALSE(second.Listen(path));
    // The check that found it live was a connection that sent nothing and closed at once.
    ScopedPipe probe{Accept()};
    std::string message;
    // The probe sent nothing and hung up, so its first receive reports Closed.
    EXPECT_EQ(pipe_test::ReceiveWithin(probe.pipe, message), PipeReceiveStatus::Closed);

    ScopedPipe client{Connect()};
    ScopedPipe server{Accept()};
    ASSERT_TRUE(platform::SendPipeMessage(client.pipe, "still here"));
    EXPECT_EQ(pipe_test::ReceiveWithin(server.pipe, message), PipeReceiveStatus::Message);
}

TEST_F(MessagePipeTest, CloseRemovesOnlyTheSocketFileItMade)
{
    Listen();
    listener.Close();
    // symlink_status, so even a dangling link would count as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));

    Listen();
    fs::remove(path);
    // The socket file is replaced by someone else's file; Close must see it is not its own, and
    // the unchanged contents prove nothing was removed.
    testing_support::WriteFile(path, "someone else's");
    listener.Close();
    EXPECT_EQ(testing_support::ReadFile(path), "someone else's");
}

// ---- Peers of another user (needs root to act as a second user)

TEST_F(MessagePipeTest, ClientOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Listen();
    // (let the other user reach the socket, so that only the peer check stands in its way)
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(path, fs::perms::all);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // setgid comes first because after giving up root by setuid, changing the gid is no longer
        // allowed. Exit codes: 2 for failed setup, 1 for a wrong status, 0 for success; _exit
        // skips destructors and atexit handlers copied from the parent, such as the temp folder's
        // removal.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        const platform::PipeConnectResult result = platform::ConnectMessagePipe(path, 1000ms);
        // (the listener's peer check runs on accept, so the connection itself succeeds here)
        _exit(result.status == PipeConnectStatus::OtherUser ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child saw the listener as another user's (root) and closed; its queued connection stays for
    // the listener to refuse.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    MessagePipe pipe;
    std::string error;
    // The child's queued connection is found to belong to another user and refused without opening
    // a pipe.
    EXPECT_EQ(listener.Accept(pipe, nullptr, &error), PipeAcceptStatus::OtherUser);
    EXPECT_FALSE(pipe.IsOpen());
    EXPECT_EQ(error, "refused a client of another user");
}

TEST_F(MessagePipeTest, ListenerOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path folder = temp / "nobody";
    fs::create_directory(folder);
    // Owned by the other user, so the child can create its socket there after dropping root.
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    const fs::path socketPath = folder / "KZLAPI";

    int ready[2];
    // The child writes one byte after Listen returns, so the parent does not connect before the
    // socket exists; if the child exits without writing, the read sees end of file and the ASSERT
    // fails instead of hanging.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(ready[0]);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        platform::MessagePipeListener other;
        const char byte = other.Listen(socketPath) ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
        // Keeps the child, and its listener, alive until the parent kills it below.
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(byte, 'y');

    const platform::PipeConnectResult result = platform::ConnectMessagePipe(socketPath, 1000ms);
    EXPECT_EQ(result.status, PipeConnectStatus::OtherUser) << result.error;
    EXPECT_FALSE(result.pipe.IsOpen());
    kill(child, SIGKILL);
    // Reaps the killed child so it does not linger as a zombie.
    waitpid(child, nullptr, 0);
}

} // namespace
