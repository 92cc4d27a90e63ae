// The demo back end's online routes (list in fake_routes_online.h).
//
// Index
// [SECTION] Helpers
// [SECTION] Demo community and social data
// [SECTION] Account and store
// [SECTION] Cloud saves and statistics
// [SECTION] Community and social
// [SECTION] Route table

#include "support/fake_routes_online.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "support/demo_catalogue.h"

namespace testing_support {

using nlohmann::json;

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------------------------------------

bool HasBearerToken(const RecordedRequest& request)
{
    // The value must start with "Bearer " and have at least one non-space character from index 7
    // on, so "Bearer x" passes while "Bearer ", "Bearer    " and an empty value fail. The token
    // itself is never compared, so any non-blank token is accepted here.
    const std::string value = request.Header("Authorization");
    return value.starts_with("Bearer ") && value.find_first_not_of(' ', 7) != std::string::npos;
}

namespace {

// What the demo server remembers between requests.
struct OnlineState
{
    // Guards all three fields below; every handler that reads or writes them takes this lock
    // first.
    std::mutex mutex;
    // Holds the raw bytes of the single multipart part, replaced whole on each upload for that
    // appid.
    std::map<int, std::string> saves;           // appid -> last uploaded archive
    // Running sum of the seconds posted to the stats route; ReplyStats adds it to the catalogue's
    // play time rather than replacing it.
    std::map<int, std::uint64_t> addedSeconds;  // appid -> play time posted on top of the demo's
    // The user's settings: the demo's until a client posts its own (kept as posted, "changed_at" included).
    std::string settings = json{{"theme", 0}, {"language", "ru"}, {"auto_run", false}}.dump();
};
using StatePtr = std::shared_ptr<OnlineState>;
using CataloguePtr = std::shared_ptr<const DemoCatalogue>;

// Shared success body for the routes that accept a request and keep nothing, and for the uploads.
FakeReply Ok()
{
    return JsonReply(R"({"status":"ok"})");
}

// Returned by the AddRoute wrapper before the handler runs when a token-protected route lacks a
// usable bearer header.
FakeReply Unauthorized()
{
    return JsonReply(R"({"error":"Unauthorized"})", 401);
}

// The first number in the path after `prefix` (the routes' expressions make sure there is one).
int NumberAfter(const std::string& path, const std::string& prefix)
{
    // Parsing starts at prefix.size() without checking that the path really begins with prefix,
    // and strtol stops at the first non-digit, so "/api/games/42/info" gives 42 and
    // "/api/games/-3/info" gives -3. A path with no digits there gives 0.
    return static_cast<int>(std::strtol(path.c_str() + prefix.size(), nullptr, 10));
}

// The bytes of the single part of a multipart body; empty when the body is not one.
std::string MultipartPartBytes(const std::string& body)
{
    // The part's bytes run from after the first blank line, which ends its headers, to before the
    // last "\r\n--", which starts the closing boundary. For "--b\r\nH: v\r\n\r\nDATA\r\n--b--" the
    // result is "DATA". With several parts, everything between those two points is returned as
    // one.
    const size_t start = body.find("\r\n\r\n");
    const size_t end = body.rfind("\r\n--");
    // Also rejects a closing boundary found before the end of the headers, which would make the
    // length negative.
    if (start == std::string::npos || end == std::string::npos || end < start + 4)
        return {};
    return body.substr(start + 4, end - start - 4);
}

// Turns '+' into a space and "%XY" into the byte with hex value XY, so "a+b%41" becomes "a bA". A
// '%' without two characters after it is copied as is.
std::string DecodeQueryValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out.push_back(' ');
        else if (text[i] == '%' && i + 2 < text.size())
        {
            out.push_back(static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            // Skips the two hex digits just consumed; the loop's own increment moves past the '%'.
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Demo community and social data
//-----------------------------------------------------------------------------------------------------------

struct DemoUser
{
    // Ids are unique across the table; FindUser returns the first match.
    int id;
    // Null only for user 1, whose name comes from the catalogue via UserName.
    const char* name;
    const char* bio;
};

// User 1 is the demo user of the catalogue (its name is the catalogue's user name).
constexpr DemoUser kDemoUsers[] = {
    {1, nullptr, "Тестовый игрок демо-сервера."},
    {2, "aleksei", "Люблю стратегии и долгие вечера."},
    {3, "marta", "Pixel art and harbours."},
    {4, "игорь", "Ищу напарников для кооператива."},
};

// Every reply goes through this, so user 1 always shows the catalogue's name and login, search and
// messages agree on it.
std::string UserName(const DemoUser& user, const DemoCatalogue& catalogue)
{
    return user.name ? user.name : catalogue.userName;
}

// Linear scan of the four demo users; callers turn a null result into a 404 or an empty list.
const DemoUser* FindUser(int id)
{
    for (const DemoUser& user : kDemoUsers)
        if (user.id == id)
            return &user;
    return nullptr;
}

json FriendRecord(const DemoUser& user, const DemoCatalogue& catalogue, const char* status)
{
    // The avatar is always empty for the other users; status is "accepted" in the friends list and
    // "pending" in the requests list.
    return {{"user_id", user.id}, {"username", UserName(user, catalogue)}, {"avatar_url", ""}, {"status", status}};
}

json Reviews(int appid, const DemoCatalogue& catalogue)
{
    // Review ids are derived from the appid, so appid 7 gives 71 and 72 and ids from different
    // games do not clash while appids stay non-negative. The second review is by user 1, so the
    // client sees one of its own.
    return json::array({
        {{"id", appid * 10 + 1}, {"user_id", 2}, {"username", "aleksei"}, {"rating", 5},
         {"text", "Отличная игра, затягивает."}, {"created_at", "2024-11-01 18:00:00"}, {"likes", 3}, {"dislikes", 0}},
        {{"id", appid * 10 + 2}, {"user_id", 1}, {"username", catalogue.userName}, {"rating", 4},
         {"text", "Good, but short."}, {"created_at", "2024-11-05 09:30:00"}, {"likes", 1}, {"dislikes", 1}},
    });
}

json Discussion(int id, int appid)
{
    // comment_count is 1 to match the single comment the discussion detail route attaches.
    return {{"id", id},           {"appid", appid},
            {"user_id", 3},       {"username", "marta"},
            {"title", "Советы новичкам"}, {"content", "Делитесь советами для первых часов игры."},
            {"pinned", true},     {"created_at", "2024-10-20 12:00:00"},
            {"comment_count", 1}};
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Account and store
//-----------------------------------------------------------------------------------------------------------

FakeReply ReplyLogin(const DemoCatalogue& catalogue, const RecordedRequest& request)
{
    // Parsing with exceptions off yields a discarded value for bad JSON, which fails is_object and
    // falls through to 401. Only the catalogue's user name with the password "demo" succeeds, and
    // every success hands out the same token.
    const json body = json::parse(request.body, nullptr, false);
    if (body.is_object() && body.value("username", "") == catalogue.userName && body.value("password", "") == "demo")
        return JsonReply(json{{"token", "demo-token"}}.dump());
    return JsonReply(R"({"error":"Invalid username or password"})", 401);
}

FakeReply ReplyRegister(const RecordedRequest& request)
{
    // Nothing is stored: any non-empty name and password succeed, and login still accepts only the
    // catalogue's user.
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || body.value("username", "").empty() || body.value("password", "").empty())
        return JsonReply(R"({"error":"Username and password are required"})", 400);
    return JsonReply(R"({"message":"User registered"})");
}

FakeReply ReplyPurchase(const RecordedRequest& request)
{
    // Echoes the appid from the path and keeps no record of the purchase.
    const int appid = NumberAfter(request.path, "/api/games/");
    return JsonReply(json{{"appid", appid}, {"status", "ok"}}.dump());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Cloud saves and statistics
//-----------------------------------------------------------------------------------------------------------

FakeReply ReplySaveDownload(OnlineState& state, const RecordedRequest& request)
{
    // The lock is taken after parsing the path, since only the map needs it.
    const int appid = NumberAfter(request.path, "/api/user/saves/");
    std::lock_guard lock(state.mutex);
    const auto save = state.saves.find(appid);
    // An appid with no upload gets an empty zip-typed body with the default status rather than a
    // 404.
    return FileReply(save == state.saves.end() ? std::string() : save->second, "application/zip");
}

FakeReply ReplySaveUpload(OnlineState& state, const RecordedRequest& request)
{
    const int appid = NumberAfter(request.path, "/api/user/saves/");
    std::lock_guard lock(state.mutex);
    // A body that is not multipart stores an empty string, so a later download returns empty
    // bytes.
    state.saves[appid] = MultipartPartBytes(request.body);
    return Ok();
}

// Starts from each catalogue game's play time, then adds the posted seconds; an appid only ever
// posted starts from 0. For example, a game with 100 seconds in the catalogue and two posts of 30
// reports 160. Keys are appids written as strings.
FakeReply ReplyStats(OnlineState& state, const DemoCatalogue& catalogue)
{
    json stats = json::object();
    std::lock_guard lock(state.mutex);
    for (const DemoGame& game : catalogue.games)
        stats[std::to_string(game.appid)] = game.playtime;
    for (const auto& [appid, seconds] : state.addedSeconds)
        stats[std::to_string(appid)] = stats.value(std::to_string(appid), std::uint64_t{0}) + seconds;
    return JsonReply(json{{"stats", stats}}.dump());
}

FakeReply ReplySettingsUpload(OnlineState& state, const RecordedRequest& request)
{
    // Only the shape is checked; the raw text is stored, so the GET route returns the client's
    // bytes verbatim, whitespace and extra fields included.
    if (!json::parse(request.body, nullptr, false).is_object())
        return JsonReply(R"({"error":"settings object expected"})", 400);
    std::lock_guard lock(state.mutex);
    state.settings = request.body;
    return Ok();
}

FakeReply ReplyStatsUpload(OnlineState& state, const RecordedRequest& request)
{
    // Requires a "stats" member that is itself an object; anything else is a 400 and changes
    // nothing.
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("stats") || !body["stats"].is_object())
        return JsonReply(R"({"error":"stats object expected"})", 400);
    std::lock_guard lock(state.mutex);
    // Entries whose value is not a non-negative integer (such as -5 or 1.5) are skipped silently,
    // and atoi turns a non-numeric key into appid 0. The reply is Ok even when nothing was added.
    for (const auto& [appid, seconds] : body["stats"].items())
        if (seconds.is_number_unsigned())
            state.addedSeconds[std::atoi(appid.c_str())] += seconds.get<std::uint64_t>();
    return Ok();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Community and social
//-----------------------------------------------------------------------------------------------------------

FakeReply ReplyUserSearch(const DemoCatalogue& catalogue, const RecordedRequest& request)
{
    std::string query;
    // Only a "q=" at the very start of the query is read; if it comes later or is missing, the
    // query stays empty.
    if (request.query.starts_with("q="))
        query = DecodeQueryValue(request.query.substr(2));
    json users = json::array();
    for (const DemoUser& user : kDemoUsers)
        if (UserName(user, catalogue).find(query) != std::string::npos)
            users.push_back({{"id", user.id}, {"username", UserName(user, catalogue)}, {"avatar_url", ""}});
    return JsonReply(users.dump());
}

FakeReply ReplyUserProfile(const DemoCatalogue& catalogue, const RecordedRequest& request)
{
    // Unknown ids, including negative ones the route regex allows, give 404.
    const DemoUser* user = FindUser(NumberAfter(request.path, "/api/users/"));
    if (!user)
        return JsonReply(R"({"error":"User not found"})", 404);
    return JsonReply(json{{"id", user->id},
                          {"username", UserName(*user, catalogue)},
                          {"avatar_url", ""},
                          {"bio", user->bio},
                          {"location", ""},
                          {"website", ""},
                          {"created_at", "2024-01-15 10:00:00"}}
                         .dump());
}

FakeReply ReplyUserComments(const DemoCatalogue& catalogue)
{
    // The path's user id is ignored: every profile shows this one comment, addressed to the
    // catalogue's user.
    return JsonReply(json::array({{{"id", 1},
                                   {"from_user", "aleksei"},
                                   {"content", "Привет, " + catalogue.userName + "!"},
                                   {"created_at", "2024-11-03 20:15:00"}}})
                         .dump());
}

FakeReply ReplyConversation(const DemoCatalogue& catalogue, const RecordedRequest& request)
{
    // An unknown partner gives an empty array rather than 404; partner 1 gives a conversation of
    // the user with themselves.
    const DemoUser* partner = FindUser(NumberAfter(request.path, "/api/messages/conversation/"));
    if (!partner)
        return JsonReply("[]");
    const std::string me = catalogue.userName;
    const std::string them = UserName(*partner, catalogue);
    return JsonReply(json::array({
                                     {{"id", 1}, {"from_user", them}, {"to_user", me}, {"content", "Сыграем вечером?"},
                                      {"created_at", "2024-11-04 17:00:00"}, {"read_at", "2024-11-04 17:05:00"}},
                                     {{"id", 2}, {"from_user", me}, {"to_user", them}, {"content", "Давай!"},
                                      {"created_at", "2024-11-04 17:06:00"}},
                                 })
                         .dump());
}

FakeReply ReplyDialogs(const DemoCatalogue& catalogue)
{
    // kDemoUsers[1] is user 2; its last message and time repeat the second message of the
    // conversation reply.
    return JsonReply(json::array({{{"user_id", 2},
                                   {"username", UserName(kDemoUsers[1], catalogue)},
                                   {"last_message", "Давай!"},
                                   {"created_at", "2024-11-04 17:06:00"}}})
                         .dump());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Route table
//-----------------------------------------------------------------------------------------------------------

// A route whose handler needs a bearer token.
void AddRoute(FakeBackend& backend, const char* method, std::string path, PathMatch match, bool needsToken,
              FakeHandler handler)
{
    // Method, path and match kind are copied into the route; the backend decides matching, and
    // this function only adds the token gate.
    FakeRoute route;
    route.method = method;
    route.path = std::move(path);
    route.match = match;
    // The token check wraps the handler so a protected route answers 401 before the handler
    // touches shared state; with needsToken false the request goes straight through.
    route.handler = [needsToken, handler = std::move(handler)](const RecordedRequest& request) {
        if (needsToken && !HasBearerToken(request))
            return Unauthorized();
        return handler(request);
    };
    backend.SetRoute(std::move(route));
}

FakeHandler Fixed(FakeReply reply)
{
    // The reply is built once when the route is registered and the same copy is returned for every
    // request.
    return [reply](const RecordedRequest&) { return reply; };
}

// Named flags so the route table reads as bearer/public and exact/regex instead of bare booleans.
constexpr bool kBearer = true;
constexpr bool kPublic = false;
constexpr PathMatch kExact = PathMatch::Exact;
constexpr PathMatch kRegex = PathMatch::Regex;

} // namespace

void AddOnlineRoutes(FakeBackend& backend, const DemoCatalogue& source)
{
    // The catalogue is copied so the routes do not depend on the caller's object staying alive;
    // the shared pointers keep the copy and the state alive for as long as any route lambda holds
    // them.
    const CataloguePtr catalogue = std::make_shared<const DemoCatalogue>(source);
    // One state per call: saves, posted play time and settings persist across requests to these
    // routes and start fresh each time AddOnlineRoutes is called.
    const StatePtr state = std::make_shared<OnlineState>();
    // Prefix for per-game routes; the optional '-' lets negative appids match, which NumberAfter
    // then reads as negative.
    const std::string game = "/api/games/-?[0-9]+";

    AddRoute(backend, "POST", "/api/auth/login", kExact, kPublic,
             [catalogue](const RecordedRequest& r) { return ReplyLogin(*catalogue, r); });
    AddRoute(backend, "POST", "/api/auth/register", kExact, kPublic, ReplyRegister);
    AddRoute(backend, "POST", "/api/profile/avatar", kExact, kBearer,
             Fixed(JsonReply(json{{"avatar_url", DemoAvatarUrl(*catalogue)}}.dump())));
    // Returns the demo defaults until a valid POST replaces them, then the posted text.
    AddRoute(backend, "GET", "/api/user/data/settings", kExact, kBearer, [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        return JsonReply(state->settings);
    });
    AddRoute(backend, "POST", "/api/user/data/settings", kExact, kBearer,
             [state](const RecordedRequest& r) { return ReplySettingsUpload(*state, r); });
    AddRoute(backend, "GET", "/api/user/stats", kExact, kBearer,
             [state, catalogue](const RecordedRequest&) { return ReplyStats(*state, *catalogue); });
    AddRoute(backend, "POST", "/api/user/stats", kExact, kBearer,
             [state](const RecordedRequest& r) { return ReplyStatsUpload(*state, r); });
    // Public and stateless: the body is discarded, so these posts never show up in the user's
    // stats.
    AddRoute(backend, "POST", "/api/games/stats", kExact, kPublic, Fixed(Ok()));
    AddRoute(backend, "GET", "/api/user/saves/-?[0-9]+", kRegex, kBearer,
             [state](const RecordedRequest& r) { return ReplySaveDownload(*state, r); });
    AddRoute(backend, "POST", "/api/user/saves/-?[0-9]+", kRegex, kBearer,
             [state](const RecordedRequest& r) { return ReplySaveUpload(*state, r); });

    // Uses the same demo rules for every appid; HeldSyncRules and DelayedSyncRules build routes
    // that serve the same path for tests.
    AddRoute(backend, "GET", game + "/sync_rules", kRegex, kBearer, Fixed(JsonReply(kDemoSyncRules)));
    AddRoute(backend, "POST", game + "/purchase", kRegex, kBearer, ReplyPurchase);
    AddRoute(backend, "GET", game + "/info", kRegex, kPublic, [](const RecordedRequest& r) {
        return JsonReply(json{{"appid", NumberAfter(r.path, "/api/games/")}, {"status", "released"}}.dump());
    });
    AddRoute(backend, "GET", game + "/community", kRegex, kPublic, [](const RecordedRequest& r) {
        return JsonReply(json{{"appid", NumberAfter(r.path, "/api/games/")}, {"discussions", 1}, {"reviews", 2}}.dump());
    });
    // The image is generated once at setup and served for any name after "screenshots/".
    AddRoute(backend, "GET", game + "/screenshots/.+", kRegex, kPublic,
             Fixed(FileReply(MakeDemoPng(320, 180, 0x506070), "image/png")));
    AddRoute(backend, "GET", game + "/reviews", kRegex, kPublic, [catalogue](const RecordedRequest& r) {
        return JsonReply(Reviews(NumberAfter(r.path, "/api/games/"), *catalogue).dump());
    });
    AddRoute(backend, "POST", game + "/reviews", kRegex, kBearer, Fixed(Ok()));
    AddRoute(backend, "GET", game + "/discussions", kRegex, kPublic, [](const RecordedRequest& r) {
        const int appid = NumberAfter(r.path, "/api/games/");
        return JsonReply(json::array({Discussion(appid * 10 + 1, appid)}).dump());
    });
    AddRoute(backend, "POST", game + "/discussions", kRegex, kBearer, [](const RecordedRequest& r) {
        return JsonReply(json{{"id", NumberAfter(r.path, "/api/games/") * 10 + 2}, {"status", "ok"}}.dump());
    });
    // Recovers the appid by integer division, so 71 gives discussion 71 of game 7, the inverse of
    // the list route's id scheme.
    AddRoute(backend, "GET", "/api/discussions/-?[0-9]+", kRegex, kPublic, [](const RecordedRequest& r) {
        const int id = NumberAfter(r.path, "/api/discussions/");
        json discussion = Discussion(id, id / 10);
        discussion["comments"] = json::array({{{"id", 1},
                                               {"username", "aleksei"},
                                               {"content", "Стройте стены в первую очередь."},
                                               {"created_at", "2024-10-21 08:00:00"}}});
        return JsonReply(discussion.dump());
    });
    AddRoute(backend, "POST", "/api/discussions/-?[0-9]+/comments", kRegex, kBearer, Fixed(Ok()));
    AddRoute(backend, "POST", "/api/vote", kExact, kBearer, Fixed(Ok()));

    // Users 2 and 3 are friends and user 4 is the pending request, so search results cover both
    // cases.
    AddRoute(backend, "GET", "/api/friends", kExact, kBearer, [catalogue](const RecordedRequest&) {
        return JsonReply(json::array({FriendRecord(kDemoUsers[1], *catalogue, "accepted"),
                                      FriendRecord(kDemoUsers[2], *catalogue, "accepted")})
                             .dump());
    });
    AddRoute(backend, "GET", "/api/friends/requests", kExact, kBearer, [catalogue](const RecordedRequest&) {
        return JsonReply(json::array({FriendRecord(kDemoUsers[3], *catalogue, "pending")}).dump());
    });
    // All four friend actions share one route and succeed without changing the lists above.
    AddRoute(backend, "POST", "/api/friends/(request|accept|reject|remove)", kRegex, kBearer, Fixed(Ok()));
    AddRoute(backend, "GET", "/api/users/search", kExact, kBearer,
             [catalogue](const RecordedRequest& r) { return ReplyUserSearch(*catalogue, r); });
    // The id is read from the path by ReplyUserProfile; the regex only guarantees it is numeric.
    AddRoute(backend, "GET", "/api/users/-?[0-9]+/profile", kRegex, kBearer,
             [catalogue](const RecordedRequest& r) { return ReplyUserProfile(*catalogue, r); });
    AddRoute(backend, "GET", "/api/users/-?[0-9]+/comments", kRegex, kBearer,
             [catalogue](const RecordedRequest&) { return ReplyUserComments(*catalogue); });
    AddRoute(backend, "POST", "/api/users/-?[0-9]+/comments", kRegex, kBearer, Fixed(Ok()));
    AddRoute(backend, "GET", "/api/messages/conversation/-?[0-9]+", kRegex, kBearer,
             [catalogue](const RecordedRequest& r) { return ReplyConversation(*catalogue, r); });
    AddRoute(backend, "POST", "/api/messages/send", kExact, kBearer, Fixed(Ok()));
    AddRoute(backend, "GET", "/api/messages/dialogs", kExact, kBearer,
             [catalogue](const RecordedRequest&) { return ReplyDialogs(*catalogue); });
}

// Builds, but does not register, a route that serves the given rules for one appid's exact
// sync-rules path and is marked held. The method and match kind are left as FakeRoute's defaults.
FakeRoute HeldSyncRules(int appid, std::string rules)
{
    FakeRoute route;
    route.path = "/api/games/" + std::to_string(appid) + "/sync_rules";
    route.reply = JsonReply(std::move(rules));
    route.held = true;
    return route;
}

// Builds, but does not register, a route that serves the demo sync rules for any appid through the
// regex, with the given delay set.
FakeRoute DelayedSyncRules(std::chrono::milliseconds delay)
{
    FakeRoute route;
    route.path = "/api/games/-?[0-9]+/sync_rules";
    route.match = kRegex;
    route.reply = JsonReply(kDemoSyncRules);
    route.delay = delay;
    return route;
}

} // namespace testing_support
