// The friends and chat model: its requests, the jobs that run them and the reading of their replies.
// The window that shows it is in ui/social_window.cpp.
//
// Index
// [SECTION] Reading replies
// [SECTION] Construction, jobs and shut-down
// [SECTION] List loads
// [SECTION] Profile load
// [SECTION] Actions
// [SECTION] Copies for the window

#include "online/friends_manager.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "online/network_client.h"

using nlohmann::json;

namespace {

// Long enough to mean "until the reply comes" (the REST client ends a request after 30 s); the wait still
// ends at once at shut-down.
constexpr std::chrono::milliseconds kUntilReplied = std::chrono::hours(24);
// How often a reload after an action looks whether a running friends or requests load has ended.
constexpr std::chrono::milliseconds kSharedFlagPoll{5};

constexpr const char* kNoResponse = "No response from server";

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Reading replies
//-----------------------------------------------------------------------------------------------------------

// Required keys are read with at() (missing or of the wrong type: a JSON error); keys with a default with
// value() (present but not a text: a JSON error).
FriendInfo ReadFriend(const json& element, bool withStatus)
{
    FriendInfo info;
    info.user_id = element.at("user_id").get<int>();
    info.username = element.at("username").get<std::string>();
    info.avatar_url = element.value("avatar_url", std::string());
    if (withStatus)
        info.status = element.value("status", std::string("accepted"));
    return info;
}

UserProfile ReadSearchResult(const json& element)
{
    UserProfile user;
    user.id = element.at("id").get<int>();
    user.username = element.at("username").get<std::string>();
    user.avatar_url = element.value("avatar_url", std::string());
    return user;
}

ChatMessage ReadMessage(const json& element)
{
    ChatMessage message;
    message.id = element.at("id").get<int>();
    message.from_user = element.at("from_user").get<std::string>();
    message.to_user = element.at("to_user").get<std::string>();
    message.content = element.at("content").get<std::string>();
    message.created_at = element.at("created_at").get<std::string>();
    message.read_at = element.value("read_at", std::string());
    return message;
}

ProfileComment ReadComment(const json& element)
{
    ProfileComment comment;
    comment.id = element.at("id").get<int>();
    comment.from_user = element.at("from_user").get<std::string>();
    comment.content = element.at("content").get<std::string>();
    comment.created_at = element.at("created_at").get<std::string>();
    return comment;
}

// A list reply read into `records` (an array's elements, an object's member values, none for null).
// False with the error text in `error`: "No response from server" for an empty reply, else the JSON
// library's message when any of it cannot be read.
template <class Record, class Reader>
bool ReadList(const std::string& reply, Reader read, std::vector<Record>& records, std::string& error)
{
    if (reply.empty())
    {
        error = kNoResponse;
        return false;
    }
    try
    {
        const json doc = json::parse(reply);
        for (const json& element : doc)
            records.push_back(read(element));
        return true;
    }
    catch (const json::exception& e)
    {
        error = e.what();
        return false;
    }
}

// Where one list load writes: the list and its error text, each under its own mutex (friends and requests
// share the error text and its mutex).
template <class Record>
struct ListTarget
{
    std::vector<Record>& list;
    std::mutex& listMutex;
    std::string& error;
    std::mutex& errorMutex;
};

// The end of a list load: the whole list replaced (true), or the error text set and the list kept.
template <class Record, class Reader>
bool ApplyListReply(const std::string& reply, Reader read, const ListTarget<Record>& target)
{
    std::vector<Record> records;
    std::string error;
    if (ReadList(reply, read, records, error))
    {
        std::lock_guard lock(target.listMutex);
        target.list = std::move(records);
        return true;
    }
    std::lock_guard lock(target.errorMutex);
    target.error = error;
    return false;
}

// A list whose loads may overlap: the list, its error text, the number of its newest load and its loading
// flag, all but the flag under one mutex.
template <class Record>
struct NewestListTarget
{
    std::vector<Record>& list;
    std::string& error;
    std::mutex& mutex;
    std::uint64_t& newest;
    std::atomic<bool>& loading;
};

// The start of a load (the caller holds the list's mutex): the flag set, the error cleared; the load's number.
template <class Record>
std::uint64_t BeginNewestLoad(const NewestListTarget<Record>& target)
{
    target.loading.store(true);
    target.error.clear();
    return ++target.newest;
}

// The end of the load numbered `load`: only when it is still the newest (a newer load owns the list and the
// flag), the flag cleared and, unless `stillTarget()` is false (the reply is for a target no longer shown;
// called under the mutex), the list replaced or the error text set as ApplyListReply does.
template <class Record, class Reader, class StillTarget>
void ApplyNewestListReply(const std::string& reply, Reader read, const NewestListTarget<Record>& target, std::uint64_t load,
                          StillTarget stillTarget)
{
    std::vector<Record> records;
    std::string error;
    const bool readable = ReadList(reply, read, records, error);
    std::lock_guard lock(target.mutex);
    if (load != target.newest)
        return;
    if (readable && stillTarget())
        target.list = std::move(records);
    else if (!readable && stillTarget())
        target.error = error;
    target.loading.store(false);
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction, jobs and shut-down
//-----------------------------------------------------------------------------------------------------------

FriendsManager::FriendsManager(NetworkClient* client, ConfigManager* config)
    : m_client(client)
    , m_config(config)
{
}

FriendsManager::~FriendsManager()
{
    Shutdown();
}

void FriendsManager::Shutdown()
{
    m_workers.Stop();
}

void FriendsManager::RunAsync(std::function<void()> job)
{
    // (a job queued just before shut-down began runs only if the stop has not come meanwhile)
    m_workers.Start([this, job = std::move(job)] {
        if (!m_workers.IsStopping())
            job();
    });
}

bool FriendsManager::AwaitReply(std::future<std::string>& request, std::string& reply)
{
    reply = online::AwaitReplyText(m_workers, request, kUntilReplied);
    return !m_workers.IsStopping();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] List loads
//-----------------------------------------------------------------------------------------------------------

void FriendsManager::LoadFriends()
{
    StartSharedListLoad(true);
}

void FriendsManager::LoadFriendRequests()
{
    StartSharedListLoad(false);
}

void FriendsManager::StartSharedListLoad(bool friends)
{
    if (m_workers.IsStopping())
        return;
    bool idle = false;
    if (!m_friendsLoading.compare_exchange_strong(idle, true))
        return;
    {
        std::lock_guard lock(m_friendsMutex);
        m_friendsError.clear();
    }
    RunAsync([this, token = m_config->GetToken(), friends] {
        if (FetchFriendList(token, friends))
            m_friendsLoading.store(false);
    });
}

void FriendsManager::ReloadAfterAction(const std::string& token, int lists)
{
    // A load of either list may be running (the window starts them): this reload waits for it instead of
    // being refused, so what the action changed always shows.
    for (;;)
    {
        bool idle = false;
        if (m_friendsLoading.compare_exchange_strong(idle, true))
            break;
        if (m_workers.WaitForStop(kSharedFlagPoll))
            return;
    }
    {
        std::lock_guard lock(m_friendsMutex);
        m_friendsError.clear();
    }
    if ((lists & kReloadFriends) && !FetchFriendList(token, true))
        return;
    if ((lists & kReloadRequests) && !FetchFriendList(token, false))
        return;
    m_friendsLoading.store(false);
}

bool FriendsManager::FetchFriendList(const std::string& token, bool friends)
{
    std::future<std::string> request = friends ? m_client->GetFriendsAsync(token) : m_client->GetFriendRequestsAsync(token);
    std::string reply;
    if (!AwaitReply(request, reply))
        return false;
    const auto read = [friends](const json& element) { return ReadFriend(element, friends); };
    if (friends && ApplyListReply(reply, read, ListTarget<FriendInfo>{m_friends, m_friendsMutex, m_friendsError, m_friendsMutex}))
        m_friendsLoaded.store(true);
    if (!friends && ApplyListReply(reply, read, ListTarget<FriendInfo>{m_requests, m_requestsMutex, m_friendsError, m_friendsMutex}))
        m_requestsLoaded.store(true);
    return true;
}

void FriendsManager::SearchUsers(const std::string& query)
{
    if (query.empty() || m_workers.IsStopping())
        return;
    const NewestListTarget<UserProfile> target{m_searchResults, m_searchError, m_searchMutex, m_searchNewest, m_searching};
    std::uint64_t load = 0;
    {
        std::lock_guard lock(m_searchMutex);
        load = BeginNewestLoad(target);
    }
    RunAsync([this, target, load, query, token = m_config->GetToken()] {
        std::future<std::string> request = m_client->SearchUsersAsync(query, token);
        std::string reply;
        if (AwaitReply(request, reply))
            ApplyNewestListReply(reply, ReadSearchResult, target, load, [] { return true; });
    });
}

void FriendsManager::LoadConversation()
{
    if (m_chatPartnerId == 0)
        return;
    StartConversationLoad(m_chatPartnerId, m_config->GetToken());
}

void FriendsManager::StartConversationLoad(int partnerId, const std::string& token)
{
    if (m_workers.IsStopping())
        return;
    const NewestListTarget<ChatMessage> target{m_conversation, m_chatError, m_chatMutex, m_conversationNewest,
                                               m_conversationLoading};
    std::uint64_t load = 0;
    {
        std::lock_guard lock(m_chatMutex);
        // (a send job's reload after the user has turned to another partner would only be dropped, and
        // it would outdate the new partner's load)
        if (partnerId != m_conversationPartner)
            return;
        load = BeginNewestLoad(target);
    }
    RunAsync([this, target, load, partnerId, token] {
        std::future<std::string> request = m_client->GetConversationAsync(partnerId, token);
        std::string reply;
        if (AwaitReply(request, reply))
            ApplyNewestListReply(reply, ReadMessage, target, load, [&] { return partnerId == m_conversationPartner; });
    });
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Profile load
//-----------------------------------------------------------------------------------------------------------

void FriendsManager::LoadUserProfile(int userId)
{
    StartProfileLoad(userId, m_config->GetToken(), true);
}

void FriendsManager::StartProfileLoad(int userId, const std::string& token, bool retarget)
{
    if (m_workers.IsStopping())
        return;
    std::uint64_t load = 0;
    {
        std::lock_guard lock(m_profileMutex);
        if (retarget)
            m_profileTarget = userId;
        else if (userId != m_profileTarget)
            return;  // (a comment job's reload after another profile was opened)
        m_profileLoading.store(true);
        load = ++m_profileNewest;
    }
    RunAsync([this, userId, token, load] { FetchProfile(userId, token, load); });
}

void FriendsManager::FetchProfile(int userId, const std::string& token, std::uint64_t load)
{
    std::future<std::string> profileRequest = m_client->GetUserProfileAsync(userId, token);
    std::future<std::string> commentsRequest = m_client->GetUserCommentsAsync(userId, token);
    std::string profileReply;
    std::string commentsReply;
    if (!AwaitReply(profileRequest, profileReply) || !AwaitReply(commentsRequest, commentsReply))
        return;
    std::lock_guard lock(m_profileMutex);
    if (load != m_profileNewest)
        return;  // a newer load owns the profile and the flag (and is the one for the target)
    // Field by field: a value that cannot be read stops the reading, and what was written before stays.
    try
    {
        if (!profileReply.empty())
        {
            const json doc = json::parse(profileReply);
            m_profile.id = doc.at("id").get<int>();
            m_profile.username = doc.at("username").get<std::string>();
            m_profile.avatar_url = doc.value("avatar_url", std::string());
            m_profile.bio = doc.value("bio", std::string());
            m_profile.location = doc.value("location", std::string());
            m_profile.website = doc.value("website", std::string());
            m_profile.created_at = doc.value("created_at", std::string());
        }
    }
    catch (const json::exception&)
    {
    }
    try
    {
        if (!commentsReply.empty())
        {
            const json doc = json::parse(commentsReply);
            m_profileComments.clear();
            for (const json& element : doc)
                m_profileComments.push_back(ReadComment(element));
        }
    }
    catch (const json::exception&)
    {
    }
    m_profileLoading.store(false);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Actions
//-----------------------------------------------------------------------------------------------------------

void FriendsManager::OpenChat(int userId, const std::string& name)
{
    m_chatPartnerId = userId;
    m_chatPartnerName = name;
    {
        std::lock_guard lock(m_chatMutex);
        m_conversationPartner = userId;
    }
    LoadConversation();
}

bool FriendsManager::SendChatMessage(const std::string& message)
{
    if (m_chatPartnerId == 0 || message.empty() || m_workers.IsStopping())
        return false;
    RunAsync([this, partnerId = m_chatPartnerId, message, token = m_config->GetToken()] {
        std::future<std::string> request = m_client->SendMessageAsync(partnerId, message, token);
        std::string reply;
        if (AwaitReply(request, reply))
            StartConversationLoad(partnerId, token);
    });
    return true;
}

void FriendsManager::OpenProfile(int userId)
{
    m_profileUserId = userId;
    LoadUserProfile(userId);
}

bool FriendsManager::PostProfileComment(const std::string& comment)
{
    if (m_profileUserId == 0 || comment.empty() || m_workers.IsStopping())
        return false;
    RunAsync([this, userId = m_profileUserId, comment, token = m_config->GetToken()] {
        std::future<std::string> request = m_client->PostProfileCommentAsync(userId, comment, token);
        std::string reply;
        if (AwaitReply(request, reply))
            StartProfileLoad(userId, token, false);
    });
    return true;
}

// The friend actions: the request, then the reload of what it changed (its reply is not read).
void FriendsManager::RunFriendAction(FriendRequest request, int userId, int reloadLists)
{
    RunAsync([this, request, userId, reloadLists, token = m_config->GetToken()] {
        std::future<std::string> pending = (m_client->*request)(userId, token);
        std::string reply;
        if (AwaitReply(pending, reply))
            ReloadAfterAction(token, reloadLists);
    });
}

void FriendsManager::AcceptFriend(int userId)
{
    RunFriendAction(&NetworkClient::AcceptFriendRequestAsync, userId, kReloadFriends | kReloadRequests);
}

void FriendsManager::RejectFriend(int userId)
{
    RunFriendAction(&NetworkClient::RejectFriendRequestAsync, userId, kReloadRequests);
}

void FriendsManager::RemoveFriend(int userId)
{
    RunFriendAction(&NetworkClient::RemoveFriendAsync, userId, kReloadFriends);
}

void FriendsManager::SendFriendRequest(int userId)
{
    RunFriendAction(&NetworkClient::SendFriendRequestAsync, userId, kReloadFriends | kReloadRequests);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Copies for the window
//-----------------------------------------------------------------------------------------------------------

std::string FriendsManager::ResolveAvatarUrl(const std::string& url) const
{
    if (url.empty())
        return {};
    if (url.starts_with("http://") || url.starts_with("https://"))
        return url;
    return HostBaseUrl(m_config->GetHostConfig()) + url;
}

std::vector<FriendInfo> FriendsManager::GetFriends() const
{
    std::lock_guard lock(m_friendsMutex);
    return m_friends;
}

std::vector<FriendInfo> FriendsManager::GetFriendRequests() const
{
    std::lock_guard lock(m_requestsMutex);
    return m_requests;
}

std::string FriendsManager::GetFriendsError() const
{
    std::lock_guard lock(m_friendsMutex);
    return m_friendsError;
}

std::vector<UserProfile> FriendsManager::GetSearchResults() const
{
    std::lock_guard lock(m_searchMutex);
    return m_searchResults;
}

std::string FriendsManager::GetSearchError() const
{
    std::lock_guard lock(m_searchMutex);
    return m_searchError;
}

std::vector<ChatMessage> FriendsManager::GetConversation() const
{
    std::lock_guard lock(m_chatMutex);
    return m_conversation;
}

std::string FriendsManager::GetChatError() const
{
    std::lock_guard lock(m_chatMutex);
    return m_chatError;
}

UserProfile FriendsManager::GetProfile() const
{
    std::lock_guard lock(m_profileMutex);
    return m_profile;
}

std::vector<ProfileComment> FriendsManager::GetProfileComments() const
{
    std::lock_guard lock(m_profileMutex);
    return m_profileComments;
}
