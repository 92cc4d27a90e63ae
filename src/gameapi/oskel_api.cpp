// The game API library: four C functions a game calls to tell the running launcher that it started, what
// the player is doing, a statistic value, and that it ended.
//
// Each call writes one compact JSON object as one message on the launcher's pipe "KZLAPI" (a socket in the
// user's runtime folder). Keys come out in ascending byte order (the JSON object is an ordered map), so
// the launcher of appid 730 reads exactly {"appid":730,"type":"init"}. Nothing is ever read back.
//
// The library starts no thread and does nothing when it is loaded or unloaded: its state is plain values
// with nothing to construct or destroy. One small lock keeps overlapping calls from several game threads
// from using the connection while another call closes it.
//
// No failure reaches the game: a message that cannot be built or sent is dropped. Texts that are not valid
// UTF-8 are repaired (bad bytes become U+FFFD), a null text is sent as "", and a message that would not
// fit the launcher's 4096-byte read is not sent (the launcher would end the connection over it).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/message_pipe.h"
#include "platform/paths.h"

#define KZL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using json = nlohmann::json;

constexpr char kPipeName[] = "KZLAPI";
// How long one attempt waits while the launcher serves another game.
constexpr std::chrono::milliseconds kBusyWait{5000};

platform::MessagePipe g_pipe;
std::atomic<bool> g_connected{false};
std::mutex g_callMutex;

static_assert(std::is_trivially_destructible_v<platform::MessagePipe> &&
                  std::is_trivially_destructible_v<std::atomic<bool>> && std::is_trivially_destructible_v<std::mutex>,
              "the library must run nothing at unload");

// Opens the pipe into g_pipe; false when the launcher does not listen, stays busy, or runs as another user.
// The launcher listens in the user's runtime folder, or in the earlier one when it started while the
// temporary folder's name was refused (as the launcher's own later starts find it).
bool ConnectPipe()
{
    const platform::UserEnvironment user = platform::ReadUserEnvironment();
    const platform::FolderResult folder = platform::RuntimeFolder(user);
    if (!folder.Ok())
        return false;
    platform::PipeConnectResult result = platform::ConnectMessagePipe(folder.path / kPipeName, kBusyWait);
    const std::filesystem::path earlier = platform::EarlierRuntimeFolder(user, folder.path);
    if (result.status == platform::PipeConnectStatus::NotListening && !earlier.empty())
        result = platform::ConnectMessagePipe(earlier / kPipeName, kBusyWait);
    if (result.status != platform::PipeConnectStatus::Connected)
        return false;
    g_pipe = result.pipe;
    return true;
}

// Builds one message and writes it; false when there is no connection, the message cannot be built, or
// it is not sent.
template <typename BuildMessage>
bool SendJson(BuildMessage build) noexcept
{
    if (!g_pipe.IsOpen())
        return false;
    try
    {
        const std::string bytes = build().dump(-1, ' ', false, json::error_handler_t::replace);
        return platform::SendPipeMessage(g_pipe, bytes);
    }
    catch (...)
    {
        return false;
    }
}

const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

// Only while connected: builds the message and sends it, ignoring the result; `endsConnection` then
// closes the connection. Nothing escapes to the game.
template <typename BuildMessage>
void SendWhileConnected(BuildMessage build, bool endsConnection = false) noexcept
{
    try
    {
        std::lock_guard<std::mutex> lock(g_callMutex);
        if (!g_connected.load())
            return;
        SendJson(build);
        if (endsConnection)
        {
            platform::CloseMessagePipe(g_pipe);
            g_connected.store(false);
        }
    }
    catch (...)
    {
    }
}

} // namespace

KZL_EXPORT bool KZL_Initialize(std::int32_t appid) noexcept
{
    try
    {
        std::lock_guard<std::mutex> lock(g_callMutex);
        if (g_connected.load())
            return true;
        if (!ConnectPipe())
            return false;
        if (SendJson([&] { return json{{"type", "init"}, {"appid", appid}}; }))
        {
            g_connected.store(true);
            return true;
        }
        platform::CloseMessagePipe(g_pipe);
        return false;
    }
    catch (...)
    {
        return false;
    }
}

KZL_EXPORT void KZL_SetPresence(const char* details) noexcept
{
    SendWhileConnected([&] { return json{{"type", "presence"}, {"details", TextOrEmpty(details)}}; });
}

KZL_EXPORT void KZL_Shutdown() noexcept
{
    SendWhileConnected([] { return json{{"type", "shutdown"}}; }, true);
}

KZL_EXPORT void KZL_UpdateStat(const char* name, std::int32_t value) noexcept
{
    SendWhileConnected([&] { return json{{"type", "stat"}, {"name", TextOrEmpty(name)}, {"value", value}}; });
}
