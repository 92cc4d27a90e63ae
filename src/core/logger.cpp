#include "logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/own_files.h"
#include "platform/utf8.h"

namespace {

// One lock guards the file pointer and the level, so a line never meets a file being reopened and lines
// from different threads never share a write.
std::mutex g_logMutex;
FILE* g_logFile = nullptr;
int g_minLevel = 0;

void WriteLineLocked(LogLevel level, const char* message)
{
    const std::string timestamp = LogTimestamp();
    std::fprintf(g_logFile, "%s %s %s\n", timestamp.c_str(), LogLevelTag(level), message);
    std::fflush(g_logFile);
}

// A message cut at the buffer's end may end inside a UTF-8 character; those trailing bytes are dropped so
// the line stays valid text.
void DropPartialCharacter(char* message, size_t length)
{
    size_t start = length;
    // (back over at most three continuation bytes to the lead byte of the last character)
    while (start > 0 && length - start < 4 && (static_cast<unsigned char>(message[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(message[start - 1]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xC0 && length - (start - 1) < need)
        message[start - 1] = '\0';
}

// The log is ours alone (the log lines name folders, users and requests). A file found at its name is
// appended to only when it is a plain file of ours that nobody else may write; any other (another user's,
// a link, one an earlier start left open to others) is replaced by a new file, and so is ours when the
// log starts afresh. A device (/dev/null) is written as it is. The descriptor is close-on-exec: it must
// not leak into the games and helpers the launcher starts.
FILE* OpenLogFile(const std::string& path, bool append)
{
    struct stat st{};
    const bool device = lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    int fd = -1;
    if (device)
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    else
    {
        fd = append ? platform::OpenOwnFileToAppend(path) : -1;
        if (fd < 0)
            fd = platform::CreateFreshFile(path);
    }
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "a");
    if (!file)
        close(fd);
    return file;
}

} // namespace

bool LogOpen(const std::string& path, LogLevel minLevel, bool append)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile)
    {
        std::fclose(g_logFile);
        g_logFile = nullptr;
    }
    g_logFile = OpenLogFile(path, append);
    if (!g_logFile)
        return false;
    g_minLevel = static_cast<int>(minLevel);
    if (static_cast<int>(LogLevel::Info) >= g_minLevel)
        WriteLineLocked(LogLevel::Info, "=== Log started ===");
    return true;
}

void LogClose()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_logFile)
        return;
    if (static_cast<int>(LogLevel::Info) >= g_minLevel)
        WriteLineLocked(LogLevel::Info, "=== Log ended ===");
    std::fclose(g_logFile);
    g_logFile = nullptr;
}

void LogMessage(LogLevel level, const char* format, ...)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_logFile || static_cast<int>(level) < g_minLevel)
        return;
    char message[kLogMessageBufferSize];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(message, sizeof(message), format, args); // (cuts to 4095 bytes and terminates)
    va_end(args);
    if (length >= static_cast<int>(sizeof(message)))
        DropPartialCharacter(message, sizeof(message) - 1);
    WriteLineLocked(level, message);
}

std::string LogTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    if (std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local) == 0)
        buffer[0] = '\0';
    return buffer;
}

const char* LogLevelTag(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Debug: return "[DEBUG]";
    case LogLevel::Info: return "[INFO] ";
    case LogLevel::Warn: return "[WARN] ";
    case LogLevel::Error: return "[ERROR]";
    }
    return "[UNKNOWN]";
}

// Texts from outside (a game's pipe messages, the back end's replies) go into the log with their control
// characters and every byte that is not part of well-formed UTF-8 spelled out, so a peer can neither break a
// log line, forge the next one, nor make the log unreadable as text.
std::string EscapeTextForLog(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto escapeByte = [&out](unsigned char byte) {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
        out += escaped;
    };
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
        {
            // (a lead byte's sequence is kept whole when it is well formed, else only this byte is escaped)
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            const bool whole = i + length <= text.size() && platform::IsValidUtf8(text.substr(i, length));
            if (whole)
                out.append(text.substr(i, length));
            else
                escapeByte(byte);
            i += whole ? length : 1;
            continue;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            escapeByte(byte);
        else
            out += c;
        ++i;
    }
    return out;
}
