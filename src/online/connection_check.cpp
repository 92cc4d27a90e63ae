#include "online/connection_check.h"

#include <algorithm>
#include <exception>
#include <future>

#include "core/logger.h"
#include "online/back_end_outage.h"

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

void ConnectionCheck::SetReturnHandler(std::function<void()> handler)
{
    m_returnHandler = std::move(handler);
}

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
    std::future<HttpReply> reply;
    try
    {
        reply = m_client->GetReplyAsync("/api/launcher/version", "");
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

    {
        std::lock_guard lock(m_statusMutex);
        if (outcome == online::WaitOutcome::TimedOut)
            SetStartupOutcomeLocked(kConnectionStatusNoReply, true);
        else
        {
            HttpReply answer;
            try
            {
                answer = reply.get();
            }
            catch (const std::exception&)
            {
                answer.curlCode = -1;
            }
            // (a gateway's error page in place of the back end is no connection either)
            if (answer.body.empty() || IsBackEndOutage(answer))
                SetStartupOutcomeLocked(kConnectionStatusNetworkError, true);
            else
                SetStartupOutcomeLocked(kConnectionStatusConnected, false);
        }
    }
    // (a late reply is dropped where `reply` goes away)
    NoteReachable(!m_connectionFailed.load(), CheckKind::StartUp);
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
    using Clock = std::chrono::steady_clock;
    // The first ping comes one interval after the start, each later one the interval after the previous
    // one began. The interval follows the ping that just ended, so the checker waits for its result; a
    // slow server only delays the next ping.
    Clock::time_point next = Clock::now() + m_timings.interval;
    std::future<void> ping;
    while (!m_workers.WaitForStop(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(next - Clock::now(), Clock::duration::zero()))))
    {
        const Clock::time_point began = Clock::now();
        ping = std::async(std::launch::async, [this] { PingServer(); });
        if (m_workers.WaitFor(ping, std::chrono::hours(1)) == online::WaitOutcome::Stopped)
            break;
        const std::chrono::milliseconds interval = m_offline.load() ? m_timings.offlineInterval : m_timings.interval;
        if (m_timings.onIntervalChosen)
            m_timings.onIntervalChosen(interval);
        next = began + interval;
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
    {
        std::lock_guard lock(m_recheckMutex);
        m_lastPing = std::chrono::steady_clock::now();
    }
    const HttpReply reply = m_client->GetReply("/api/ping", "");
    const bool answered = !reply.body.empty() && !IsBackEndOutage(reply);
    if (!m_workers.IsStopping())
        RecordCheck(answered, CheckKind::Ping);
    m_pingInFlight.store(false);
}

void ConnectionCheck::NoteBackEndAnswered()
{
    if (m_workers.IsStopping() || m_connecting.load())
        return;
    RecordCheck(true, CheckKind::OtherAnswer);
}

void ConnectionCheck::CheckSoon()
{
    if (m_workers.IsStopping() || m_connecting.load() || m_pingInFlight.load())
        return;
    {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_recheckMutex);
        if (m_lastPing && now - *m_lastPing < m_timings.recheckGap)
            return;
        m_lastPing = now;
    }
    m_workers.Start([this] { PingServer(); });
}

void ConnectionCheck::RecordCheck(bool answered, CheckKind kind)
{
    {
        std::lock_guard lock(m_statusMutex);
        m_status = answered ? kPingStatusConnected : kPingStatusNoConnection;
        m_connectionFailed.store(!answered);
        m_offline.store(!answered);
    }
    NoteReachable(answered, kind);
}

void ConnectionCheck::NoteReachable(bool reachable, CheckKind kind)
{
    // (the start-up check and a ping may both report: one of them logs a change)
    const Reachability now = reachable ? Reachability::Reachable : Reachability::Lost;
    const Reachability before = m_reachability.exchange(now);
    if (before != now)
    {
        if (reachable && before == Reachability::Lost)
            LogMessage(LogLevel::Info, "Connection to the server restored");
        else if (!reachable)
            LogMessage(LogLevel::Info, "Connection to the server lost");
    }
    // Only a return makes what failed while no answer came (game images) worth a new try before its own
    // back-off is up; and only a return or the ping's own pace starts the unfinished loads again. (An
    // answer to one request after a 5xx of another is no return while the pings get through: were it one,
    // a catalogue that answers 503 would be fetched again, and every image's back-off wiped, at each answer
    // to anything else.)
    const bool returned = reachable && before != Reachability::Reachable;
    if (returned && m_returnHandler)
        m_returnHandler();
    if (returned || (reachable && kind == CheckKind::Ping))
        RunUnfinishedLoads();
}

void ConnectionCheck::RunUnfinishedLoads()
{
    // What start-up could not load is loaded once the back end answers. Each only starts work of its own
    // and returns; each does nothing when its data is loaded or a load runs, and the account waits out its
    // back-off after a failed load.
    if (m_store && !m_store->IsLoaded())
        m_store->FetchGames();
    if (m_account && m_account->HasToken() && !m_account->IsProfileLoaded())
        m_account->LoadProfile(nullptr);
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
