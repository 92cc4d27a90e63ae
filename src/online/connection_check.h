// Whether the back end answers: the check at start, with the state its dialog shows, and the periodic
// ping that keeps the connection flags current afterwards.
//
// The start-up check asks GET "/api/launcher/version" (no token) on a thread of its own and waits at most
// 5 s. A non-empty reply in time counts as connected and starts the store's catalogue fetch and, when a
// login token is stored, a profile load. After that a checker pings GET "/api/ping" every 30 s, or every
// 60 s while offline (as the ping that just ended found it), each ping on its own task and never two at a
// time. A gateway's error page in place of the back end (back_end_outage.h) counts as no reply.
//
// When the back end is found reachable after it was not (at start, or after it was lost), the loads that
// have not succeeded yet (the catalogue; the profile with its follow-ups while a token is stored) are
// started again, so a launcher started during an outage fills its library once the back end returns, and
// the return handler runs, with which the application lets the image cache forget what failed during the
// outage. While the back end stays reachable only the periodic ping starts those loads again, so a load
// that failed on its own (one path answering 503) is retried at the ping's pace; an answer to any other
// request starts nothing, or a back end that fails one path would be asked again at each answer to
// another. The log gets one line when the back end is lost and one when it is back.
//
// A ping is not the only way to learn that the back end is back: the application's client tells of the
// first answer after silence to any of its requests sent once the silence was noted
// (NetworkClient::SetReturnHandler), and NoteBackEndAnswered takes that answer as a successful check. (A
// reply that was on its way when the back end went, arriving after a ping found it gone, is none: it
// neither ends the offline state nor counts as a return.) So the store, the title bar's connection
// mark and the dialog come back with the first image, profile or update check that gets through, not up
// to a minute later with the next ping of the offline interval. A screen that waits for the back end (the
// store while it is unavailable) asks for a check of its own with CheckSoon, which pings at most once a
// recheck gap.
//
// `AppCore` owns one: its start-up starts the check and the checker, its shut-down stops them, and it
// answers IsConnectionFailed and IsOffline from here; the frame's connection dialog reads IsDialogShown,
// GetStatus and IsConnectionFailed, and its button calls GoOffline.
//
// Threads: the flags are atomics and the status text is guarded by a mutex, so the UI thread reads them
// while the start-up thread, the pings and the thread of a returning answer (NoteBackEndAnswered) write
// them. The start-up thread and the checker belong to this object: StopPeriodicConnectionCheck ends and
// joins them (quitting during the 5 s wait is safe; a request in flight ends at once when the client's
// transfers are cancelled, else within its 30 s limit). The application removes the client's return
// handler before it stops the check, so no answer reaches it afterwards.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "online/worker_group.h"

class AccountService;
class NetworkClient;
class RuzodService;

// The dialog's texts.
inline constexpr const char* kConnectionStatusConnecting = "Подключение к серверу...";
inline constexpr const char* kConnectionStatusNoReply = "Сервер не отвечает. Работа в автономном режиме.";
inline constexpr const char* kConnectionStatusNetworkError = "Ошибка подключения к сети.";
inline constexpr const char* kConnectionStatusConnected = "Подключено. Загрузка данных...";
// The status after a ping.
inline constexpr const char* kPingStatusConnected = "Connected";
inline constexpr const char* kPingStatusNoConnection = "No connection";

// Waits of the check; tests shorten them.
struct ConnectionTimings
{
    std::chrono::milliseconds startupWait{5000};
    std::chrono::milliseconds interval{30000};         // between pings while online
    std::chrono::milliseconds offlineInterval{60000};  // between pings while offline
    // Between two checks asked for by CheckSoon (counted from the last ping of any kind): few enough that a
    // user who waits on the store sees the back end's return within seconds, never a stream of pings.
    std::chrono::milliseconds recheckGap{3000};
    // Told, on the checker thread, the wait chosen after each ping (tests wait for it instead of a time).
    std::function<void(std::chrono::milliseconds)> onIntervalChosen{};
};

class ConnectionCheck
{
public:
    // The store and the account may be null (then nothing is started after a successful check).
    ConnectionCheck(NetworkClient* client, RuzodService* store, AccountService* account, ConnectionTimings timings = {});
    // Stops and joins both threads.
    ~ConnectionCheck();
    ConnectionCheck(const ConnectionCheck&) = delete;
    ConnectionCheck& operator=(const ConnectionCheck&) = delete;

    // What runs, on a checking thread, when the back end answers for the first time or for the first time
    // after it was lost. Set before StartServerConnection.
    void SetReturnHandler(std::function<void()> handler);
    // Sets "Подключение к серверу...", connecting, clears failed and offline, and starts the start-up
    // check on its thread. Once per run, from AppCore::Init.
    void StartServerConnection();
    // Starts the checker thread. Once per run, right after StartServerConnection.
    void StartPeriodicConnectionCheck();
    // Ends the checker (after its last ping) and the start-up check, and joins both. The first step of
    // AppCore::Shutdown; later calls do nothing.
    void StopPeriodicConnectionCheck();
    // One ping (the checker runs it on a task of its own). Does nothing once stopped or while another
    // ping runs; a result that arrives after the stop is dropped.
    void PingServer();
    // The back end answered a request of the client after one or more got no answer: the same as an
    // answered ping (status "Connected", connected and online, the return handler at a change, the loads
    // that have not succeeded started again). Does nothing while the start-up check runs (its outcome
    // decides) or once stopped. Any thread, typically the one of that request: the loads run on workers
    // of their services, so this never makes a request itself (the client runs its return handler under
    // a lock of its own) and never waits on the network.
    void NoteBackEndAnswered();
    // Pings at once on a task of its own, unless the last ping began less than the recheck gap ago, a
    // ping or the start-up check runs, or the check is stopped. For a screen that waits for the back end:
    // it may call this on every frame. UI thread (or any); never waits on the network.
    void CheckSoon();

    // The start-up check runs / the last check failed / the user went offline or a ping failed.
    bool IsConnecting() const;
    bool IsConnectionFailed() const;
    bool IsOffline() const;
    // The status text (a copy).
    std::string GetStatus() const;
    // The dialog's button: go on offline (the dialog closes for good).
    void GoOffline();
    // Whether the connection dialog shows: while connecting, or while failed and not offline.
    bool IsDialogShown() const;

private:
    void RunStartupCheck();
    void RunChecker();
    // Sets the status text, then connection failed, then connecting, so that a reader who sees
    // connecting cleared also sees the outcome.
    void SetStartupOutcomeLocked(const char* status, bool failed);
    // Who found the back end (un)reachable: a ping retries the unfinished loads even when nothing changed.
    enum class CheckKind
    {
        StartUp,
        Ping,
        OtherAnswer,
    };
    // Sets the state, the status text and the flags a check that did (not) get an answer leaves, then
    // notes the reachability.
    void RecordCheck(bool answered, CheckKind kind);
    // Records what the last check found and logs a change; at a return runs the return handler and the
    // unfinished loads, and after a ping that got an answer the unfinished loads.
    void NoteReachable(bool reachable, CheckKind kind);
    void RunUnfinishedLoads();

    enum class Reachability
    {
        Unknown,    // no check has ended yet
        Reachable,
        Lost,
    };

    NetworkClient* m_client;
    RuzodService* m_store;
    AccountService* m_account;
    ConnectionTimings m_timings;
    std::function<void()> m_returnHandler;

    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_connectionFailed{false};
    std::atomic<bool> m_offline{false};
    std::atomic<bool> m_pingInFlight{false};
    std::atomic<Reachability> m_reachability{Reachability::Unknown};
    // When the last ping began (CheckSoon's gap); guarded by m_recheckMutex.
    std::mutex m_recheckMutex;
    std::optional<std::chrono::steady_clock::time_point> m_lastPing;
    mutable std::mutex m_statusMutex;
    std::string m_status;

    online::WorkerGroup m_workers;  // the start-up check and the checker
};
