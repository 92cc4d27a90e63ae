// What the progress window shows, shared between the update worker and the window's thread.
//
// The worker sets the two status lines, the bar and the marquee through the calls below and asks the
// window to close; the window's thread takes a snapshot each frame and draws it. Everything is guarded
// by one mutex, so the worker never touches SDL or Dear ImGui.
//
// The window's close box (and "Отмена") asks the worker to stop: its waits and transfers end early and
// it returns at the next step. During the installation copy the request is held back until the copy has
// ended, so closing the window never leaves a half-installed launcher behind.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace updater {

// The window's title and the first status line's start text.
inline constexpr const char* kWindowTitle = "Проверка обновлений...";

struct ProgressSnapshot
{
    std::string label = kWindowTitle;  // first status line; may hold "\n"
    std::string detail;                // second status line
    int barPosition = 0;               // 0 to 100
    bool marquee = false;
    int marqueeIntervalMs = 20;
    std::chrono::steady_clock::time_point marqueeStart{};
    bool closeRequested = false;       // by the worker
    bool cancelRequested = false;      // by the user
    bool copying = false;              // the installation copy runs; a close waits for its end
    unsigned long long revision = 0;   // counts the changes made so far
};

enum class MessageBoxKind
{
    Error,
};

struct MessageBoxRequest
{
    std::string caption;
    std::string text;
    MessageBoxKind kind = MessageBoxKind::Error;
};

class ProgressView
{
public:
    // ---- Worker side
    void SetLabel(std::string text);
    void SetDetail(std::string text);
    // Clamped to 0-100. Kept while the marquee runs and shown once it stops (unless it stops from a
    // marquee, which resets it to 0).
    void SetBarPosition(int position);
    // On: the bar runs as an endless marquee moving every `intervalMs`; when it already runs nothing
    // changes. Off: when the marquee runs it stops and the position becomes 0; otherwise nothing changes
    // (the position stays).
    void SetMarquee(bool on, int intervalMs);
    // Asks the window to close; the program ends with it.
    void RequestClose();
    // Marks the installation copy: while it runs a user's close request is held back.
    void SetCopying(bool copying);
    // Waits `duration`, or less when the user asks to close; false when the user has asked.
    bool Wait(std::chrono::milliseconds duration);
    // Whether the user has asked to close.
    bool IsCancelled() const;
    // Hands a message box to the window's thread and waits until it has been shown and dismissed, or
    // until the window is gone.
    void ShowMessageBox(MessageBoxRequest request);

    // ---- Window side
    ProgressSnapshot Snapshot() const;
    // The user's close request (close box or "Отмена"). Returns whether the window may go away at once
    // (false while the copy runs).
    bool RequestCancel();
    // A message box the worker waits for, if any; call MessageBoxDone after showing it.
    std::optional<MessageBoxRequest> TakeMessageBox();
    void MessageBoxDone();
    // Waits up to `timeout` for a change after `revision` (a snapshot's revision); true when one came.
    bool WaitForChange(unsigned long long revision, std::chrono::milliseconds timeout) const;
    // The window is closing: pending and later message boxes are dropped and their waits end.
    void Shutdown();

private:
    // Records a change and wakes whoever waits for one; called with the mutex held.
    void Changed();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    ProgressSnapshot m_state;
    std::optional<MessageBoxRequest> m_pendingBox;
    bool m_boxInProgress = false;
    bool m_shutDown = false;
};

// The left and right edge of the marquee's moving block inside a bar of `width`, `elapsed` after the
// marquee started: it advances a fixed step every `intervalMs` and wraps around, entering from the left.
struct MarqueeSpan
{
    float left = 0;
    float right = 0;
};
MarqueeSpan MarqueeBlock(std::chrono::milliseconds elapsed, int intervalMs, float width);

} // namespace updater
