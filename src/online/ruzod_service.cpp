/*
 * Runs the store catalogue. A worker fetches the game list as JSON, parses it into entries and
 * swaps them in under the catalogue mutex. A purchase looks up an entry's appid and posts on
 * another worker, then refreshes the account. Two atomics guard fetching: m_loading lets only one
 * fetch start at a time, m_loaded stops all fetching once one succeeded, and RunFetch clears
 * m_loading whenever it ends. Stop joins the workers, which call both the client and the account,
 * so it must come before either goes away.
 */
#include "online/ruzod_service.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/logger.h"
#include "online/account_service.h"
#include "online/network_client.h"
#include "online/secret_masking.h"

using nlohmann::json;

RuzodService::RuzodService(NetworkClient* client, AccountService* account)
    : m_client(client)
    , m_account(account)
{
}

RuzodService::~RuzodService()
{
    // Joining here means no worker is still running RunFetch or RunPurchase against this object
    // once its members start to be destroyed.
    Stop();
}

void RuzodService::Stop()
{
    m_workers.Stop();
}

std::vector<RuzodGame> RuzodService::GetGames() const
{
    // The copy is made under the mutex, so a caller never sees a vector that RunFetch is halfway
    // through replacing.
    std::lock_guard lock(m_catalogueMutex);
    return m_catalogue;
}

bool RuzodService::IsLoading() const
{
    return m_loading.load();
}

bool RuzodService::IsLoaded() const
{
    return m_loaded.load();
}

void RuzodService::FetchGames()
{
    // A cheap early exit for the common case once the catalogue has loaded.
    if (m_loaded.load())
        return;
    // (the store page asks every frame while the connection thread may ask too: one test-and-set)
    bool idle = false;
    if (!m_loading.compare_exchange_strong(idle, true))
        return;
    // The second m_loaded check catches a fetch that succeeded between the first check and the
    // exchange. If Start fails (the service is stopped), m_loading is reset so the service does
    // not stay "loading".
    if (m_loaded.load() || !m_workers.Start([this] { RunFetch(); }))
        m_loading.store(false);
}

void RuzodService::RunFetch()
{
    const std::string reply = m_client->Get("/api/games", "");
    // An empty reply changes nothing but m_loading, so the next FetchGames tries again.
    if (!reply.empty())
    {
        try
        {
            const json catalogue = json::parse(reply);
            if (!catalogue.is_array())
                throw std::runtime_error("the catalogue is not an array");
            std::vector<RuzodGame> games;
            for (const json& entry : catalogue)
            {
                if (!entry.is_object())
                    throw std::runtime_error("catalogue entry is not an object");
                if (!entry.contains("id") || !entry.contains("appid") || !entry.contains("title") ||
                    !entry.contains("description") || !entry.contains("price") || !entry.contains("image_url"))
                {
                    LogMessage(LogLevel::Warn, "Store entry with missing keys skipped");
                    continue;
                }
                RuzodGame game;
                // A present key of the wrong type makes get throw; the catch below then drops the
                // whole reply, not just this entry.
                game.id = entry["id"].get<int>();
                game.appid = entry["appid"].get<int>();
                game.title = entry["title"].get<std::string>();
                game.description = entry["description"].get<std::string>();
                if (!entry["price"].is_number())
                    throw std::runtime_error("\"price\" is not a number");
                game.price = entry["price"].get<double>();
                game.image_url = entry["image_url"].get<std::string>();
                game.contextdlc = entry.value("contextdlc", 0);
                games.push_back(std::move(game));
            }
            // m_loaded is set under the same lock as the swap, and before m_loading clears, so a
            // caller that sees it set and then calls GetGames gets the new list.
            std::lock_guard lock(m_catalogueMutex);
            m_catalogue = std::move(games);
            m_loaded.store(true);
        }
        catch (const std::exception& e)
        {
            LogMessage(LogLevel::Error, "Failed to parse store JSON: %s", e.what());
        }
    }
    m_loading.store(false);
}

void RuzodService::PurchaseGame(int id)
{
    int appid = 0;
    {
        // Only the appid is taken out under the lock; logging and starting the worker happen after
        // it is released.
        std::lock_guard lock(m_catalogueMutex);
        const auto entry = std::find_if(m_catalogue.begin(), m_catalogue.end(), [id](const RuzodGame& g) { return g.id == id; });
        if (entry == m_catalogue.end())
        {
            LogMessage(LogLevel::Error, "Game %d not found in store", id);
            return;
        }
        appid = entry->appid;
    }
    LogMessage(LogLevel::Debug, "Purchasing game with id=%d, appid=%d", id, appid);
    const std::string path = "/api/games/" + std::to_string(appid) + "/purchase";
    // path is captured by copy because the worker runs after this frame returns.
    m_workers.Start([this, path] { RunPurchase(path); });
}

void RuzodService::RunPurchase(const std::string& path)
{
    // The token is read on the worker when the request goes out, not when PurchaseGame was called.
    const std::string reply = m_client->PostJson(path, "", m_account->GetToken());
    // The reply is masked and escaped before it is logged, so a token echoed back in it stays out
    // of the log.
    LogMessage(LogLevel::Debug, "Purchase response: %s", online::BodyForLog(reply).c_str());
    // (also after an error: ownership comes from the profile alone)
    m_account->RefreshProfile();
}
