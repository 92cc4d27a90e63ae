// The store: the back end's catalogue, fetched once per run, and buying a game for the signed-in user.
//
// FetchGames starts a fetch of GET "/api/games" (no token) on a worker unless one runs or one succeeded;
// a failed or empty fetch leaves the catalogue as it was and the next call tries again. PurchaseGame posts
// an empty body to "/api/games/<appid>/purchase" with the login token and then reloads the account's
// profile, whatever the reply, so the bought game shows among the owned games.
//
// Threads: any thread may call any member; the catalogue comes back as a copy. Workers belong to the
// service and Stop joins them (AppCore::Shutdown, before the account stops: a purchase ends by starting
// a profile load).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "online/worker_group.h"

class AccountService;
class NetworkClient;

// One catalogue entry.
struct RuzodGame
{
    int id = 0;          // the catalogue's own id: what a purchase names
    int appid = 0;       // the game's id everywhere else
    std::string title;
    std::string description;
    double price = 0.0;
    std::string image_url;
    int contextdlc = 0;  // 0: a game of its own; else the appid of the base game of this add-on
};

class RuzodService
{
public:
    RuzodService(NetworkClient* client, AccountService* account);
    // Stops and joins the workers.
    ~RuzodService();
    RuzodService(const RuzodService&) = delete;
    RuzodService& operator=(const RuzodService&) = delete;

    // Starts the catalogue fetch unless one runs, one succeeded, or the service is stopped.
    void FetchGames();
    // Buys the game of the first catalogue entry with this id. An unknown id logs
    // "Game %d not found in store" and sends nothing.
    void PurchaseGame(int id);

    // A copy of the catalogue, in reply order.
    std::vector<RuzodGame> GetGames() const;
    // A fetch runs / a fetch succeeded (no further fetch is made).
    bool IsLoading() const;
    bool IsLoaded() const;

    // Ends and joins the workers; later fetches and purchases start nothing.
    void Stop();

private:
    void RunFetch();
    void RunPurchase(const std::string& path);

    NetworkClient* m_client;
    AccountService* m_account;

    mutable std::mutex m_catalogueMutex;
    std::vector<RuzodGame> m_catalogue;
    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_loaded{false};

    online::WorkerGroup m_workers;
};
