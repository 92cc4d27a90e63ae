// The message pipe on an AF_UNIX SOCK_SEQPACKET socket.
//
// The listener's queue length is 0, which Linux reads as "one waiting client": the client being served
// has left the queue, one more may wait in it, and the next one finds the queue full. A blocking connect
// to a full queue sleeps until the listener takes a client in or the socket's send time limit runs out
// (then it fails with EAGAIN), which is exactly the "wait for a free instance" of a named pipe, with no
// polling. The same send time limit then keeps a client from blocking forever in a send to a listener that
// does not read.
#include "platform/message_pipe.h"
#include "platform/linux/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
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

std::string ErrnoText(int error)
{
    return std::system_category().message(error);
}

bool SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool SetSendTimeLimit(int fd, std::chrono::milliseconds limit)
{
    // (a zero timeval would mean "no limit", so the limit never goes below 1 ms)
    const auto ms = std::max<std::chrono::milliseconds::rep>(limit.count(), 1);
    timeval value{};
    value.tv_sec = static_cast<time_t>(ms / 1000);
    value.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value)) == 0;
}

// Whether a listener still serves the socket file at `address`. Only a refused connection means that
// nobody does; anything else (accepted, busy, a socket of another kind) counts as in use.
bool SocketFileIsLive(const sockaddr_un& address)
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int code = errno;
    close(fd);
    return rc == 0 || code != ECONNREFUSED;
}

enum class WaitOutcome
{
    Ready,
    Interrupted,
    Failed,
};

// Blocks until `fd` has something to read (or has an error or hang-up pending) or the interrupt is raised.
// The interrupt wins when both are ready.
WaitOutcome WaitReadable(int fd, const PipeInterrupt* interrupt, int& error)
{
    pollfd entries[2] = {{fd, POLLIN, 0}, {interrupt ? interrupt->Handle() : -1, POLLIN, 0}};
    for (;;)
    {
        const int ready = poll(entries, 2, -1);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return WaitOutcome::Failed;
        }
        if (entries[1].revents != 0)
            return WaitOutcome::Interrupted;
        if (entries[0].revents & POLLNVAL)
        {
            error = EBADF;
            return WaitOutcome::Failed;
        }
        if (entries[0].revents != 0)
            return WaitOutcome::Ready;
    }
}

} // namespace

// ---- PipeInterrupt

PipeInterrupt::PipeInterrupt()
{
    m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

PipeInterrupt::~PipeInterrupt()
{
    if (m_fd >= 0)
        close(m_fd);
}

void PipeInterrupt::Raise()
{
    const std::uint64_t one = 1;
    // (a failure means the counter is already huge, which is raised all the same)
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof(one));
}

void PipeInterrupt::Clear()
{
    std::uint64_t value = 0;
    while (read(m_fd, &value, sizeof(value)) < 0 && errno == EINTR)
    {
    }
}

bool PipeInterrupt::IsRaised() const
{
    pollfd entry{m_fd, POLLIN, 0};
    return m_fd >= 0 && poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

// ---- MessagePipeListener

MessagePipeListener::~MessagePipeListener()
{
    Close();
}

bool MessagePipeListener::Listen(const fs::path& path, std::string* error)
{
    Close();
    sockaddr_un address{};
    if (!FillAddress(path, address))
        return SetError(error, "the socket path is empty or too long: " + path.string());

    struct stat existing{};
    if (lstat(path.c_str(), &existing) == 0)
    {
        // Only a socket of ours that nobody serves is ours to replace: it was left by a process that died.
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != geteuid())
            return SetError(error, path.string() + " exists and is not a socket of this user");
        if (SocketFileIsLive(address))
            return SetError(error, path.string() + " is in use by another listener");
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            return SetError(error, "cannot remove the stale socket " + path.string() + ": " + ErrnoText(errno));
    }
    else if (errno != ENOENT)
    {
        return SetError(error, "cannot check " + path.string() + ": " + ErrnoText(errno));
    }

    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SetError(error, "cannot create a socket: " + ErrnoText(errno));
    // (bind never replaces a file: one made by someone else meanwhile makes it fail with EADDRINUSE)
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        const int code = errno;
        close(fd);
        return SetError(error, "cannot bind " + path.string() + ": " + ErrnoText(code));
    }
    struct stat made{};
    if (lstat(path.c_str(), &made) != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 0) != 0)
    {
        const int code = errno;
        if (made.st_ino != 0)
            unlink(path.c_str());
        close(fd);
        return SetError(error, "cannot listen on " + path.string() + ": " + ErrnoText(code));
    }
    m_fd = fd;
    m_path = path;
    m_device = made.st_dev;
    m_inode = made.st_ino;
    return true;
}

void MessagePipeListener::Close()
{
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    struct stat current{};
    if (lstat(m_path.c_str(), &current) == 0 && current.st_dev == m_device && current.st_ino == m_inode)
        unlink(m_path.c_str());
    m_path.clear();
}

PipeAcceptStatus MessagePipeListener::Accept(MessagePipe& pipe, const PipeInterrupt* interrupt, std::string* error)
{
    pipe = {};
    if (m_fd < 0)
    {
        SetError(error, "not listening");
        return PipeAcceptStatus::Failed;
    }
    for (;;)
    {
        int code = 0;
        switch (WaitReadable(m_fd, interrupt, code))
        {
        case WaitOutcome::Interrupted:
            return PipeAcceptStatus::Interrupted;
        case WaitOutcome::Failed:
            SetError(error, "cannot wait for a client: " + ErrnoText(code));
            return PipeAcceptStatus::Failed;
        case WaitOutcome::Ready:
            break;
        }
        const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            // (the client may have gone again between the wake-up and the accept)
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            SetError(error, "cannot accept a client: " + ErrnoText(errno));
            return PipeAcceptStatus::Failed;
        }
        if (!PeerIsSameUser(fd))
        {
            close(fd);
            SetError(error, "refused a client of another user");
            return PipeAcceptStatus::OtherUser;
        }
        pipe.fd = fd;
        return PipeAcceptStatus::Accepted;
    }
}

// ---- Connections

PipeConnectResult ConnectMessagePipe(const fs::path& path, std::chrono::milliseconds busyWait)
{
    PipeConnectResult result;
    sockaddr_un address{};
    if (!FillAddress(path, address))
    {
        result.error = "the socket path is empty or too long: " + path.string();
        return result;
    }
    const auto limit = std::max(busyWait, std::chrono::milliseconds(1));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
        {
            result.error = "cannot create a socket: " + ErrnoText(errno);
            return result;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!SetSendTimeLimit(fd, left))
        {
            result.error = "cannot set the wait: " + ErrnoText(errno);
            close(fd);
            return result;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        {
            if (!PeerIsSameUser(fd))
            {
                close(fd);
                result.status = PipeConnectStatus::OtherUser;
                result.error = "the listener at " + path.string() + " runs as another user";
                return result;
            }
            SetSendTimeLimit(fd, limit);
            result.status = PipeConnectStatus::Connected;
            result.pipe.fd = fd;
            return result;
        }
        const int code = errno;
        close(fd);
        if (code == EINTR && std::chrono::steady_clock::now() + std::chrono::milliseconds(1) < deadline)
            continue;
        if (code == ENOENT || code == ECONNREFUSED)
        {
            result.status = PipeConnectStatus::NotListening;
            result.error = "nothing listens at " + path.string();
        }
        else if (code == EAGAIN || code == EINTR)
        {
            result.status = PipeConnectStatus::Busy;
            result.error = "the listener at " + path.string() + " stayed busy";
        }
        else
        {
            result.error = "cannot connect to " + path.string() + ": " + ErrnoText(code);
        }
        return result;
    }
}

bool SendPipeMessage(MessagePipe pipe, std::string_view message)
{
    if (!pipe.IsOpen() || message.empty() || message.size() > kMaxPipeMessageSize)
        return false;
    for (;;)
    {
        const ssize_t sent = send(pipe.fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        return sent == static_cast<ssize_t>(message.size());
    }
}

PipeReceiveStatus ReceivePipeMessage(MessagePipe pipe, std::string& message, const PipeInterrupt* interrupt)
{
    message.clear();
    if (!pipe.IsOpen())
        return PipeReceiveStatus::Failed;
    char buffer[kMaxPipeMessageSize];
    for (;;)
    {
        int code = 0;
        switch (WaitReadable(pipe.fd, interrupt, code))
        {
        case WaitOutcome::Interrupted:
            return PipeReceiveStatus::Interrupted;
        case WaitOutcome::Failed:
            return PipeReceiveStatus::Failed;
        case WaitOutcome::Ready:
            break;
        }
        iovec part{buffer, sizeof(buffer)};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t got = recvmsg(pipe.fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            // (a peer that vanished with the connection reset reads as closed)
            return errno == ECONNRESET ? PipeReceiveStatus::Closed : PipeReceiveStatus::Failed;
        }
        // (the rest of a longer message is gone: a sequenced-packet read takes the whole message)
        if (header.msg_flags & MSG_TRUNC)
            return PipeReceiveStatus::TooLong;
        if (got == 0)
            return PipeReceiveStatus::Closed;
        message.assign(buffer, static_cast<size_t>(got));
        return PipeReceiveStatus::Message;
    }
}

void CloseMessagePipe(MessagePipe& pipe)
{
    if (pipe.fd >= 0)
        close(pipe.fd);
    pipe.fd = -1;
}

} // namespace platform
