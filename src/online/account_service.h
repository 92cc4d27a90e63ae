// The signed-in user as the launcher sees it: the login token read from "user.json", the profile loaded
// from the back end (user name, avatar address, owned games), the hand-over of the owned games'
// last-played times to the game library, and the sign-out when the server answers with something that
// is not a profile. It also signs a user in with a name and password or registers one (the sign-in
// popup), and fetches and posts a game's reviews and discussions (the community windows).
//
// Signed in means the token is not empty. A profile load runs on a worker thread of the service: GET
// "/api/profile" with the token, waiting at most 10 s.
// - The server answered with a profile: the user name (written to "user.json"), the avatar address and
//   the owned games are stored, the games' last-played times go to the game library, which then writes
//   its statistics file, then the profile-loaded callback and the follow-up loads run.
// - The back end refused the login (401 or 403) or answered with JSON that is not a profile (no
//   "username", a value of the wrong type): the user is signed out ("user.json" emptied).
// - No back end answered (server down, refused, timed out, 10 s passed, a status of 500 and above, 408
//   or 429, a body that is not JSON): the user stays signed in and "user.json" is not touched; a new
//   load is refused for 10 s after such a failure.
//
// Neighbours join through seams set during start-up, each optional:
// - the game library (GameLibraryLink): receives last-played times and writes the statistics file, which
//   it alone writes (the service never writes that file itself);
// - the image cache and OpenGL (AvatarTextureLink): make and delete the avatar textures on the UI thread;
// - the favourites, avatar and settings services (AccountFollowUps): run at the points a load reaches.
//
// Threads: accessors may be called from any thread; strings come back as copies. Workers never touch a
// texture: releases and avatar requests are parked for ProcessPendingAvatar on the UI thread. Stop ends
// and joins every worker (AppCore::Shutdown); a stopped service starts no more loads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "online/account_community.h"
#include "online/worker_group.h"

class ConfigManager;
class NetworkClient;

// One owned game of the profile's "library".
struct ProfileLibraryGame
{
    int appid = 0;
    std::string title;
    std::string image_url;
    std::uint64_t playtime = 0;  // seconds
    std::string last;            // last played, "YYYY-MM-DD hh:mm:ss" (a 'T' and a final 'Z' allowed)
    int contextdlc = 0;          // 0: a game of its own; else the appid of the base game of this add-on
};

// The game library's side of a profile load. Called on the profile worker, under the account's library
// lock (lock order: account, then the game library's own lock, then the configuration store).
struct GameLibraryLink
{
    // Hands over one owned game's last-played time (seconds since 1970).
    std::function<void(int appid, std::uint64_t time)> setLastPlayed;
    // Writes the statistics file with the library's own maps, once the times of a load are handed over.
    // The library owns the file and keeps its guards (a file it could not read is never replaced).
    std::function<void()> saveStats;
};

// Texture work of the avatar, done on the UI thread only. Without loadTexture there are no avatar
// textures at all.
struct AvatarTextureLink
{
    // Makes a texture of an image file; 0 when it cannot.
    std::function<std::uint32_t(const std::string& path)> loadTexture;
    // Deletes a texture made by loadTexture.
    std::function<void(std::uint32_t texture)> deleteTexture;
};

// Work of the favourites, avatar and settings services that a profile load starts.
struct AccountFollowUps
{
    std::function<void()> loadFavorites;     // on the caller's thread, at every load that starts
    std::function<void()> loadAvatar;        // on the UI thread, after a load that found an avatar address
    std::function<void()> loadUserSettings;  // on the profile worker, after every successful load
};

// Waits of the service; tests shorten them.
struct AccountTimings
{
    std::chrono::milliseconds profileWait{10000};  // longest wait for the profile reply
    std::chrono::milliseconds signInWait{10000};   // longest wait for a sign-in or registration reply
    std::chrono::milliseconds retryGap{10000};     // no new load this long after a failed one
    // The clock the retry gap is measured on; unset: the steady clock (tests give one they move).
    std::function<std::chrono::steady_clock::time_point()> clock{};
};

class AccountService
{
public:
    // Copies the token and the user name from the configuration store. With a texture loader, loads the
    // default avatar ("textures/avatar_184blank.tga" in the data folder). Call on the UI thread.
    AccountService(NetworkClient* client, ConfigManager* config, AvatarTextureLink textures = {},
                   AccountTimings timings = {});
    // Stops the workers and releases the avatar textures still held (UI thread).
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // Seams and callbacks; set them during start-up, before the first load.
    void SetGameLibrary(GameLibraryLink link);
    void SetFollowUps(AccountFollowUps followUps);
    // Runs on the profile worker after every successful load; it may only raise flags or start work.
    void SetProfileLoadedCallback(std::function<void()> callback);

    // Ends and joins every worker; later loads are refused. Part of AppCore::Shutdown.
    void Stop();

    //-------------------------------------------------------------------------------------------------------
    // Sign-in state and profile
    //-------------------------------------------------------------------------------------------------------

    // Signed in: the token is not empty. GetToken returns a copy (the store sends it with a purchase).
    bool HasToken() const;
    std::string GetToken() const;
    // Starts a profile load. Refused (nothing sent) while a load runs, after a successful one, without a
    // token, within the retry gap after a failed load, or once stopped. `onDone` (may be empty) runs
    // exactly once: at once on this thread when refused, else on the worker when the load ends, whatever
    // its outcome (not when the service is stopped meanwhile).
    void LoadProfile(std::function<void()> onDone);
    // Reload after a purchase: clears the loaded flag and the owned appids (the game list stays) and
    // starts a load.
    void RefreshProfile();
    // Signs out: empties the token, the user name and the avatar address, gives up the avatar texture,
    // clears the profile flags and writes the empty token and user name and logged-in false to
    // "user.json", forgets the remembered user when it is this one, and writes the configuration to
    // "config.json". Owned games and favourites stay. The sign-out count goes up first, before the token
    // is gone.
    void Logout();
    // Any thread: how many times the user has been signed out since the start. What was begun for the
    // signed-in user and waits (a game's start whose cloud save is on its way) is dropped once it changes.
    std::uint64_t GetSignOutCount() const { return m_signOuts.load(); }

    // A copy of the profile's owned games, in reply order (the user interface asks every frame).
    std::vector<ProfileLibraryGame> GetLibraryGames() const;
    // Whether the last loaded profile owns `appid` (false for every game while a reload runs).
    bool OwnsGame(int appid) const;

    // The profile flags: a load runs / the last load succeeded / the last load got no answer.
    bool IsProfileLoading() const;
    bool IsProfileLoaded() const;
    bool HasProfileError() const;
    // The user name (from "user.json", then from the profile) and the profile's avatar address.
    std::string GetUsername() const;
    std::string GetAvatarUrl() const;
    // Replaces the avatar address (the avatar upload's reply names the new picture).
    void SetAvatarUrl(const std::string& url);

    //-------------------------------------------------------------------------------------------------------
    // Sign-in and registration (account_sign_in.cpp), for the sign-in popup
    //-------------------------------------------------------------------------------------------------------

    // Starts a sign-in (POST "/api/auth/login" with {"password","username"}) unless a sign-in or a
    // registration runs; then nothing at all changes. A reply with "token" signs the user in: token, user
    // name and logged-in flag go to "user.json", the user's folder is remembered for the next start that
    // names no user, the configuration is saved and a profile load starts.
    // Any other outcome leaves a login message (GetLoginMessage).
    void Login(const std::string& username, const std::string& password);
    // Starts a registration (POST "/api/auth/register", same body). An empty user name or password only
    // sets the message "Username and password cannot be empty". A reply {"message":"User registered"}
    // is followed by a sign-in with the same user name and password.
    void Register(const std::string& username, const std::string& password);
    // Back to idle: both flags cleared, the message emptied.
    void ResetLoginState();
    bool IsLoginInProgress() const;
    bool IsLoginSucceeded() const;
    // The status text of the last sign-in or registration ("" while none or after a success).
    std::string GetLoginMessage() const;
    void SetLoginMessage(const std::string& message);

    //-------------------------------------------------------------------------------------------------------
    // Reviews and discussions (account_community.cpp), for the community windows
    //-------------------------------------------------------------------------------------------------------

    // Fetch a game's reviews or discussions (no token) into the lists on a worker (AccountCommunity
    // tells what a reply does to them).
    void LoadReviews(int appid) { m_community.LoadReviews(appid); }
    void LoadDiscussions(int appid) { m_community.LoadDiscussions(appid); }
    // Copies of the lists.
    std::vector<GameReview> GetReviews() const { return m_community.GetReviews(); }
    std::vector<Discussion> GetDiscussions() const { return m_community.GetDiscussions(); }
    // Posts with the login token; each does nothing while signed out. A review post reloads the reviews
    // whatever the reply; a new discussion reloads the discussions after a non-empty reply; a comment
    // reloads nothing.
    void PostReview(int appid, int rating, const std::string& text)
    {
        m_community.PostReview(GetToken(), appid, rating, text);
    }
    void CreateDiscussion(int appid, const std::string& title, const std::string& content)
    {
        m_community.CreateDiscussion(GetToken(), appid, title, content);
    }
    void AddComment(int discussionId, const std::string& content)
    {
        m_community.AddComment(GetToken(), discussionId, content);
    }
    // Posts a vote ({"target_id","target_type","value"}) and ignores the reply; nothing while signed out.
    void Vote(const std::string& targetType, int targetId, int value)
    {
        m_community.Vote(GetToken(), targetType, targetId, value);
    }

    //-------------------------------------------------------------------------------------------------------
    // Avatar textures (UI thread)
    //-------------------------------------------------------------------------------------------------------

    // The own avatar texture when there is one, else the default avatar's, else 0.
    std::uint32_t GetAvatarTexture() const;
    // Takes a new own avatar texture (from the avatar service); the previous one is deleted.
    void SetAvatarTexture(std::uint32_t texture);
    // The per-frame pump: deletes the textures workers gave up and runs a parked avatar request.
    void ProcessPendingAvatar();
    // Deletes every avatar texture held (own, default and parked ones) and drops the texture link, so
    // nothing reaches the image cache afterwards. The owner calls it at its end, after Stop and while the
    // image cache and the OpenGL context still exist.
    void ReleaseTextures();

    // "last" of a profile game as seconds since 1970: "YYYY-MM-DD hh:mm:ss", a 'T' allowed for the
    // blank; with a final 'Z' the time is UTC, else local time (daylight saving as the zone has it then).
    // False when the text does not hold six numbers in that shape.
    static bool ParseLastPlayed(const std::string& text, std::int64_t& seconds);

private:
    // The profile worker: request, wait, outcome.
    void RunProfileLoad(const std::string& token, const std::function<void()>& onDone);
    // Stores what a profile reply holds; false when it is not a profile (the caller signs out).
    bool ApplyProfile(const nlohmann::json& doc);
    // The rest of a successful load: flags, profile-loaded callback, avatar request, settings download.
    void FinishSuccessfulLoad();
    void LoadDefaultAvatar();
    void ParkTextureRelease(std::uint32_t texture);
    // Loaded becomes NotLoaded (a reload or a new sign-in); any other state stays.
    void ForgetLoadedProfile();
    // A load that got no answer: no new one for the retry gap.
    void NoteFailedLoad();
    // The retry gap's clock, in its ticks.
    std::int64_t SteadyNow() const;
    // The sign-in and registration workers.
    void RunSignIn(const std::string& body, const std::string& username);
    void RunRegistration(const std::string& body, const std::string& username, const std::string& password);

    NetworkClient* m_client;
    ConfigManager* m_config;
    AvatarTextureLink m_textures;
    AccountTimings m_timings;

    mutable std::mutex m_identityMutex;  // token, user name, avatar address
    std::string m_token;
    std::string m_username;
    std::string m_avatarUrl;

    std::atomic<std::uint32_t> m_avatarTexture{0};
    std::uint32_t m_defaultAvatarTexture = 0;

    // What the last profile load came to. Loaded and Failed are undone by a sign-out; a reload or a new
    // sign-in turns Loaded back into NotLoaded, and a load that starts turns Failed into NotLoaded.
    enum class ProfileState
    {
        NotLoaded,
        Loaded,
        Failed,  // the last load got no answer (a refusal signs out, which leaves NotLoaded)
    };
    // A load runs: taken by test-and-set when it starts, apart from the state above because the
    // profile-loaded callback and the follow-ups run while it is still held and the state is Loaded.
    std::atomic<std::uint64_t> m_signOuts{0};
    std::atomic<bool> m_profileLoading{false};
    std::atomic<ProfileState> m_profileState{ProfileState::NotLoaded};
    std::atomic<std::int64_t> m_retryNotBefore{0};  // steady-clock ticks; no new load before then

    mutable std::mutex m_libraryMutex;
    std::vector<int> m_ownedAppids;
    std::vector<ProfileLibraryGame> m_libraryGames;

    std::mutex m_hooksMutex;  // the callbacks and seams below (set on the UI thread, read by workers)
    std::function<void()> m_profileLoadedCallback;
    GameLibraryLink m_gameLibrary;
    AccountFollowUps m_followUps;

    enum class SignInState
    {
        Idle,
        Running,   // a sign-in or a registration is under way
        SignedIn,  // the last sign-in got a token
    };
    std::atomic<SignInState> m_signInState{SignInState::Idle};
    mutable std::mutex m_loginMessageMutex;
    std::string m_loginMessage;

    AccountCommunity m_community;  // reviews and discussions (its requests run on m_workers)

    std::mutex m_pendingMutex;  // work parked for the UI thread
    std::vector<std::uint32_t> m_texturesToRelease;
    bool m_avatarRequested = false;

    online::WorkerGroup m_workers;  // last: joined before the members above go away
};
