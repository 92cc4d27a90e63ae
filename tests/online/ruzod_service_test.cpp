// The store against the fake back end: one catalogue fetch per run, what a reply puts in the catalogue,
// and a purchase followed by the profile reload.

#include <gtest/gtest.h>

#include "online/account_service.h"
#include "online/ruzod_service.h"
#include "online_fixtures.h"

namespace {

using namespace online_test;

// The account reads token T-55 from the config, and the store is built over the same client and
// that account.
class RuzodServiceTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        config = MakeConfig("T-55");
        account = std::make_unique<AccountService>(client.get(), config.get());
        store = std::make_unique<RuzodService>(client.get(), account.get());
    }

    // The store was given the account's address, so it is released first. Both are released before
    // the log is closed.
    void TearDown() override
    {
        store.reset();
        account.reset();
        OnlineTest::TearDown();
    }

    // A held reply waits for backend.ReleaseHeldReplies.
    void ServeCatalogue(const std::string& body, bool held = false)
    {
        testing_support::FakeRoute route;
        route.path = "/api/games";
        route.reply = testing_support::JsonReply(body);
        route.held = held;
        backend.SetRoute(route);
    }

    // An ASSERT inside this helper only leaves the helper. The calling test keeps running after a
    // timeout.
    void FetchAndWait()
    {
        store->FetchGames();
        ASSERT_TRUE(WaitUntil([&] { return !store->IsLoading(); }));
    }

    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<AccountService> account;
    std::unique_ptr<RuzodService> store;
};

// Four entries are listed in order: the first has no contextdlc (read as 0), the third is a DLC
// tied to 1001, and the second and fourth share id 2.
constexpr const char* kCatalogue =
    R"([{"id":1,"appid":1001,"title":"Рубеж","description":"d1","price":0,"image_url":"/h1.png"},
        {"id":2,"appid":1002,"title":"Harbor","description":"d2","price":199.99,"image_url":"/h2.png","contextdlc":0},
        {"id":3,"appid":3001,"title":"DLC","description":"d3","price":5,"image_url":"/h3.png","contextdlc":1001},
        {"id":2,"appid":1003,"title":"Same id","description":"d4","price":1,"image_url":"/h4.png"}])";

// With the reply held, all 100 fetches meet the one running request. After the reply is released
// and loading ends, 100 more fetches find the catalogue loaded. Exactly one unauthenticated GET is
// sent, and all four entries are kept in the order sent, duplicate id included.
TEST_F(RuzodServiceTest, CatalogueIsFetchedOnceAndKeptAsSent)
{
    ServeCatalogue(kCatalogue, /*held=*/true);  // (the fetches below all meet the running one)
    for (int i = 0; i < 100; ++i)
        store->FetchGames();
    backend.ReleaseHeldReplies();
    ASSERT_TRUE(WaitUntil([&] { return store->IsLoaded(); }));
    ASSERT_TRUE(WaitUntil([&] { return !store->IsLoading(); }));
    for (int i = 0; i < 100; ++i)
        store->FetchGames();
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), 1u);
    EXPECT_FALSE(backend.RequestsTo("GET", "/api/games")[0].HasHeader("Authorization"));

    const auto games = store->GetGames();
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].title, "Рубеж");
    EXPECT_EQ(games[0].price, 0.0);
    EXPECT_EQ(games[0].contextdlc, 0);
    EXPECT_EQ(games[1].price, 199.99);
    EXPECT_EQ(games[1].image_url, "/h2.png");
    EXPECT_EQ(games[2].contextdlc, 1001);
    EXPECT_EQ(games[2].description, "d3");
}

// A single bad field rejects the whole reply: in the first case two valid entries are dropped with
// the third. After each failure the store is not loaded and accepts a new fetch. The count is 5
// bad fetches plus the good one, 6 requests in all.
TEST_F(RuzodServiceTest, BadRepliesKeepTheCatalogueAndAllowAnotherTry)
{
    struct Case
    {
        const char* name;
        const char* reply;
        bool logsError;
    };
    const Case cases[] = {
        {"third title not a string",
         R"([{"id":1,"appid":1,"title":"a","description":"","price":1,"image_url":""},
             {"id":2,"appid":2,"title":"b","description":"","price":1,"image_url":""},
             {"id":3,"appid":3,"title":7,"description":"","price":1,"image_url":""}])",
         true},
        {"price not a number", R"([{"id":1,"appid":1,"title":"a","description":"","price":"1","image_url":""}])", true},
        {"not JSON", "<html>oops</html>", true},
        {"not an array", R"({"error":"maintenance"})", true},
        {"empty reply", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServeCatalogue(c.reply);
        FetchAndWait();
        EXPECT_FALSE(store->IsLoaded());
        EXPECT_TRUE(store->GetGames().empty());
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("Failed to parse store JSON: "), std::string::npos);

    ServeCatalogue(kCatalogue);
    FetchAndWait();
    EXPECT_TRUE(store->IsLoaded());
    EXPECT_EQ(backend.RequestsTo("GET", "/api/games").size(), std::size(cases) + 1);
}

// An entry missing "price" is dropped while the rest are kept. This contrasts with a price of the
// wrong type, which rejects the whole reply.
TEST_F(RuzodServiceTest, EntryMissingAKeyIsSkipped)
{
    ServeCatalogue(R"([{"id":1,"appid":1,"title":"a","description":"","image_url":""},
                       {"id":2,"appid":2,"title":"b","description":"","price":3,"image_url":""}])");
    FetchAndWait();
    ASSERT_TRUE(store->IsLoaded());
    ASSERT_EQ(store->GetGames().size(), 1u);
    EXPECT_EQ(store->GetGames()[0].id, 2);
}

// The 402 error reply is only logged. The profile is still reloaded, and ownership of 1002 comes
// from the profile's library. The purchase POST has a JSON Content-Type and a zero-length body.
// Unknown id 99 sends nothing, so 3 requests are recorded in total.
TEST_F(RuzodServiceTest, PurchasePostsWithTheTokenAndReloadsTheProfile)
{
    ServeCatalogue(kCatalogue);
    backend.SetRoute("GET", "/api/profile", testing_support::JsonReply(R"({"username":"u","library":[{"appid":1002}]})"));
    backend.SetRoute("POST", "/api/games/1002/purchase", testing_support::JsonReply(R"({"error":"Insufficient funds"})", 402));
    FetchAndWait();

    store->PurchaseGame(99);  // (unknown: nothing sent)
    store->PurchaseGame(2);   // (two entries have id 2: the first one's appid is bought)
    // A loaded profile marks the end of the reload that follows the purchase.
    ASSERT_TRUE(WaitUntil([&] { return account->IsProfileLoaded(); }));

    const auto purchases = backend.RequestsTo("POST", "/api/games/1002/purchase");
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0].Header("Authorization"), "Bearer T-55");
    EXPECT_EQ(purchases[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(purchases[0].Header("Content-Length"), "0");
    EXPECT_EQ(backend.RequestsTo("GET", "/api/profile").size(), 1u);
    EXPECT_TRUE(account->OwnsGame(1002));
    EXPECT_EQ(backend.RequestCount(), 3u);  // catalogue, purchase, profile
    const std::string log = LogText();
    EXPECT_NE(log.find("Game 99 not found in store"), std::string::npos);
    EXPECT_NE(log.find("Purchasing game with id=2, appid=1002"), std::string::npos);
    EXPECT_NE(log.find(R"(Purchase response: {"error":"Insufficient funds"})"), std::string::npos);
}

// After Stop, a fetch neither starts loading nor sends a request.
TEST_F(RuzodServiceTest, StoppedStoreStartsNothing)
{
    ServeCatalogue(kCatalogue);
    store->Stop();
    store->FetchGames();
    EXPECT_FALSE(store->IsLoading());
    EXPECT_EQ(backend.RequestCount(), 0u);
}

} // namespace
