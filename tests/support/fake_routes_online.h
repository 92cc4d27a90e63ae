// The demo back end's account, store, community, social and cloud-save routes: every request of the online
// services that the demo catalogue's own routes do not answer, the ones no screen reaches included, so
// that tests, end-to-end checks and `make run` find a plausible answer to each.
//
// Routes ("Bearer" = needs "Authorization: Bearer <any non-empty token>", else 401 {"error":"Unauthorized"};
// <appid> and <id> are decimal numbers):
//   POST /api/auth/login                     {"password","username"}: the demo user with password "demo"
//                                            gets {"token":"demo-token"}, anyone else 401 {"error":...}
//   POST /api/auth/register                  {"message":"User registered"}; an empty name or password 400
//   POST /api/profile/avatar                 Bearer, multipart field "avatar": {"avatar_url":"<demo avatar>"}
//   GET  /api/user/data/settings             Bearer: the last posted settings, at first the demo's
//                                            {"auto_run":false,"language":"ru","theme":0}
//   POST /api/user/data/settings             Bearer, a JSON object: kept as the settings, {"status":"ok"}
//   GET  /api/user/stats                     Bearer: {"stats":{"<appid>":seconds,...}} (demo play times
//                                            plus what was posted)
//   POST /api/user/stats                     Bearer, {"stats":{"<appid>":seconds to add}}: {"status":"ok"}
//   POST /api/games/stats                    {"status":"ok"}
//   GET  /api/user/saves/<appid>             Bearer: the last uploaded archive, empty body when none
//   POST /api/user/saves/<appid>             Bearer, multipart field "save": stored, {"status":"ok"}
//   GET  /api/games/<appid>/sync_rules       Bearer: kDemoSyncRules, [{"path":"saves","type":"folder"}]
//   POST /api/games/<appid>/purchase         Bearer: {"appid":<appid>,"status":"ok"}
//   GET  /api/games/<appid>/info, /community small JSON objects
//   GET  /api/games/<appid>/screenshots/<n>  a PNG
//   GET  /api/games/<appid>/reviews          two reviews; POST (Bearer) {"status":"ok"}
//   GET  /api/games/<appid>/discussions      one discussion; POST (Bearer) {"id":...,"status":"ok"}
//   GET  /api/discussions/<id>               the discussion with its comments
//   POST /api/discussions/<id>/comments      Bearer: {"status":"ok"}
//   POST /api/vote                           Bearer: {"status":"ok"}
//   GET  /api/friends, /api/friends/requests Bearer: friend records
//   POST /api/friends/request|accept|reject|remove   Bearer: {"status":"ok"}
//   GET  /api/users/search?q=<text>          Bearer: the demo users whose name holds the (decoded) text
//   GET  /api/users/<id>/profile             Bearer: the user's profile, 404 {"error":...} when unknown
//   GET  /api/users/<id>/comments            Bearer: profile comments; POST (Bearer) {"status":"ok"}
//   GET  /api/messages/conversation/<id>     Bearer: messages with that user
//   POST /api/messages/send                  Bearer: {"status":"ok"}
//   GET  /api/messages/dialogs               Bearer: the conversations
#pragma once

#include "support/fake_backend.h"

namespace testing_support {

struct DemoCatalogue;

// Whether the request carries "Authorization: Bearer <token>" with a non-empty token.
bool HasBearerToken(const RecordedRequest& request);

// Adds the routes above to `backend` (AddDemoRoutes calls it).
void AddOnlineRoutes(FakeBackend& backend, const DemoCatalogue& catalogue);

// The save rules the routes above give every game.
inline constexpr const char* kDemoSyncRules = R"([{"path":"saves","type":"folder"}])";
// A route of the save rules that keeps a game's start waiting for its cloud save: game `appid`'s rules
// (`rules`), held until FakeBackend::ReleaseHeldReplies.
FakeRoute HeldSyncRules(int appid, std::string rules = "[]");
// Every game's rules as above (replacing that route; no token is asked for), each answered after `delay`.
FakeRoute DelayedSyncRules(std::chrono::milliseconds delay);

} // namespace testing_support
