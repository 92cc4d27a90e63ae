// What the benchmark programs that measure against a reference program share: taking Google Benchmark's
// flags, starting the fake back end, and running a reference command the way a person would type it.
#pragma once

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_backend.h"

extern char** environ;

// Takes Google Benchmark's own flags out of argv; false (after naming them) when others are left.
inline bool InitializeBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Starts the fake back end; false after saying so on stderr.
inline bool StartFakeBackend(testing_support::FakeBackend& backend)
{
    if (backend.Start())
        return true;
    std::fprintf(stderr, "cannot start the fake back end\n");
    return false;
}

enum class CommandResult
{
    Succeeded,
    Failed,       // it ran and did not exit with 0
    NotStarted,
};

// Runs a program found on PATH with `args` (args[0] is its name) in `cwd` (this process's folder when
// empty) and waits for it.
inline CommandResult RunCommand(std::vector<std::string> args, const std::filesystem::path& cwd = {})
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return CommandResult::NotStarted;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CommandResult::Succeeded : CommandResult::Failed;
}
