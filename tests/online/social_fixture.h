// A fake back end that remembers friends, requests and messages (accepting a request moves the user to the
// friends, removing drops a friend, sending appends a message), and a FriendsManager pointed at it.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/friends_manager.h"
#include "online_fixtures.h"

namespace online_test {

class SocialTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        config = MakeConfig("T-123");
        friends = std::make_unique<FriendsManager>(client.get(), config.get());
        ServeSocialState();
    }

    void TearDown() override
    {
        friends.reset();
        // The routes write `state`, which is destroyed before the base's back end: the server's threads
        // are joined first, so no handler runs on (or races with) a state that is going.
        backend.Stop();
        OnlineTest::TearDown();
    }

    // The state the routes serve; tests change it under `stateMutex` (or before the first request).
    struct SocialState
    {
        std::vector<nlohmann::json> friends;
        std::vector<nlohmann::json> requests;
        std::vector<nlohmann::json> messages;  // of the conversation with any partner
        std::map<int, std::string> names;      // user id -> name, for accepted requests
    };

    static nlohmann::json Friend(int id, const std::string& name)
    {
        return {{"user_id", id}, {"username", name}, {"avatar_url", ""}, {"status", "accepted"}};
    }

    // The routes; `friendsDelay` holds back the friends list's replies, and `friendsHeld` keeps them back
    // until backend.ReleaseHeldReplies.
    void ServeSocialState(std::chrono::milliseconds friendsDelay = 0ms, bool friendsHeld = false)
    {
        using testing_support::FakeRoute;
        using testing_support::JsonReply;
        using testing_support::PathMatch;
        using testing_support::RecordedRequest;
        const auto list = [this](std::vector<nlohmann::json> SocialState::*member) {
            return [this, member](const RecordedRequest&) {
                std::lock_guard lock(stateMutex);
                return JsonReply(nlohmann::json(state.*member).dump());
            };
        };
        const auto action = [this](const char* path, std::function<void(int id, const nlohmann::json& body)> change) {
            FakeRoute route;
            route.method = "POST";
            route.path = path;
            route.handler = [this, change](const RecordedRequest& request) {
                const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
                std::lock_guard lock(stateMutex);
                change(body.value("friend_id", 0), body);
                return JsonReply(R"({"status":"ok"})");
            };
            backend.SetRoute(route);
        };
        const auto without = [](std::vector<nlohmann::json>& users, int id) {
            std::erase_if(users, [id](const nlohmann::json& user) { return user["user_id"] == id; });
        };
        FakeRoute route;
        route.path = "/api/friends";
        route.handler = list(&SocialState::friends);
        route.delay = friendsDelay;
        route.held = friendsHeld;
        backend.SetRoute(route);
        route.delay = 0ms;
        route.held = false;
        route.path = "/api/friends/requests";
        route.handler = list(&SocialState::requests);
        backend.SetRoute(route);
        route.path = "/api/messages/conversation/[0-9]+";
        route.match = PathMatch::Regex;
        route.handler = list(&SocialState::messages);
        backend.SetRoute(route);
        action("/api/friends/accept", [this, without](int id, const nlohmann::json&) {
            without(state.requests, id);
            state.friends.push_back(Friend(id, state.names[id]));
        });
        action("/api/friends/reject", [this, without](int id, const nlohmann::json&) { without(state.requests, id); });
        action("/api/friends/remove", [this, without](int id, const nlohmann::json&) { without(state.friends, id); });
        action("/api/friends/request", [](int, const nlohmann::json&) {});
        action("/api/messages/send", [this](int, const nlohmann::json& body) {
            state.messages.push_back({{"id", static_cast<int>(state.messages.size()) + 1},
                                      {"from_user", "tester"},
                                      {"to_user", "partner"},
                                      {"content", body.value("content", "")},
                                      {"created_at", "2024-11-04 17:00:00"}});
        });
    }

    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<FriendsManager> friends;
    std::mutex stateMutex;
    SocialState state;
};

inline std::vector<int> UserIds(const std::vector<FriendInfo>& users)
{
    std::vector<int> ids;
    for (const FriendInfo& user : users)
        ids.push_back(user.user_id);
    return ids;
}

} // namespace online_test
