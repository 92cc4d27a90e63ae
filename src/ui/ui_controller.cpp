// The launcher window's shell: one full-screen window "Launcher" holding the title bar, the navigation
// bar and the active section, drawn over a gradient for the gradient themes; then the dialog router.
// Also the controller's setters, the size and speed texts and whether the window needs frames.
//
// [SECTION] Shell helpers
// [SECTION] Construction and setters
// [SECTION] One frame
// [SECTION] Size and speed texts
// [SECTION] Frames the window needs
#include "ui/ui_controller.h"

#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/logger.h"
#include "games/download_manager.h"
#include "games/game_manager.h"
#include "imgui_internal.h"
#include "online/ruzod_service.h"
#include "platform/trusted_folder.h"
#include "ui/ui_shell.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

//-----------------------------------------------------------------------------
// [SECTION] Shell helpers
//-----------------------------------------------------------------------------

const std::string& UIApp::Text(std::string_view key) const
{
    static const std::string kEmpty;
    return language ? language->Get(key) : kEmpty;
}

HandOverActions DefaultHandOverActions()
{
    HandOverActions actions;
    actions.startProcess = platform::StartDetachedProcess;
    actions.delay = [](std::uint32_t milliseconds) { SDL_Delay(milliseconds); };
    actions.requestQuit = [] {
        SDL_Event quit{};
        quit.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&quit);
    };
    return actions;
}

namespace {
// The program that opens a folder with the desktop's default handler, found on PATH.
std::filesystem::path FindOpener()
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty())
    {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty())
        {
            const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-open";
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec))
                return candidate;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return "/usr/bin/xdg-open";
}
} // namespace

bool OpenFolder(const UIApp& app, const std::string& folder)
{
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
    {
        LogMessage(LogLevel::Error, "Folder does not exist: %s", folder.c_str());
        return false;
    }
    if (!app.handOver.startProcess)
        return false;
    platform::ProcessStartOptions open;
    open.program = FindOpener();
    open.arguments = {folder};
    const platform::ProcessStartResult started = app.handOver.startProcess(open);
    if (!started.ok)
    {
        LogMessage(LogLevel::Error, "Cannot open folder %s: %s", folder.c_str(), started.error.c_str());
        return false;
    }
    return true;
}

namespace {
// ImGui time until which a screen asked for full-rate frames, for calm decorative ones and for progress
// frames, in the context the requests were made in (another context's clock starts again from 0).
struct FrameRequests
{
    ImGuiContext* context = nullptr;
    double animateUntil = 0.0;
    double decorateUntil = 0.0;
    double progressUntil = 0.0;
};
FrameRequests g_frameRequests;

FrameRequests& CurrentFrameRequests()
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (g_frameRequests.context != context)
    {
        g_frameRequests = FrameRequests{context};
        // (a context made later may come at the same address: the requests go with the one they were for)
        ImGuiContextHook forget;
        forget.Type = ImGuiContextHookType_Shutdown;
        forget.Callback = [](ImGuiContext* ending, ImGuiContextHook*) {
            if (g_frameRequests.context == ending)
                g_frameRequests = FrameRequests{};
        };
        ImGui::AddContextHook(context, &forget);
    }
    return g_frameRequests;
}

void Extend(double& until, float seconds)
{
    until = std::max(until, ImGui::GetTime() + static_cast<double>(seconds));
}
} // namespace

void RequestAnimationFrames(float seconds)
{
    Extend(CurrentFrameRequests().animateUntil, seconds);
}

void RequestDecorativeFrames(float seconds)
{
    Extend(CurrentFrameRequests().decorateUntil, seconds);
}

void RequestProgressFrames(float seconds)
{
    Extend(CurrentFrameRequests().progressUntil, seconds);
}

//-----------------------------------------------------------------------------
// [SECTION] Construction and setters
//-----------------------------------------------------------------------------

UIController::UIController() = default;

UIController::~UIController()
{
    Shutdown();
}

void UIController::Shutdown()
{
    updateCheck.Join();
}

void UIController::SetFonts(ImFont* regular, ImFont* bold, ImFont* mono, float regularSize, float boldSize, float monoSize)
{
    regularFont = regular;
    boldFont = bold;
    monoFont = mono;
    regularFontSize = regularSize;
    boldFontSize = boldSize;
    monoFontSize = monoSize;
}

void UIController::RefreshRuzod(UIApp& app)
{
    if (app.ruzod)
        app.ruzod->FetchGames();
}

//-----------------------------------------------------------------------------
// [SECTION] One frame
//-----------------------------------------------------------------------------

void UIController::Draw(UIApp& app)
{
    const int theme = app.config ? app.config->GetTheme() : 0;
    const bool gradient = IsGradientTheme(theme);
    if (gradient)
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_None, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, ImGuiCond_None);
    constexpr ImGuiWindowFlags kLauncherFlags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
    ImGui::Begin("Launcher", nullptr, kLauncherFlags);

    if (gradient)
    {
        const std::array<ImU32, 4> corners = theme == ThemeId_Shifting
                                                 ? CyclingGradientColors(static_cast<float>(ImGui::GetTime()))
                                                 : ConfigManager::GetGradientColors(theme);
        const ImVec2 position = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        ImGui::GetWindowDrawList()->AddRectFilledMultiColor(
            position, ImVec2(position.x + size.x, position.y + size.y), corners[0], corners[1], corners[2], corners[3]);
    }

    DrawTitleBar(app);
    DrawNavBar(app);

    DrawCommunityWindow(app);
    DrawDiscussionWindow(app);
    DrawGameDetailsPopup(app);
    // (the social window is drawn by the frame loop after this, so it is drawn once per frame)

    switch (activeSection)
    {
    case NavSection_Ruzod:
        DrawRuzodList(app);
        break;
    case NavSection_Library:
        DrawLibrarySection(app);
        break;
    case NavSection_Community:
        DrawCommunitySection(app);
        break;
    case NavSection_Profile:
        DrawProfileContent(app);
        break;
    default:
        break;
    }

    ImGui::End();
    if (gradient)
        ImGui::PopStyleColor();

    RunDialogRouter(app);
}

//-----------------------------------------------------------------------------
// [SECTION] Size and speed texts
//-----------------------------------------------------------------------------

std::string UIController::FormatSize(std::uint64_t bytes, const SizeUnits& units)
{
    char text[32];
    constexpr double kKiB = 1024.0;
    constexpr double kMiB = 1024.0 * 1024.0;
    constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
    const double value = static_cast<double>(bytes);
    if (value >= kGiB)
        std::snprintf(text, sizeof(text), "%.1f %s", value / kGiB, units.giga.c_str());
    else if (value >= kMiB)
        std::snprintf(text, sizeof(text), "%.1f %s", value / kMiB, units.mega.c_str());
    else if (value >= kKiB)
        std::snprintf(text, sizeof(text), "%.1f %s", value / kKiB, units.kilo.c_str());
    else
        std::snprintf(text, sizeof(text), "%llu %s", static_cast<unsigned long long>(bytes), units.bytes.c_str());
    return text;
}

std::string UIController::FormatSpeed(float bytesPerSecond, const SizeUnits& units)
{
    char text[32];
    if (bytesPerSecond >= 1048576.0f)
        std::snprintf(text, sizeof(text), "%.2f %s%s", bytesPerSecond / 1048576.0f, units.mega.c_str(), units.perSecond.c_str());
    else if (bytesPerSecond >= 1024.0f)
        std::snprintf(text, sizeof(text), "%.2f %s%s", bytesPerSecond / 1024.0f, units.kilo.c_str(), units.perSecond.c_str());
    else
        std::snprintf(text, sizeof(text), "%.0f %s%s", bytesPerSecond, units.bytes.c_str(), units.perSecond.c_str());
    return text;
}

SizeUnits SizeUnitsOf(const UIApp& app)
{
    return SizeUnits{app.Text("b_short"), app.Text("kb_short"), app.Text("mb_short"), app.Text("gb_short"),
                     app.Text("per_second_short")};
}

RelativeDateWords RelativeDateWordsOf(const UIApp& app)
{
    return RelativeDateWords{app.Text("never"), app.Text("date_future"), app.Text("date_today"), app.Text("date_yesterday")};
}

std::string UntrustedFolderText(const UIApp& app, const platform::FolderProblem& problem)
{
    const std::string path = problem.path.string();
    if (problem.refusal == platform::FolderRefusal::OtherUser)
        return app.Text("untrusted_folder_owner") + " " + path + ". " + app.Text("untrusted_folder_owner_advice");
    // (write bits do not close what a default access list passes on: only removing the list does)
    if (problem.defaultList)
        return app.Text("untrusted_folder_default_list") + " " + path + ". " +
               app.Text("untrusted_folder_default_list_advice") + " setfacl -k " + ShellWord(path);
    // (a folder only its group can write is refused for the group's other members, or for members that
    // could not be learned: the words name the group)
    std::string open = app.Text("untrusted_folder_open");
    if (!problem.groupName.empty())
    {
        open = app.Text(problem.groupUnchecked ? "untrusted_folder_group_unchecked" : "untrusted_folder_group");
        if (const size_t at = open.find("{group}"); at != std::string::npos)
            open.replace(at, 7, "\"" + problem.groupName + "\"");
    }
    if (!problem.groupName.empty() && problem.groupUnchecked)
        return open + " " + path + ". " + app.Text("untrusted_folder_group_unchecked_advice") + " chmod g-w " + ShellWord(path);
    return open + " " + path + ". " + app.Text("untrusted_folder_open_advice") + " chmod go-w " + ShellWord(path);
}

std::string FailureReasonText(const UIApp& app, const std::string& reason)
{
    if (const std::optional<platform::FolderProblem> refused = platform::ParseUntrustedFolderReason(reason))
        return UntrustedFolderText(app, *refused);
    // (the download queue and the game update keep their reasons in these words, which the log shares)
    static const std::pair<std::string_view, const char*> kReasonKeys[] = {
        {"Download failed", "failure_download"},
        {"Extraction failed", "failure_extraction"},
        {"Manifest download failed", "failure_manifest_download"},
        {"Invalid manifest content", "failure_manifest_invalid"},
        {"No library folder selected", "failure_no_library"},
        {"Cannot create download folder", "failure_download_folder"},
        {"Staging name taken", "failure_staging_name_taken"},
        {"Download folder link leads nowhere", "failure_download_folder_link_nowhere"},
        {"Download folder link leads to no folder", "failure_download_folder_link_not_folder"},
        {"Download folder is no folder", "failure_download_folder_not_folder"},
        {"Cannot create game folder", "failure_game_folder"},
        {"Cannot write manifest", "failure_write_manifest"},
        {"Installation failed", "failure_installation"},
        {"DLC: target folder is empty", "failure_dlc_target"},
        {"Update failed", "failure_update"},
        {"Cannot create temporary folder", "failure_temp_folder"},
        {"Game not found during update", "failure_game_not_found"},
        {"Game folder not found", "failure_game_folder_missing"},
        {"Cannot save version file", "failure_version_file"},
        {"Library folder is being removed", "failure_library_removed"},
    };
    // (a reason may name what it is about after a colon, a folder's path: "<reason>: <path>")
    for (const auto& [text, key] : kReasonKeys)
    {
        if (reason == text)
            return app.Text(key);
        if (reason.size() > text.size() + 2 && reason.starts_with(text) && reason.compare(text.size(), 2, ": ") == 0)
            return app.Text(key) + " " + reason.substr(text.size() + 2);
    }
    return reason;
}

std::string RelativeDateText(const UIApp& app, std::uint64_t time)
{
    return FormatRelativeDate(time, static_cast<std::int64_t>(std::time(nullptr)), RelativeDateWordsOf(app));
}

//-----------------------------------------------------------------------------
// [SECTION] Frames the window needs
//-----------------------------------------------------------------------------

ScreenMotion UIController::MotionOnScreen(const UIApp& app) const
{
    ScreenMotion motion;
    // Spinners and the timers of the hand-over dialogs (their timers count the frames' real time, so a
    // calm rate changes nothing but the spinner's smoothness), and the cycling gradient.
    const UpdateDialogFlags update = updateCheck.Flags();
    if (update.showUpdateCheckDialog || update.showUpdateDialog || dialogs.switchSpinner.show || dialogs.logoutSpinner.show)
        motion.decorative = true;
    if (app.config && app.config->GetTheme() == ThemeId_Shifting)
        motion.decorative = true;
    if (ImGui::GetCurrentContext())
    {
        const FrameRequests& requests = CurrentFrameRequests();
        if (ImGui::GetTime() < requests.decorateUntil)
            motion.decorative = true;
        if (ImGui::GetTime() < requests.animateUntil)
            motion.inputDriven = true;
        // (a running download, update or removal asks for frames only where its progress is drawn)
        if (ImGui::GetTime() < requests.progressUntil)
            motion.progress = true;
        // (a text cursor blinks; a held button may be dragging something)
        const ImGuiIO& io = ImGui::GetIO();
        if (io.WantTextInput || ImGui::IsAnyMouseDown())
            motion.inputDriven = true;
    }
    return motion;
}
