// The client side of the back end's social features: the user's friends, incoming friend requests, a user
// search, one-to-one chats and other users' profiles with their comments (ui/social_window.h draws them and
// holds the windows' open flags and text inputs).
//
// Each list is filled by a job from a back-end reply and read by the window every frame. Operations are
// called on the UI thread (by the window's buttons); each copies the login token at once and runs its
// request as a job on a worker of the manager, which waits for the reply and reads it:
// - A list load (friends, requests, search, conversation) replaces its list whole with the reply's records
//   (an array's elements, an object's member values, nothing for null). An empty reply sets the error text
//   "No response from server"; a reply that cannot be read (not JSON, an element that is not an object, a
//   required key missing or of the wrong type) sets the JSON library's message. The list keeps its content
//   on failure. Friends and requests share one loading flag and one error text.
// - Loads of the search, the conversation or the profile may overlap (a reload after an action while the
//   window's own load runs, or a new target while the old one's load runs). Each load takes the next number
//   of its list when it starts; only the newest one's reply is applied and clears the loading flag, so an
//   older reply that comes late neither replaces a newer list nor ends a load still running. A reply for a
//   chat partner or profile that is no longer the target is dropped, and the reload after a message or a
//   comment starts only while its partner or profile is still the target. (Friends and requests loads never
//   overlap: their shared flag lets one run at a time.)
// - An action (send a message, post a comment, accept, reject, remove, send a friend request) ignores its
//   reply and reloads what it changed; the reloads after an action wait for a running friends or requests
//   load to end, and run one after the other (friends, then requests) under the shared loading flag.
// Failures are never logged: the window shows the error texts.
//
// Threads: the jobs are owned workers. Shutdown stops them (a waiting job returns at once without touching
// the lists) and joins every one; afterwards nothing starts. Finished workers are reaped as new ones start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "online/worker_group.h"

class ConfigManager;
class NetworkClient;

// A friend or an incoming friend request.
struct FriendInfo
{
    int user_id = 0;
    std::string username;
    std::string avatar_url;
    std::string status;   // "accepted" when the reply has none; empty for requests (not read)
    bool online = false;  // kept for the back end's record; nothing sets or reads it
};

// One message of a conversation.
struct ChatMessage
{
    int id = 0;
    std::string from_user;
    std::string to_user;
    std::string content;
    std::string created_at;
    std::string read_at;  // empty when the reply has none
};

// A viewed profile, or a user-search result (id, username and avatar_url only).
struct UserProfile
{
    int id = 0;
    std::string username;
    std::string avatar_url;
    std::string bio;
    std::string location;
    std::string website;
    std::string created_at;
};

// A comment on a profile.
struct ProfileComment
{
    int id = 0;
    std::string from_user;
    std::string content;
    std::string created_at;
};

class FriendsManager
{
public:
    FriendsManager(NetworkClient* client, ConfigManager* config);
    // Shutdown.
    ~FriendsManager();
    FriendsManager(const FriendsManager&) = delete;
    FriendsManager& operator=(const FriendsManager&) = delete;

    // Stops and joins every job; later operations start nothing. Safe to call more than once.
    void Shutdown();

    //-------------------------------------------------------------------------------------------------------
    // Requests (UI thread)
    //-------------------------------------------------------------------------------------------------------

    void LoadFriends();
    void LoadFriendRequests();
    // Searches for `query`; nothing when it is empty.
    void SearchUsers(const std::string& query);
    // The conversation with the chat partner; nothing without a partner.
    void LoadConversation();
    // Sends `message` to the partner, then reloads the conversation. False (nothing sent) without a partner,
    // with an empty message or once stopping: the caller then keeps its input.
    bool SendChatMessage(const std::string& message);
    // Sets the chat partner and loads the conversation.
    void OpenChat(int userId, const std::string& name);
    // The profile and the comments of `userId` (from now on the profile target).
    void LoadUserProfile(int userId);
    // Sets the profile user and loads the profile.
    void OpenProfile(int userId);
    // Posts `comment` on the viewed profile, then reloads the profile. False (nothing posted) without a
    // profile, with an empty comment or once stopping: the caller then keeps its input.
    bool PostProfileComment(const std::string& comment);
    void AcceptFriend(int userId);
    void RejectFriend(int userId);
    void RemoveFriend(int userId);
    void SendFriendRequest(int userId);

    // The address an avatar is asked for: "" for "", an "http://" or "https://" address as it is, anything
    // else after "<scheme>://<back-end address>:<port>" (the scheme host.json names).
    std::string ResolveAvatarUrl(const std::string& url) const;

    //-------------------------------------------------------------------------------------------------------
    // State, for the window and its tests (copies; any thread, except the targets below)
    //-------------------------------------------------------------------------------------------------------

    std::vector<FriendInfo> GetFriends() const;
    std::vector<FriendInfo> GetFriendRequests() const;
    std::string GetFriendsError() const;
    bool IsFriendsLoading() const { return m_friendsLoading.load(); }
    // A load of the list succeeded once: an empty list is then the user's, not one still to be loaded.
    bool IsFriendsLoaded() const { return m_friendsLoaded.load(); }
    bool IsRequestsLoaded() const { return m_requestsLoaded.load(); }
    std::vector<UserProfile> GetSearchResults() const;
    std::string GetSearchError() const;
    bool IsSearching() const { return m_searching.load(); }
    std::vector<ChatMessage> GetConversation() const;
    std::string GetChatError() const;
    bool IsConversationLoading() const { return m_conversationLoading.load(); }
    UserProfile GetProfile() const;
    std::vector<ProfileComment> GetProfileComments() const;
    bool IsProfileLoading() const { return m_profileLoading.load(); }

    // The targets the last OpenChat and OpenProfile set (UI thread).
    int GetChatPartnerId() const { return m_chatPartnerId; }
    const std::string& GetChatPartnerName() const { return m_chatPartnerName; }
    int GetProfileUserId() const { return m_profileUserId; }

private:
    // Which lists a reload after an action brings back.
    enum ReloadLists
    {
        kReloadFriends = 1,
        kReloadRequests = 2,
    };

    // One of the REST client's friend actions ({"friend_id"} posts).
    using FriendRequest = std::future<std::string> (NetworkClient::*)(int userId, const std::string& token) const;

    // Runs `job` on a worker unless stopping; the worker runs it only when still not stopping.
    void RunAsync(std::function<void()> job);
    // A friend action's job: `request` for `userId`, then the reload of `reloadLists`.
    void RunFriendAction(FriendRequest request, int userId, int reloadLists);
    // A friends or requests load started from the UI thread (refused while the shared flag is set).
    void StartSharedListLoad(bool friends);
    // The reload after an action, on its job's thread: waits for the shared flag, takes it, and runs the
    // loads in `lists` one after the other.
    void ReloadAfterAction(const std::string& token, int lists);
    // A friends (or requests) load on a job's thread: the list or the shared error text. False when
    // stopping (then nothing changed).
    bool FetchFriendList(const std::string& token, bool friends);
    // A conversation load (flag set, error cleared, job queued), from the UI thread or a send job; nothing
    // when `partnerId` is no longer the chat target.
    void StartConversationLoad(int partnerId, const std::string& token);
    // A profile load, from the UI thread (`retarget`: `userId` becomes the profile target) or a comment
    // job (nothing when `userId` is no longer the target).
    void StartProfileLoad(int userId, const std::string& token, bool retarget);
    // The profile load numbered `load` on a job's thread.
    void FetchProfile(int userId, const std::string& token, std::uint64_t load);
    // Waits for a reply; "" when the request failed. False when stopping (the caller then touches nothing).
    bool AwaitReply(std::future<std::string>& request, std::string& reply);

    NetworkClient* m_client;
    ConfigManager* m_config;

    std::vector<FriendInfo> m_friends;
    std::vector<FriendInfo> m_requests;
    std::atomic<bool> m_friendsLoading{false};  // shared by both lists
    std::string m_friendsError;                 // shared by both lists
    std::atomic<bool> m_friendsLoaded{false};
    std::atomic<bool> m_requestsLoaded{false};
    mutable std::mutex m_friendsMutex;          // friends list and the shared error text
    mutable std::mutex m_requestsMutex;         // requests list

    std::vector<UserProfile> m_searchResults;
    std::atomic<bool> m_searching{false};
    std::string m_searchError;
    std::uint64_t m_searchNewest = 0;  // the number of the newest search started
    mutable std::mutex m_searchMutex;  // results, error text, newest number

    int m_chatPartnerId = 0;
    std::string m_chatPartnerName;
    std::vector<ChatMessage> m_conversation;
    std::atomic<bool> m_conversationLoading{false};
    std::string m_chatError;
    std::uint64_t m_conversationNewest = 0;  // the number of the newest conversation load started
    int m_conversationPartner = 0;           // the chat partner id, for the jobs
    mutable std::mutex m_chatMutex;          // conversation, error text, newest number, partner

    int m_profileUserId = 0;
    UserProfile m_profile;
    std::vector<ProfileComment> m_profileComments;
    std::atomic<bool> m_profileLoading{false};
    std::uint64_t m_profileNewest = 0;  // the number of the newest profile load started
    int m_profileTarget = 0;            // the user the UI thread last asked the profile of, for the jobs
    mutable std::mutex m_profileMutex;  // profile, comments, newest number, target

    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
