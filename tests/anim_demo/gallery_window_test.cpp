// The gallery window: its frame (headers, nodes, expand and collapse), the shared helpers, and one table test
// over every widget.
#include "gallery_fixture.h"

#include <set>
#include <vector>

namespace gallery_test {
namespace {

using gallery::Widget;
using gallery::WidgetGroup;

std::vector<const Widget*> AllWidgets()
{
    std::vector<const Widget*> all;
    for (int g = 0; g < gallery::widget_group_count(); ++g)
        for (int w = 0; w < gallery::widget_groups()[g]->count; ++w)
            all.push_back(&gallery::widget_groups()[g]->widgets[w]);
    return all;
}

bool IsOpen(ImGuiContext* ctx, ImGuiID id)
{
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiWindow* window = ImGui::FindWindowByName(kWindow);
    const bool open = window != nullptr && window->StateStorage.GetInt(id, 0) != 0;
    ImGui::SetCurrentContext(previous);
    return open;
}

TEST(GalleryHelpers, ClampedDeltaTime)
{
    struct Case
    {
        float raw, expected;
    };
    const Case cases[] = {{0.0f, 0.0166666675f}, {-1.0f, 0.0166666675f}, {0.05f, 0.05f},
                          {0.1f, 0.1f},          {2.0f, 0.1f},           {0.25f, 0.1f}};
    for (const Case& c : cases)
        EXPECT_EQ(gallery::clamp_delta(c.raw), c.expected) << "raw " << c.raw;
}

TEST(GalleryHelpers, ComputedColourChannelsAreClamped)
{
    // An overshooting ease would otherwise wrap the alpha (280 -> 24) or spill into the next channel.
    EXPECT_EQ(gallery::rgba(300, 10, 20, 280), IM_COL32(255, 10, 20, 255));
    EXPECT_EQ(gallery::rgba(-5, 256, 0, -1), IM_COL32(0, 255, 0, 0));
    EXPECT_EQ(gallery::rgba_f(100.9f, 0, 0, 255.7f), IM_COL32(100, 0, 0, 255));
    EXPECT_EQ(gallery::with_alpha(IM_COL32(1, 2, 3, 4), 999), IM_COL32(1, 2, 3, 255));
}

TEST(GalleryHelpers, SeededRandomRepeats)
{
    gallery::random_seed(7);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(gallery::random_int());
    gallery::random_seed(7);
    for (int i = 0; i < 5; ++i)
    {
        const int v = gallery::random_int();
        EXPECT_EQ(v, first[i]);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, gallery::random_max);
    }
}

TEST(GalleryHelpers, WidgetTableInDrawingOrder)
{
    const char* expected_groups[] = {"Buttons & Indicators", "Navigation & Menus", "Dialogs & Modals",
                                     "Loading & Progress",   "Input Controls",     "Cards & Content",
                                     "Text & Display",       "Visual Effects",     "VFX / Game / Timeline Tools",
                                     "Data Visualization"};
    ASSERT_LE(gallery::widget_group_count(), 10);
    std::set<std::string> titles;
    for (int g = 0; g < gallery::widget_group_count(); ++g)
    {
        EXPECT_STREQ(gallery::widget_groups()[g]->title, expected_groups[g]);
        EXPECT_EQ(gallery::widget_groups()[g]->count, g == 9 ? 12 : 10);
        for (int w = 0; w < gallery::widget_groups()[g]->count; ++w)
            titles.insert(gallery::widget_groups()[g]->widgets[w].title);
    }
    EXPECT_EQ(titles.size(), AllWidgets().size()) << "widget titles must be unique within the window";
}

class GalleryWindowTest : public GalleryFixture
{
protected:
    ImRect bounds;   // of the widget under test, from its first frame

    // Step `step` of a press at start and a drag 60 pixels down, one input per frame (input of one frame would
    // coalesce).
    void DragStep(int step, ImVec2 start)
    {
        if (step == 0)
            harness.MouseMove(start);
        else if (step == 1)
            harness.MouseDown();
        else if (step >= 2 && step <= 7)
            harness.MouseMove(start + ImVec2(0, 10.0f * (step - 1)));
        else if (step == 8)
            harness.MouseUp();
    }

    // The centre of the first item the widget submitted after its tree node; for a widget without items, a
    // point a third of the way down its picture.
    ImVec2 FirstItemCentre(const char* title)
    {
        const ImGuiID node = ImHashStr(title, 0, ImHashStr(kWindow));
        const auto& items = harness.Items();
        for (size_t i = 0; i + 1 < items.size(); ++i)
            if (items[i].Id == node)
                return items[i + 1].Center();
        return ImLerp(bounds.Min, bounds.Max, ImVec2(0.5f, 0.3f));
    }

    // Moves the mouse onto the first item the widget submitted after its tree node, and clicks it.
    void PokeFirstItem(const char* title, ImGuiMouseButton button)
    {
        harness.MouseMove(FirstItemCentre(title));
        harness.MouseClick(button);
    }
};

TEST_F(GalleryWindowTest, ExpandAllOpensEveryHeaderAndNodeInTheSameFrameThenCollapseAllKeepsNodes)
{
    WindowFrame();
    ImGuiWindow* window = ImGui::FindWindowByName(kWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size, ImVec2(700, 800));
    // Every header starts closed, so no widget node is submitted.
    EXPECT_FALSE(harness.FindItem(gallery::widget_groups()[0]->widgets[0].title).has_value());

    const ImGuiID wid = window->ID;
    ASSERT_TRUE(harness.ClickItem("Expand All", WindowFrameBody));
    // The click's own frame already ran every widget, down to the last group's last one.
    EXPECT_TRUE(harness.FindItemById(WidgetScopeId("Progress Dashboard", "Update Metrics##Dashboard")).has_value());
    for (int g = 0; g < gallery::widget_group_count(); ++g)
    {
        const WidgetGroup& group = *gallery::widget_groups()[g];
        EXPECT_TRUE(IsOpen(harness.Context(), ImHashStr(group.title, 0, wid))) << group.title;
        for (int w = 0; w < group.count; ++w)
            EXPECT_TRUE(IsOpen(harness.Context(), ImHashStr(group.widgets[w].title, 0, wid))) << group.widgets[w].title;
    }
    // A frame without a click forces nothing: the user closes one node and it stays closed.
    const ImGuiID first_node = ImHashStr(gallery::widget_groups()[0]->widgets[0].title, 0, wid);
    ASSERT_TRUE(harness.ClickItem(gallery::widget_groups()[0]->widgets[0].title, WindowFrameBody));
    WindowFrame();
    EXPECT_FALSE(IsOpen(harness.Context(), first_node));

    // Collapse All closes the headers; a header reopened by hand shows its nodes as they were.
    ASSERT_TRUE(harness.ClickItem("Collapse All", WindowFrameBody));
    const ImGuiID first_header = ImHashStr(gallery::widget_groups()[0]->title, 0, wid);
    EXPECT_FALSE(IsOpen(harness.Context(), first_header));
    ASSERT_TRUE(harness.ClickItem(gallery::widget_groups()[0]->title, WindowFrameBody));
    WindowFrame();
    EXPECT_TRUE(IsOpen(harness.Context(), first_header));
    EXPECT_FALSE(IsOpen(harness.Context(), first_node));
    EXPECT_TRUE(IsOpen(harness.Context(), ImHashStr(gallery::widget_groups()[0]->widgets[1].title, 0, wid)));
    EXPECT_FALSE(ImGuiReportedError());
}

TEST_F(GalleryWindowTest, CollapsedWindowRunsNoWidget)
{
    WindowFrame();
    ASSERT_TRUE(harness.ClickItem("Expand All", WindowFrameBody));
    harness.Frame([] {
        ImGui::SetNextWindowCollapsed(true, ImGuiCond_Always);
        iam_update_begin_frame();
        iam_show_usecase_window();
    });
    for (int i = 0; i < 3; ++i)
        WindowFrame();
    EXPECT_FALSE(harness.FindItem("Expand All").has_value());
    EXPECT_FALSE(harness.FindItem("glow_btn").has_value());
}

// Every widget, drawn alone for about three seconds: it draws, its picture changes over time, and Dear
// ImGui reports no error. The window is then narrowed to a sliver: nothing may divide by zero or assert.
TEST_F(GalleryWindowTest, EveryWidgetDrawsAndMoves)
{
    const std::vector<const Widget*> widgets = AllWidgets();
    for (const Widget* w : widgets)
    {
        iam_pool_clear();   // (tweens start afresh, as on a widget's first showing)
        std::set<std::uint64_t> pictures;
        int most_vertices = 0;
        ImVec2 drag_start;
        for (int frame = 0; frame < 176; ++frame)
        {
            // Widgets that wait for a person get a click, a right click, and a mouse that rests on three
            // points across their middle.
            if (frame == 64)
                PokeFirstItem(w->title, ImGuiMouseButton_Left);
            if (frame == 96)
                PokeFirstItem(w->title, ImGuiMouseButton_Right);
            if (frame == 112)
                drag_start = FirstItemCentre(w->title);
            DragStep(frame - 112, drag_start);
            if (frame >= 128 && (frame - 128) % 16 == 0)
                harness.MouseMove(ImLerp(bounds.Min, bounds.Max, ImVec2(0.2f + 0.3f * ((frame - 128) / 16), 0.6f)));
            const Drawn d = WidgetFrame(w->title, w->draw);
            if (frame == 0)
                bounds = d.bounds;
            pictures.insert(d.fingerprint);
            most_vertices = std::max(most_vertices, d.own_vertices);
        }
        EXPECT_GT(most_vertices, 10) << w->title << " draws next to nothing besides its note";
        EXPECT_GT(pictures.size(), 1u) << w->title << " never changes";
        EXPECT_FALSE(ImGuiReportedError()) << w->title << ": " << harness.Context()->DebugLogBuf.c_str();
    }
    window_size = ImVec2(40, 1150);
    for (const Widget* w : widgets)
        for (int frame = 0; frame < 4; ++frame)
            WidgetFrame(w->title, w->draw);
    EXPECT_FALSE(ImGuiReportedError()) << harness.Context()->DebugLogBuf.c_str();
}

} // namespace
} // namespace gallery_test
