#include "support/session_bus.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {

PrivateSessionBus::PrivateSessionBus()
{
    platform::ProcessStartOptions options;
    options.program = "/usr/bin/dbus-daemon";
    std::error_code ec;
    if (!fs::exists(options.program, ec))
        return;
    const fs::path socket = m_folder / "bus";
    const std::string address = "unix:path=" + socket.string();
    options.arguments = {"--session", "--nofork", "--nopidfile", "--address=" + address};
    const platform::ProcessStartResult started = platform::StartProcess(options);
    if (!started.ok)
        return;
    m_pid = started.pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(socket, ec) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (fs::exists(socket, ec))
        m_address = address;
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_pid <= 0)
        return;
    kill(static_cast<pid_t>(m_pid), SIGTERM);
    platform::WaitProcess(m_pid, platform::kWaitForever);
}

} // namespace testing_support
