// When a shown window may wait for events, and when a frame's picture is the one already on screen.
#include "app/idle_frames.h"

#include "support/imgui_harness.h"

#include <gtest/gtest.h>

namespace {

TEST(IdleFrames, InputThatHasNotSettledADragAndScrollingFollowTheInput)
{
    struct Case
    {
        const char* what;
        StillnessInputs inputs;
        bool decorative, inputDriven;
    };
    const Case cases[] = {
        {"nothing for a while", {10000, 1000, {false, false}, false, false}, false, false},
        {"input a moment ago", {10000, 10000 - kInputSettleMs + 1, {false, false}, false, false}, false, true},
        {"input just settled", {10000, 10000 - kInputSettleMs, {false, false}, false, false}, false, false},
        {"a screen's animation after input", {10000, 1000, {false, true}, false, false}, false, true},
        {"the profile ring turns", {10000, 1000, {true, false}, false, false}, true, false},
        {"the window is dragged", {10000, 1000, {false, false}, true, false}, false, true},
        {"scrolling goes on", {10000, 1000, {false, false}, false, true}, false, true},
        {"the ring turns while scrolling", {10000, 1000, {true, false}, false, true}, true, true},
    };
    for (const Case& c : cases)
    {
        const WindowMotion motion = MotionOf(c.inputs);
        EXPECT_EQ(motion.decorative, c.decorative) << c.what;
        EXPECT_EQ(motion.inputDriven, c.inputDriven) << c.what;
    }
}

TEST(IdleFrames, DecorativeMotionAndProgressAreCalmAndInputKeepsTheFullRate)
{
    struct Case
    {
        bool decorative, inputDriven, progress, focused;
        std::optional<std::uint64_t> interval;
        bool still; // (the title's rainbow rests)
    };
    const Case cases[] = {
        // nothing moves: no frame is asked for, the window waits for events
        {false, false, false, true, std::nullopt, true},
        {false, false, false, false, std::nullopt, true},
        // decorative motion alone: at most 30 frames a second focused, 5 not
        {true, false, false, true, kDecorativeFocusedIntervalMs, false},
        {true, false, false, false, kDecorativeUnfocusedIntervalMs, false},
        // a job's progress on screen: a few frames a second, focused or not, and the window stays still
        {false, false, true, true, kProgressIntervalMs, true},
        {false, false, true, false, kProgressIntervalMs, true},
        // with decorative motion as well, the faster of the two calm rates
        {true, false, true, true, kDecorativeFocusedIntervalMs, false},
        {true, false, true, false, kDecorativeUnfocusedIntervalMs, false},
        // motion that follows the input keeps the full rate, whatever else moves
        {false, true, false, true, kFrameIntervalMs, false},
        {false, true, false, false, kFrameIntervalMs, false},
        {true, true, true, true, kFrameIntervalMs, false},
        {true, true, false, false, kFrameIntervalMs, false},
    };
    for (const Case& c : cases)
    {
        const WindowMotion motion{c.decorative, c.inputDriven, c.progress};
        EXPECT_EQ(FrameIntervalMs(motion, c.focused), c.interval) << c.decorative << c.inputDriven << c.progress << c.focused;
        EXPECT_EQ(IsWindowStill(motion), c.still) << c.decorative << c.inputDriven << c.progress;
    }
    EXPECT_GE(kDecorativeFocusedIntervalMs * 30, 1000u);
    EXPECT_GE(kDecorativeUnfocusedIntervalMs * 5, 1000u);
    // (progress still reads as live: a few pictures a second, no slower than the unfocused calm rate)
    EXPECT_GE(kProgressIntervalMs, kDecorativeFocusedIntervalMs);
    EXPECT_LE(kProgressIntervalMs, 250u);
}

TEST(IdleFrames, TheSamePictureHasTheSameFingerprint)
{
    testing_support::ImGuiHarness harness;
    float hue = 0.0f;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("still", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextColored(ImColor::HSV(hue, 1.0f, 1.0f), "Halvane Launcher");
        ImGui::Button("Library");
        ImGui::End();
    };
    const auto fingerprint = [&] {
        harness.Frame(draw);
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(harness.Context());
        const std::uint64_t value = DrawDataFingerprint(ImGui::GetDrawData());
        ImGui::SetCurrentContext(previous);
        return value;
    };
    harness.StepFrames(3, draw); // (windows settle their size in the first frames)
    const std::uint64_t first = fingerprint();
    EXPECT_EQ(fingerprint(), first);
    hue = 0.5f; // one text colour changes
    const std::uint64_t changed = fingerprint();
    EXPECT_NE(changed, first);
    harness.MouseMove(ImVec2(20, 30)); // hovering the button changes its colour
    harness.StepFrames(2, draw);
    EXPECT_NE(fingerprint(), changed);
    EXPECT_EQ(DrawDataFingerprint(nullptr), 0u);
}

} // namespace
