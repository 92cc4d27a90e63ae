// Buttons & Indicators: the download button's life cycle and the submit button's frame-timed outcome.
#include "gallery_fixture.h"

namespace gallery_test {
namespace {

constexpr ImU32 kGreen = IM_COL32(76, 175, 80, 255);

class ButtonsTest : public GalleryFixture
{
protected:
    Drawn Download() { return WidgetFrame("Download Progress Button", gallery::usecase_download_progress_button); }
    Drawn Submit() { return WidgetFrame("Submit Button States", gallery::usecase_submit_button_states); }

    // Clicks the widget's invisible button `str`; the press lands on the frame drawn here.
    void Click(const char* title, gallery::WidgetFn fn, const char* str)
    {
        const auto item = harness.FindItemById(WidgetScopeId(title, str));
        ASSERT_TRUE(item.has_value()) << str;
        harness.MouseMove(item->Center());
        harness.MouseClick();
        WidgetFrame(title, fn);
    }
};

// One click downloads for 2.5 s (0.4 per second) and turns green; a click during the download does nothing; the
// next click returns the button to ready.
TEST_F(ButtonsTest, DownloadCompletesAfterTwoAndAHalfSeconds)
{
    Download();
    Click("Download Progress Button", gallery::usecase_download_progress_button, "download_btn");
    int frames = 0;
    Drawn d = Download();
    harness.MouseClick();   // (during the download: ignored)
    while (!d.Has(kGreen) && frames < 400)
    {
        d = Download();
        ++frames;
    }
    EXPECT_NEAR(frames, 2.5 * 64, 3);
    Click("Download Progress Button", gallery::usecase_download_progress_button, "download_btn");
    EXPECT_FALSE(Download().Has(kGreen));
}

// The outcome after loading is the parity of int(time * 100) on the first frame past two seconds: 1/64 s frames
// reach 2.015625 (201, odd: error); 1/16 s frames reach 2.0625 (206, even: success).
TEST_F(ButtonsTest, SubmitOutcomeFollowsTheFrameTiming)
{
    struct Case
    {
        float dt;
        ImU32 colour;
    };
    const Case cases[] = {{1.0f / 64, IM_COL32(244, 67, 54, 255)}, {1.0f / 16, kGreen}};
    for (const Case& c : cases)
    {
        harness.IO().DeltaTime = c.dt;
        Submit();
        Click("Submit Button States", gallery::usecase_submit_button_states, "submit_btn");
        Drawn d = Submit();
        for (int i = 0; i < static_cast<int>(2.5f / c.dt) && !d.Has(c.colour); ++i)
            d = Submit();
        EXPECT_TRUE(d.Has(c.colour)) << "dt " << c.dt;
        for (int i = 0; i < static_cast<int>(2.0f / c.dt); ++i)   // back to idle
            Submit();
    }
}

} // namespace
} // namespace gallery_test
