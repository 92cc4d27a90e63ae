/*
 * Checks the platform file helpers. WriteFileAtomically writes a temporary beside the target and
 * renames it over the target, leaving only the target; on failure it keeps the old contents,
 * removes the temporary and names the target path in its error. ReadWholeFile reads whole files
 * under a size limit. RemoveInterruptedWrites sweeps leftover temporaries of one exact name shape
 * from a single folder. Cases that need a writer without root, or a file size limit, run in a
 * forked child through RunInChild, which reports the outcome as an exit code.
 */
#include "platform/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;
using testing_support::ListTree;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Runs `body` in a forked child and returns its exit status; the child can be limited or lose root
// without touching the test process.
int RunInChild(const std::function<int()>& body)
{
    // Whatever the child does to its limits or user ids stays in the child, so the test process
    // keeps its root and its limits.
    const pid_t pid = fork();
    // _exit ends the child at once, without running exit handlers or anything inherited from the
    // test process.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit returns its code. A child ended by a signal returns 100 plus the signal
    // number, so SIGKILL (9) gives 109 and cannot be confused with the codes below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Root writes anywhere, so a folder only stops a writer without root: drop to "nobody" when we are root.
bool DropRoot()
{
    if (geteuid() != 0)
        return true;
    // The group ids are dropped before the user id, because a process that has already given up
    // root can no longer change its groups.
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// These codes stay clear of 0 and of the 100-plus range used for signals.
constexpr int kChildWriteFailed = 3;
constexpr int kChildWriteSucceeded = 4;
constexpr int kChildSetupFailed = 5;

} // namespace

TEST(AtomicFile, WritesNewAndReplacesOldLeavingNothingElse)
{
    TempDir dir;
    const fs::path target = dir / "user.json";

    platform::FileWriteResult got = platform::WriteFileAtomically(target, std::string_view("first"));
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(ReadFile(target), "first");

    // The bytes include NUL, CR and LF; they must be written unchanged, with no text translation.
    const std::vector<std::uint8_t> bytes = {0x00, 0xff, 0x0a, 0x0d, 0x00};
    got = platform::WriteFileAtomically(target, bytes);
    ASSERT_TRUE(got.ok) << got.error;
    // An explicit length is needed because the literal holds NUL bytes.
    EXPECT_EQ(ReadFile(target), std::string("\x00\xff\x0a\x0d\x00", 5));

    // Empty content still leaves an empty file in place; the target is not removed.
    got = platform::WriteFileAtomically(target, std::string_view());
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"user.json"});
}

TEST(AtomicFile, CreatesWithTheGivenModeAndReplacesAReadOnlyFile)
{
    TempDir dir;
    // A fixed umask makes the mode of the file written without a mode predictable; the old mask is
    // restored straight after.
    const mode_t mask = umask(022);
    const fs::path secret = dir / "token.json";
    ASSERT_TRUE(platform::WriteFileAtomically(secret, std::string_view("t"), 0600).ok);
    const fs::path plain = dir / "config.json";
    ASSERT_TRUE(platform::WriteFileAtomically(plain, std::string_view("c")).ok);
    umask(mask);

    struct stat st{};
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    // The 07777 mask drops the file-type bits so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // A read-only target can still be replaced, because the new file comes in through the folder,
    // not through the old file.
    ASSERT_EQ(chmod(plain.c_str(), 0444), 0);
    const platform::FileWriteResult got = platform::WriteFileAtomically(plain, std::string_view("new"));
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(ReadFile(plain), "new");
}

TEST(AtomicFile, UnwritableFolderKeepsTheOldFile)
{
    TempDir dir;
    const fs::path folder = dir / "locked";
    WriteFile(folder / "data.cst", "old contents");
    // The parent is opened up so the unprivileged child can reach the locked folder.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0); // (others may pass through to the folder)
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    std::string error;
    const int status = RunInChild([&] {
        if (!DropRoot())
            return kChildSetupFailed;
        const platform::FileWriteResult got = platform::WriteFileAtomically(folder / "data.cst", std::string_view("new"));
        if (got.ok)
            return kChildWriteSucceeded;
        // A failure whose error does not name the target counts as a setup failure, so an
        // unrelated error cannot pass as the expected one.
        return got.error.find((folder / "data.cst").string()) != std::string::npos ? kChildWriteFailed : kChildSetupFailed;
    });
    EXPECT_EQ(status, kChildWriteFailed);
    EXPECT_EQ(ReadFile(folder / "data.cst"), "old contents");
    // No temporary file is left in the locked folder.
    EXPECT_EQ(ListTree(folder), std::vector<std::string>{"data.cst"});
}

TEST(AtomicFile, FailureAfterTheTemporaryExistsRemovesIt)
{
    TempDir dir;
    // A rename cannot put a file over a folder that holds something.
    WriteFile(dir / "target" / "inside", "x");
    platform::FileWriteResult got = platform::WriteFileAtomically(dir / "target", std::string_view("new"));
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.error.find((dir / "target").string()), std::string::npos) << got.error;
    // The target folder and its content are untouched, and no temporary remains beside them.
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"target", "target/inside"}));

    // A write that runs out of room half-way (the file size limit stands in for a full disk).
    WriteFile(dir / "games_config.json", "old");
    const int status = RunInChild([&] {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kChildSetupFailed;
        // The content is 1 MiB (1048576 bytes) against a 4096-byte limit, so the write fails
        // part-way through.
        const std::string big(1 << 20, 'x');
        return platform::WriteFileAtomically(dir / "games_config.json", big).ok ? kChildWriteSucceeded : kChildWriteFailed;
    });
    EXPECT_EQ(status, kChildWriteFailed);
    EXPECT_EQ(ReadFile(dir / "games_config.json"), "old");
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"games_config.json", "target", "target/inside"}));
}

TEST(AtomicFile, MissingFolderIsAnError)
{
    TempDir dir;
    const platform::FileWriteResult got = platform::WriteFileAtomically(dir / "missing" / "f.txt", std::string_view("x"));
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.empty());
    // A missing folder is not created; the temporary folder stays empty.
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{});
}

TEST(AtomicFile, LongTargetNameStillGetsATemporary)
{
    TempDir dir;
    // In the leftover shape shown below, a 250-character name would give a 272-character temporary
    // name, beyond the usual 255-byte name limit of Linux file systems. The write must still
    // succeed and leave one entry.
    const fs::path target = dir / std::string(250, 'n');
    const platform::FileWriteResult got = platform::WriteFileAtomically(target, std::string_view("x"));
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(ReadFile(target), "x");
    EXPECT_EQ(ListTree(dir.Path()).size(), 1u);
}

TEST(AtomicFile, ReadWholeFileReportsEveryFailure)
{
    TempDir dir;
    WriteFile(dir / "ten", "0123456789");
    fs::create_directory(dir / "folder");

    platform::FileReadResult got = platform::ReadWholeFile(dir / "ten");
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.bytes, "0123456789");
    // The limit is inclusive: a limit of 10 reads the ten-byte file, while the limit of 9 below
    // refuses it.
    got = platform::ReadWholeFile(dir / "ten", 10);
    EXPECT_TRUE(got.ok) << got.error;

    const struct
    {
        fs::path path;
        std::uint64_t limit;
    } failures[] = {
        {dir / "ten", 9},
        {dir / "missing", platform::kDefaultReadLimit},
        {dir / "folder", platform::kDefaultReadLimit},
    };
    for (const auto& f : failures)
    {
        got = platform::ReadWholeFile(f.path, f.limit);
        EXPECT_FALSE(got.ok) << f.path;
        // Every failure leaves the bytes empty and names the path in its error.
        EXPECT_TRUE(got.bytes.empty());
        EXPECT_NE(got.error.find(f.path.string()), std::string::npos) << got.error;
    }
}

TEST(AtomicFile, InterruptedWritesAreRemovedAndNothingElse)
{
    TempDir dir;
    // What a kill between creating the temporary file and renaming it leaves behind.
    const std::vector<std::string> leftovers = {".app.json.0123456789abcdef.tmp", ".7.tsv.fedcba9876543210.tmp"};
    for (const std::string& name : leftovers)
        WriteFile(dir / name, "half");
    // Names that are not ours, or not files we could have written.
    const std::vector<std::string> kept = {
        "app.json",
        ".app.json.0123456789ABCDEF.tmp",   // upper-case digits
        ".app.json.0123456789abcde.tmp",    // 15 digits
        "app.json.0123456789abcdef.tmp",    // no leading dot
        "..0123456789abcdef.tmp",           // no target name
        ".app.json.0123456789abcdef.tmp~",  // another ending
        ".link.0123456789abcdef.tmp",       // a symlink (to a file outside) with our shape
        ".dir.0123456789abcdef.tmp",        // a folder with our shape
        "sub",
    };
    WriteFile(dir / "app.json", "whole");
    // Entries 1 to 5 of the kept list become plain files. Entry 0 was written just above, while
    // the symlink, the folder and "sub" are made below.
    for (size_t i = 1; i < 6; ++i)
        WriteFile(dir / kept[i], "other");
    WriteFile(dir / "outside.txt", "outside");
    fs::create_symlink(dir / "outside.txt", dir / ".link.0123456789abcdef.tmp");
    fs::create_directory(dir / ".dir.0123456789abcdef.tmp");
    WriteFile(dir / "sub" / ".deep.0123456789abcdef.tmp", "below");  // only the folder itself is swept

    std::vector<std::string> removed = platform::RemoveInterruptedWrites(dir.Path());
    // The test sorts the result so the check does not depend on the order the sweep returns.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{".7.tsv.fedcba9876543210.tmp", ".app.json.0123456789abcdef.tmp"}));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
    EXPECT_TRUE(fs::is_symlink(dir / ".link.0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::exists(dir / "sub" / ".deep.0123456789abcdef.tmp"));
    EXPECT_EQ(ReadFile(dir / "outside.txt"), "outside");

    // A suffix limits the sweep to one kind of target.
    WriteFile(dir / ".game.desktop.00000000000000aa.tmp", "half");
    WriteFile(dir / ".notes.txt.00000000000000bb.tmp", "half");
    // With a suffix, only temporaries whose target name ends in that suffix are removed.
    EXPECT_EQ(platform::RemoveInterruptedWrites(dir.Path(), ".desktop"),
              (std::vector<std::string>{".game.desktop.00000000000000aa.tmp"}));
    EXPECT_TRUE(fs::exists(dir / ".notes.txt.00000000000000bb.tmp"));
    // A missing folder gives an empty result rather than an error.
    EXPECT_TRUE(platform::RemoveInterruptedWrites(dir / "missing").empty());
}

TEST(AtomicFile, FilesOfAnotherUserAreLeft)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    TempDir dir;
    const fs::path foreign = dir / ".shared.json.0123456789abcdef.tmp";
    WriteFile(foreign, "theirs");
    // The temporary has our name shape but now belongs to another user, and the sweep must leave
    // it alone.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(platform::RemoveInterruptedWrites(dir.Path()).empty());
    EXPECT_TRUE(fs::exists(foreign));
}
