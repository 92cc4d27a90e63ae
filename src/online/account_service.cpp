// The account: sign-in state, profile load, sign-out, and the avatar textures' hand-over to the UI thread.
//
// Index
// [SECTION] Construction, seams and shut-down
// [SECTION] Sign-in state
// [SECTION] Profile load
// [SECTION] Reading a profile reply
// [SECTION] Sign-out and reload
// [SECTION] Avatar textures
// [SECTION] Last-played times

#include "online/account_service.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "core/logger.h"
#include "online/back_end_outage.h"
#include "online/network_client.h"
#include "online/secret_masking.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Fetched with the login token by RunProfileLoad; its reply carries the username, the avatar URL
// and the owned library.
constexpr const char* kProfilePath = "/api/profile";

} // namespace

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Construction, seams and shut-down
//-----------------------------------------------------------------------------------------------------------

AccountService::AccountService(NetworkClient* client, ConfigManager* config, AvatarTextureLink textures,
                               AccountTimings timings)
    : m_client(client)
    , m_config(config)
    , m_textures(std::move(textures))
    , m_timings(timings)
    , m_token(config->GetToken())
    , m_username(config->GetUsername())
    , m_community(client, m_workers)  // (only bound here: the group is built later, and stopped first)
{
    // The default avatar is loaded only when the link can make textures; otherwise it stays
    // unloaded.
    if (m_textures.loadTexture)
        LoadDefaultAvatar();
}

AccountService::~AccountService()
{
    // Workers stop first, so no load or list worker still touches this object while the textures
    // go.
    Stop();
    ReleaseTextures();
}

void AccountService::ReleaseTextures()
{
    // Parked textures, the user's avatar and the default avatar are gathered, each zeroed at its
    // source, so a second call finds nothing to delete.
    std::vector<std::uint32_t> textures;
    {
        std::lock_guard lock(m_pendingMutex);
        textures.swap(m_texturesToRelease);
    }
    textures.push_back(m_avatarTexture.exchange(0));
    textures.push_back(std::exchange(m_defaultAvatarTexture, 0));
    // The link is taken out as well, so later avatar calls cannot delete through it. Without
    // deleteTexture, the gathered ids are simply dropped.
    const AvatarTextureLink link = std::exchange(m_textures, {});
    if (!link.deleteTexture)
        return;
    // Zero marks no texture and is skipped; an avatar that was never set adds a 0 here.
    for (const std::uint32_t texture : textures)
        if (texture != 0)
            link.deleteTexture(texture);
}

void AccountService::SetGameLibrary(GameLibraryLink link)
{
    // Hooks are set and copied under m_hooksMutex, and their callers run the copy with the lock
    // released.
    std::lock_guard lock(m_hooksMutex);
    m_gameLibrary = std::move(link);
}

void AccountService::SetFollowUps(AccountFollowUps followUps)
{
    std::lock_guard lock(m_hooksMutex);
    m_followUps = std::move(followUps);
}

void AccountService::SetProfileLoadedCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_hooksMutex);
    m_profileLoadedCallback = std::move(callback);
}

void AccountService::Stop()
{
    // After this, LoadProfile refuses. A profile load whose wait then reports Stopped returns
    // without writing or calling back.
    m_workers.Stop();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Sign-in state
//-----------------------------------------------------------------------------------------------------------

bool AccountService::HasToken() const
{
    std::lock_guard lock(m_identityMutex);
    return !m_token.empty();
}

std::string AccountService::GetToken() const
{
    std::lock_guard lock(m_identityMutex);
    return m_token;
}

std::string AccountService::GetUsername() const
{
    std::lock_guard lock(m_identityMutex);
    return m_username;
}

std::string AccountService::GetAvatarUrl() const
{
    std::lock_guard lock(m_identityMutex);
    return m_avatarUrl;
}

void AccountService::SetAvatarUrl(const std::string& url)
{
    std::lock_guard lock(m_identityMutex);
    m_avatarUrl = url;
}

bool AccountService::IsProfileLoading() const
{
    // True from the moment LoadProfile wins the flag until the worker's finish clears it.
    return m_profileLoading.load();
}

bool AccountService::IsProfileLoaded() const
{
    // Loaded and Failed are the outcomes of a load. NotLoaded covers an account never loaded, a
    // load under way, a forgotten profile and a sign-out.
    return m_profileState.load() == ProfileState::Loaded;
}

bool AccountService::HasProfileError() const
{
    return m_profileState.load() == ProfileState::Failed;
}

std::vector<ProfileLibraryGame> AccountService::GetLibraryGames() const
{
    std::lock_guard lock(m_libraryMutex);
    return m_libraryGames;
}

bool AccountService::OwnsGame(int appid) const
{
    std::lock_guard lock(m_libraryMutex);
    // A linear search over the owned appids. RefreshProfile empties them, so ownership reads false
    // until a load fills them again.
    return std::find(m_ownedAppids.begin(), m_ownedAppids.end(), appid) != m_ownedAppids.end();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Profile load
//-----------------------------------------------------------------------------------------------------------

void AccountService::LoadProfile(std::function<void()> onDone)
{
    // Every early return still runs onDone on the calling thread, so a caller waiting for it is
    // told even when no load starts.
    const auto refuse = [&onDone] {
        if (onDone)
            onDone();
    };
    // m_retryNotBefore is in SteadyNow's ticks; after a failed load, no new load starts until the
    // retry gap has passed.
    if (m_workers.IsStopping() || !HasToken() || SteadyNow() < m_retryNotBefore.load())
        return refuse();
    // (the profile page asks every frame while the connection thread may ask too: one test-and-set)
    bool idle = false;
    // Of two callers racing here, only the one that swaps false for true goes on; the other is
    // refused at once.
    if (!m_profileLoading.compare_exchange_strong(idle, true))
        return refuse();
    if (m_profileState.load() == ProfileState::Loaded)  // (only a load makes it Loaded: final while we hold the flag)
    {
        m_profileLoading.store(false);
        return refuse();
    }
    // Cleared before the worker starts, so HasProfileError turns false as soon as a retry is under
    // way.
    m_profileState.store(ProfileState::NotLoaded);  // (clears Failed)

    const std::string token = GetToken();
    // The token is copied now, so a sign-out during the load does not change what the request
    // sends.
    if (!m_workers.Start([this, token, onDone] { RunProfileLoad(token, onDone); }))
    {
        // A group that will not take the task must release the flag, or no later load could start.
        m_profileLoading.store(false);
        return refuse();
    }
    std::function<void()> loadFavorites;
    {
        std::lock_guard lock(m_hooksMutex);
        loadFavorites = m_followUps.loadFavorites;
    }
    // Favorites start loading beside the profile, from the calling thread, once the profile worker
    // has been started.
    if (loadFavorites)
        loadFavorites();
}

void AccountService::RunProfileLoad(const std::string& token, const std::function<void()>& onDone)
{
    // finish releases the loading flag before onDone, so a load started from onDone is not refused
    // as busy.
    const auto finish = [this, &onDone] {
        m_profileLoading.store(false);
        if (onDone)
            onDone();
    };

    std::future<HttpReply> pending;
    try
    {
        // A request that throws before it starts counts as a failed load with the retry gap, like
        // an outage, and keeps the user signed in.
        pending = m_client->GetReplyAsync(kProfilePath, token);
    }
    catch (const std::exception& e)
    {
        LogMessage(LogLevel::Error, "Profile request could not start: %s", e.what());
        m_profileState.store(ProfileState::Failed);
        NoteFailedLoad();
        return finish();
    }

    // profileWait bounds the wait; the Stopped, TimedOut and Ready outcomes are handled below.
    const online::WaitOutcome outcome = m_workers.WaitFor(pending, m_timings.profileWait);
    if (outcome == online::WaitOutcome::Stopped)
    {
        m_profileLoading.store(false);  // (shutting down: no callbacks, nothing written)
        return;
    }
    HttpReply reply;
    if (outcome == online::WaitOutcome::Ready)
    {
        try
        {
            reply = pending.get();
        }
        catch (const std::exception& e)
        {
            // A get that throws is logged, and the code goes on with a default reply marked by
            // curl code -1.
            reply.curlCode = -1;
            LogMessage(LogLevel::Error, "Profile request failed: %s", e.what());
        }
    }
    // What no back end answered is no verdict on the login: the user stays signed in, "user.json" stays as
    // it is, and the load is tried again later. That is no reply, a gateway's or an overloaded server's
    // status, and a body that is not JSON at all (a proxy's or a captive portal's page).
    // Only the back end itself refuses a login.
    const bool refused = reply.Received() && (reply.httpStatus == 401 || reply.httpStatus == 403);
    std::string outage;
    json doc;
    // The order matters. A timeout, no answer and a back-end outage status are ruled out before
    // the body is read, and a refused reply is never parsed.
    if (outcome == online::WaitOutcome::TimedOut)
        outage = "no reply in time";
    else if (!reply.Received())
        outage = "the server did not answer";
    else if (IsBackEndOutage(reply))
        outage = "HTTP " + std::to_string(reply.httpStatus);
    else if (!refused)
    {
        LogMessage(LogLevel::Debug, "Profile response (raw): %s", online::BodyForLog(reply.body).c_str());
        doc = json::parse(reply.body, nullptr, /*allow_exceptions=*/false);
        if (doc.is_discarded())
            outage = "the reply is not JSON (HTTP " + std::to_string(reply.httpStatus) + ")";
    }
    if (!outage.empty())
    {
        LogMessage(LogLevel::Warn, "Profile not loaded: %s; still signed in", outage.c_str());
        // HasProfileError turns true, and LoadProfile refuses until the retry gap has passed.
        m_profileState.store(ProfileState::Failed);
        NoteFailedLoad();
        return finish();  // (a late request is waited for where `pending` goes away)
    }
    if (refused)
    {
        // Only a received 401 or 403 signs out here. No retry gap is set, since the cleared token
        // alone makes LoadProfile refuse.
        LogMessage(LogLevel::Warn, "Profile request refused (HTTP %ld): signing out", reply.httpStatus);
        m_profileState.store(ProfileState::Failed);
        Logout();
        return finish();
    }

    // The back end answered with JSON: a profile, or a refusal of the login.
    if (ApplyProfile(doc))
        FinishSuccessfulLoad();
    else
    {
        // ApplyProfile fails on a JSON reply that lacks a string username or has a badly typed
        // field it reads. That counts as a refused login and signs out.
        m_profileState.store(ProfileState::Failed);
        Logout();
    }
    // onDone runs after the state is final and, on a sign-out, after the token is gone.
    finish();
}

void AccountService::FinishSuccessfulLoad()
{
    // Loaded is set before the callbacks, so a profile-loaded hook already sees IsProfileLoaded
    // true, while the loading flag is held until finish.
    m_profileState.store(ProfileState::Loaded);
    std::function<void()> loaded;
    AccountFollowUps followUps;
    {
        std::lock_guard lock(m_hooksMutex);
        loaded = m_profileLoadedCallback;
        followUps = m_followUps;
    }
    if (loaded)
        loaded();
    if (!GetAvatarUrl().empty() && followUps.loadAvatar)
    {
        // (the avatar service makes textures: it runs on the UI thread at the next frame)
        std::lock_guard lock(m_pendingMutex);
        // Only a flag is set here; ProcessPendingAvatar consumes it and calls loadAvatar on its
        // own thread.
        m_avatarRequested = true;
    }
    if (followUps.loadUserSettings)
        followUps.loadUserSettings();
}

std::int64_t AccountService::SteadyNow() const
{
    // An injected clock, when set, replaces steady_clock::now. Either way, the result is a count
    // of steady_clock ticks.
    const std::chrono::steady_clock::time_point now = m_timings.clock ? m_timings.clock() : std::chrono::steady_clock::now();
    return now.time_since_epoch().count();
}

void AccountService::ForgetLoadedProfile()
{
    // (a Failed state stays: it is the outcome of a load, which only a new load or a sign-out ends)
    ProfileState loaded = ProfileState::Loaded;
    // Only Loaded becomes NotLoaded; the compare-exchange leaves a concurrent Failed or NotLoaded
    // as it is.
    m_profileState.compare_exchange_strong(loaded, ProfileState::NotLoaded);
}

void AccountService::NoteFailedLoad()
{
    const auto gap = std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_timings.retryGap);
    // For example, with a 30 s retryGap and nanosecond ticks, the stored bound is now plus
    // 30000000000 ticks.
    m_retryNotBefore.store(SteadyNow() + gap.count());
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Reading a profile reply
//-----------------------------------------------------------------------------------------------------------

bool AccountService::ApplyProfile(const json& doc)
{
    // The hook is copied first, so setLastPlayed and saveStats run from the copy without
    // m_hooksMutex held.
    GameLibraryLink gameLibrary;
    {
        std::lock_guard lock(m_hooksMutex);
        gameLibrary = m_gameLibrary;
    }
    try
    {
        // username is the one required key. The identity is written before the library is read, so
        // a later throw still leaves the new name in place.
        const std::string username = doc.at("username").get<std::string>();
        {
            std::lock_guard lock(m_identityMutex);
            m_username = username;
        }
        m_config->SetUsername(username);

        std::string avatarUrl;
        // An absent avatar_url clears the stored URL; a present one must be a string, or the whole
        // profile fails.
        if (doc.contains("avatar_url"))
            avatarUrl = doc["avatar_url"].get<std::string>();
        {
            std::lock_guard lock(m_identityMutex);
            m_avatarUrl = avatarUrl;
        }

        const auto library = doc.find("library");
        // Without a library array, the previous owned games stay, as with a reply carrying only
        // username and avatar_url.
        if (library == doc.end() || !library->is_array())
            return true;  // (the owned games stay as they were)

        std::lock_guard lock(m_libraryMutex);
        m_ownedAppids.clear();
        m_libraryGames.clear();
        for (const json& entry : *library)
        {
            // An object without appid is skipped. Any entry that is not an object makes at() throw
            // and fails the whole profile.
            if (entry.is_object() && !entry.contains("appid"))
            {
                LogMessage(LogLevel::Warn, "Profile library entry without appid skipped");
                continue;
            }
            ProfileLibraryGame game;
            game.appid = entry.at("appid").get<int>();
            // value() gives the default only for an absent key; a present key of the wrong type
            // throws.
            game.title = entry.value("title", std::string());
            game.image_url = entry.value("image_url", std::string());
            game.playtime = entry.value("playtime", std::uint64_t{0});
            game.last = entry.value("last", std::string());
            // (read as an unsigned 64-bit number, kept in 32 bits)
            game.contextdlc = static_cast<int>(static_cast<std::uint32_t>(entry.value("contextdlc", std::uint64_t{0})));
            LogMessage(LogLevel::Debug, "Parsed library game: appid=%d, title='%s', contextDlcAppid=%d, last=%s",
                       game.appid, game.title.c_str(), game.contextdlc, game.last.c_str());
            m_ownedAppids.push_back(game.appid);
            m_libraryGames.push_back(std::move(game));
        }

        if (!gameLibrary.setLastPlayed)
            return true;
        // Last-played times go to the game library only after the whole list is read, taken from
        // the stored games.
        for (const ProfileLibraryGame& game : m_libraryGames)
        {
            std::int64_t seconds = 0;
            if (!ParseLastPlayed(game.last, seconds))
            {
                LogMessage(LogLevel::Warn, "Failed to parse lastPlayed for appid %d: '%s'", game.appid, game.last.c_str());
                continue;
            }
            // Zero and negative results are not passed on, such as a start-of-epoch text giving 0
            // or a mktime failure giving -1.
            if (seconds <= 0)
                continue;
            gameLibrary.setLastPlayed(game.appid, static_cast<std::uint64_t>(seconds));
            LogMessage(LogLevel::Debug, "SetLastPlayed: appid=%d, time=%llu", game.appid,
                       static_cast<unsigned long long>(seconds));
        }
        // Stats are saved once, after all times are set, not once per game.
        if (gameLibrary.saveStats)
            gameLibrary.saveStats();
        return true;
    }
    catch (const std::exception& e)
    {
        LogMessage(LogLevel::Error, "Failed to parse profile: %s", e.what());
        // false sends RunProfileLoad down its sign-out path.
        return false;
    }
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Sign-out and reload
//-----------------------------------------------------------------------------------------------------------

void AccountService::Logout()
{
    // (counted before the token goes: whoever finds the token gone also finds the count moved)
    m_signOuts.fetch_add(1);
    {
        // Token, username and avatar URL clear together under one lock, so readers never see a
        // token without its name.
        std::lock_guard lock(m_identityMutex);
        m_token.clear();
        m_username.clear();
        m_avatarUrl.clear();
    }
    // (any thread may sign out; the texture itself goes on the UI thread)
    ParkTextureRelease(m_avatarTexture.exchange(0));
    // NotLoaded here also clears a Failed state, so a signed-out account shows no profile error.
    m_profileState.store(ProfileState::NotLoaded);
    // The saved login goes too, so a restart comes up signed out.
    m_config->SetToken("");
    m_config->SetUsername("");
    m_config->SetLoggedIn(false);
    m_config->ForgetSignedInUser();
    m_config->SaveConfig();
}

void AccountService::RefreshProfile()
{
    LogMessage(LogLevel::Debug, "RefreshProfile called");
    // A Loaded profile is forgotten first; otherwise LoadProfile would find it Loaded and return
    // without fetching.
    ForgetLoadedProfile();
    {
        // The library list is kept for display; only ownership is cleared until the reload
        // answers.
        std::lock_guard lock(m_libraryMutex);
        m_ownedAppids.clear();
    }
    // LoadProfile may still refuse, when busy or within the retry gap, leaving ownership empty
    // until a later load succeeds.
    LoadProfile(nullptr);
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Avatar textures
//-----------------------------------------------------------------------------------------------------------

void AccountService::LoadDefaultAvatar()
{
    // The default loads once; a texture already made is kept.
    if (m_defaultAvatarTexture != 0)
        return;
    // The file lies in the textures folder under the configured root directory.
    const std::string path = (fs::path(m_config->GetRootDir()) / "textures" / "avatar_184blank.tga").string();
    std::error_code error;
    if (!m_textures.loadTexture || !fs::exists(path, error))
    {
        LogMessage(LogLevel::Warn, "Default avatar file not found: %s", path.c_str());
        return;
    }
    // A zero result means the link could not load the file; the default then stays 0.
    m_defaultAvatarTexture = m_textures.loadTexture(path);
    if (m_defaultAvatarTexture != 0)
        LogMessage(LogLevel::Info, "Default avatar loaded from %s", path.c_str());
    else
        LogMessage(LogLevel::Error, "Failed to load default avatar from %s", path.c_str());
}

std::uint32_t AccountService::GetAvatarTexture() const
{
    const std::uint32_t own = m_avatarTexture.load();
    // The user's avatar wins. Without one, the default is shown, which is 0 if it never loaded.
    return own != 0 ? own : m_defaultAvatarTexture;
}

void AccountService::SetAvatarTexture(std::uint32_t texture)
{
    const std::uint32_t previous = m_avatarTexture.exchange(texture);
    // The replaced texture is deleted at once on the calling thread, unless it is 0 or the same
    // texture set again.
    if (previous != 0 && previous != texture && m_textures.deleteTexture)
        m_textures.deleteTexture(previous);
}

void AccountService::ParkTextureRelease(std::uint32_t texture)
{
    // Release is deferred: the id waits in m_texturesToRelease until ProcessPendingAvatar or
    // ReleaseTextures deletes it.
    if (texture == 0)
        return;
    std::lock_guard lock(m_pendingMutex);
    m_texturesToRelease.push_back(texture);
}

void AccountService::ProcessPendingAvatar()
{
    std::vector<std::uint32_t> release;
    bool avatarRequested = false;
    {
        std::lock_guard lock(m_pendingMutex);
        // The parked textures and the request flag are taken under the lock and handled outside
        // it, so another thread can park more meanwhile.
        release.swap(m_texturesToRelease);
        avatarRequested = std::exchange(m_avatarRequested, false);
    }
    if (m_textures.deleteTexture)
        for (const std::uint32_t texture : release)
            m_textures.deleteTexture(texture);
    // The request is consumed once; a second call without a new successful load does nothing more.
    if (!avatarRequested)
        return;
    std::function<void()> loadAvatar;
    {
        std::lock_guard lock(m_hooksMutex);
        loadAvatar = m_followUps.loadAvatar;
    }
    if (loadAvatar)
        loadAvatar();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Last-played times
//-----------------------------------------------------------------------------------------------------------

bool AccountService::ParseLastPlayed(const std::string& text, std::int64_t& seconds)
{
    std::string value = text;
    // The form "YYYY-MM-DDTHH:MM:SS" becomes space-separated for sscanf, and a trailing Z marks
    // UTC.
    for (char& c : value)
        if (c == 'T')
            c = ' ';
    const bool utc = !value.empty() && value.back() == 'Z';
    if (utc)
        value.pop_back();

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Six fields are required; anything after the seconds, such as a fraction, is ignored.
    if (std::sscanf(value.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    std::tm calendar{};
    // tm counts years from 1900 and months from 0.
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    // A local time is read with the zone's daylight saving of that date (not as standard time).
    calendar.tm_isdst = -1;
    // timegm reads the fields as UTC, and mktime reads them as local time, returning -1 when it
    // cannot represent them.
    seconds = static_cast<std::int64_t>(utc ? timegm(&calendar) : std::mktime(&calendar));
    return true;
}
