// The lock is an open-file-description lock (F_OFD_SETLK) rather than flock or a classic POSIX lock:
// F_OFD_GETLK tests it without taking anything, it belongs to the open file (so two InstanceLock objects in
// one process exclude each other, which the tests rely on), and it ends with the last descriptor of that
// file. The lock file itself is never removed: removing it would let a late opener lock a file that a new
// instance no longer uses.
#include "platform/single_instance.h"
#include "platform/linux/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

using unix_socket::FillAddress;
using unix_socket::PeerIsSameUser;

// The one-byte answers sent back to a contacting process: kAnswerDone when ServeRequests' callback
// succeeded, kAnswerEnding from the ending thread. Any other byte leaves ContactRunningInstance at
// NoAnswer.
constexpr char kAnswerDone = 'k';
constexpr char kAnswerEnding = 'e';
// How long an accepted peer may stay silent before ServePeers closes it. It also bounds the ending
// thread's poll wait.
constexpr auto kPendingPeerLimit = std::chrono::seconds(2);

std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

// Accepts only a single path component: no '/', no NUL (which would cut the C string given to
// open), and not "." or "..". This keeps the .lock and .sock files directly inside `folder`.
bool IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

fs::path LockPath(const fs::path& folder, std::string_view name)
{
    return folder / (std::string(name) + ".lock");
}

fs::path SocketPath(const fs::path& folder, std::string_view name)
{
    return folder / (std::string(name) + ".sock");
}

// Start 0 with length 0 covers the whole file at any size. l_pid stays 0, as OFD lock requests
// require.
flock WholeFileWriteLock()
{
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    // The remaining time is recomputed each round, so a poll cut short by a signal (EINTR) resumes
    // with only what is left. duration_cast truncates: with 0.9 ms left the wait is 0 ms, poll
    // returns 0 and the result is false.
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

// Tests the lock before touching the socket. A missing lock file, a failed test or no conflicting
// lock all mean NotRunning. Only when someone holds the lock does it connect, send the request as
// one byte and wait until the deadline for one answer byte.
InstanceContact ContactRunningInstance(const fs::path& folder, std::string_view name, InstanceRequest request,
                                       std::chrono::milliseconds timeout)
{
    if (!IsPlainName(name))
        return InstanceContact::NotRunning;
    // No O_CREAT, so probing never creates the lock file. O_NOFOLLOW makes a symlink at that name
    // fail to open, and that counts as not running.
    const int lockFd = open(LockPath(folder, name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd < 0)
        return InstanceContact::NotRunning;
    flock probe = WholeFileWriteLock();
    // F_OFD_GETLK rewrites l_type to F_UNLCK when the write lock could be placed, so F_UNLCK means
    // nobody holds it. The probe takes nothing, so the descriptor can be closed at once.
    const bool tested = fcntl(lockFd, F_OFD_GETLK, &probe) == 0;
    close(lockFd);
    if (!tested || probe.l_type == F_UNLCK)
        return InstanceContact::NotRunning;

    // The timeout starts here, after the lock probe, and only bounds the wait for the answer.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    sockaddr_un address{};
    // From here on the lock proves an instance exists, so each failure gives NoAnswer rather than
    // NotRunning.
    if (!FillAddress(SocketPath(folder, name), address))
        return InstanceContact::NoAnswer;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return InstanceContact::NoAnswer;
    InstanceContact result = InstanceContact::NoAnswer;
    // (a listening socket on the local machine accepts at once or refuses at once: no wait on connect)
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && PeerIsSameUser(fd))
    {
        // The enum's value travels as a single byte. ServePeers acts only on the Show and Activate
        // values.
        const char byte = static_cast<char>(request);
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE.
        if (send(fd, &byte, 1, MSG_NOSIGNAL) == 1 && WaitReady(fd, POLLIN, deadline))
        {
            char answer = 0;
            // A closed connection (recv returns 0), an error or an unknown byte all leave
            // NoAnswer.
            if (recv(fd, &answer, 1, 0) == 1 && (answer == kAnswerDone || answer == kAnswerEnding))
                result = answer == kAnswerDone ? InstanceContact::Done : InstanceContact::Ending;
        }
    }
    close(fd);
    return result;
}

InstanceLock::~InstanceLock()
{
    Release();
}

// Starts by releasing anything held, so a second call starts over. The lock is taken before the
// socket, so only the lock holder unlinks and rebinds the socket path. On any failure `fail`
// releases what this call took, leaving the object holding nothing.
InstanceLock::AcquireResult InstanceLock::Acquire(const fs::path& folder, std::string_view name, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        Release();
        return AcquireResult::Failed;
    };
    Release();
    if (!IsPlainName(name))
        return fail("the lock name must be one plain file name");

    const fs::path lockPath = LockPath(folder, name);
    // Creates the file 0600 when it is missing and keeps an existing one. O_NOFOLLOW refuses a
    // symlink placed at the lock name.
    m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return fail("cannot open " + lockPath.string() + ": " + ErrnoText(errno));
    flock lock = WholeFileWriteLock();
    // F_OFD_SETLK does not wait. EAGAIN or EACCES means another open file description holds the
    // lock, which gives HeldElsewhere without setting `error`. m_lockFd is reset before fail, so
    // Release does not close it twice.
    if (fcntl(m_lockFd, F_OFD_SETLK, &lock) != 0)
    {
        const int code = errno;
        close(m_lockFd);
        m_lockFd = -1;
        if (code == EAGAIN || code == EACCES)
            return AcquireResult::HeldElsewhere;
        return fail("cannot lock " + lockPath.string() + ": " + ErrnoText(code));
    }

    // We hold the lock, so a socket file still there belongs to an instance that died.
    const fs::path socketPath = SocketPath(folder, name);
    sockaddr_un address{};
    if (!FillAddress(socketPath, address))
        return fail("the socket path is too long: " + socketPath.string());
    // bind fails on an existing path, so the stale file goes first. An error here, such as no
    // file, is ignored.
    unlink(socketPath.c_str());
    // Non-blocking, so AcceptPeers' accept4 loop ends with EAGAIN once the backlog is drained
    // instead of blocking the caller.
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return fail("cannot create a socket: " + ErrnoText(errno));
    if (bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return fail("cannot bind " + socketPath.string() + ": " + ErrnoText(errno));
    // Recorded right after bind, so any later failure's Release unlinks the file this call
    // created.
    m_socketPath = socketPath;
    // Connecting to a Unix socket needs write permission on its file, so 0600 limits connections
    // to this user.
    chmod(socketPath.c_str(), 0600);
    if (listen(m_listenFd, 8) != 0)
        return fail("cannot listen on " + socketPath.string() + ": " + ErrnoText(errno));
    return AcquireResult::Acquired;
}

// Stops the ending thread first, because it polls m_listenFd and m_stopEnding. The socket file is
// unlinked before the lock is closed: while the lock is held no successor can have bound its own
// socket at that path.
void InstanceLock::Release()
{
    StopAnsweringEnding();
    for (const PendingPeer& peer : m_pending)
        close(peer.fd);
    m_pending.clear();
    if (m_listenFd >= 0)
    {
        close(m_listenFd);
        m_listenFd = -1;
    }
    if (!m_socketPath.empty())
    {
        unlink(m_socketPath.c_str());
        m_socketPath.clear();
    }
    if (m_lockFd >= 0)
    {
        close(m_lockFd);
        m_lockFd = -1;
    }
}

// Accepts until accept4 fails with anything but EINTR or ECONNABORTED, normally EAGAIN on the
// non-blocking listener. A connection from another user is closed at once. The others are queued
// with `now` as their arrival time.
void InstanceLock::AcceptPeers(int listenFd, std::vector<PendingPeer>& peers, std::chrono::steady_clock::time_point now)
{
    for (;;)
    {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!PeerIsSameUser(fd))
        {
            close(fd);
            continue;
        }
        peers.push_back({fd, now});
    }
}

// Gives each peer one non-blocking recv. A peer with nothing to read yet stays, with `i` advanced,
// until it has waited kPendingPeerLimit. Any other outcome closes and erases it, and `i` stays put
// because the next peer has slid into its slot. Example: a peer accepted at t=0 and silent at t=2
// s fails `2 s < 2 s` and is closed. Returns how many answers were sent.
int InstanceLock::ServePeers(std::vector<PendingPeer>& peers, std::chrono::steady_clock::time_point now,
                             const std::function<char(InstanceRequest)>& serve)
{
    int answers = 0;
    for (size_t i = 0; i < peers.size();)
    {
        PendingPeer& peer = peers[i];
        char byte = 0;
        const ssize_t got = recv(peer.fd, &byte, 1, 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && now - peer.since < kPendingPeerLimit)
        {
            ++i;
            continue;
        }
        if (got == 1 && (byte == static_cast<char>(InstanceRequest::Show) || byte == static_cast<char>(InstanceRequest::Activate)))
        {
            const char answer = serve(static_cast<InstanceRequest>(byte));
            // A zero from `serve` sends nothing, and the peer only sees the close. MSG_DONTWAIT
            // keeps a full socket buffer from blocking.
            if (answer != 0 && send(peer.fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                ++answers;
        }
        close(peer.fd);
        peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return answers;
}

// Does nothing without a listener or once the ending thread runs, because that thread then owns
// the listener and the pending peers. When `perform` returns false, no answer is sent.
void InstanceLock::ServeRequests(const std::function<bool(InstanceRequest)>& perform)
{
    if (m_listenFd < 0 || m_endingThread.joinable())
        return;
    const auto now = std::chrono::steady_clock::now();
    AcceptPeers(m_listenFd, m_pending, now);
    ServePeers(m_pending, now, [&](InstanceRequest request) { return perform(request) ? kAnswerDone : '\0'; });
}

// Hands the listener to a thread that answers every request with kAnswerEnding until
// StopAnsweringEnding. The pipe carries the stop signal; if it cannot be made, no thread starts.
// The pending peers move to the thread, and m_pending is cleared because a moved-from vector's
// state is unspecified.
void InstanceLock::AnswerEnding(std::function<void()> answered)
{
    if (m_listenFd < 0 || m_endingThread.joinable())
        return;
    if (pipe2(m_stopEnding, O_CLOEXEC) != 0)
    {
        m_stopEnding[0] = m_stopEnding[1] = -1;
        return;
    }
    std::vector<PendingPeer> peers = std::move(m_pending);
    m_pending.clear();
    // The thread reads m_listenFd and m_stopEnding through `this`. These must stay unchanged until
    // StopAnsweringEnding has joined it.
    m_endingThread = std::thread([this, peers = std::move(peers), answered = std::move(answered)]() mutable {
        AnswerEndingUntilStopped(std::move(peers), answered);
    });
}

void InstanceLock::AnswerEndingUntilStopped(std::vector<PendingPeer> peers, const std::function<void()>& answered) const
{
    for (;;)
    {
        const auto now = std::chrono::steady_clock::now();
        AcceptPeers(m_listenFd, peers, now);
        const int answers = ServePeers(peers, now, [](InstanceRequest) { return kAnswerEnding; });
        // `answered` runs once per answer sent, on the ending thread.
        for (int i = 0; i < answers && answered; ++i)
            answered();
        // Until a connection, a peer's byte or the stop comes, or the limit of the longest waiting peer.
        std::vector<pollfd> ready = {{m_stopEnding[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        // With no pending peer it stays -1, and poll waits for a connection or the stop byte
        // without limit. Example: peers accepted 0.5 s and 1.8 s ago give 1500 ms and 200 ms, so
        // it waits 200 ms. ceil makes the wake fall at or after the limit, never just before it.
        int timeout = -1;
        for (const PendingPeer& peer : peers)
        {
            ready.push_back({peer.fd, POLLIN, 0});
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(peer.since + kPendingPeerLimit - now).count();
            const int wait = static_cast<int>(std::max<std::int64_t>(left, 0));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        // Ends on a poll error other than EINTR, or on any event on the pipe's read end, hangup
        // included.
        if ((poll(ready.data(), ready.size(), timeout) < 0 && errno != EINTR) || ready[0].revents != 0)
            break;
    }
    for (const PendingPeer& peer : peers)
        close(peer.fd);
}

// The byte only wakes the thread's poll. Once joined, both pipe ends are closed and marked -1 so a
// later AnswerEnding can create them again.
void InstanceLock::StopAnsweringEnding()
{
    if (!m_endingThread.joinable())
        return;
    const char stop = 's';
    (void)!write(m_stopEnding[1], &stop, 1);
    m_endingThread.join();
    for (int& fd : m_stopEnding)
    {
        close(fd);
        fd = -1;
    }
}

} // namespace platform
