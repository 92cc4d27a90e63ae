// Messages games send over the game API pipe. The input is a sequence of messages, each preceded by a
// 2-byte little-endian length; the log is open, so every text that reaches it is escaped for real.
#include "fuzz/fuzz_target.h"

#include "core/logger.h"
#include "games/pipe_server.h"
#include "platform/utf8.h"

#include <set>

HALVANE_FUZZ_TARGET(pipe_message)
{
    static const bool logOpen = LogOpen("/dev/null", LogLevel::Debug, false);
    (void)logOpen;

    std::set<int> running;
    int currentGame = 0;
    const GameRunningFunction report = [&running](int appid, bool isRunning) {
        FUZZ_CHECK(appid != 0);
        if (isRunning)
            running.insert(appid);
        else
            running.erase(appid);
    };
    size_t position = 0;
    while (position + 2 <= size)
    {
        const size_t length = data[position] | (data[position + 1] << 8);
        position += 2;
        const std::string_view message = fuzz::AsText(data + position, std::min(length, size - position));
        position += message.size();
        if (message.size() > platform::kMaxPipeMessageSize)
            continue; // (the pipe never hands these out)
        const std::string escaped = EscapeTextForLog(message);
        FUZZ_CHECK(platform::IsValidUtf8(escaped));
        for (const char c : escaped)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        if (!HandleGamePipeMessage(message, currentGame, report))
        {
            FUZZ_CHECK(currentGame == 0);
            break;
        }
    }
    return 0;
}
