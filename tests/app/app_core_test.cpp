// The application object's start-up failures, which need no display: another launcher holding the lock,
// and a window that cannot be made (SDL's dummy video driver has no OpenGL).
#include "app/already_running.h"
#include "app/app_core.h"

#include "app_sandbox.h"
#include "instance_server.h"
#include "support/linked_folder.h"
#include "core/logger.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app_testing::Sandbox;
using testing_support::Describe;
using testing_support::kLinkedFolders;
using testing_support::LinkedFolder;
using testing_support::PlantLinkedFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;

// SDL's video start-up brings up D-Bus, whose library keeps one buffer until the process ends; the leak
// checker of sanitizer builds is told so (the symbol is only read by the sanitizer runtime).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

// The golden statistics file of {730: 3600 s played}.
const std::string kGoldenStatistics("\x5f\xc3\xd1\xa7\xc0\xa2\x48\x8f\x5e\x19\xd3\xa7\xc0", 13);

class AppCoreStartTest : public ::testing::Test
{
protected:
    void TearDown() override { LogClose(); }

    // The sandbox's surroundings for a start that meets a lock holder which never answers, or keeps
    // answering that it is ending: the waits are shortened (how long they last is no part of what these
    // tests check).
    AppCoreEnvironment NoAnswerEnvironment()
    {
        AppCoreEnvironment environment = sandbox.Environment();
        environment.instanceAnswerTimeout = 200ms;
        environment.instanceEndingWait = {300ms, 100ms};
        return environment;
    }

    Sandbox sandbox;
};

// The desktop files a start may change, as the user had them: a mimeapps.list of their own and no
// launch-link entry. A start that does not become the running launcher leaves them so (links must go on
// reaching the launcher that runs, or one that can start).
class DesktopFiles
{
public:
    explicit DesktopFiles(const Sandbox& sandbox)
        : m_entry(sandbox.root / "data/applications/halvane-launcher-links.desktop"),
          m_defaults(sandbox.root / "config/mimeapps.list")
    {
        WriteFile(m_defaults, kUsersDefaults);
    }
    void ExpectAsTheUserHadThem() const
    {
        EXPECT_FALSE(fs::exists(m_entry));
        EXPECT_EQ(ReadFile(m_defaults), kUsersDefaults);
    }

private:
    static constexpr const char* kUsersDefaults = "[Default Applications]\nx-scheme-handler/kzl=other.desktop\n";
    fs::path m_entry;
    fs::path m_defaults;
};

TEST_F(AppCoreStartTest, ASecondLauncherWithNoAnswerShowsTheMessageAndLogsNothing)
{
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    const DesktopFiles desktop(sandbox);

    AppCoreEnvironment environment = NoAnswerEnvironment();
    environment.messagesLocale = "ru_RU.UTF-8";
    AppCore app(environment);
    std::string user = "ann";
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    app.Shutdown();

    ASSERT_EQ(sandbox.messages.size(), 1u);
    EXPECT_EQ(sandbox.messages[0].first, "Halvane Launcher");
    EXPECT_EQ(sandbox.messages[0].second, "Лаунчер уже запущен. Он не ответил на просьбу показать своё окно.");
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "kzlsystem")); // no log, no configuration
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "userdata"));
    desktop.ExpectAsTheUserHadThem();
    // The first launcher still holds its lock.
    EXPECT_TRUE(first.IsHeld());
    platform::InstanceLock third;
    EXPECT_EQ(third.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::HeldElsewhere);
}

// The notice is in one language: Russian under a Russian locale, English under any other.
TEST(AlreadyRunningNotice, OneLanguageByTheLocale)
{
    const std::string russian = "Лаунчер уже запущен. Он не ответил на просьбу показать своё окно.";
    const std::string english = "The launcher is already running. It did not answer the request to show its window.";
    const std::pair<const char*, const std::string*> cases[] = {
        {"ru_RU.UTF-8", &russian}, {"ru", &russian},          {"ru_UA", &russian},    {"ru.KOI8-R", &russian},
        {"ru@latin", &russian},    {"en_US.UTF-8", &english}, {"C", &english},        {"POSIX", &english},
        {"", &english},            {"rus", &english},         {"de_DE.UTF-8", &english},
    };
    for (const auto& [locale, notice] : cases)
        EXPECT_EQ(AlreadyRunningNotice(locale), *notice) << locale;
}

// A message box draws each line whole: its lines are broken at spaces, and a path too long for a line
// after a "/", so that none runs off the screen; what was on a line of its own stays so.
TEST(AlreadyRunningNotice, MessageBoxLinesAreBrokenWhereTheyCanBe)
{
    const std::pair<std::string, std::string> cases[] = {
        {"short line\nnext", "short line\nnext"},
        {"one two three four", "one two\nthree four"},
        {"see /work/main/build/demo/lib now", "see\n/work/main/\nbuild/demo/\nlib now"},
        {"Папка уже здесь", "Папка уже\nздесь"},  // (counted in characters, not bytes)
        {"abcdefghijklmnop", "abcdefghij\nklmnop"},
        {"", ""},
    };
    for (const auto& [text, wrapped] : cases)
        EXPECT_EQ(WrapForMessageBox(text, 10), wrapped) << text;
}

// A second start whose TMPDIR, XDG folders and HOME all differ from the running launcher's (started from
// a desktop session, then from an ssh or su shell): it reaches the first, ends quietly and leaves the
// first one's log as it was.
TEST_F(AppCoreStartTest, ASecondLauncherWithAnotherEnvironmentReachesTheFirstAndLeavesItsLog)
{
    platform::UserEnvironment desktop = sandbox.User();
    desktop.tmpDir = (sandbox.root / "desktop-tmp").string();
    fs::create_directories(desktop.tmpDir);
    const platform::FolderResult folder = platform::RuntimeFolder(desktop);
    ASSERT_TRUE(folder.Ok()) << folder.error;
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(folder.path, kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    const std::string log = "2026-01-01 10:00:00 [INFO]  === Log started ===\n2026-01-01 10:00:00 [INFO]  Application started\n";
    WriteFile(sandbox.Log(), log);
    app_testing::InstanceServer running(first);

    AppCoreEnvironment environment = sandbox.Environment();
    environment.user.home = (sandbox.root / "shell-home").string();
    environment.user.xdgDataHome.clear();
    environment.user.xdgConfigHome = (sandbox.root / "shell-config").string();
    environment.user.xdgCacheHome = (sandbox.root / "shell-cache").string();
    AppCore app(environment);
    std::string user;
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    EXPECT_TRUE(app.HandedOverToRunningLauncher());
    app.Shutdown();
    EXPECT_EQ(running.Stop(), std::vector<platform::InstanceRequest>{platform::InstanceRequest::Activate});
    EXPECT_TRUE(sandbox.messages.empty());
    EXPECT_TRUE(sandbox.errors.empty());
    EXPECT_EQ(ReadFile(sandbox.Log()), log);
    EXPECT_TRUE(first.IsHeld());
}

// A launcher that started while another user held the temporary folder's name runs in the home's folder;
// later starts find it there, also after that name became free again.
TEST_F(AppCoreStartTest, ALauncherInTheHomesFolderIsFoundWhileAndAfterTheTemporaryOneIsRefused)
{
    fs::remove(sandbox.Runtime());
    fs::remove(sandbox.UserTemp());
    fs::create_directory_symlink(sandbox.root / "elsewhere", sandbox.UserTemp());
    const platform::FolderResult folder = platform::RuntimeFolder(sandbox.User());
    ASSERT_EQ(folder.path, sandbox.root / "account/.halvane-runtime") << folder.error;
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(folder.path, kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    app_testing::InstanceServer running(first);

    for (const bool nameFreed : {false, true})
    {
        SCOPED_TRACE(nameFreed ? "after the name became free" : "while the name is refused");
        if (nameFreed)
            fs::remove(sandbox.UserTemp());
        AppCore app(sandbox.Environment());
        std::string user;
        EXPECT_FALSE(app.Init(0, nullptr, user, -1));
        EXPECT_TRUE(app.HandedOverToRunningLauncher());
        app.Shutdown();
    }
    EXPECT_EQ(running.Stop().size(), 2u);
    EXPECT_TRUE(sandbox.messages.empty());
    EXPECT_TRUE(sandbox.errors.empty());
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "kzlsystem"));
}

// A start that can take no lock at all says why in an error box (the terminal line comes with it), names
// the folder, never claims that a launcher runs, and ends before the log, the configuration or a window.
TEST(AppCoreStartFailure, AStartWithoutAUsableLockSaysWhyAndEnds)
{
    enum class Plant { BothFoldersRefused, BothFoldersOfAnotherAccount, LockFileUnopenable };
    for (const Plant plant : {Plant::BothFoldersRefused, Plant::BothFoldersOfAnotherAccount, Plant::LockFileUnopenable})
    {
        if (plant == Plant::BothFoldersOfAnotherAccount && geteuid() != 0)
            continue; // (only root can hand a folder to another user)
        Sandbox box;
        const DesktopFiles desktop(box);
        const std::string lockFile = (box.Runtime() / (std::string(kInstanceLockName) + ".lock")).string();
        std::string expected;
        if (plant == Plant::BothFoldersOfAnotherAccount)
        {
            // Named by the account (as a person knows it) where the password database knows it.
            constexpr uid_t kNobody = 65534;
            const passwd* account = getpwuid(kNobody);
            const std::string owner = account ? account->pw_name : std::to_string(kNobody);
            const fs::path home = box.root / "account/.halvane-runtime";
            fs::create_directory(home);
            for (const fs::path& folder : {box.UserTemp(), home})
                ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
            expected = "The launcher cannot start: no folder for its instance lock can be used.\n" + box.UserTemp().string() +
                       " belongs to user " + owner + ".\n" + home.string() + " belongs to user " + owner +
                       ".\nRemove or repair one of these folders, then start the launcher again.";
        }
        else if (plant == Plant::BothFoldersRefused)
        {
            fs::remove(box.Runtime());
            fs::remove(box.UserTemp());
            fs::create_directory_symlink(box.root / "elsewhere", box.UserTemp());
            WriteFile(box.root / "account/.halvane-runtime", "x");
            expected = "The launcher cannot start: no folder for its instance lock can be used.\n" + box.UserTemp().string() +
                       " is a symbolic link.\n" + (box.root / "account/.halvane-runtime").string() +
                       " is not a folder.\nRemove or repair one of these folders, then start the launcher again.";
        }
        else
        {
            // (under a Russian locale, the English text follows for a message box without Cyrillic fonts)
            fs::create_directory(lockFile);
            const std::string folder = box.Runtime().string(), reason = "cannot open " + lockFile + ": Is a directory.";
            expected = "Лаунчер не может запуститься: не удалось взять его блокировку запуска в папке " + folder + ":\n" +
                       reason + "\n\nThe launcher cannot start: its instance lock in " + folder + " cannot be taken:\n" +
                       reason;
        }
        SCOPED_TRACE(expected);
        AppCoreEnvironment environment = box.Environment();
        environment.messagesLocale = plant == Plant::LockFileUnopenable ? "ru_RU.UTF-8" : "C";
        AppCore app(environment);
        std::string user = "ann";
        EXPECT_FALSE(app.Init(0, nullptr, user, -1));
        EXPECT_FALSE(app.HandedOverToRunningLauncher());
        app.Shutdown();
        ASSERT_EQ(box.errors.size(), 1u);
        EXPECT_EQ(box.errors[0].first, "Halvane Launcher");
        EXPECT_EQ(box.errors[0].second, expected);
        EXPECT_TRUE(box.messages.empty());
        EXPECT_FALSE(fs::exists(box.Launcher() / "kzlsystem")); // no log, no configuration
        desktop.ExpectAsTheUserHadThem();
        LogClose();
    }
}

// Each refused folder in the user's language, the system's own error text as it comes.
TEST(AppCoreStartFailure, TheNoticeNamesEachFolderAndWhyInOneLanguage)
{
    using platform::FolderRefusal;
    const auto problem = [](const char* path, FolderRefusal refusal, const char* ownerName = "", const char* systemError = "") {
        platform::FolderProblem p;
        p.path = path;
        p.refusal = refusal;
        p.ownerName = ownerName;
        p.systemError = systemError;
        return p;
    };
    const std::string uid = std::to_string(geteuid());
    // (a group whose members could not be learned: named, with what to do)
    platform::FolderProblem unchecked = problem("/h/.halvane-runtime", FolderRefusal::OpenToOthers);
    unchecked.groupName = "staff";
    unchecked.groupUnchecked = true;
    platform::FolderProblem byDefault = problem("/h/.halvane-runtime", FolderRefusal::OpenToOthers);
    byDefault.defaultList = true;
    struct Case
    {
        platform::FolderProblem problem;
        std::string english;
        std::string russian;
    };
    const Case cases[] = {
        {problem("/tmp/halvane-1000", FolderRefusal::OtherUser, "nobody"), "/tmp/halvane-1000 belongs to user nobody.",
         "/tmp/halvane-1000 принадлежит пользователю nobody."},
        {problem("/tmp/halvane-1000", FolderRefusal::OtherUser, "12345"), "/tmp/halvane-1000 belongs to user 12345.",
         "/tmp/halvane-1000 принадлежит пользователю 12345."},
        {problem("/tmp/halvane-1000", FolderRefusal::SymbolicLink), "/tmp/halvane-1000 is a symbolic link.",
         "/tmp/halvane-1000 — символическая ссылка."},
        {problem("/h/.halvane-runtime", FolderRefusal::NotAFolder), "/h/.halvane-runtime is not a folder.",
         "/h/.halvane-runtime — не папка."},
        {problem("/h/.halvane-runtime", FolderRefusal::CannotCreate, "", "Read-only file system"),
         "/h/.halvane-runtime cannot be created: Read-only file system.",
         "Папку /h/.halvane-runtime не удалось создать: Read-only file system."},
        {problem("/h/.halvane-runtime", FolderRefusal::CannotOpen, "", "Permission denied"),
         "/h/.halvane-runtime cannot be opened: Permission denied.",
         "Папку /h/.halvane-runtime не удалось открыть: Permission denied."},
        {problem("/h/.halvane-runtime", FolderRefusal::CannotMakePrivate, "", "Operation not permitted"),
         "/h/.halvane-runtime cannot be closed to other users: Operation not permitted.",
         "Папку /h/.halvane-runtime не удалось закрыть от других пользователей: Operation not permitted."},
        {problem("", FolderRefusal::NoHomeFolder), "The password database names no home folder for user " + uid + ".",
         "В базе пользователей нет домашней папки пользователя " + uid + "."},
        {unchecked,
         "The members of group staff could not be checked, and the group can write to /h/.halvane-runtime. Take its "
         "write access away: chmod g-w /h/.halvane-runtime",
         "Состав группы staff проверить невозможно, а эта группа может записывать в папку /h/.halvane-runtime. "
         "Запретите ей запись: chmod g-w /h/.halvane-runtime"},
        {byDefault,
         "A default access list lets other users write to what is made in /h/.halvane-runtime. Remove it: setfacl -k "
         "/h/.halvane-runtime",
         "Список доступа по умолчанию позволяет другим пользователям записывать в то, что создаётся в папке "
         "/h/.halvane-runtime. Удалите его: setfacl -k /h/.halvane-runtime"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NoRuntimeFolderNotice("en_GB.UTF-8", {c.problem}),
                  "The launcher cannot start: no folder for its instance lock can be used.\n" + c.english +
                      "\nRemove or repair one of these folders, then start the launcher again.");
        EXPECT_EQ(NoRuntimeFolderNotice("ru_RU.UTF-8", {c.problem}),
                  "Лаунчер не может запуститься: ни одну папку для его блокировки запуска нельзя использовать.\n" + c.russian +
                      "\nУдалите или исправьте одну из этих папок и запустите лаунчер снова.");
    }
    EXPECT_EQ(InstanceLockFailedNotice("ru", "/tmp/halvane-1000/runtime", "the socket path is too long: /x"),
              "Лаунчер не может запуститься: не удалось взять его блокировку запуска в папке /tmp/halvane-1000/runtime:\n"
              "the socket path is too long: /x.");
}

// The data folder, the user's folder and the cache, each moved elsewhere and linked back. A link to a
// folder of ours whose whole way is closed to others is used by its real path. One whose way others can
// write, or a link to a link into such a way, is refused: without the data folder or the user's folder the
// launcher cannot work, so the start says why in a box and ends with nothing written there (the store is
// not saved at the end either); a refused cache is not used, and the start goes on. (The window cannot be
// made here: a start that goes on ends there.)
TEST(AppCoreDataFolders, ALinkedFolderIsUsedOnlyWhenNoOtherUserCanChangeItsWay)
{
    struct Folder
    {
        const char* link;
        const char* made;  // what a start that uses it makes there
        bool needed;
        const char* locale;
    };
    const Folder folders[] = {
        {"kzlsystem", "halvane_debug.cstlog", true, "C"},
        {"userdata", "default", true, "ru_RU.UTF-8"},
        {"appcache", "avatars", false, "C"},
    };
    for (const Folder& f : folders)
    {
        for (const LinkedFolder kind : kLinkedFolders)
        {
            SCOPED_TRACE(std::string(f.link) + ", " + Describe(kind));
            Sandbox box;
            const testing_support::TempDir scratch;
            const fs::path link = box.Launcher() / f.link;
            const fs::path target = PlantLinkedFolder(scratch.Path(), link, kind);
            AppCoreEnvironment environment = box.Environment();
            environment.messagesLocale = f.locale;
            AppCore app(environment);
            std::string user;
            SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);  // (each start's SDL_Quit drops it)
            EXPECT_FALSE(app.Init(0, nullptr, user, -1));
            app.Shutdown();
            LogClose();

            if (kind == LinkedFolder::ClosedWay || !f.needed)
            {
                EXPECT_TRUE(box.errors.empty());
                EXPECT_NE(ReadFile(fs::canonical(box.Launcher() / "kzlsystem") / "halvane_debug.cstlog").find("SDL_CreateWindow error"),
                          std::string::npos);
                EXPECT_EQ(fs::exists(target / f.made), kind == LinkedFolder::ClosedWay);
                if (kind != LinkedFolder::ClosedWay)
                {
                    EXPECT_TRUE(fs::is_empty(target));
                }
                continue;
            }
            const std::string english = std::string(f.link) == "kzlsystem"
                ? "The launcher cannot start: its data folder " + link.string() + " cannot be used."
                : "The launcher cannot start: the user's folder in " + link.string() + " cannot be used.";
            const std::string reason = "\nOther users can write to " + target.parent_path().string() +
                                       ".\nRemove or repair it, then start the launcher again.";
            const std::string expected = std::string(f.locale) == "C"
                ? english + reason
                : "Лаунчер не может запуститься: папку пользователя в " + link.string() + " нельзя использовать.\nВ папку " +
                      target.parent_path().string() + " могут записывать другие пользователи.\nУдалите или исправьте её и "
                      "запустите лаунчер снова.\n\n" + english + reason;
            ASSERT_EQ(box.errors.size(), 1u);
            EXPECT_EQ(box.errors[0].first, "Halvane Launcher");
            EXPECT_EQ(box.errors[0].second, expected);
            EXPECT_TRUE(fs::is_empty(target));
            EXPECT_FALSE(fs::exists(box.root / "data/applications/halvane-launcher-links.desktop")); // (it went no further)
            EXPECT_FALSE(fs::exists(box.Data("config.json")));
        }
    }
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

// Every start that takes the lock registers the launch links (here one whose window then cannot be made:
// the registration is on its way by then, and the end writes it).
TEST_F(AppCoreStartTest, EveryStartThatTakesTheLockRegistersTheLaunchLinks)
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    AppCore app(sandbox.Environment());
    std::string user;
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    app.Shutdown();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    const std::string entry = ReadFile(sandbox.root / "data/applications/halvane-launcher-links.desktop");
    EXPECT_NE(entry.find("Exec=" + (sandbox.Launcher() / "HalvaneLauncher").string() + " --skip-update %u\n"),
              std::string::npos);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/kzl;x-scheme-handler/rvo;\n"), std::string::npos);
    const std::string defaults = ReadFile(sandbox.root / "config/mimeapps.list");
    EXPECT_NE(defaults.find("x-scheme-handler/rvo=halvane-launcher-links.desktop"), std::string::npos);
}

// A launcher that keeps answering that it is ending is waited for as long as the start may wait; then the
// start says so, in a box (it ends without a window), and writes nothing.
TEST_F(AppCoreStartTest, AStartThatOutwaitsAnEndingLauncherSaysSoAndWritesNothing)
{
    platform::InstanceLock first;
    ASSERT_EQ(first.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
    first.AnswerEnding();
    const DesktopFiles desktop(sandbox);

    AppCore app(NoAnswerEnvironment());
    std::string user;
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    EXPECT_FALSE(app.HandedOverToRunningLauncher());
    app.Shutdown();
    ASSERT_EQ(sandbox.errors.size(), 1u);
    EXPECT_EQ(sandbox.errors[0].second, "The launcher is still closing: it is saving its files. Start it again once it has closed.");
    EXPECT_TRUE(sandbox.messages.empty());
    EXPECT_EQ(StillEndingNotice("ru_RU.UTF-8"),
              "Лаунчер ещё закрывается: он сохраняет свои файлы. Запустите его снова, когда он закроется.");
    EXPECT_FALSE(fs::exists(sandbox.Launcher() / "kzlsystem"));
    desktop.ExpectAsTheUserHadThem();
}

// The answers of a holder, one per question, and what the start makes of them: an ending holder is asked
// again until it has gone (a short silence on its way out included), but no longer than the wait allows.
TEST(ContactPastEnding, WaitsWhileTheHolderEndsAndNoLonger)
{
    using platform::InstanceContact;
    constexpr InstanceContact E = InstanceContact::Ending, N = InstanceContact::NoAnswer, F = InstanceContact::NotRunning,
                              D = InstanceContact::Done;
    // (waits that no question of the case reaches, or the short one that the case runs out)
    const InstanceEndingWait ample{60s, 30s}, shortGrace{60s, 300ms}, shortLimit{300ms, 30s};
    struct Case
    {
        const char* name;
        std::vector<InstanceContact> answers; // (the last one repeats)
        InstanceEndingWait wait;
        InstanceContact result;
        size_t asked;                         // 0: asked again until the wait ran out
    };
    const Case cases[] = {
        {"nobody holds the lock", {F}, ample, F, 1},
        {"the holder shows its window", {D}, ample, D, 1},
        {"the holder does not answer", {N}, ample, N, 1},
        {"the holder ends, then lets the lock go", {E, E, F}, ample, F, 3},
        {"the holder ends, falls silent, then lets the lock go", {E, N, N, F}, ample, F, 4},
        {"the holder ends, and another start's launcher shows its window", {E, D}, ample, D, 2},
        {"the holder ends, then stays silent past the grace", {E, N}, shortGrace, N, 0},
        {"the holder keeps ending", {E}, shortLimit, E, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::deque<InstanceContact> answers(c.answers.begin(), c.answers.end());
        size_t asked = 0;
        const InstanceContact result = ContactPastEnding(
            [&] {
                ++asked;
                const InstanceContact answer = answers.front();
                if (answers.size() > 1)
                    answers.pop_front();
                return answer;
            },
            c.wait);
        EXPECT_EQ(result, c.result);
        if (c.asked != 0)
            EXPECT_EQ(asked, c.asked);
        else
            EXPECT_GE(asked, 2u);
    }
}

TEST_F(AppCoreStartTest, AWindowThatCannotBeMadeShutsDownOnlyWhatExists)
{
    // The dummy video driver refuses OpenGL windows.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    fs::create_directories(sandbox.Launcher() / "userdata/default");
    WriteFile(sandbox.Launcher() / "userdata/default/data.cst", kGoldenStatistics);

    AppCore app(sandbox.Environment());
    std::string user; // empty: the folder "default"
    EXPECT_FALSE(app.Init(0, nullptr, user, -1));
    app.Shutdown();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    LogClose();

    const std::string log = ReadFile(sandbox.Log());
    EXPECT_NE(log.substr(0, log.find('\n')).find("[INFO]  === Log started ==="), std::string::npos);
    for (const char* line : {"[INFO]  Application started", "[ERROR] SDL_CreateWindow error: ",
                             "[INFO]  Application quitting", "[INFO]  Cleanup complete, calling SDL_Quit"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("Initialization complete"), std::string::npos);
    // The statistics were never read, so they are not overwritten; the configuration is written.
    EXPECT_EQ(ReadFile(sandbox.Launcher() / "userdata/default/data.cst"), kGoldenStatistics);
    EXPECT_TRUE(fs::exists(sandbox.Data("config.json")));
    EXPECT_TRUE(fs::is_directory(sandbox.Data("game_versions")));
    EXPECT_TRUE(sandbox.messages.empty());
    // The lock is free again.
    platform::InstanceLock next;
    EXPECT_EQ(next.Acquire(sandbox.Runtime(), kInstanceLockName), platform::InstanceLock::AcquireResult::Acquired);
}

// A start under umask 000 closes the folders an earlier start (under a wider umask) left open to others:
// the default library with its "common" and "downloading", and the applications folder of the launch-link
// handler. Another user's folder among them is left as it is. (The closing comes before the window, so a
// start whose window cannot be made shows it.)
TEST_F(AppCoreStartTest, UnderUmask000AStartClosesTheFoldersAnEarlierStartLeftOpen)
{
    const fs::path library = sandbox.Launcher() / "norvolibary";
    const fs::path applications = sandbox.root / "data/applications";
    for (const fs::path& folder : {library / "common", library / "downloading", applications})
        fs::create_directories(folder);
    for (const fs::path& folder : {library, library / "common", library / "downloading", applications})
    {
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    }
    const bool theirs = geteuid() == 0;  // (root can hand "downloading" to another user)
    if (theirs)
    {
        ASSERT_EQ(chown((library / "downloading").c_str(), 65534, 65534), 0);
    }

    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    {
        const testing_support::ScopedUmask mask(0);
        AppCore app(sandbox.Environment());
        std::string user;
        EXPECT_FALSE(app.Init(0, nullptr, user, -1));
        app.Shutdown();
    }
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    LogClose();

    const auto mode = [](const fs::path& path) {
        struct stat st{};
        return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    };
    for (const fs::path& folder : {library, library / "common", applications})
        EXPECT_EQ(mode(folder), 0755u) << folder;
    EXPECT_EQ(mode(library / "downloading"), theirs ? 0777u : 0755u);
}

} // namespace
