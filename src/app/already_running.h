// What a second launcher writes on the terminal when the first one holds the instance lock but did not
// bring its window to the front: one sentence, all of it in the user's language.
#pragma once

#include <string>
#include <string_view>

// The notice in Russian where `messagesLocale` names a Russian locale ("ru", "ru_RU.UTF-8", ...), else in
// English. The Russian one begins with kAlreadyRunningMessage.
std::string AlreadyRunningNotice(std::string_view messagesLocale);

// The locale this process shows its messages in: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty, else "".
std::string MessagesLocale();
