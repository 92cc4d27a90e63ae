// The documentation's pages driven as a user would: the clip file of the persistence page (its bytes, a load
// that restores the saved curve, failed loads that change nothing), the drag example's snapping and release,
// and the clip page's counters and variations.
#include "docs_test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace docs_test {
namespace {

using namespace iam_docs;

class DocsPagesTest : public DocsTest
{
public:
    // Opens one page and the named sub-sections on it.
    void Open(const char* header, std::initializer_list<const char*> nodes)
    {
        ASSERT_TRUE(OpenPage(header)) << header;
        DocFrame();
        for (const char* node : nodes)
        {
            ASSERT_TRUE(Click(node)) << node;
            DocFrame();
        }
    }

    bool TextShows(const char* text) { return VisibleText().find(text) != std::string::npos; }
};

// The persistence page works in the process's working directory: each test gets a fresh one.
class DocsPersistenceTest : public DocsPagesTest
{
public:
    DocsPersistenceTest()
    {
        m_previous = std::filesystem::current_path();
        char pattern[] = "/tmp/docs_persist_XXXXXX";
        m_dir = ::mkdtemp(pattern);
        std::filesystem::current_path(m_dir);
    }
    ~DocsPersistenceTest() override
    {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    static std::vector<unsigned char> ReadFile(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    static ImU32 U32At(const std::vector<unsigned char>& b, size_t at)
    {
        return ImU32(b[at]) | ImU32(b[at + 1]) << 8 | ImU32(b[at + 2]) << 16 | ImU32(b[at + 3]) << 24;
    }
    static float F32At(const std::vector<unsigned char>& b, size_t at)
    {
        const ImU32 bits = U32At(b, at);
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }

    // Drags the "Middle Key Value" slider to a fraction of its width (0 .. 2 over the slider).
    void SetMiddleValue(float fraction)
    {
        const auto slider = m_imgui.FindItem("Middle Key Value");
        ASSERT_TRUE(slider.has_value());
        m_imgui.MouseMove(slider->Rect.Min.x + slider->Rect.GetWidth() * fraction, slider->Rect.GetCenter().y);
        DocFrame();
        m_imgui.MouseDown();
        DocFrame();
        m_imgui.MouseUp();
        DocFrames(2);
    }

    std::filesystem::path m_previous;
    std::string m_dir;
};

TEST_F(DocsPersistenceTest, SaveWritesTheClipFileLayoutAndLoadRestoresTheSavedCurve)
{
    Open("18. Clip Persistence", { "Interactive Save/Load Demo" });
    EXPECT_TRUE(TextShows("Keyframe Editor:"));
    ASSERT_TRUE(Click("Save"));
    DocFrame();

    // magic, version, clip id, duration, delay, loop count, direction, stagger count, delay, bias, track count;
    // one float track of three keys of 16 fields each.
    const std::vector<unsigned char> bytes = ReadFile(kDocPersistFile);
    ASSERT_EQ(bytes.size(), 44u + 12u + 3u * 64u);
    EXPECT_EQ(std::memcmp(bytes.data(), "IAMC", 4), 0);
    EXPECT_EQ(U32At(bytes, 4), 3u);
    EXPECT_EQ(U32At(bytes, 8), ImHashStr("doc_persist_clip", 0, 0));
    EXPECT_FLOAT_EQ(F32At(bytes, 12), 2.0f);        // duration
    EXPECT_EQ(static_cast<int>(U32At(bytes, 20)), -1);   // endless loop
    EXPECT_EQ(U32At(bytes, 40), 1u);                 // one track
    EXPECT_EQ(U32At(bytes, 44), ImHashStr("doc_persist_ch", 0, 0));
    EXPECT_EQ(U32At(bytes, 48), 0u);                 // float
    EXPECT_EQ(U32At(bytes, 52), 3u);                 // keys
    const struct
    {
        float Time;
        int Ease;
        float Value;
    } keys[] = { { 0.0f, iam_ease_out_cubic, 0.0f }, { 1.0f, iam_ease_in_out_cubic, 1.0f }, { 2.0f, iam_ease_in_cubic, 0.0f } };
    for (int k = 0; k < 3; k++)
    {
        const size_t at = 56 + 64 * k;
        EXPECT_FLOAT_EQ(F32At(bytes, at), keys[k].Time) << k;
        EXPECT_EQ(static_cast<int>(U32At(bytes, at + 4)), keys[k].Ease) << k;
        EXPECT_FLOAT_EQ(F32At(bytes, at + 48), keys[k].Value) << k;
    }
    EXPECT_TRUE(TextShows("(Saved: 1.00)"));
    // Written through a temporary file: nothing else is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);

    // Move the middle key, then load: the slider and the clip return to the saved curve and it plays.
    SetMiddleValue(0.1f);
    EXPECT_FALSE(TextShows("{ 1.00 } Middle Key Value"));
    ASSERT_TRUE(Click("Load"));
    DocFrames(30);
    const std::string text = VisibleText();
    EXPECT_NE(text.find("{ 1.00 } Middle Key Value"), std::string::npos) << text;
    EXPECT_EQ(text.find("Load err"), std::string::npos);
    EXPECT_TRUE(iam_get_instance(ImHashStr("doc_persist_inst", 0, 0)).is_playing());
    float value = 0.0f;
    iam_get_instance(ImHashStr("doc_persist_inst", 0, 0)).get_float(ImHashStr("doc_persist_ch", 0, 0), &value);
    EXPECT_GT(value, 0.3f);   // half a second in, on the way to the saved 1.0
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsPersistenceTest, FailedLoadsShowTheirCodeAndChangeNothing)
{
    Open("18. Clip Persistence", { "Interactive Save/Load Demo" });
    ASSERT_TRUE(Click("Save"));
    DocFrame();
    const ImGuiID clip = ImHashStr("doc_persist_clip", 0, 0);

    const struct
    {
        const char* Name;
        std::vector<unsigned char> Bytes;   // empty: no file at all
        const char* Shown;
    } cases[] = {
        { "missing file", {}, "Load err: 1" },
        { "cut-off header", std::vector<unsigned char>(20, 0), "Load err: 2" },
        { "wrong magic", std::vector<unsigned char>{ 'N', 'O', 'P', 'E', 3, 0, 0, 0 }, "Load err: 2" },
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove(kDocPersistFile);
        if (!c.Bytes.empty())
            std::ofstream(kDocPersistFile, std::ios::binary).write(reinterpret_cast<const char*>(c.Bytes.data()), c.Bytes.size());
        ASSERT_TRUE(Click("Load")) << c.Name;
        DocFrame();
        EXPECT_TRUE(TextShows(c.Shown)) << c.Name;
        EXPECT_FLOAT_EQ(iam_clip_duration(clip), 2.0f) << c.Name;   // the clip in memory is untouched
        EXPECT_TRUE(TextShows("(Saved: 1.00)")) << c.Name;
    }
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST(DocsDragSnap, SnapsToTheNearestCellCentreInsideTheCanvas)
{
    const struct
    {
        ImVec2 Centre, Snap;
    } cases[] = {
        { ImVec2(74, 60), ImVec2(75, 75) },  { ImVec2(76, 60), ImVec2(125, 75) }, { ImVec2(280, 20), ImVec2(275, 25) },
        { ImVec2(20, 100), ImVec2(25, 95) }, { ImVec2(150, 49), ImVec2(175, 75) }, { ImVec2(150, 24), ImVec2(175, 25) },
    };
    for (const auto& c : cases)
    {
        const ImVec2 snap = doc_drag_snap_target(c.Centre);
        EXPECT_FLOAT_EQ(snap.x, c.Snap.x) << c.Centre.x << "," << c.Centre.y;
        EXPECT_FLOAT_EQ(snap.y, c.Snap.y) << c.Centre.x << "," << c.Centre.y;
    }
}

TEST_F(DocsPagesTest, DraggedBoxGlidesOnFromWhereItWasDroppedNotFromItsLastRestingPlace)
{
    Open("9. Advanced Features", { "Drag Feedback" });
    DocFrames(60);   // the box has flown in from the corner and rests at its first target
    const ImU32 box_colour = kDocAccent;
    const auto canvas = m_imgui.FindItem("drag_canvas");
    ASSERT_TRUE(canvas.has_value());
    const ImVec2 rest = CentreOfColour(box_colour);
    ASSERT_GT(rest.x, 0.0f);

    // Drag the box 130 pixels to the right and hold it there.
    m_imgui.MouseMove(rest);
    DocFrame();
    m_imgui.MouseDown();
    DocFrame();
    for (int i = 1; i <= 13; i++)
    {
        m_imgui.MouseMove(rest + ImVec2(10.0f * i, 0));
        DocFrame();
    }
    const ImVec2 dropped = rest + ImVec2(130, 0);
    m_imgui.MouseUp();
    DocFrame();
    // On the release frame the box is still where it was dropped (hovered colour or not, it is one of two).
    ImVec2 at = CentreOfColour(IM_COL32(120, 220, 255, 255));
    if (at.x < 0)
        at = CentreOfColour(box_colour);
    EXPECT_NEAR(at.x, dropped.x, 3.0f);
    EXPECT_NEAR(at.y, dropped.y, 3.0f);
    // Then it settles on the grid cell nearest the drop, never passing back by the old place.
    float leftmost = at.x;
    for (int i = 0; i < 40; i++)
    {
        m_imgui.MouseMove(canvas->Rect.Max + ImVec2(50, 50));   // (away, so the colour is the resting one)
        DocFrame();
        const ImVec2 p = CentreOfColour(box_colour);
        if (p.x > 0)
            leftmost = ImMin(leftmost, p.x);
    }
    EXPECT_GT(leftmost, rest.x + 80.0f);
    const ImVec2 settled = CentreOfColour(box_colour);
    EXPECT_NEAR(settled.x - canvas->Rect.Min.x, doc_drag_snap_target(dropped - canvas->Rect.Min).x, 1.5f);
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsPagesTest, AnchorRulerLabelsReadWholeInsideTheCanvas)
{
    // "100%" at the right end of the ruler ran past the window's edge and was cut to "10".
    Open("16. Anchor-Relative Keyframes", { "Interactive Example##anchor_keyframes" });
    ASSERT_TRUE(m_imgui.FindItem("Toggle Position##anchor_rel").has_value());
    const ImGuiWindow* window = m_imgui.Context()->Windows[0];
    for (const ImGuiWindow* w : m_imgui.Context()->Windows)
        if (std::strcmp(w->Name, "VaVove Documentation") == 0)
            window = w;
    // The canvas starts under the button and is as wide as the window's content from there.
    const float canvas_right = window->WorkRect.Max.x;
    const std::vector<ImVec2> corners = VerticesOfColour(IM_COL32(120, 120, 140, 255));
    // "0%", "20%" ... "100%": 18 glyphs of four corners each.
    EXPECT_EQ(corners.size(), 4u * 18u);
    for (const ImVec2& pos : corners)
    {
        EXPECT_GE(pos.x, window->InnerClipRect.Min.x);
        EXPECT_LE(pos.x, canvas_right);
    }
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsPagesTest, ClipPageMarkersCountThreeAndTimingVariationEndsAfterSevenShorterPasses)
{
    Open("5. Clip System (Timeline Animation)", { "Timing Variation", "Timeline Markers" });
    EXPECT_TRUE(TextShows("Instance 0x"));   // before the first play the timelines say the instance is missing

    ASSERT_TRUE(Click("Play (3 markers)##marker"));
    ASSERT_TRUE(Click("Play (duration decreases)##timing"));
    DocFrames(130, 1.0f / 60.0f);   // past the 2-second marker clip
    EXPECT_TRUE(TextShows("Markers triggered: 3"));

    // Seven passes of 1, 0.85, 0.85^2, ... seconds: about 4.53 s in all.
    const iam_instance timing = iam_get_instance(ImHashStr("doc_timing_inst", 0, 0));
    DocFrames(125, 1.0f / 60.0f);   // 4.3 s
    EXPECT_TRUE(timing.is_playing());
    DocFrames(20, 1.0f / 60.0f);    // 4.6 s
    EXPECT_FALSE(timing.is_playing());

    // A replay mid-way starts the count again from 0.
    ASSERT_TRUE(Click("Play (3 markers)##marker"));
    DocFrames(40, 1.0f / 60.0f);
    EXPECT_TRUE(TextShows("Markers triggered: 1"));
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsPagesTest, TweenPagesFirstToggleGoesToZeroAndTheQueueCountsEveryClick)
{
    Open("1. Tween API - Value Types", { "iam_tween_float" });
    EXPECT_TRUE(TextShows("Target: 1.0"));
    ASSERT_TRUE(Click("Toggle Target##float"));
    DocFrame();
    EXPECT_TRUE(TextShows("Target: 0.0"));

    Open("2. Tween API - Policies", { "iam_policy_queue" });
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(Click("Queue Toggle##queue"));
    DocFrame();
    EXPECT_TRUE(TextShows("Click count: 3 (animation queues)"));
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

TEST_F(DocsPagesTest, CallbackBoxesLightUpWhenTheirCallbacksRun)
{
    Open("15. Clip Callbacks", { "Interactive Example##clip_callbacks" });
    // A box lit in the frame of its callback has faded by one frame's step: 1 - 3 dt (begin, complete) or
    // 1 - 10 dt (update), so its channel reads 100 + int(155 x that).
    const ImU32 begin_lit = IM_COL32(247, 60, 60, 255), update_lit = IM_COL32(60, 229, 60, 255),
                complete_lit = IM_COL32(60, 60, 247, 255);
    const auto lit = [this](ImU32 colour) { return CentreOfColour(colour).x >= 0.0f; };
    EXPECT_FALSE(lit(begin_lit) || lit(update_lit) || lit(complete_lit));

    ASSERT_TRUE(Click("Play##callback"));
    bool begun = lit(begin_lit);
    for (int i = 0; i < 2 && !begun; i++)
    {
        DocFrame();
        begun = lit(begin_lit);
    }
    EXPECT_TRUE(begun);
    DocFrame();
    EXPECT_TRUE(lit(update_lit));
    EXPECT_FALSE(lit(begin_lit) || lit(complete_lit));   // (begin ran once and is fading)

    // The two-second clip completes once, then nothing runs: every box fades back to its base colour.
    bool completed = false;
    for (int i = 0; i < 130 && !completed; i++)
    {
        DocFrame();
        completed = lit(complete_lit);
    }
    EXPECT_TRUE(completed);
    DocFrames(30);
    EXPECT_FALSE(lit(update_lit) || lit(complete_lit));
    EXPECT_TRUE(lit(IM_COL32(100, 60, 60, 255)) && lit(IM_COL32(60, 100, 60, 255)) && lit(IM_COL32(60, 60, 100, 255)));
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
}

} // namespace
} // namespace docs_test
