// The back end's named REST operations, built on the transfers of network_client.cpp.
//
// Every asynchronous form copies its arguments into a task started with std::launch::async, so the
// request runs at once on its own thread and the caller's arguments need not outlive the call. JSON bodies
// are built on the calling thread and written on the task's thread: compact, keys in byte order, UTF-8 as
// is (invalid bytes replaced, so the body is always valid JSON).
//
// Index
// [SECTION] Request building blocks
// [SECTION] Generic asynchronous forms
// [SECTION] Game files and cloud saves
// [SECTION] User settings
// [SECTION] Game community
// [SECTION] Friends, users and messages

#include "online/network_client.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Puts a game's id into the game routes; `tail` starts with a slash, so GamePath(10, "/reviews")
// gives "/api/games/10/reviews".
std::string GamePath(int appid, const char* tail)
{
    return "/api/games/" + std::to_string(appid) + tail;
}

// Same shape for user routes: UserPath(7, "/profile") gives "/api/users/7/profile".
std::string UserPath(int userId, const char* tail)
{
    return "/api/users/" + std::to_string(userId) + tail;
}

// One route for a game's cloud save: downloading sends a GET to it and uploading sends a multipart
// POST to the same URL.
std::string SavePath(int appid)
{
    return "/api/user/saves/" + std::to_string(appid);
}

// The conversation with one other user, read by both GetConversation forms.
std::string ConversationPath(int userId)
{
    return "/api/messages/conversation/" + std::to_string(userId);
}

// The query goes through PercentEncode so that spaces, '&' or '#' stay inside the q parameter: "a
// b&c" becomes "a%20b%26c".
std::string SearchPath(const std::string& query)
{
    return "/api/users/search?q=" + PercentEncode(query);
}

// Body for the request, accept, reject and remove friend calls, for example {"friend_id":7}.
nlohmann::json FriendBody(int userId)
{
    return {{"friend_id", userId}};
}

// Shared by discussion comments and profile comments, which send the same one-key body.
nlohmann::json ContentBody(const std::string& content)
{
    return {{"content", content}};
}

// Both the async and blocking message sends build their body here, so the two forms always send
// identical JSON, for example {"content":"hi","to_user_id":3}.
nlohmann::json MessageBody(int recipientId, const std::string& content)
{
    return {{"content", content}, {"to_user_id", recipientId}};
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Request building blocks
//-----------------------------------------------------------------------------------------------------------

std::string BuildMultipartBody(const std::string& boundary, const std::string& fieldName, const std::string& fileName,
                               const std::string& contentType, std::string_view bytes)
{
    // Builds a multipart/form-data body with a single file part: the opening boundary line, the
    // disposition and type headers, a blank line, the raw bytes, then the closing boundary with
    // its trailing "--". The receiver splits on the boundary, so it must not occur inside `bytes`;
    // field and file names are written between quotes as given.
    std::string body;
    // Reserves room for the bytes, the boundary twice and both names; the 128 leaves room for the
    // fixed header text and a short content type, so a large archive is copied in once without the
    // string regrowing.
    body.reserve(bytes.size() + boundary.size() * 2 + fieldName.size() + fileName.size() + 128);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + fieldName + "\"; filename=\"" + fileName + "\"\r\n";
    body += "Content-Type: " + contentType + "\r\n\r\n";
    // append takes the whole string_view, so zero bytes inside the archive are kept.
    body.append(bytes);
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

std::string MakeSaveUploadBoundary()
{
    // One engine per thread, seeded once from random_device, so uploads on different threads draw
    // numbers without sharing generator state.
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> number(0, 32767);
    const int first = number(engine);
    const int second = number(engine);
    // Two draws of 0..32767 are written back to back with no separator; for example 123 and 45
    // give the prefix followed by "12345", so at most ten digits follow the prefix.
    return "----NorvoGameBoundary" + std::to_string(first) + std::to_string(second);
}

// Percent-encodes each byte outside the unreserved set (letters, digits, '-', '.', '_', '~') on
// its own, so a UTF-8 character becomes one %XX per byte. An empty input gives an empty string.
std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        // The cast comes first so that bytes above 0x7F are not negative, which would index kHex
        // out of range after the shift.
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved)
        {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        // High nibble first, then low, in upper-case hex: 'é' in UTF-8 (0xC3 0xA9) becomes
        // "%C3%A9".
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return out;
}

// Indent -1 gives the compact form and ensure_ascii false keeps non-ASCII characters as raw bytes.
// The replace handler makes dump write U+FFFD for invalid UTF-8 instead of throwing a type_error.
std::string NetworkClient::WriteBody(const nlohmann::json& body)
{
    // (nlohmann's default object is a std::map: keys come out in ascending byte order)
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Generic asynchronous forms
//-----------------------------------------------------------------------------------------------------------

std::future<std::string> NetworkClient::GetAsync(const std::string& path, const std::string& token) const
{
    // Forwards to GetTextAsync; its by-value parameters copy path and token here, on the calling
    // thread.
    return GetTextAsync(path, token);
}

std::future<HttpReply> NetworkClient::GetReplyAsync(const std::string& path, const std::string& token) const
{
    // path and token are captured by copy but `this` only as a pointer, so the client must stay
    // alive until the task ends.
    return std::async(std::launch::async, [this, path, token] { return GetReply(path, token); });
}

std::future<std::string> NetworkClient::PostJsonAsync(const std::string& path, const std::string& body,
                                                      const std::string& token) const
{
    // `body` is already JSON text and is sent as given, without passing through WriteBody.
    return std::async(std::launch::async, [this, path, body, token] { return PostJson(path, body, token); });
}

std::future<std::string> NetworkClient::PostMultipartAsync(const std::string& path, const std::string& body,
                                                           const std::string& boundary, const std::string& token) const
{
    // The boundary travels with the body because the request's Content-Type must name the same
    // boundary that BuildMultipartBody wrote into it.
    return std::async(std::launch::async,
                      [this, path, body, boundary, token] { return PostMultipart(path, body, boundary, token); });
}

std::future<std::string> NetworkClient::GetTextAsync(std::string path, std::string token) const
{
    // Because path and token are taken by value and moved into the lambda, a temporary such as
    // GamePath(...) costs no further copy.
    return std::async(std::launch::async,
                      [this, path = std::move(path), token = std::move(token)] { return Get(path, token); });
}

std::future<std::string> NetworkClient::PostObjectAsync(std::string path, nlohmann::json body, std::string token) const
{
    // Every named POST with a JSON object body comes through here; the blocking forms below call
    // PostJson with WriteBody on the caller's thread instead.
    return std::async(std::launch::async, [this, path = std::move(path), body = std::move(body),
                                           token = std::move(token)] { return PostJson(path, WriteBody(body), token); });
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Game files and cloud saves
//-----------------------------------------------------------------------------------------------------------

bool NetworkClient::DownloadGameImage(int appid, const std::string& name, const std::string& destination) const
{
    // DownloadFile, like GetBytes, is given an absolute URL built with BuildUrl, while Get and
    // PostJson take the bare path.
    const std::string url = BuildUrl(m_scheme, m_host, m_port, "/api/games/" + std::to_string(appid) + "/icons/" + name);
    // The image cache downloads on a few loader threads: a stalled reply lets its thread go to the next
    // image within seconds.
    const bool downloaded = DownloadFile(url, destination, ProgressFunction(), m_imageStall);
    // (images are small: never worth resuming, so nothing is kept beside them)
    std::error_code ignored;
    // The error_code overload of remove does not throw, and a missing validator file is not an
    // error here, so only the download's result decides the return value.
    std::filesystem::remove(DownloadValidatorPath(destination), ignored);
    return downloaded;
}

std::future<bool> NetworkClient::DownloadGameImageAsync(int appid, const std::string& name,
                                                        const std::string& destination) const
{
    // Name and destination are copied into the task, so the caller's strings may go away as soon
    // as this returns.
    return std::async(std::launch::async,
                      [this, appid, name, destination] { return DownloadGameImage(appid, name, destination); });
}

std::vector<std::uint8_t> NetworkClient::DownloadGameSave(int appid, const std::string& token) const
{
    // The result of GetBytes is not returned: the caller gets only the bytes GetBytes wrote into
    // `archive`, which stays empty if it wrote none.
    std::vector<std::uint8_t> archive;
    GetBytes(BuildUrl(m_scheme, m_host, m_port, SavePath(appid)), archive, token);
    return archive;
}

std::vector<std::uint8_t> NetworkClient::DownloadGameSave(int appid, const std::string& token,
                                                         const StallLimits& stall) const
{
    std::vector<std::uint8_t> archive;
    // Same as the overload above, but passes the caller's stall limits through to GetBytes.
    GetBytes(BuildUrl(m_scheme, m_host, m_port, SavePath(appid)), archive, token, stall);
    return archive;
}

std::future<std::vector<std::uint8_t>> NetworkClient::DownloadGameSaveAsync(int appid, const std::string& token) const
{
    // Uses the overload without stall limits.
    return std::async(std::launch::async, [this, appid, token] { return DownloadGameSave(appid, token); });
}

bool NetworkClient::UploadGameSave(int appid, const std::string& archivePath, const std::string& token) const
{
    // Opened in binary mode so that the archive's bytes are read unchanged on every platform.
    std::ifstream in(archivePath, std::ios::binary);
    if (!in)
        return false;
    // The extra parentheses around the first argument keep this from parsing as a function
    // declaration; the whole file is read into one string.
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit is checked, the state that marks a failed read in the stream.
    if (in.bad())
        return false;
    in.close();

    // A fresh boundary for each upload, used in the body and passed to PostMultipart for the
    // header.
    const std::string boundary = MakeSaveUploadBoundary();
    const std::string body = BuildMultipartBody(boundary, "save", "save.zip", "application/zip", archive);
    const std::string reply = PostMultipart(BuildUrl(m_scheme, m_host, m_port, SavePath(appid)), body, boundary, token);
    // Success is the server saying so: {"status":"ok"}. An error text that merely holds the letters "ok"
    // ({"error":"bad token"}) is a failure.
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
    // With allow_exceptions false, parse returns a discarded value for bad JSON, which is not an
    // object, so an empty or non-JSON reply returns false here.
    if (!parsed.is_object())
        return false;
    const auto status = parsed.find("status");
    // status must exist, be a string and equal "ok" exactly: {"status":"OK"} and {"status":true}
    // both fail.
    return status != parsed.end() && status->is_string() && status->get_ref<const std::string&>() == "ok";
}

std::future<bool> NetworkClient::UploadGameSaveAsync(int appid, const std::string& archivePath,
                                                     const std::string& token) const
{
    // archivePath is copied into the task; the file is opened only when the task runs, not at this
    // call.
    return std::async(std::launch::async,
                      [this, appid, archivePath, token] { return UploadGameSave(appid, archivePath, token); });
}

bool NetworkClient::DownloadBytes(const std::string& url, std::vector<std::uint8_t>& out) const
{
    // Passes an empty token, as the public GET calls below also do.
    return GetBytes(url, out, std::string());
}

std::future<std::vector<std::uint8_t>> NetworkClient::DownloadFileAsync(const std::string& url) const
{
    // The boolean from DownloadBytes is dropped, so the future yields only the bytes, which may be
    // empty.
    return std::async(std::launch::async, [this, url] {
        std::vector<std::uint8_t> bytes;
        DownloadBytes(url, bytes);
        return bytes;
    });
}

std::future<std::vector<std::uint8_t>> NetworkClient::GetGameScreenshotAsync(int appid, const std::string& name) const
{
    // Screenshots come back as bytes in memory through the generic download, while
    // DownloadGameImage writes its image to a file.
    return DownloadFileAsync(BuildUrl(m_scheme, m_host, m_port, "/api/games/" + std::to_string(appid) + "/screenshots/" + name));
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] User settings
//-----------------------------------------------------------------------------------------------------------

std::future<std::string> NetworkClient::GetUserSettingsAsync(const std::string& token) const
{
    // The same route serves both the GET and the POST of the settings.
    return GetTextAsync("/api/user/data/settings", token);
}

std::future<std::string> NetworkClient::PostUserSettingsAsync(const std::string& body, const std::string& token) const
{
    // `body` is JSON text the caller has already written; it is sent as given.
    return PostJsonAsync("/api/user/data/settings", body, token);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Game community
//-----------------------------------------------------------------------------------------------------------

std::future<std::string> NetworkClient::GetGameReviewsAsync(int appid) const
{
    // Public reads pass an empty token; so do the discussions, discussion, info and community
    // reads below.
    return GetTextAsync(GamePath(appid, "/reviews"), "");
}

std::future<std::string> NetworkClient::PostGameReviewAsync(int appid, int rating, const std::string& text,
                                                            const std::string& token) const
{
    // rating goes out as a JSON number and text as a string, for example
    // {"rating":5,"text":"Great"}.
    return PostObjectAsync(GamePath(appid, "/reviews"), {{"rating", rating}, {"text", text}}, token);
}

std::future<std::string> NetworkClient::GetDiscussionsAsync(int appid) const
{
    return GetTextAsync(GamePath(appid, "/discussions"), "");
}

std::future<std::string> NetworkClient::CreateDiscussionAsync(int appid, const std::string& title,
                                                              const std::string& content, const std::string& token) const
{
    return PostObjectAsync(GamePath(appid, "/discussions"), {{"content", content}, {"title", title}}, token);
}

std::future<std::string> NetworkClient::GetDiscussionAsync(int discussionId) const
{
    // Addressed by the discussion id alone, without the game's appid.
    return GetTextAsync("/api/discussions/" + std::to_string(discussionId), "");
}

std::future<std::string> NetworkClient::AddCommentAsync(int discussionId, const std::string& content,
                                                        const std::string& token) const
{
    // Same one-key body as a profile comment, built by ContentBody.
    return PostObjectAsync("/api/discussions/" + std::to_string(discussionId) + "/comments", ContentBody(content), token);
}

std::future<std::string> NetworkClient::VoteAsync(const std::string& targetType, int targetId, int value,
                                                  const std::string& token) const
{
    // value goes out as a JSON integer and targetType as a string, both exactly as the caller
    // gives them.
    return PostObjectAsync("/api/vote", {{"target_id", targetId}, {"target_type", targetType}, {"value", value}}, token);
}

std::future<std::string> NetworkClient::GetGameInfoAsync(int appid) const
{
    return GetTextAsync(GamePath(appid, "/info"), "");
}

std::future<std::string> NetworkClient::GetGameCommunityAsync(int appid) const
{
    return GetTextAsync(GamePath(appid, "/community"), "");
}

std::future<std::string> NetworkClient::GetSyncRulesAsync(int appid, const std::string& token) const
{
    // Unlike the other game reads, this one carries the login token; GetSyncRules below is its
    // blocking twin.
    return GetTextAsync(GamePath(appid, "/sync_rules"), token);
}

std::string NetworkClient::GetSyncRules(int appid, const std::string& token) const
{
    return Get(GamePath(appid, "/sync_rules"), token);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Friends, users and messages
//-----------------------------------------------------------------------------------------------------------

std::future<std::string> NetworkClient::GetFriendsAsync(const std::string& token) const
{
    // Most friend, user and message reads come in pairs: the async form runs Get on a task, and
    // the blocking twin calls Get on the caller's thread.
    return GetTextAsync("/api/friends", token);
}

std::string NetworkClient::GetFriends(const std::string& token) const
{
    return Get("/api/friends", token);
}

std::future<std::string> NetworkClient::GetFriendRequestsAsync(const std::string& token) const
{
    return GetTextAsync("/api/friends/requests", token);
}

std::string NetworkClient::GetFriendRequests(const std::string& token) const
{
    return Get("/api/friends/requests", token);
}

std::future<std::string> NetworkClient::SendFriendRequestAsync(int userId, const std::string& token) const
{
    // Request, accept, reject and remove differ only in the route, and all of them send
    // FriendBody.
    return PostObjectAsync("/api/friends/request", FriendBody(userId), token);
}

std::string NetworkClient::SendFriendRequest(int userId, const std::string& token) const
{
    // Blocking form: the body is written on the caller's thread and PostJson runs there too.
    return PostJson("/api/friends/request", WriteBody(FriendBody(userId)), token);
}

std::future<std::string> NetworkClient::AcceptFriendRequestAsync(int userId, const std::string& token) const
{
    return PostObjectAsync("/api/friends/accept", FriendBody(userId), token);
}

std::string NetworkClient::AcceptFriendRequest(int userId, const std::string& token) const
{
    return PostJson("/api/friends/accept", WriteBody(FriendBody(userId)), token);
}

std::future<std::string> NetworkClient::RejectFriendRequestAsync(int userId, const std::string& token) const
{
    return PostObjectAsync("/api/friends/reject", FriendBody(userId), token);
}

std::future<std::string> NetworkClient::RemoveFriendAsync(int userId, const std::string& token) const
{
    return PostObjectAsync("/api/friends/remove", FriendBody(userId), token);
}

std::future<std::string> NetworkClient::SearchUsersAsync(const std::string& query, const std::string& token) const
{
    // SearchPath encodes the query, so the query may hold any bytes.
    return GetTextAsync(SearchPath(query), token);
}

std::string NetworkClient::SearchUsers(const std::string& query, const std::string& token) const
{
    return Get(SearchPath(query), token);
}

std::future<std::string> NetworkClient::GetUserProfileAsync(int userId, const std::string& token) const
{
    return GetTextAsync(UserPath(userId, "/profile"), token);
}

std::string NetworkClient::GetUserProfile(int userId, const std::string& token) const
{
    return Get(UserPath(userId, "/profile"), token);
}

std::future<std::string> NetworkClient::GetUserCommentsAsync(int userId, const std::string& token) const
{
    return GetTextAsync(UserPath(userId, "/comments"), token);
}

std::string NetworkClient::GetUserComments(int userId, const std::string& token) const
{
    return Get(UserPath(userId, "/comments"), token);
}

std::future<std::string> NetworkClient::PostProfileCommentAsync(int userId, const std::string& content,
                                                                const std::string& token) const
{
    // Same route as GetUserComments: the GET reads a profile's comments and this POST adds one.
    return PostObjectAsync(UserPath(userId, "/comments"), ContentBody(content), token);
}

std::string NetworkClient::PostProfileComment(int userId, const std::string& content, const std::string& token) const
{
    return PostJson(UserPath(userId, "/comments"), WriteBody(ContentBody(content)), token);
}

std::future<std::string> NetworkClient::GetConversationAsync(int userId, const std::string& token) const
{
    return GetTextAsync(ConversationPath(userId), token);
}

std::string NetworkClient::GetConversation(int userId, const std::string& token) const
{
    return Get(ConversationPath(userId), token);
}

std::future<std::string> NetworkClient::SendMessageAsync(int recipientId, const std::string& content,
                                                         const std::string& token) const
{
    return PostObjectAsync("/api/messages/send", MessageBody(recipientId, content), token);
}

std::string NetworkClient::SendMessage(int recipientId, const std::string& content, const std::string& token) const
{
    // Builds the same MessageBody as SendMessageAsync but writes and sends it on the caller's
    // thread.
    return PostJson("/api/messages/send", WriteBody(MessageBody(recipientId, content)), token);
}

std::future<std::string> NetworkClient::GetDialogsAsync(const std::string& token) const
{
    return GetTextAsync("/api/messages/dialogs", token);
}

std::string NetworkClient::GetDialogs(const std::string& token) const
{
    return Get("/api/messages/dialogs", token);
}
