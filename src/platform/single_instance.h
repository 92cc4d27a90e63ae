// One running launcher per user, and the hand-over of a "show the window" request to it.
//
// The lock is a Unix socket in the user's runtime folder (a folder nobody else may enter) with a lock file
// beside it. Whoever holds an open-file-description lock on "<name>.lock" is the running instance; the
// lock goes away with the process, however it ends, so a crash never leaves a stale lock behind. The
// holder listens on "<name>.sock", and another process that finds the lock taken connects there and
// sends a one-byte request. The holder serves requests from its UI thread (ServeRequests, polled once per
// frame), carries them out and answers with one byte; no answer within the caller's time limit means that
// the running instance has no window to show (yet). An instance on its way out, whose UI thread is busy
// taking it down (writing its last files on a slow disk may take seconds), answers from a thread of the
// lock's own that it is ending, so the asker knows the lock will soon be free. Both ends check that the
// peer runs as the same user.
//
// Testing whether the lock is held never takes it, so a process that only asks can never make a starting
// instance believe that another one runs. Every descriptor is close-on-exec: programs we start never
// inherit the lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// What another process asks the running instance to do with its window.
enum class InstanceRequest : char
{
    Show = 's',     // show the window and bring it to the front; a minimised window stays minimised
    Activate = 'a', // show it when hidden, restore it when minimised, and bring it to the front
};

// The outcome of asking the running instance.
enum class InstanceContact
{
    NotRunning, // nobody holds the lock
    NoAnswer,   // the lock is held, but the request was not carried out within the time limit
    Done,       // the running instance carried out the request
    Ending,     // the holder is on its way out: it lets the lock go once it has ended
};

// Whether the lock `name` in `folder` is held, and if so, asks its holder to carry out `request`,
// waiting up to `timeout` for the answer. Never takes the lock and never creates a file.
InstanceContact ContactRunningInstance(const std::filesystem::path& folder, std::string_view name,
                                       InstanceRequest request, std::chrono::milliseconds timeout);

// The lock of the running instance, held from Acquire until Release or destruction.
class InstanceLock
{
public:
    enum class AcquireResult
    {
        Acquired,     // this object now holds the lock and listens for requests
        HeldElsewhere,// another open lock (another process, or another InstanceLock) holds it
        Failed,       // the lock file or the socket could not be made; see the error text
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock `name` in `folder` (which must exist; the user's runtime folder) and starts listening
    // for requests. A socket left behind by an instance that died is replaced. `name` must be one plain
    // file name, and the socket path must fit a Unix socket address (about 100 bytes). On anything but
    // Acquired nothing is held and `error` (when given) says why for Failed.
    AcquireResult Acquire(const std::filesystem::path& folder, std::string_view name, std::string* error = nullptr);
    bool IsHeld() const { return m_lockFd >= 0; }
    // Stops listening, removes the socket and lets the lock go. Harmless when nothing is held.
    void Release();

    // From now until Release, every request is answered that this instance is ending, from a thread of
    // the lock's own (requests that were still waiting for ServeRequests among them), and `answered`, when
    // given, is called on that thread after each such answer. ServeRequests does nothing meanwhile.
    // Harmless when nothing is held.
    void AnswerEnding(std::function<void()> answered = {});

    // Serves the requests that arrived since the last call, without blocking: accepts waiting connections
    // (a peer of another user is dropped), reads the request byte of each and calls `perform` with it; a
    // true result is answered so the asking process knows the window was shown. A connection whose byte
    // has not arrived yet waits for a later call, for at most two seconds. Call from the thread that may
    // act on the window. (Acquire, Release, AnswerEnding and ServeRequests are called from one thread.)
    void ServeRequests(const std::function<bool(InstanceRequest)>& perform);

private:
    struct PendingPeer
    {
        int fd = -1;
        std::chrono::steady_clock::time_point since;
    };

    // Accepts the connections waiting on `listenFd`; a peer of another user is dropped.
    static void AcceptPeers(int listenFd, std::vector<PendingPeer>& peers, std::chrono::steady_clock::time_point now);
    // Reads each peer's request byte and sends `serve`'s answer to it (0: none), then ends its connection;
    // a peer whose byte has not come yet stays, for at most two seconds. The number of answers sent.
    static int ServePeers(std::vector<PendingPeer>& peers, std::chrono::steady_clock::time_point now,
                          const std::function<char(InstanceRequest)>& serve);
    // The ending thread's loop: answers every request until `m_stopEnding` is readable.
    void AnswerEndingUntilStopped(std::vector<PendingPeer> peers, const std::function<void()>& answered) const;
    void StopAnsweringEnding();

    int m_lockFd = -1;
    int m_listenFd = -1;
    std::filesystem::path m_socketPath;
    std::vector<PendingPeer> m_pending;
    // While the instance ends: the thread that answers so, and the pipe that stops it.
    std::thread m_endingThread;
    int m_stopEnding[2] = {-1, -1};
};

} // namespace platform
