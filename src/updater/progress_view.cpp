/*
 * Holds the state that the update worker and the window thread share, behind one mutex and one
 * condition variable. Each setter changes the state under the lock and calls Changed, which bumps
 * the revision and wakes every waiter. The window thread copies the state with Snapshot and sleeps
 * in WaitForChange until the revision moves. A message box passes through a handshake:
 * ShowMessageBox parks a request, TakeMessageBox hands it over and marks it in progress, and
 * MessageBoxDone or Shutdown ends the worker's wait.
 */
#include "updater/progress_view.h"

#include <algorithm>
#include <cmath>

namespace updater {

namespace {

// The marquee block: a quarter of the bar, moving 3 px per step.
constexpr float kMarqueeBlockFraction = 0.25f;
constexpr float kMarqueeStepPixels = 3.0f;

} // namespace

void ProgressView::SetLabel(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_state.label = std::move(text);
    Changed();
}

void ProgressView::SetDetail(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_state.detail = std::move(text);
    Changed();
}

void ProgressView::SetBarPosition(int position)
{
    std::lock_guard lock(m_mutex);
    // Out-of-range values are pinned rather than refused: 130 becomes 100, -5 becomes 0.
    m_state.barPosition = std::clamp(position, 0, 100);
    Changed();
}

void ProgressView::SetMarquee(bool on, int intervalMs)
{
    std::lock_guard lock(m_mutex);
    // Repeating the current state changes nothing: the revision stays, and a running marquee keeps
    // its start time instead of jumping back to the left edge.
    if (on == m_state.marquee)
        return;
    m_state.marquee = on;
    if (on)
    {
        // A zero or negative interval becomes 1 ms.
        m_state.marqueeIntervalMs = std::max(1, intervalMs);
        m_state.marqueeStart = std::chrono::steady_clock::now();
    }
    else
    {
        m_state.barPosition = 0;
    }
    Changed();
}

void ProgressView::RequestClose()
{
    std::lock_guard lock(m_mutex);
    m_state.closeRequested = true;
    Changed();
}

void ProgressView::SetCopying(bool copying)
{
    std::lock_guard lock(m_mutex);
    m_state.copying = copying;
    Changed();
}

bool ProgressView::Wait(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // wait_for with a predicate returns the predicate's value, so the result is true only when the
    // full duration passed without a cancel; an earlier cancel returns false at once.
    return !m_changed.wait_for(lock, duration, [this] { return m_state.cancelRequested; });
}

bool ProgressView::IsCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_state.cancelRequested;
}

void ProgressView::ShowMessageBox(MessageBoxRequest request)
{
    std::unique_lock lock(m_mutex);
    // Only one box at a time: a second caller waits here until the previous one has been taken and
    // dismissed.
    m_changed.wait(lock, [this] { return m_shutDown || (!m_pendingBox && !m_boxInProgress); });
    if (m_shutDown)
        return;
    m_pendingBox = std::move(request);
    Changed();
    // Returns once the window thread has taken this request and called MessageBoxDone, or once
    // Shutdown has run.
    m_changed.wait(lock, [this] { return m_shutDown || (!m_pendingBox && !m_boxInProgress); });
}

ProgressSnapshot ProgressView::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool ProgressView::RequestCancel()
{
    std::lock_guard lock(m_mutex);
    m_state.cancelRequested = true;
    Changed();
    // The cancel flag is set even during the copy; the result only decides whether the window may
    // hide now.
    return !m_state.copying;
}

std::optional<MessageBoxRequest> ProgressView::TakeMessageBox()
{
    std::lock_guard lock(m_mutex);
    if (!m_pendingBox)
        return std::nullopt;
    std::optional<MessageBoxRequest> box = std::move(m_pendingBox);
    // Moving out of an optional leaves it engaged, so the reset is needed for the waits in
    // ShowMessageBox to see the slot empty.
    m_pendingBox.reset();
    m_boxInProgress = true;
    return box;
}

void ProgressView::MessageBoxDone()
{
    std::lock_guard lock(m_mutex);
    // Wakes the ShowMessageBox waiters without bumping the revision, so a window-side
    // WaitForChange goes back to sleep.
    m_boxInProgress = false;
    m_changed.notify_all();
}

bool ProgressView::WaitForChange(unsigned long long revision, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_state.revision != revision; });
}

void ProgressView::Changed()
{
    m_state.revision++;
    m_changed.notify_all();
}

void ProgressView::Shutdown()
{
    std::lock_guard lock(m_mutex);
    m_shutDown = true;
    m_pendingBox.reset();
    m_boxInProgress = false;
    m_changed.notify_all();
}

MarqueeSpan MarqueeBlock(std::chrono::milliseconds elapsed, int intervalMs, float width)
{
    if (width <= 0)
        return {};
    const float block = width * kMarqueeBlockFraction;
    // Negative elapsed counts as 0. Worked example: inner width 398, block 99.5, elapsed 1000 ms,
    // interval 20 ms gives 50 steps, so the block moves 150 px.
    const long long steps = std::max<long long>(0, elapsed.count()) / std::max(1, intervalMs);
    // (the block's left edge runs from -block to width, then starts again)
    const float travel = width + block;
    // The offset wraps over width + block (497.5 in the example), so 150 px gives an offset of 150
    // and a left edge of 50.5.
    const float offset = static_cast<float>(std::fmod(static_cast<double>(steps) * kMarqueeStepPixels, travel));
    const float left = offset - block;
    // The edges are pinned to the bar. At offset 0 the left edge is -99.5 and the span is 0 to 0,
    // which is empty, so the block enters from the left.
    return { std::max(0.0f, left), std::min(width, left + block) };
}

} // namespace updater
