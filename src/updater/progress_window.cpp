// [SECTION] Layout and drawing
// [SECTION] The SDL window
// [SECTION] The normal mode's loop
#include "updater/progress_window.h"

#include <SDL3/SDL.h>

#include "imgui.h"
#include "imgui_impl_sdl3.h"
#include "imgui_impl_sdlrenderer3.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace updater {

//-----------------------------------------------------------------------------------------------------------
// [SECTION] Layout and drawing
//-----------------------------------------------------------------------------------------------------------

namespace {

// The base client size; only the height grows, through LayoutProgressWindow.
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 95;
// The height kept for a one-line label; any taller label pushes everything below it down by the
// difference.
constexpr float kLabelHeight = 20.0f;
constexpr float kFontSize = 15.0f;

// The interface font and its fallbacks; each has Cyrillic.
constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

ImU32 Grey(int level)
{
    return IM_COL32(level, level, level, 255);
}

int LineCount(const std::string& text)
{
    // Counts '\n' plus one, so an empty text is 1 line and a trailing newline adds a line. Lines
    // produced by wrapping are not counted.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

ProgressWindowLayout LayoutProgressWindow(int labelLines, float lineHeight)
{
    ProgressWindowLayout layout;
    // A line count of 0 or less counts as 1. Example: 2 lines at 17 px gives a label of 34 px and
    // an extra 14. The bar then moves to y 49, the detail line and button to y 79, and the window
    // height becomes 109.
    const float labelHeight = std::max(kLabelHeight, static_cast<float>(std::max(1, labelLines)) * lineHeight);
    const float extra = labelHeight - kLabelHeight;
    layout.label = { 10, 10, 400, labelHeight };
    layout.bar = { 10, 35 + extra, 400, 20 };
    layout.detail = { 10, 65 + extra, 310, 25 };
    // Right-aligned with a 10 px margin: 420 - 90 = 330, and 330 + 80 ends the button at 410.
    layout.button = { static_cast<float>(kClientWidth - 90), 65 + extra, 80, 25 };
    layout.width = kClientWidth;
    // The extra height is rounded to the nearest pixel.
    layout.height = kClientHeight + static_cast<int>(extra + 0.5f);
    return layout;
}

WindowPlace CentreInArea(int areaX, int areaY, int areaWidth, int areaHeight, int width, int height)
{
    // Integer division, so an odd remainder goes to the right or bottom. Example: an area 1920
    // wide at x 0 and a window 420 wide give x 750.
    return { areaX + (areaWidth - width) / 2, areaY + (areaHeight - height) / 2 };
}

void ApplyProgressWindowStyle()
{
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    // With zero padding, SetCursorPos offsets and Box coordinates are the same window pixels.
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.FrameBorderSize = 1;
    style.FrameRounding = 0;
    ImVec4* colors = style.Colors;
    colors[ImGuiCol_WindowBg] = ImVec4(240 / 255.0f, 240 / 255.0f, 240 / 255.0f, 1);
    colors[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    colors[ImGuiCol_Border] = ImVec4(173 / 255.0f, 173 / 255.0f, 173 / 255.0f, 1);
    colors[ImGuiCol_Button] = ImVec4(225 / 255.0f, 225 / 255.0f, 225 / 255.0f, 1);
    colors[ImGuiCol_ButtonHovered] = ImVec4(229 / 255.0f, 241 / 255.0f, 251 / 255.0f, 1);
    colors[ImGuiCol_ButtonActive] = ImVec4(204 / 255.0f, 228 / 255.0f, 247 / 255.0f, 1);
}

bool DrawProgressContents(const ProgressSnapshot& snapshot, std::chrono::steady_clock::time_point now)
{
    // Uses the same function that DrawProgressWindow uses to size the window, so the control
    // positions and the window size agree.
    const ProgressWindowLayout layout = LayoutProgressWindow(LineCount(snapshot.label), ImGui::GetTextLineHeight());
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // One undecorated window that fills the viewport and acts as the whole client area.
    ImGui::Begin("##progress", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();
    // The draw list takes absolute screen positions, so corner and far shift a window-relative Box
    // by the window's origin.
    const auto corner = [&](const Box& box) { return ImVec2(origin.x + box.x, origin.y + box.y); };
    const auto far = [&](const Box& box) { return ImVec2(origin.x + box.x + box.width, origin.y + box.y + box.height); };

    ImGui::SetCursorPos(ImVec2(layout.label.x, layout.label.y));
    // The label wraps at its box's right edge. Wrapped lines get no extra height, because
    // LineCount counts only '\n'.
    ImGui::PushTextWrapPos(layout.label.x + layout.label.width);
    ImGui::TextUnformatted(snapshot.label.c_str());
    ImGui::PopTextWrapPos();

    // The bar: a sunken track, then either the position or the marquee's moving block.
    const ImVec2 barMin = corner(layout.bar);
    const ImVec2 barMax = far(layout.bar);
    draw->AddRectFilled(barMin, barMax, Grey(230));
    // The bar's width minus a 1 px border on each side, e.g. 398.
    const float inner = layout.bar.width - 2;
    const ImU32 fill = IM_COL32(6, 176, 37, 255);
    if (snapshot.marquee)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - snapshot.marqueeStart);
        const MarqueeSpan span = MarqueeBlock(elapsed, snapshot.marqueeIntervalMs, inner);
        // A block that lies wholly outside the bar gives an empty span, and nothing is drawn.
        if (span.right > span.left)
            draw->AddRectFilled(ImVec2(barMin.x + 1 + span.left, barMin.y + 1), ImVec2(barMin.x + 1 + span.right, barMax.y - 1), fill);
    }
    else if (snapshot.barPosition > 0)
    {
        // The fill is proportional to the position; 50 fills 199 px of the 398.
        draw->AddRectFilled(ImVec2(barMin.x + 1, barMin.y + 1),
                            ImVec2(barMin.x + 1 + inner * static_cast<float>(snapshot.barPosition) / 100.0f, barMax.y - 1), fill);
    }
    // The outline is drawn last so it lies on top of the fill.
    draw->AddRect(barMin, barMax, Grey(188));

    // (a long amount text is cut at the button instead of running under it)
    draw->PushClipRect(corner(layout.detail), far(layout.detail), true);
    // Centres one text line vertically in the 25 px detail box.
    ImGui::SetCursorPos(ImVec2(layout.detail.x, layout.detail.y + (layout.detail.height - ImGui::GetTextLineHeight()) / 2));
    ImGui::TextUnformatted(snapshot.detail.c_str());
    draw->PopClipRect();

    ImGui::SetCursorPos(ImVec2(layout.button.x, layout.button.y));
    // Button returns true only on the frame of the click.
    const bool cancel = ImGui::Button("Отмена", ImVec2(layout.button.width, layout.button.height));
    ImGui::End();
    return cancel;
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] The SDL window
//-----------------------------------------------------------------------------------------------------------

bool CreateProgressWindow(ProgressWindow& window)
{
    // SDL3's SDL_Init returns true on success.
    if (!SDL_Init(SDL_INIT_VIDEO))
    {
        window.error = std::string("cannot start SDL's video: ") + SDL_GetError();
        return false;
    }
    // Created hidden and shown only at the end of setup, so it never appears at a default place or
    // blank.
    window.window = SDL_CreateWindow(kWindowTitle, kClientWidth, kClientHeight, SDL_WINDOW_HIDDEN);
    if (window.window == nullptr)
    {
        window.error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    SDL_Rect area{};
    // If the usable bounds cannot be read, the window keeps SDL's default position. Centring uses
    // the base size, not a grown one.
    if (SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &area))
    {
        const WindowPlace place = CentreInArea(area.x, area.y, area.w, area.h, kClientWidth, kClientHeight);
        SDL_SetWindowPosition(window.window, place.x, place.y);
    }
    window.renderer = SDL_CreateRenderer(window.window, nullptr);
    if (window.renderer == nullptr)
    {
        window.error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    // Vsync paces the present; a failure to set it is ignored.
    SDL_SetRenderVSync(window.renderer, 1);

    IMGUI_CHECKVERSION();
    window.imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Setting these to null means no settings or log files are written.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ApplyProgressWindowStyle();
    ImFontConfig config;
    // With this flag a font that fails to load returns null instead of stopping. The loop keeps
    // the first candidate that exists and loads.
    config.Flags |= ImFontFlags_NoLoadError;
    for (const char* path : kFontCandidates)
        if (std::filesystem::exists(path) && io.Fonts->AddFontFromFileTTF(path, kFontSize, &config) != nullptr)
            break;
    // (without any of them Dear ImGui's own font is used: the window still works)

    window.platformBackend = ImGui_ImplSDL3_InitForSDLRenderer(window.window, window.renderer);
    // The renderer backend is tried only after the platform backend starts. Both flags are kept so
    // that Destroy shuts down only what started.
    window.rendererBackend = window.platformBackend && ImGui_ImplSDLRenderer3_Init(window.renderer);
    // On any failure the resources created so far stay in `window` for DestroyProgressWindow to
    // release.
    if (!window.rendererBackend)
    {
        window.error = "the Dear ImGui backends failed to start";
        return false;
    }
    SDL_ShowWindow(window.window);
    return true;
}

bool DrawProgressWindow(ProgressWindow& window, const ProgressSnapshot& snapshot)
{
    // The backends start their frames before ImGui::NewFrame.
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    // (a two-line status text grows the window so that nothing overlaps; the new size shows from the
    // next frame on)
    const int lines = LineCount(snapshot.label);
    const float lineHeight = ImGui::GetTextLineHeight();
    // The window is resized only when the line count or the font's line height changes, not on
    // every frame. The first frame always resizes, because lineHeight starts at 0.
    if (lines != window.labelLines || lineHeight != window.lineHeight)
    {
        window.labelLines = lines;
        window.lineHeight = lineHeight;
        const ProgressWindowLayout layout = LayoutProgressWindow(lines, lineHeight);
        SDL_SetWindowSize(window.window, layout.width, layout.height);
    }
    const bool cancel = DrawProgressContents(snapshot, std::chrono::steady_clock::now());
    ImGui::Render();
    // The clear colour matches the style's window background.
    SDL_SetRenderDrawColor(window.renderer, 240, 240, 240, 255);
    SDL_RenderClear(window.renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), window.renderer);
    // Nothing is presented here; the caller calls PresentProgressWindow.
    return cancel;
}

void PresentProgressWindow(ProgressWindow& window)
{
    SDL_RenderPresent(window.renderer);
}

void DestroyProgressWindow(ProgressWindow& window)
{
    // Teardown runs in the reverse order of creation, and each step runs only if its part started,
    // so this is fine after a partial Create.
    if (window.rendererBackend)
        ImGui_ImplSDLRenderer3_Shutdown();
    if (window.platformBackend)
        ImGui_ImplSDL3_Shutdown();
    if (window.imgui != nullptr)
        ImGui::DestroyContext(window.imgui);
    if (window.renderer != nullptr)
        SDL_DestroyRenderer(window.renderer);
    if (window.window != nullptr)
        SDL_DestroyWindow(window.window);
    // Resets every handle and flag, so a second call releases nothing but SDL_Quit.
    window = ProgressWindow{};
    // Called unconditionally, even when SDL_Init itself failed.
    SDL_Quit();
}

//-----------------------------------------------------------------------------------------------------------
// [SECTION] The normal mode's loop
//-----------------------------------------------------------------------------------------------------------

int RunProgressWindow(UpdaterContext& context)
{
    ProgressWindow window;
    if (!CreateProgressWindow(window))
    {
        // The worker is never started on this path, so no update runs when the window cannot open.
        std::fprintf(stderr, "RVO-UpdateService: %s\n", window.error.c_str());
        DestroyProgressWindow(window);
        return 0;
    }
    ProgressView& view = *context.view;
    // Written on the worker thread and read here, hence atomic.
    std::atomic<bool> workerDone{ false };
    // Captures locals by reference; they outlive the thread because join comes before any return.
    std::thread worker([&] {
        try
        {
            UpdateThread(context);
        }
        catch (const std::exception& error)
        {
            // (nothing on the road throws by design; should it, the program ends instead of aborting)
            std::fprintf(stderr, "RVO-UpdateService: the update stopped: %s\n", error.what());
            // The loop sees closeRequested in its next snapshot and breaks.
            view.RequestClose();
        }
        workerDone = true;
    });

    bool hidden = false;
    while (true)
    {
        // Reset on every pass; set by SDL's quit or window-close events.
        bool closeAsked = false;
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            ImGui_ImplSDL3_ProcessEvent(&event);
            if (event.type == SDL_EVENT_QUIT || event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED)
                closeAsked = true;
        }
        const ProgressSnapshot snapshot = view.Snapshot();
        // A cancel alone does not end the loop while the worker still runs. The loop keeps serving
        // it, hidden, until it returns, then joins without blocking.
        if (snapshot.closeRequested || (snapshot.cancelRequested && workerDone))
            break;
        if (std::optional<MessageBoxRequest> box = view.TakeMessageBox())
        {
            // After a cancel the box is dropped unseen but still acknowledged, so the worker's
            // ShowMessageBox returns. A hidden window is not used as the box's parent.
            if (!snapshot.cancelRequested)
                SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, box->caption.c_str(), box->text.c_str(), hidden ? nullptr : window.window);
            view.MessageBoxDone();
            // SDL_ShowSimpleMessageBox blocks until dismissed, so this skips drawing and starts
            // over with a fresh snapshot.
            continue;
        }
        if (!hidden)
        {
            // Drawing comes first in the expression, so a frame is always drawn and a click still
            // counts when closeAsked is already true.
            closeAsked = DrawProgressWindow(window, snapshot) || closeAsked;
            PresentProgressWindow(window);
        }
        // (during the copy the window stays until the copy has ended; otherwise it goes at once and the
        // worker stops at its next step)
        if (closeAsked && view.RequestCancel() && !hidden)
        {
            SDL_HideWindow(window.window);
            hidden = true;
        }
        // Sleeps until a state change or the timeout. 20 ms keeps the marquee moving, and 50 ms
        // keeps events polled; the result is unused.
        view.WaitForChange(snapshot.revision, snapshot.marquee ? 20ms : 50ms);
    }
    // Releases a worker blocked in ShowMessageBox; without this, join could wait forever.
    view.Shutdown();
    worker.join();
    DestroyProgressWindow(window);
    return 0;
}

} // namespace updater
