/*
 * Keeps a game's reviews and discussions as lists filled from the back end, and sends reviews,
 * discussions, comments and votes. Each call gets a future from the network client on the calling
 * thread and hands it to a worker of the shared group, which waits for the reply text. List loads
 * parse that text into m_reviews or m_discussions under m_mutex, and the getters copy the lists
 * out under the same lock. Posts that change a list start a fresh load of it from the worker once
 * their reply is in.
 */
#include "online/account_community.h"

#include <exception>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "online/network_client.h"
#include "online/worker_group.h"

using nlohmann::json;

namespace {

// Long enough to mean "until the reply comes"; the wait still ends at once when the service stops.
constexpr std::chrono::milliseconds kUntilReplied = std::chrono::hours(24);

// Reads one element of a reply. Every key is required; a missing key or one of the wrong type throws.
void ReadRecord(const json& element, GameReview& review)
{
    // at() throws on a missing key and get<>() on a wrong type, so a record is either read whole
    // or its reading throws to the list loop.
    review.id = element.at("id").get<int>();
    review.user_id = element.at("user_id").get<int>();
    review.username = element.at("username").get<std::string>();
    review.rating = element.at("rating").get<int>();
    review.text = element.at("text").get<std::string>();
    review.created_at = element.at("created_at").get<std::string>();
    review.likes = element.at("likes").get<int>();
    review.dislikes = element.at("dislikes").get<int>();
}

void ReadRecord(const json& element, Discussion& discussion)
{
    discussion.id = element.at("id").get<int>();
    discussion.appid = element.at("appid").get<int>();
    discussion.user_id = element.at("user_id").get<int>();
    discussion.username = element.at("username").get<std::string>();
    discussion.title = element.at("title").get<std::string>();
    discussion.content = element.at("content").get<std::string>();
    discussion.pinned = element.at("pinned").get<bool>();
    discussion.created_at = element.at("created_at").get<std::string>();
    discussion.comment_count = element.at("comment_count").get<int>();
}

// The reply of `request`, "" when it failed or the service stopped first.
std::string WaitForReply(online::WorkerGroup& workers, std::future<std::string>& request)
{
    // An empty text stands for both a failure and a stop, so callers that must tell them apart
    // check IsStopping themselves.
    return online::AwaitReplyText(workers, request, kUntilReplied);
}

} // namespace

AccountCommunity::AccountCommunity(NetworkClient* client, online::WorkerGroup& workers)
    : m_client(client), m_workers(workers)
{
}

//-----------------------------------------------------------------------------------------------------------
// Lists
//-----------------------------------------------------------------------------------------------------------

template <class Record>
void AccountCommunity::StartListLoad(std::future<std::string> request, std::vector<Record>& list)
{
    // A lambda that holds a future directly is move-only; holding it in a shared_ptr lets the
    // worker's lambda be copied.
    auto pending = std::make_shared<std::future<std::string>>(std::move(request));
    m_workers.Start([this, pending, &list] {
        const std::string reply = WaitForReply(m_workers, *pending);
        // An empty reply or a stopping group leaves the list as it was, before the lock is even
        // taken.
        if (reply.empty() || m_workers.IsStopping())
            return;
        std::lock_guard lock(m_mutex);
        // Parsing without exceptions turns a non-JSON reply into a discarded value, which also
        // leaves the list untouched.
        const json doc = json::parse(reply, nullptr, /*allow_exceptions=*/false);
        if (doc.is_discarded())
            return;
        // From here the old list is gone. An empty array empties it, and a bad third element keeps
        // just the first two records.
        list.clear();
        try
        {
            // (an array's elements, an object's member values; a record that cannot be read ends the list)
            for (const json& element : doc)
            {
                Record record;
                ReadRecord(element, record);
                list.push_back(std::move(record));
            }
        }
        catch (const json::exception&)
        {
        }
    });
}

void AccountCommunity::LoadReviews(int appid)
{
    // The request starts here, on the caller's thread; only the wait and the parse run on a
    // worker.
    StartListLoad(m_client->GetGameReviewsAsync(appid), m_reviews);
}

void AccountCommunity::LoadDiscussions(int appid)
{
    StartListLoad(m_client->GetDiscussionsAsync(appid), m_discussions);
}

std::vector<GameReview> AccountCommunity::GetReviews() const
{
    std::lock_guard lock(m_mutex);
    // Returned by value under the lock, so the caller's copy never holds a list a worker is still
    // filling.
    return m_reviews;
}

std::vector<Discussion> AccountCommunity::GetDiscussions() const
{
    std::lock_guard lock(m_mutex);
    return m_discussions;
}

//-----------------------------------------------------------------------------------------------------------
// Posts
//-----------------------------------------------------------------------------------------------------------

void AccountCommunity::PostReview(const std::string& token, int appid, int rating, const std::string& text)
{
    if (token.empty())
        return;
    auto pending = std::make_shared<std::future<std::string>>(m_client->PostGameReviewAsync(appid, rating, text, token));
    m_workers.Start([this, pending, appid] {
        // The reply itself is dropped; the wait only makes the reload come after the post.
        WaitForReply(m_workers, *pending);
        if (!m_workers.IsStopping())
            LoadReviews(appid);  // (also after a failed post: the list shows what the server holds)
    });
}

void AccountCommunity::CreateDiscussion(const std::string& token, int appid, const std::string& title, const std::string& content)
{
    if (token.empty())
        return;
    auto pending =
        std::make_shared<std::future<std::string>>(m_client->CreateDiscussionAsync(appid, title, content, token));
    m_workers.Start([this, pending, appid] {
        // Only a non-empty reply reloads, so a failed creation leaves the discussions as they
        // were.
        if (!WaitForReply(m_workers, *pending).empty() && !m_workers.IsStopping())
            LoadDiscussions(appid);
    });
}

void AccountCommunity::AddComment(const std::string& token, int discussionId, const std::string& content)
{
    if (token.empty())
        return;
    auto pending = std::make_shared<std::future<std::string>>(m_client->AddCommentAsync(discussionId, content, token));
    // A comment's reply is waited for and dropped. No list here holds comments, so nothing
    // reloads.
    m_workers.Start([this, pending] { WaitForReply(m_workers, *pending); });
}

void AccountCommunity::Vote(const std::string& token, const std::string& targetType, int targetId, int value)
{
    if (token.empty())
        return;
    auto pending = std::make_shared<std::future<std::string>>(m_client->VoteAsync(targetType, targetId, value, token));
    m_workers.Start([this, pending] { WaitForReply(m_workers, *pending); });
}
