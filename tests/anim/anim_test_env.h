// Shared fixture of the engine's tests: every test starts and ends with a clean engine, and Frame() runs one
// headless ImGui frame whose delta time advances the engine's clock.
#pragma once

#include "anim/anim_internal.h"
#include "support/imgui_harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace anim_test {

// A clean engine before and after the test.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override { iam_test_reset_engine(); }
    void TearDown() override { iam_test_reset_engine(); }
};

// A clean engine and a headless ImGui context.
class AnimTest : public EngineTest
{
public:
    // One frame of dt seconds: iam_update_begin_frame(), then body, inside a window of a known size.
    void Frame(float dt, const std::function<void()>& body = {})
    {
        m_imgui.IO().DeltaTime = dt;
        m_imgui.Frame([&] {
            iam_update_begin_frame();
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
            ImGui::Begin("anim test");
            if (body)
                body();
            ImGui::End();
        });
    }

    testing_support::ImGuiHarness m_imgui;
};

inline void ExpectVec2Near(ImVec2 actual, ImVec2 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline void ExpectVec4Near(const ImVec4& actual, const ImVec4& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

} // namespace anim_test
