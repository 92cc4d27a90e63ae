// The account's sign-in and registration with a user name and password, and the status text the sign-in
// popup shows.
//
// Both requests carry the same compact body {"password":"...","username":"..."}. The REST client masks the
// password (and any token) before it logs a body, so neither reaches the log file.
#include "online/account_service.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/config_manager.h"
#include "online/network_client.h"

using nlohmann::json;

namespace {

constexpr const char* kLoginPath = "/api/auth/login";
constexpr const char* kRegisterPath = "/api/auth/register";

std::string CredentialsBody(const std::string& username, const std::string& password)
{
    // (keys in byte order, compact; invalid UTF-8 replaced so the body is always JSON)
    return json{{"password", password}, {"username", username}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Posts `body` to `path` and waits for the reply at most `wait`. The texts of the three ways it can fail
// come from the caller; `reply` holds the body otherwise.
enum class PostOutcome
{
    Reply,
    TimedOut,
    Failed,
    Empty,
    Stopped,
};

PostOutcome PostAndWait(NetworkClient& client, online::WorkerGroup& workers, const char* path, const std::string& body,
                        std::chrono::milliseconds wait, std::string& reply)
{
    std::future<std::string> pending;
    try
    {
        pending = client.PostJsonAsync(path, body, "");
    }
    catch (const std::exception&)
    {
        return PostOutcome::Failed;
    }
    switch (workers.WaitFor(pending, wait))
    {
    case online::WaitOutcome::Stopped:
        return PostOutcome::Stopped;
    case online::WaitOutcome::TimedOut:
        return PostOutcome::TimedOut;
    case online::WaitOutcome::Ready:
        break;
    }
    try
    {
        reply = pending.get();
    }
    catch (const std::exception&)
    {
        return PostOutcome::Failed;
    }
    return reply.empty() ? PostOutcome::Empty : PostOutcome::Reply;
}

// The message of a reply that is neither the success the caller looks for nor unreadable: its "error",
// else "Unknown error". Throws for a value of the wrong type.
std::string RefusalMessage(const json& doc)
{
    if (doc.contains("error"))
        return doc["error"].get<std::string>();
    return "Unknown error";
}

} // namespace

//-----------------------------------------------------------------------------------------------------------
// State
//-----------------------------------------------------------------------------------------------------------

void AccountService::ResetLoginState()
{
    m_signInState.store(SignInState::Idle);
    SetLoginMessage("");
}

bool AccountService::IsLoginInProgress() const
{
    return m_signInState.load() == SignInState::Running;
}

bool AccountService::IsLoginSucceeded() const
{
    return m_signInState.load() == SignInState::SignedIn;
}

std::string AccountService::GetLoginMessage() const
{
    std::lock_guard lock(m_loginMessageMutex);
    return m_loginMessage;
}

void AccountService::SetLoginMessage(const std::string& message)
{
    std::lock_guard lock(m_loginMessageMutex);
    m_loginMessage = message;
}

//-----------------------------------------------------------------------------------------------------------
// Sign-in
//-----------------------------------------------------------------------------------------------------------

void AccountService::Login(const std::string& username, const std::string& password)
{
    // (one test-and-set: a second press while one runs changes nothing)
    SignInState state = m_signInState.load();
    do
    {
        if (state == SignInState::Running)
            return;
    } while (!m_signInState.compare_exchange_weak(state, SignInState::Running));
    SetLoginMessage("");
    std::string body = CredentialsBody(username, password);
    if (!m_workers.Start([this, body = std::move(body), username] { RunSignIn(body, username); }))
        m_signInState.store(SignInState::Idle);
}

void AccountService::RunSignIn(const std::string& body, const std::string& username)
{
    bool signedIn = false;
    std::string reply;
    switch (PostAndWait(*m_client, m_workers, kLoginPath, body, m_timings.signInWait, reply))
    {
    case PostOutcome::Stopped:
        m_signInState.store(SignInState::Idle);
        return;
    case PostOutcome::TimedOut:
        SetLoginMessage("Connection timeout");
        break;
    case PostOutcome::Failed:
        SetLoginMessage("Request error");
        break;
    case PostOutcome::Empty:
        SetLoginMessage("No response from server");
        break;
    case PostOutcome::Reply:
        try
        {
            const json doc = json::parse(reply);
            if (doc.contains("token"))
            {
                const std::string token = doc["token"].get<std::string>();
                m_config->SetToken(token);
                m_config->SetUsername(username);
                m_config->SetLoggedIn(true);
                // (a later start that names no user opens this one's folder again)
                m_config->RememberSignedInUser();
                m_config->SaveConfig();
                {
                    std::lock_guard lock(m_identityMutex);
                    m_token = token;
                    m_username = username;
                }
                signedIn = true;
                // (a profile loaded or refused for an earlier login says nothing about this one)
                ForgetLoadedProfile();
                m_retryNotBefore.store(0);
                LoadProfile(nullptr);
            }
            else
                SetLoginMessage(RefusalMessage(doc));
        }
        catch (const json::exception&)
        {
            SetLoginMessage("Parse error");
        }
        break;
    }
    m_signInState.store(signedIn ? SignInState::SignedIn : SignInState::Idle);
}

//-----------------------------------------------------------------------------------------------------------
// Registration
//-----------------------------------------------------------------------------------------------------------

void AccountService::Register(const std::string& username, const std::string& password)
{
    if (username.empty() || password.empty())
    {
        SetLoginMessage("Username and password cannot be empty");
        return;
    }
    m_signInState.store(SignInState::Running);
    SetLoginMessage("");
    std::string body = CredentialsBody(username, password);
    if (!m_workers.Start([this, body = std::move(body), username, password] {
            RunRegistration(body, username, password);
        }))
        m_signInState.store(SignInState::Idle);
}

void AccountService::RunRegistration(const std::string& body, const std::string& username, const std::string& password)
{
    std::string reply;
    switch (PostAndWait(*m_client, m_workers, kRegisterPath, body, m_timings.signInWait, reply))
    {
    case PostOutcome::Stopped:
        break;
    case PostOutcome::TimedOut:
        SetLoginMessage("Registration timeout");
        break;
    case PostOutcome::Failed:
        SetLoginMessage("Registration error");
        break;
    case PostOutcome::Empty:
        SetLoginMessage("No response");
        break;
    case PostOutcome::Reply:
        try
        {
            const json doc = json::parse(reply);
            if (doc.contains("message") && doc["message"] == "User registered")
            {
                m_signInState.store(SignInState::Idle);
                Login(username, password);  // (the new user is signed in at once)
                return;
            }
            SetLoginMessage(RefusalMessage(doc));
        }
        catch (const json::exception&)
        {
            SetLoginMessage("Parse error");
        }
        break;
    }
    m_signInState.store(SignInState::Idle);
}
