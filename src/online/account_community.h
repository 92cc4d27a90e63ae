// A game's community as the account reaches it: the reviews and discussions of a game, posting a review,
// a discussion or a comment, and votes. Part of AccountService, which forwards its calls here and gives
// the posts its login token.
//
// Each request is started on the calling thread; a worker of the account waits for its reply (without a
// time limit of its own: the REST client ends a request after 30 s) and reads it. Nothing here is logged
// or reported: a failed request leaves the lists as they were.
//
// Threads: any thread may call; the lists come back as copies.
#pragma once

#include <future>
#include <mutex>
#include <string>
#include <vector>

class NetworkClient;

namespace online {
class WorkerGroup;
}

// One review of a game (an element of the reviews reply; every key is required).
struct GameReview
{
    int id = 0;
    int user_id = 0;
    std::string username;
    int rating = 0;
    std::string text;
    std::string created_at;
    int likes = 0;
    int dislikes = 0;
};

// One discussion of a game (an element of the discussions reply; every key is required).
struct Discussion
{
    int id = 0;
    int appid = 0;
    int user_id = 0;
    std::string username;
    std::string title;
    std::string content;
    bool pinned = false;
    std::string created_at;
    int comment_count = 0;
};

class AccountCommunity
{
public:
    // `workers` (the account's) must outlive every request started here; the account stops them first.
    AccountCommunity(NetworkClient* client, online::WorkerGroup& workers);
    AccountCommunity(const AccountCommunity&) = delete;
    AccountCommunity& operator=(const AccountCommunity&) = delete;

    // Fetch a game's reviews or discussions (no token) into the lists on a worker. A failed request or a
    // reply that is not JSON changes nothing; otherwise the list is replaced by the reply's records, and an
    // element whose key is missing or of the wrong type ends the reading (the records before it stay).
    void LoadReviews(int appid);
    void LoadDiscussions(int appid);
    // Copies of the lists.
    std::vector<GameReview> GetReviews() const;
    std::vector<Discussion> GetDiscussions() const;
    // Posts with the login token; each does nothing when `token` is empty (signed out). A review post
    // reloads the reviews whatever the reply; a new discussion reloads the discussions after a non-empty
    // reply; a comment reloads nothing.
    void PostReview(const std::string& token, int appid, int rating, const std::string& text);
    void CreateDiscussion(const std::string& token, int appid, const std::string& title, const std::string& content);
    void AddComment(const std::string& token, int discussionId, const std::string& content);
    // Posts a vote ({"target_id","target_type","value"}) and ignores the reply.
    void Vote(const std::string& token, const std::string& targetType, int targetId, int value);

private:
    // Starts a list load: `request` runs on this thread, its reply is read into the list on a worker.
    template <class Record>
    void StartListLoad(std::future<std::string> request, std::vector<Record>& list);

    NetworkClient* m_client;
    online::WorkerGroup& m_workers;

    mutable std::mutex m_mutex;  // the lists
    std::vector<GameReview> m_reviews;
    std::vector<Discussion> m_discussions;
};
