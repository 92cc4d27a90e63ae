// When a shown window may wait for events, and when a frame's picture is the one already on screen.
#include "app/idle_frames.h"

#include "support/imgui_harness.h"

#include <gtest/gtest.h>

namespace {

TEST(IdleFrames, StillOnlyWhenNothingMovesAndInputHasSettled)
{
    struct Case
    {
        const char* what;
        StillnessInputs inputs;
        bool still;
    };
    const Case cases[] = {
        {"nothing for a while", {10000, 1000, false, false, false}, true},
        {"input a moment ago", {10000, 10000 - kInputSettleMs + 1, false, false, false}, false},
        {"input just settled", {10000, 10000 - kInputSettleMs, false, false, false}, true},
        {"a screen moves", {10000, 1000, true, false, false}, false},
        {"the window is dragged", {10000, 1000, false, true, false}, false},
        {"scrolling goes on", {10000, 1000, false, false, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWindowStill(c.inputs), c.still) << c.what;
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
