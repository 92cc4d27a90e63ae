// The second launcher's notice on the terminal (already_running.h).
#include "app/already_running.h"

#include "app/app_core.h"

#include <cstdlib>

std::string AlreadyRunningNotice(std::string_view messagesLocale)
{
    // (a locale name is language[_territory][.codeset][@modifier]: "ru" alone or before one of those)
    const bool russian = messagesLocale.substr(0, 2) == "ru" &&
                         (messagesLocale.size() == 2 || messagesLocale.find_first_of("_.@", 2) == 2);
    if (russian)
        return std::string(kAlreadyRunningMessage) + " Он не ответил на просьбу показать своё окно.";
    return "The launcher is already running. It did not answer the request to show its window.";
}

std::string MessagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}
