// The demo window's frame: its clamped frame time, "Open All" / "Close All", a collapsed window, the debug
// switch and the timing line; and the hero banner's arithmetic.
#include "demo_test_support.h"

#include <cmath>

namespace demo_test {
namespace {

using namespace iam_demo;

TEST(DemoClampedDeltaTime, ReplacesNonPositiveAndLimitsLongFrames)
{
    const struct
    {
        float In, Out;
    } cases[] = { { 0.0f, 1.0f / 60.0f }, { -1.0f, 1.0f / 60.0f }, { 0.02f, 0.02f }, { 0.25f, 0.1f }, { 0.1f, 0.1f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(clamp_delta_time(c.In), c.Out) << c.In;
}

class DemoWindowTest : public DemoTest
{
public:
    // Whether a window of that name was submitted in the last frame.
    bool WindowDrawn(const char* name)
    {
        for (ImGuiWindow* window : m_imgui.Context()->Windows)
            if (std::string(window->Name) == name && window->Active)
                return true;
        return false;
    }

    static void Draw() { iam_show_demo_window(); }
};

TEST_F(DemoWindowTest, OpenAllOpensEveryHeaderAndNodeForOneFrameThenEachTogglesAlone)
{
    Frames(2, Draw);
    ASSERT_TRUE(m_imgui.ClickItem("Open All", [] { Draw(); }));
    Frame(Draw);
    const char* headers[] = { "Easing & Tweens", "Interactive Widgets", "Clip-Based Animations", "Procedural Animations",
                              "Motion Paths", "Advanced Interpolation", "Utilities", "Debug Tools", "Stress Test" };
    for (const char* header : headers)
        EXPECT_TRUE(IsOpen(header)) << header;
    // Nested nodes too: the sections' own tree nodes and their sub-nodes.
    for (const char* node : { "Easing Functions", "Custom Bezier Curve", "Clip System", "Basic Playback", "Layering System",
                              "Instance Weights", "Path Morphing", "Manual Morph Control", "Drag Feedback", "Grid Snapping" })
        EXPECT_TRUE(IsOpen(node)) << node;

    // The state lasted one frame: closing one header leaves the others open.
    ASSERT_TRUE(m_imgui.ClickItem("Easing & Tweens", [] { Draw(); }));
    Frame(Draw);
    EXPECT_FALSE(IsOpen("Easing & Tweens"));
    EXPECT_TRUE(IsOpen("Interactive Widgets"));
    EXPECT_TRUE(IsOpen("Stress Test"));

    ASSERT_TRUE(m_imgui.ClickItem("Close All", [] { Draw(); }));
    Frame(Draw);
    for (const char* header : headers)
        EXPECT_FALSE(IsOpen(header)) << header;
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DemoWindowTest, CollapsedWindowDrawsNothingNotEvenTheInspectorAndKeepsTheProfilerFrame)
{
    Frame(Draw);
    ASSERT_TRUE(m_imgui.ClickItem("Show Debug Window", [] { Draw(); }));
    Frame(Draw);
    EXPECT_TRUE(WindowDrawn("VaVove Inspector"));

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(m_imgui.Context());
    ImGui::SetWindowCollapsed("Anim Demo", true);
    ImGui::SetCurrentContext(previous);
    Frames(2, Draw);
    EXPECT_FALSE(m_imgui.FindItem("Open All"));
    EXPECT_FALSE(WindowDrawn("VaVove Inspector"));
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(DemoWindowTest, ClosingTheInspectorUnchecksShowDebugWindow)
{
    Frame(Draw);
    ASSERT_TRUE(m_imgui.ClickItem("Show Debug Window", [] { Draw(); }));
    Frames(2, Draw);
    ASSERT_TRUE(WindowDrawn("VaVove Inspector"));
    // The inspector's title-bar close button: the flag behind the checkbox is its open flag.
    ASSERT_TRUE(m_imgui.ClickItem("VaVove Inspector/#CLOSE", [] { Draw(); }));
    Frames(2, Draw);
    EXPECT_FALSE(WindowDrawn("VaVove Inspector"));
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(DemoWindowTest, TimingLineShowsTheUnclampedFrameTime)
{
    Frames(130, CaptureText(Draw));
    EXPECT_NE(m_text.find("16.67 ms/frame (60.0 FPS)"), std::string::npos) << m_text;
    EXPECT_NE(m_text.find("Anim 1.0"), std::string::npos);
}

// ---- Hero banner

TEST(DemoHero, FadeEnvelope)
{
    const struct
    {
        float P, In, Out, Expected;
    } cases[] = {
        { 0.0f, 0.1f, 0.85f, 0.0f }, { 0.05f, 0.1f, 0.85f, iam_eval_preset(iam_ease_out_quad, 0.5f) },
        { 0.5f, 0.1f, 0.85f, 1.0f }, { 0.925f, 0.1f, 0.85f, 1.0f - iam_eval_preset(iam_ease_in_expo, 0.5f) },
        { 1.0f, 0.1f, 0.85f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(demo_hero_fade(c.P, c.In, c.Out), c.Expected, 1e-5f) << c.P;
}

TEST(DemoHero, BorderLineStartsMidRightAndRunsRoundAnticlockwise)
{
    // A 201 x 101 canvas: edges 200 and 100 pixels long.
    const demo_hero_border b = demo_hero_border_measures(ImVec2(0, 0), ImVec2(201, 101));
    EXPECT_FLOAT_EQ(b.perimeter, 600.0f);
    const struct
    {
        float D;
        ImVec2 Point;
    } cases[] = { { 0, { 200, 50 } }, { 50, { 200, 0 } }, { 150, { 100, 0 } }, { 250, { 0, 0 } },
                  { 350, { 0, 100 } }, { 550, { 200, 100 } }, { 600, { 200, 50 } } };
    for (const auto& c : cases)
    {
        const ImVec2 p = demo_hero_border_point(b, c.D);
        EXPECT_FLOAT_EQ(p.x, c.Point.x) << c.D;
        EXPECT_FLOAT_EQ(p.y, c.Point.y) << c.D;
    }
}

TEST(DemoHero, NewParticleTakesAFreeSlotElseTheOneNearestItsEnd)
{
    demo_hero_particle particles[kHeroParticleCount] = {};
    EXPECT_EQ(demo_hero_particle_slot(particles), 0);
    for (int i = 0; i < kHeroParticleCount; i++)
        particles[i] = demo_hero_particle{ {}, {}, 0.1f, 1.0f };
    particles[7].max_life = 0.0f;
    EXPECT_EQ(demo_hero_particle_slot(particles), 7);
    particles[7].max_life = 1.0f;
    particles[20].life = 0.9f;
    particles[30].life = 0.9f;
    EXPECT_EQ(demo_hero_particle_slot(particles), 20);
}

int LiveParticles()
{
    int live = 0;
    for (const demo_hero_particle& p : demo_hero().particles)
        live += p.max_life > p.life ? 1 : 0;
    return live;
}

TEST_F(DemoTest, HeroTrailSpawnsOneParticlePerFifteenPixelsAtMostFourPerFrame)
{
    const auto draw = InWindow(demo_hero_animation);
    // A mouse arriving from nowhere (no position last frame) spawns nothing.
    Frames(100, draw);
    m_imgui.MouseMove(-FLT_MAX, -FLT_MAX);
    Frame(draw);
    m_imgui.MouseMove(100, 150);
    Frames(100, draw);   // (whatever the arrival spawned has drained and died)
    const int before = LiveParticles();
    ASSERT_EQ(before, 0);
    m_imgui.MouseMove(130, 150);   // 30 pixels: two particles
    Frame(draw);
    EXPECT_EQ(LiveParticles() - before, 2);

    // Entering far away: distance counted from the new place, so the 300 pixels spawn four per frame.
    m_imgui.MouseMove(430, 150);
    Frame(draw);
    EXPECT_EQ(LiveParticles() - before, 6);
    Frame(draw);
    EXPECT_EQ(LiveParticles() - before, 10);
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
} // namespace demo_test
