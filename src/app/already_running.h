// What a start that does not become the running launcher tells the user: the first one holds the
// instance lock but did not bring its window to the front, or no lock can be taken at all. Each notice is
// all in the user's language (Russian or English) but for the system's own error texts.
#pragma once

#include "platform/paths.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whether `messagesLocale` names a Russian locale ("ru", "ru_RU.UTF-8", "ru@latin", ...).
bool IsRussianLocale(std::string_view messagesLocale);

// The notice in Russian where `messagesLocale` names a Russian locale, else in English. The Russian one
// begins with kAlreadyRunningMessage.
std::string AlreadyRunningNotice(std::string_view messagesLocale);

// The launcher that holds the instance lock is on its way out (it writes its last files), and still was
// when the start had waited for it as long as it may (InstanceEndingWait).
std::string StillEndingNotice(std::string_view messagesLocale);

// No runtime folder can be used: the notice names each refused folder and why (`problems` of
// platform::RuntimeFolder), and how to get past it, each on a line of its own.
std::string NoRuntimeFolderNotice(std::string_view messagesLocale, const std::vector<platform::FolderProblem>& problems);

// The runtime folder is there, but the instance lock in it cannot be taken (`error`, as InstanceLock
// gives it).
std::string InstanceLockFailedNotice(std::string_view messagesLocale, const std::filesystem::path& folder,
                                     const std::string& error);

// The folders the launcher keeps its data in and cannot work without: its data folder ("kzlsystem")
// and the user's folder in "userdata".
enum class DataFolderKind
{
    Launcher,
    User,
};

// Such a folder is refused: the launcher's data folder `folder`, or the user's folder in `folder`. The
// notice names it, then the refused folder on its way and why (`problem`), and how to get past it, each on
// a line of its own.
std::string DataFolderRefusedNotice(std::string_view messagesLocale, DataFolderKind kind, const std::filesystem::path& folder,
                                    const platform::FolderProblem& problem);

// A launch link's hand-over file cannot be written because its folder (the launcher's cache) is refused:
// the notice names the folder and why.
std::string LaunchLinkNotHandedOverNotice(std::string_view messagesLocale, const platform::FolderProblem& problem);

// The text of a message box for `notice` in `messagesLocale`. A message box of the X server's own fonts
// shows no Cyrillic where it has none installed, and would then say nothing: under a Russian locale the
// English notice follows the Russian one.
std::string MessageBoxNotice(const std::function<std::string(std::string_view locale)>& notice, std::string_view messagesLocale);

// `text` with its lines broken to at most `columns` characters where they can be: at a space, else (a
// long path) after a "/". A message box draws each line whole, so one longer than the screen would be
// cut at both ends.
std::string WrapForMessageBox(std::string_view text, std::size_t columns = 80);

// The locale this process shows its messages in: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty, else "".
std::string MessagesLocale();
