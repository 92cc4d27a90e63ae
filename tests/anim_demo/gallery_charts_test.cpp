// Data Visualization: the colour ramp, particle counts, the donut's hover and the scatter plot's clusters.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

TEST(ChartHelpers, HeatRampStops)
{
    struct Case
    {
        float v;
        ImU32 colour;
    };
    const Case cases[] = {{0.0f, IM_COL32(50, 100, 200, 255)},
                          {0.33f, IM_COL32(100, 255, 100, 255)},
                          {0.66f, IM_COL32(255, 200, 50, 255)},
                          {1.0f, IM_COL32(255, 50, 0, 255)},
                          {1.3f, IM_COL32(255, 0, 0, 255)}};   // (an overshoot past 1 clamps, never wraps)
    for (const Case& c : cases)
        EXPECT_EQ(gallery::heat_colour(c.v), c.colour) << c.v;
}

TEST(ChartHelpers, SankeyParticlesPerFlow)
{
    const std::pair<float, int> cases[] = {{0.05f, 1}, {0.2f, 4}, {0.13f, 2}, {0.07f, 1}, {0.15f, 3}, {0.18f, 3}};
    for (const auto& [value, count] : cases)
        EXPECT_EQ(gallery::sankey_particle_count(value), count) << value;
}

class ChartsTest : public GalleryFixture
{
protected:
    Drawn Pie() { return WidgetFrame("Animated Pie Chart", gallery::usecase_animated_pie_chart); }
    Drawn Scatter() { return WidgetFrame("Scatter Plot", gallery::usecase_scatter_plot); }
};

// Over a segment's ring the other legend rows dim; in the hole or far outside all rows stay bright.
TEST_F(ChartsTest, DonutHoverDimsTheOtherLegendRows)
{
    const ImU32 dimmed = IM_COL32(200, 200, 210, 120);
    Drawn d;
    for (int i = 0; i < 40; ++i)
        d = Pie();
    // The canvas starts one item spacing below the Shuffle button.
    const auto button = harness.FindItem("Shuffle##PieChart");
    ASSERT_TRUE(button.has_value());
    const ImVec2 canvas(button->Rect.Min.x, button->Rect.Max.y + ImGui::GetStyle().ItemSpacing.y);
    const ImVec2 centre(canvas.x + 110, canvas.y + 0.55f * 320);
    struct Case
    {
        ImVec2 offset;
        bool dims;
    };
    const Case cases[] = {{ImVec2(0, -55), true}, {ImVec2(0, 0), false}, {ImVec2(0, -20), false}, {ImVec2(90, 0), false}};
    for (const Case& c : cases)
    {
        harness.MouseMove(centre + c.offset);
        Pie();
        d = Pie();
        EXPECT_EQ(d.Has(dimmed), c.dims) << c.offset.x << "," << c.offset.y;
    }
}

// "Cluster A" gathers every point into x 0.2..0.49, y 0.7..0.94; no colour channel passes 255 while the points
// overshoot on their way.
TEST_F(ChartsTest, ClusterAGathersPointsTopLeft)
{
    Scatter();
    ASSERT_TRUE(ClickIn("Scatter Plot", gallery::usecase_scatter_plot, "Cluster A##ScatterPlot"));
    Drawn d;
    for (int i = 0; i < 64; ++i)
    {
        d = Scatter();
        for (ImU32 c : d.colours)
        {
            if ((c >> IM_COL32_A_SHIFT) == 220)
            {
                EXPECT_EQ((c >> IM_COL32_B_SHIFT) & 0xFF, 200u) << "a point's blue channel is fixed";
            }
        }
    }
    // Settled: every point colour encodes x and y in its red and green channels.
    int points = 0;
    for (ImU32 c : d.colours)
        if ((c >> IM_COL32_A_SHIFT) == 220 && ((c >> IM_COL32_B_SHIFT) & 0xFF) == 200)
        {
            const float x = ((c >> IM_COL32_R_SHIFT & 0xFF) - 100) / 155.0f;
            const float y = ((c >> IM_COL32_G_SHIFT & 0xFF) - 100) / 155.0f;
            EXPECT_GE(x, 0.19f);
            EXPECT_LE(x, 0.5f);
            EXPECT_GE(y, 0.69f);
            EXPECT_LE(y, 0.95f);
            ++points;
        }
    EXPECT_GT(points, 0);
}

} // namespace
} // namespace gallery_test
