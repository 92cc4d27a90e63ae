// The launcher's diagnostic log: one process-wide file, one minimum level, printf-style lines.
//
// Each line is "<local time> <tag> <message>\n" with the time as "%Y-%m-%d %H:%M:%S" and a seven-wide tag
// ("[DEBUG]", "[INFO] ", "[WARN] ", "[ERROR]"). Every line is flushed as it is written, so the file is
// complete up to the last line even when the process ends abruptly. Lines written before LogOpen, or after
// a failed LogOpen, are dropped. Safe to call from any thread: lines never mix.
#pragma once

#include <string>
#include <string_view>

enum class LogLevel : int
{
    Debug = 0,
    Info = 1,
    Warn = 2,
    Error = 3,
};

// Messages are cut to this many bytes, terminating zero included.
inline constexpr size_t kLogMessageBufferSize = 4096;

// Closes the open file (without a closing line), then opens `path` for writing, appending when `append` is
// set and truncating otherwise. On success stores `minLevel`, writes "=== Log started ===" at Info and
// returns true. On failure returns false, leaves no file open and keeps the former minimum level.
bool LogOpen(const std::string& path, LogLevel minLevel, bool append);

// Writes "=== Log ended ===" at Info and closes the file, when one is open.
void LogClose();

// Writes one line when a file is open and `level` is at least the minimum level (any value counts,
// also ones outside the enumeration).
void LogMessage(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string LogTimestamp();

// The seven-wide tag of a level; "[UNKNOWN]" for a value outside the enumeration.
const char* LogLevelTag(LogLevel level);

// A text from outside as it goes into the log: line breaks, tabs and other control characters, and every
// byte that is not part of well-formed UTF-8, spelled out as "\n", "\r", "\t" or "\xNN"; well-formed
// characters are kept.
std::string EscapeTextForLog(std::string_view text);
