// How a game's command line becomes the argument vector it is started with, and why a start is refused.
//
// Games were made for a system that hands a program one command-line text, which the program splits
// itself. Here a program gets its arguments one by one and no shell ever sees them, so the manifest's
// "cmdline" and the user's "commandLine" are joined as that text would have been and split with the same
// rules the games' runtime applies.
#pragma once

#include "platform/paths.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The manifest's arguments, then (after a blank, when both are there) the user's.
std::string JoinLaunchArguments(std::string_view manifestArguments, std::string_view userArguments);

// Splits a command-line text into arguments: blanks and tabs separate them outside double quotes; a
// double quote starts or ends a quoted part (two in a row inside one stand for one quote); 2n backslashes
// before a quote give n backslashes and the quote keeps its meaning, 2n+1 give n backslashes and a plain
// quote; other backslashes are plain characters.
std::vector<std::string> SplitCommandLine(std::string_view text);

// The program and its arguments as one line for the log: each quoted when it is empty or holds a blank,
// a tab or a quote (with the quote rules above, so the line splits back into the same arguments).
std::string FormatCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// Why LaunchGame did not start a copy of a game.
enum class LaunchRefusal
{
    ProgramMissing,        // the record names no program, or it is not a file
    GameFolderMissing,     // the copy's manifest is gone, or its paths fail the checks
    ProgramOutsideFolder,  // the program (its links resolved) lies outside the copy's folder
    GameStillRunning,      // a game the launcher started still runs
    AnotherStarting,       // another game is being started (its cloud save is on its way)
    BeingRemoved,          // the copy is being uninstalled, or its library folder removed
    ElevationDeclined,     // the request for administrator rights was dismissed or refused
    StartFailed,           // the process could not be started (or the launcher is shutting down)
    // Another user could change what would run: the copy's manifest, a folder on the way to its program,
    // or the program itself belongs to another user (root aside) or others can write it (`folder` names it).
    Untrusted,
};

// The last start LaunchGame refused: the copy (appid and library folder, as in its record) and why.
struct RefusedLaunch
{
    int appid = 0;
    std::string libraryFolder;
    LaunchRefusal reason = LaunchRefusal::StartFailed;
    std::optional<platform::FolderProblem> folder; // Untrusted: the folder or file refused, and why
};

// The last start whose cloud save was not restored because a folder of the launcher's cache was refused
// (the game started with the saves it had): the copy, and the folder with why.
struct RefusedRestore
{
    int appid = 0;
    std::string libraryFolder;
    platform::FolderProblem folder;
};

// What became of a start that waited for its copy's cloud save to be restored (the frame's hand-back).
struct FinishedStart
{
    int appid = 0;
    bool started = false; // the program runs; else the start was refused (the refused launch says why)
    bool dropped = false; // the user signed out before it ran: dropped, with nothing to tell
};
