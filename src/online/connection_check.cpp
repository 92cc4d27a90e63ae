#include "online/connection_check.h"

#include <exception>
#include <future>

#include "online/account_service.h"
#include "online/network_client.h"
#include "online/ruzod_service.h"

ConnectionCheck::ConnectionCheck(NetworkClient* client, RuzodService* store, AccountService* account,
                                 ConnectionTimings timings)
    : m_client(client)
    , m_store(store)
    , m_account(account)
    , m_timings(timings)
{
}

ConnectionCheck::~ConnectionCheck()
{
    StopPeriodicConnectionCheck();
}

//-----------------------------------------------------------------------------------------------------------
// Start-up check
//-----------------------------------------------------------------------------------------------------------

void ConnectionCheck::StartServerConnection()
{
    {
        std::lock_guard lock(m_statusMutex);
        m_status = kConnectionStatusConnecting;
    }
    m_connecting.store(true);
    m_connectionFailed.store(false);
    m_offline.store(false);
    m_workers.Start([this] { RunStartupCheck(); });
}

void ConnectionCheck::SetStartupOutcomeLocked(const char* status, bool failed)
{
    m_status = status;
    m_connectionFailed.store(failed);
    m_connecting.store(false);
}

void ConnectionCheck::RunStartupCheck()
{
    std::future<std::string> reply;
    try
    {
        reply = m_client->GetAsync("/api/launcher/version", "");
    }
    catch (const std::exception&)
    {
        std::lock_guard lock(m_statusMutex);
        SetStartupOutcomeLocked(kConnectionStatusNetworkError, true);
        return;
    }
    const online::WaitOutcome outcome = m_workers.WaitFor(reply, m_timings.startupWait);
    if (outcome == online::WaitOutcome::Stopped)
        return;  // (shutting down; `reply` waits for its request where it goes away)

    std::lock_guard lock(m_statusMutex);
    if (outcome == online::WaitOutcome::TimedOut)
    {
        SetStartupOutcomeLocked(kConnectionStatusNoReply, true);
        return;  // (a late reply is dropped)
    }
    std::string body;
    try
    {
        body = reply.get();
    }
    catch (const std::exception&)
    {
        body.clear();
    }
    if (body.empty())
    {
        SetStartupOutcomeLocked(kConnectionStatusNetworkError, true);
        return;
    }
    SetStartupOutcomeLocked(kConnectionStatusConnected, false);
    // (both only start work of their own and return)
    if (m_store)
        m_store->FetchGames();
    if (m_account && m_account->HasToken())
        m_account->LoadProfile(nullptr);
}

//-----------------------------------------------------------------------------------------------------------
// Periodic check
//-----------------------------------------------------------------------------------------------------------

void ConnectionCheck::StartPeriodicConnectionCheck()
{
    m_workers.Start([this] { RunChecker(); });
}

void ConnectionCheck::RunChecker()
{
    std::chrono::milliseconds interval = m_timings.interval;
    std::future<void> ping;
    // The first ping comes one interval after the start, each later one the interval after the previous
    // one began; a slow server only delays the next one.
    while (!m_workers.WaitForStop(interval))
    {
        if (ping.valid())
            ping.wait();
        ping = std::async(std::launch::async, [this] { PingServer(); });
        interval = m_offline.load() ? m_timings.offlineInterval : m_timings.interval;
    }
    if (ping.valid())
        ping.wait();
}

void ConnectionCheck::PingServer()
{
    if (m_workers.IsStopping())
        return;
    if (m_pingInFlight.exchange(true))
        return;
    const std::string reply = m_client->Get("/api/ping", "");
    if (!m_workers.IsStopping())
    {
        std::lock_guard lock(m_statusMutex);
        if (!reply.empty())
        {
            m_status = kPingStatusConnected;
            m_connectionFailed.store(false);
            m_offline.store(false);
        }
        else
        {
            m_status = kPingStatusNoConnection;
            m_connectionFailed.store(true);
            m_offline.store(true);
        }
    }
    m_pingInFlight.store(false);
}

void ConnectionCheck::StopPeriodicConnectionCheck()
{
    m_workers.Stop();
}

//-----------------------------------------------------------------------------------------------------------
// State for the user interface
//-----------------------------------------------------------------------------------------------------------

bool ConnectionCheck::IsConnecting() const
{
    return m_connecting.load();
}

bool ConnectionCheck::IsConnectionFailed() const
{
    return m_connectionFailed.load();
}

bool ConnectionCheck::IsOffline() const
{
    return m_offline.load();
}

std::string ConnectionCheck::GetStatus() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

void ConnectionCheck::GoOffline()
{
    m_offline.store(true);
}

bool ConnectionCheck::IsDialogShown() const
{
    return m_connecting.load() || (m_connectionFailed.load() && !m_offline.load());
}
