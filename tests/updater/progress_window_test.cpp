// The progress window's model (status texts, bar, marquee, close rules, message boxes) and its drawing,
// without a real window.
#include "updater/progress_view.h"
#include "updater/progress_window.h"

#include "support/imgui_harness.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using updater::ProgressView;

namespace {

// Turning the marquee off keeps the bar position when no marquee was running. Leaving a running
// marquee resets the bar to 0.
TEST(ProgressViewTest, MarqueeSwitchesLikeTheProgressBar)
{
    ProgressView view;
    view.SetBarPosition(40);
    view.SetMarquee(false, 30); // (no marquee: the position stays)
    EXPECT_EQ(view.Snapshot().barPosition, 40);

    view.SetMarquee(true, 20);
    // The start time is kept so the test can show that the second SetMarquee(true, ...) changes
    // neither it nor the interval. The 2 ms sleep makes any restart show up as a later start.
    const auto started = view.Snapshot().marqueeStart;
    EXPECT_TRUE(view.Snapshot().marquee);
    std::this_thread::sleep_for(2ms);
    view.SetMarquee(true, 50); // (already running: nothing changes)
    EXPECT_EQ(view.Snapshot().marqueeStart, started);
    EXPECT_EQ(view.Snapshot().marqueeIntervalMs, 20);

    view.SetBarPosition(100);
    EXPECT_EQ(view.Snapshot().barPosition, 100);
    view.SetMarquee(false, 30); // (from a marquee: back to 0)
    EXPECT_FALSE(view.Snapshot().marquee);
    EXPECT_EQ(view.Snapshot().barPosition, 0);
    // 250 reads back as 100, so positions past the bar's end are clamped.
    view.SetBarPosition(250);
    EXPECT_EQ(view.Snapshot().barPosition, 100);
}

// With a 20 ms step, 1000 ms and 1019 ms both give 50 whole steps (1019 / 20 = 50.95), so the
// block is in the same place. The sweep in 7 ms steps over 20 s checks that the block never leaves
// the 398-pixel bar and is never wider than a quarter of it (99.5 pixels, plus a rounding
// allowance).
TEST(ProgressViewTest, MarqueeBlockMovesStepByStepAndWraps)
{
    const float width = 398;
    const updater::MarqueeSpan first = updater::MarqueeBlock(0ms, 20, width);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, 0); // (enters from the left)
    const updater::MarqueeSpan later = updater::MarqueeBlock(1000ms, 20, width);
    EXPECT_GT(later.right, 0);
    EXPECT_EQ(updater::MarqueeBlock(1019ms, 20, width).left, later.left); // (moves only on whole steps)
    for (int ms = 0; ms < 20000; ms += 7)
    {
        const updater::MarqueeSpan span = updater::MarqueeBlock(std::chrono::milliseconds(ms), 20, width);
        ASSERT_GE(span.left, 0);
        ASSERT_LE(span.right, width);
        ASSERT_LE(span.right - span.left, width / 4 + 0.01f);
    }
}

// While copying, RequestCancel reports false but still records the cancel. Once copying ends, the
// same call reports true.
TEST(ProgressViewTest, CloseWaitsForTheCopyToEnd)
{
    ProgressView view;
    view.SetCopying(true);
    EXPECT_FALSE(view.RequestCancel());
    EXPECT_TRUE(view.IsCancelled());
    view.SetCopying(false);
    EXPECT_TRUE(view.RequestCancel());

    // Wait blocks up to its timeout and returns false when a cancel arrives. The second thread
    // cancels after 50 ms, and the 5 s bound proves the wait woke on the cancel rather than
    // running out its 10 s.
    ProgressView waiting;
    std::thread closer([&] {
        std::this_thread::sleep_for(50ms);
        waiting.RequestCancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiting.Wait(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    closer.join();
}

// ShowMessageBox blocks its caller until the window thread takes the request and calls
// MessageBoxDone. The loop plays the window thread, waiting on the view's revision for at most 10
// ms between polls.
TEST(ProgressViewTest, MessageBoxIsShownByTheWindowThread)
{
    ProgressView view;
    std::thread worker([&] { view.ShowMessageBox({ "Ошибка", "Не найден исполняемый файл лаунчера!", updater::MessageBoxKind::Error }); });
    std::optional<updater::MessageBoxRequest> box;
    while (!(box = view.TakeMessageBox()))
        view.WaitForChange(view.Snapshot().revision, 10ms);
    EXPECT_EQ(box->caption, "Ошибка");
    view.MessageBoxDone();
    worker.join();

    // a window that goes away releases a waiting worker
    std::thread late([&] { view.ShowMessageBox({ "Error", "Failed to start temp updater", updater::MessageBoxKind::Error }); });
    // The sleep gives the worker time to block in ShowMessageBox. Shutdown must then release it,
    // or the join would hang.
    std::this_thread::sleep_for(20ms);
    view.Shutdown();
    late.join();
}

// With a 17-pixel line, a second line makes the label 34 tall. It pushes the bar, the button and
// the window height down by 14 each (35 to 49, 65 to 79, 95 to 109).
TEST(ProgressWindowTest, LayoutKeepsThePartsPlacesAndGrowsForTwoLines)
{
    const updater::ProgressWindowLayout one = updater::LayoutProgressWindow(1, 17);
    EXPECT_EQ(one.width, 420);
    EXPECT_EQ(one.height, 95);
    EXPECT_EQ(one.label.y, 10);
    EXPECT_EQ(one.bar.x, 10);
    EXPECT_EQ(one.bar.y, 35);
    EXPECT_EQ(one.bar.width, 400);
    EXPECT_EQ(one.button.x, 330);
    EXPECT_EQ(one.button.y, 65);
    EXPECT_EQ(one.button.width, 80);
    EXPECT_EQ(one.button.height, 25);

    const updater::ProgressWindowLayout two = updater::LayoutProgressWindow(2, 17);
    EXPECT_EQ(two.label.height, 34);
    EXPECT_EQ(two.bar.y, 49);
    EXPECT_EQ(two.button.y, 79);
    EXPECT_EQ(two.height, 109);
    EXPECT_GE(two.bar.y, two.label.y + two.label.height);

    // Centring drops the half pixel: 0 + (1281 - 420) / 2 = 430.5 gives 430, and 30 + (770 - 95) /
    // 2 = 367.5 gives 367.
    const updater::WindowPlace place = updater::CentreInArea(0, 30, 1281, 770, 420, 95);
    EXPECT_EQ(place.x, 430);
    EXPECT_EQ(place.y, 367);
}

TEST(ProgressWindowTest, CancelButtonSitsBottomRightAndReportsClicks)
{
    testing_support::ImGuiHarnessOptions options;
    options.DisplaySize = ImVec2(420, 95);
    testing_support::ImGuiHarness harness(options);
    updater::ProgressSnapshot snapshot;
    snapshot.label = "Установка обновления...";
    snapshot.detail = "Копирование файлов: 3 из 9 (пропущено: 0)";
    snapshot.barPosition = 33;
    bool clicked = false;
    // The result is OR-ed into clicked, so a click reported in any frame stays recorded through
    // the later frames drawn before the check.
    const auto draw = [&] {
        updater::ApplyProgressWindowStyle();
        clicked = updater::DrawProgressContents(snapshot, std::chrono::steady_clock::now()) || clicked;
    };
    harness.Frame(draw);
    const std::optional<testing_support::ImGuiHarnessItem> button = harness.FindItem("Отмена");
    ASSERT_TRUE(button.has_value());
    // The button's rectangle is the one-line layout's button: 330, 65, 80 by 25.
    EXPECT_EQ(button->Rect.Min.x, 330);
    EXPECT_EQ(button->Rect.Min.y, 65);
    EXPECT_EQ(button->Rect.GetWidth(), 80);
    EXPECT_EQ(button->Rect.GetHeight(), 25);
    EXPECT_FALSE(clicked);
    ASSERT_TRUE(harness.ClickItem("Отмена", draw));
    harness.StepFrames(2, draw);
    EXPECT_TRUE(clicked);

    // A two-line label must move the button below its one-line place, as the layout test predicts.
    snapshot.marquee = true;
    snapshot.label = "Ошибка копирования файлов.\nЗапускаем...";
    harness.StepFrames(2, draw);
    EXPECT_GT(harness.FindItem("Отмена")->Rect.Min.y, 65);
}

} // namespace
