// A local message pipe: whole messages of at most 4096 bytes from one process to another of the same user.
//
// It is a Unix socket of the sequenced-packet kind, so every send arrives as one message with its
// boundaries kept: no length prefix, no terminator. A message over the limit is refused as a unit, never
// split: Send will not send it, and Receive reports one that arrives as too long instead of handing out
// its first part.
//
// Server: a MessagePipeListener binds the socket file and hands out one connection per Accept; it never
// takes a file it did not make over (a stale socket of ours left by a process that died is replaced,
// anything else is refused). Accept and Receive block, and a PipeInterrupt raised from another thread
// ends both waits, so a server thread can always be stopped.
//
// Client: ConnectMessagePipe behaves like opening a busy named pipe: no listener means failure at once;
// a listener whose queue of waiting clients is full ("busy") is waited for up to a time limit. A listener
// serves one client at a time and lets one further client wait in its queue; clients beyond that find
// it busy.
//
// Both ends check that the peer runs as the same user: a connection from or to another user is refused.
// Every descriptor is close-on-exec, and sends never raise SIGPIPE.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The largest message, in bytes, either end handles.
inline constexpr size_t kMaxPipeMessageSize = 4096;

// One connected end of a message pipe: a plain value (trivially copyable, nothing happens when it goes
// away). Whoever holds an open one closes it with CloseMessagePipe.
struct MessagePipe
{
    int fd = -1;

    bool IsOpen() const { return fd >= 0; }
};

// Wakes threads that wait in MessagePipeListener::Accept or ReceivePipeMessage with this interrupt. Raise
// is sticky: every wait watching the interrupt ends at once from then on, until Clear.
class PipeInterrupt
{
public:
    PipeInterrupt();
    ~PipeInterrupt();
    PipeInterrupt(const PipeInterrupt&) = delete;
    PipeInterrupt& operator=(const PipeInterrupt&) = delete;

    // Any thread.
    void Raise();
    // Lowers it again; call while no thread waits with it.
    void Clear();
    bool IsRaised() const;
    // The descriptor the waits watch (-1 when it could not be made; then waits cannot be interrupted).
    int Handle() const { return m_fd; }

private:
    int m_fd = -1;
};

enum class PipeAcceptStatus
{
    Accepted,    // `pipe` holds the new connection
    Interrupted, // the interrupt was raised
    OtherUser,   // a client of another user connected; it was refused and closed
    Failed,      // no listener, or accepting failed; see the error text
};

enum class PipeReceiveStatus
{
    Message,     // one whole message of 1 to kMaxPipeMessageSize bytes
    Closed,      // the peer closed its end (or sent an empty message, which reads the same)
    TooLong,     // the message was longer than kMaxPipeMessageSize; it was discarded
    Interrupted, // the interrupt was raised; nothing was read
    Failed,      // reading failed
};

enum class PipeConnectStatus
{
    Connected,    // the result holds the open connection
    NotListening, // nothing at the path, or a socket file nobody listens on
    Busy,         // the listener's queue stayed full for the whole wait
    OtherUser,    // the listener runs as another user; the connection was closed
    Failed,       // any other failure; see the error text
};

struct PipeConnectResult
{
    PipeConnectStatus status = PipeConnectStatus::Failed;
    MessagePipe pipe;
    std::string error;
};

// The server end: a bound, listening socket file.
class MessagePipeListener
{
public:
    MessagePipeListener() = default;
    // Close.
    ~MessagePipeListener();
    MessagePipeListener(const MessagePipeListener&) = delete;
    MessagePipeListener& operator=(const MessagePipeListener&) = delete;

    // Binds the socket file `path` (its folder must exist and should be the user's private runtime folder)
    // and listens. Whatever is at `path` already is kept, and Listen fails, unless it is a socket owned by
    // this user that nobody listens on any more: that one is removed first. The path must fit a Unix socket
    // address (about 100 bytes). False, with `error` filled when given, on any failure.
    bool Listen(const std::filesystem::path& path, std::string* error = nullptr);
    bool IsListening() const { return m_fd >= 0; }
    // Stops listening and removes the socket file when it is still the one Listen made. Clients waiting
    // in the queue are dropped. Harmless when not listening.
    void Close();

    // Waits for the next client and puts its connection into `pipe` (the caller closes it). A client of
    // another user is refused with OtherUser. `interrupt` may be null (then the wait cannot be ended).
    PipeAcceptStatus Accept(MessagePipe& pipe, const PipeInterrupt* interrupt, std::string* error = nullptr);

private:
    int m_fd = -1;
    std::filesystem::path m_path;
    dev_t m_device = 0; // identity of the socket file Listen made, so Close removes only that one
    ino_t m_inode = 0;
};

// Connects to the listener at `path`. A listener that is busy is waited for up to `busyWait` (at least
// 1 ms) in all; it becomes free when it takes a waiting client in. The same limit bounds every later
// SendPipeMessage's wait for room on this connection.
PipeConnectResult ConnectMessagePipe(const std::filesystem::path& path, std::chrono::milliseconds busyWait);

// Sends `message` as one message with one write, waiting for room at most as long as the connection's
// limit. Refuses (false, nothing sent) an empty message, one over kMaxPipeMessageSize, and a closed pipe.
// True when the whole message was sent.
bool SendPipeMessage(MessagePipe pipe, std::string_view message);

// Waits for the next message and puts it into `message` (emptied for every other outcome).
// `interrupt` may be null.
PipeReceiveStatus ReceivePipeMessage(MessagePipe pipe, std::string& message, const PipeInterrupt* interrupt);

// Closes the connection and marks it closed. Harmless on a closed one.
void CloseMessagePipe(MessagePipe& pipe);

} // namespace platform
