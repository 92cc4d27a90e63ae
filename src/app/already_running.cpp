// The notices of a start that does not become the running launcher (already_running.h).
#include "app/already_running.h"

#include <algorithm>

#include "app/app_core.h"
#include "ui/library_logic.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// One sentence on one refused folder.
std::string RefusalSentence(const platform::FolderProblem& problem, bool russian)
{
    // Each case builds one sentence in Russian or English from the fields that refusal fills in:
    // ownerName for the ownership cases, systemError for the failed system calls, and groupName,
    // groupUnchecked and defaultList for OpenToOthers.
    const std::string path = problem.path.string();
    switch (problem.refusal)
    {
    case platform::FolderRefusal::OtherUser:
        return russian ? path + " принадлежит пользователю " + problem.ownerName + "."
                       : path + " belongs to user " + problem.ownerName + ".";
    case platform::FolderRefusal::SymbolicLink:
        return russian ? path + " — символическая ссылка." : path + " is a symbolic link.";
    case platform::FolderRefusal::NotAFolder:
        return russian ? path + " — не папка." : path + " is not a folder.";
    case platform::FolderRefusal::CannotCreate:
        return russian ? "Папку " + path + " не удалось создать: " + problem.systemError + "."
                       : path + " cannot be created: " + problem.systemError + ".";
    case platform::FolderRefusal::CannotOpen:
        return russian ? "Папку " + path + " не удалось открыть: " + problem.systemError + "."
                       : path + " cannot be opened: " + problem.systemError + ".";
    case platform::FolderRefusal::CannotMakePrivate:
        return russian ? "Папку " + path + " не удалось закрыть от других пользователей: " + problem.systemError + "."
                       : path + " cannot be closed to other users: " + problem.systemError + ".";
    case platform::FolderRefusal::NoHomeFolder:
        // NoHomeFolder names the effective user id from geteuid() rather than the path, because
        // there is no home folder path to show.
        return russian ? "В базе пользователей нет домашней папки пользователя " + std::to_string(geteuid()) + "."
                       : "The password database names no home folder for user " + std::to_string(geteuid()) + ".";
    case platform::FolderRefusal::LinkToFolderOthersCanWrite:
        return russian ? path + " — символическая ссылка на папку, в которую могут писать другие пользователи."
                       : path + " is a symbolic link to a folder other users can write.";
    case platform::FolderRefusal::LinkToOtherUsersFolder:
        return russian ? path + " — символическая ссылка на папку пользователя " + problem.ownerName + "."
                       : path + " is a symbolic link to a folder of user " + problem.ownerName + ".";
    case platform::FolderRefusal::LinkToNonFolder:
        return russian ? path + " — символическая ссылка не на папку." : path + " is a symbolic link to something that is not a folder.";
    case platform::FolderRefusal::DanglingLink:
        return russian ? path + " — символическая ссылка, которая никуда не ведёт." : path + " is a symbolic link that leads nowhere.";
    case platform::FolderRefusal::OpenToOthers:
        // The checks run from most specific to least specific: a default access list first, then a
        // group whose members could not be checked, then a named group, and only then other users
        // in general. The first two also give a command to run, with the path passed through
        // ShellWord rather than pasted in raw.
        if (problem.defaultList)
            return russian ? "Список доступа по умолчанию позволяет другим пользователям записывать в то, что создаётся в папке " +
                                 path + ". Удалите его: setfacl -k " + ShellWord(path)
                           : "A default access list lets other users write to what is made in " + path +
                                 ". Remove it: setfacl -k " + ShellWord(path);
        if (!problem.groupName.empty() && problem.groupUnchecked)
            return russian ? "Состав группы " + problem.groupName + " проверить невозможно, а эта группа может записывать в папку " +
                                 path + ". Запретите ей запись: chmod g-w " + ShellWord(path)
                           : "The members of group " + problem.groupName + " could not be checked, and the group can write to " +
                                 path + ". Take its write access away: chmod g-w " + ShellWord(path);
        if (!problem.groupName.empty())
            return russian ? "В папку " + path + " могут записывать члены группы " + problem.groupName + "."
                           : "The members of group " + problem.groupName + " can write to " + path + ".";
        return russian ? "В папку " + path + " могут записывать другие пользователи."
                       : "Other users can write to " + path + ".";
    case platform::FolderRefusal::NotAFile:
        return russian ? path + " — не обычный файл." : path + " is not a plain file.";
    }
    // This is reached only by a refusal value that none of the cases above matches; it still
    // returns the bare path as a sentence.
    return path + ".";
}

} // namespace

namespace {

// Characters, not bytes: a continuation byte of UTF-8 starts none.
std::size_t CharacterCount(std::string_view text)
{
    // The count goes up for each byte whose top two bits are not 10. For "é" (0xC3 0xA9), only
    // 0xC3 counts, so the result is 1.
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// One line broken at spaces, and a word too long for a line after its "/"s.
void WrapLine(std::string_view line, std::size_t columns, std::string& out)
{
    // current holds the line being built. flush appends it with a newline and empties it. The last
    // line is appended at the end without a newline.
    std::string current;
    const auto flush = [&] {
        out += current;
        out += '\n';
        current.clear();
    };
    const auto add = [&](std::string_view piece, bool spaced) {
        // room is the width current would have with the piece added, including the joining space.
        // If that is over columns and current already holds text, the line is flushed and the
        // piece starts the next line with no space. An empty current takes the piece whatever its
        // width.
        const std::size_t room = CharacterCount(current) + (spaced && !current.empty() ? 1 : 0) + CharacterCount(piece);
        if (!current.empty() && room > columns)
            flush();
        else if (spaced && !current.empty())
            current += ' ';
        current += piece;
    };
    std::size_t start = 0;
    // The condition is <= so that the last word, which has no space after it, is still read. Runs
    // of spaces give empty words, which are dropped, so they collapse.
    while (start <= line.size())
    {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        std::string_view word = line.substr(start, end - start);
        bool spaced = true;
        // A word wider than a whole line is cut into pieces, each on its own line. Pieces after
        // the first are added with spaced false, so nothing is put between them.
        while (CharacterCount(word) > columns)
        {
            std::size_t cut = word.rfind('/', columns);  // (byte offset; close enough to the width for a path)
            // The cut falls just after the last '/' at or before byte offset columns, which keeps
            // the '/' on the upper line. With no such '/', or only one at offset 0, the cut falls
            // at columns bytes. For example, with columns 10, "/home/user/projects" becomes
            // "/home/user/" (11 characters, one over the width) and then "projects".
            cut = cut == std::string_view::npos || cut == 0 ? std::min(word.size(), columns) : cut + 1;
            add(word.substr(0, cut), spaced);
            flush();
            word.remove_prefix(cut);
            spaced = false;
        }
        if (!word.empty())
            add(word, spaced);
        start = end + 1;
    }
    out += current;
}

} // namespace

// Each '\n'-separated line is wrapped on its own, and the lines are joined again with '\n'. A text
// that ends in '\n' therefore ends with an empty wrapped line.
std::string WrapForMessageBox(std::string_view text, std::size_t columns)
{
    std::string out;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        WrapLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), columns, out);
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

// "ru", "ru_RU.UTF-8" and "ru@x" match. "rus" and "C" do not, and neither does an empty name, so
// those fall back to English.
bool IsRussianLocale(std::string_view messagesLocale)
{
    // (a locale name is language[_territory][.codeset][@modifier]: "ru" alone or before one of those)
    return messagesLocale.substr(0, 2) == "ru" &&
           (messagesLocale.size() == 2 || messagesLocale.find_first_of("_.@", 2) == 2);
}

std::string AlreadyRunningNotice(std::string_view messagesLocale)
{
    // Only the Russian text starts from kAlreadyRunningMessage; the English text is written out in
    // full.
    if (IsRussianLocale(messagesLocale))
        return std::string(kAlreadyRunningMessage) + " Он не ответил на просьбу показать своё окно.";
    return "The launcher is already running. It did not answer the request to show its window.";
}

std::string StillEndingNotice(std::string_view messagesLocale)
{
    if (IsRussianLocale(messagesLocale))
        return "Лаунчер ещё закрывается: он сохраняет свои файлы. Запустите его снова, когда он закроется.";
    return "The launcher is still closing: it is saving its files. Start it again once it has closed.";
}

// With no problems, the text is just the heading line and the closing line.
std::string NoRuntimeFolderNotice(std::string_view messagesLocale, const std::vector<platform::FolderProblem>& problems)
{
    const bool russian = IsRussianLocale(messagesLocale);
    std::string text = russian ? "Лаунчер не может запуститься: ни одну папку для его блокировки запуска нельзя использовать."
                               : "The launcher cannot start: no folder for its instance lock can be used.";
    // (one line each: a message box does not wrap its lines)
    for (const platform::FolderProblem& problem : problems)
        text += "\n" + RefusalSentence(problem, russian);
    text += russian ? "\nУдалите или исправьте одну из этих папок и запустите лаунчер снова."
                    : "\nRemove or repair one of these folders, then start the launcher again.";
    return text;
}

std::string InstanceLockFailedNotice(std::string_view messagesLocale, const std::filesystem::path& folder,
                                     const std::string& error)
{
    // The error goes on its own line after the folder, and both languages end it with a period.
    if (IsRussianLocale(messagesLocale))
        return "Лаунчер не может запуститься: не удалось взять его блокировку запуска в папке " + folder.string() + ":\n" +
               error + ".";
    return "The launcher cannot start: its instance lock in " + folder.string() + " cannot be taken:\n" + error + ".";
}

std::string DataFolderRefusedNotice(std::string_view messagesLocale, DataFolderKind kind, const std::filesystem::path& folder,
                                    const platform::FolderProblem& problem)
{
    const bool russian = IsRussianLocale(messagesLocale);
    const std::string path = folder.string();
    std::string text;
    // Any kind other than Launcher gets the wording for the user's folder.
    if (kind == DataFolderKind::Launcher)
        text = russian ? "Лаунчер не может запуститься: его папку данных " + path + " нельзя использовать."
                       : "The launcher cannot start: its data folder " + path + " cannot be used.";
    else
        text = russian ? "Лаунчер не может запуститься: папку пользователя в " + path + " нельзя использовать."
                       : "The launcher cannot start: the user's folder in " + path + " cannot be used.";
    text += "\n" + RefusalSentence(problem, russian);
    text += russian ? "\nУдалите или исправьте её и запустите лаунчер снова." : "\nRemove or repair it, then start the launcher again.";
    return text;
}

std::string LaunchLinkNotHandedOverNotice(std::string_view messagesLocale, const platform::FolderProblem& problem)
{
    const bool russian = IsRussianLocale(messagesLocale);
    // The heading ends in '\n', so the refusal sentence goes on a second line.
    return (russian ? "Ссылку запуска не удалось передать лаунчеру: его папку кэша нельзя использовать.\n"
                    : "The launch link could not be handed to the launcher: its cache folder cannot be used.\n") +
           RefusalSentence(problem, russian);
}

std::string MessageBoxNotice(const std::function<std::string(std::string_view locale)>& notice, std::string_view messagesLocale)
{
    // For a Russian locale, the English text follows after a blank line. notice is called with
    // "en", which IsRussianLocale rejects, so it must give the same result when called a second
    // time.
    std::string text = notice(messagesLocale);
    if (IsRussianLocale(messagesLocale))
        text += "\n\n" + notice("en");
    return text;
}

std::string MessagesLocale()
{
    // The first variable that is set and not empty wins, in this order. If none is, the result is
    // empty, and the notices come out in English.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}
