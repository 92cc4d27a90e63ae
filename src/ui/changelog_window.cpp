// The changelog window ("changelog_window_title"): a modal with the title "changelog_title" between two cog
// icons, the release notes of the user's language in a scrolled child (each version in bold, then its
// lines drawn from their markup with word wrap), and "close". Closing it either way deletes
// "changelog.txt" (on the background writer), so the notes show once.
#include "core/background_writer.h"
#include "core/config_manager.h"
#include "core/logger.h"
#include "core/setting_ids.h"
#include "ui/changelog.h"
#include "ui/icons.h"
#include "ui/readable_colors.h"
#include "ui/ui_shell.h"
#include "ui/ui_controller.h"

#include <cfloat>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// (the popup's identifier; its title is a language text)
constexpr const char* kChangelogPopupId = "ChangelogWindow";
// (used as is when a child has no width to offer)
constexpr float kFallbackWrapWidth = 400.0f;

// Deletes the notes' file on the background writer; with `report`, a failure is logged.
void DeleteChangelog(const UIApp& app, const fs::path& file, bool report)
{
    // The lambda keeps its own copies of the path and the flag, so it stays valid whether the
    // writer runs it now or later, after this frame's locals are gone.
    QueueOrRun(app.writer, file.string(), [file, report] {
        std::error_code ec;
        // fs::remove returns false both when nothing was there (ec stays clear) and on a real
        // error (ec set), so the log line reads "no such file" in the first case and the error's
        // message in the second.
        if (!fs::remove(file, ec) && report)
            LogMessage(LogLevel::Warn, "Failed to delete changelog: %s", ec ? ec.message().c_str() : "no such file");
    });
}

} // namespace

void UIController::DrawChangelogWindow(UIApp& app)
{
    // While this flag is set, the window reopens every frame, and the dialog router holds back the
    // sign-in popup.
    if (!dialogs.changelogAvailable)
        return;
    // The part after "###" is the popup's identity, so a change of language changes only the
    // visible title and never reopens the popup.
    const std::string popup = PopupTitle(app.Text("changelog_window_title"), kChangelogPopupId);
    // The popup is reopened on any frame it is found closed, so only clearing the flag ends it.
    if (!ImGui::IsPopupOpen(popup.c_str()))
        ImGui::OpenPopup(popup.c_str());
    PlaceDialog(popup.c_str(), ImVec2(420.0f, 700.0f), ImGuiCond_Appearing);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.15f, 0.15f, 0.15f, 0.7f));
    // Both colours are pushed outside BeginPopupModal so the PopStyleColor(2) at the end balances
    // them whether or not the popup is drawn this frame.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, FixedTextBacking(FixedText::ChangelogMarkup));

    // The path is worked out before the popup so that both ways of closing, the button inside and
    // the title bar's X after EndPopup, delete the same file.
    const fs::path file = app.config ? fs::path(app.config->GetRootDir()) / kChangelogFileName : fs::path();
    // ImGui sets this to false when the title bar's close box is clicked.
    bool open = true;
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::BeginPopupModal(popup.c_str(), &open, kFlags))
    {
        const ImVec2 size = ImGui::GetWindowSize();
        ImGui::PushFont(nullptr, 26.0f);
        const char* title = app.Text("changelog_title").c_str();
        // Only the title is measured at 26 px, not the cog icons, and the factor 0.35 puts it left
        // of centre: with a 420 px window and a 140 px title, (420 - 140) * 0.35 = 98 px.
        ImGui::SetCursorPosX((size.x - ImGui::CalcTextSize(title).x) * 0.35f);
        ImGui::Text("%s %s %s", kIconCog, title, kIconCog);
        ImGui::PopFont();
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.0f, 4.0f));

        // The height of -40 leaves the bottom 40 px of the window free for the close button, which
        // is placed at size.y - 40.
        ImGui::BeginChild("ChangelogScroll", ImVec2(0.0f, -40.0f), ImGuiChildFlags_Borders);
        // (the pane is dark on every theme: the theme's text, too, is kept readable on it)
        const int theme = app.config ? app.config->GetTheme() : ThemeId_Dark;
        ImGui::PushStyleColor(ImGuiCol_Text,
                              ReadableWhere(ImGui::GetStyle(), theme, ImGui::GetStyleColorVec4(ImGuiCol_Text), FixedText::ChangelogMarkup));
        // The notes are read again on each frame while the window shows; with no config the list
        // is empty and the "changelog_empty" text shows instead.
        const std::vector<ChangelogEntry> entries =
            app.config ? ReadChangelog(app.config->GetRootDir(), app.config->GetLanguageCode()) : std::vector<ChangelogEntry>();
        if (entries.empty())
            ImGui::TextWrapped("%s", app.Text("changelog_empty").c_str());
        for (const ChangelogEntry& entry : entries)
        {
            // The version heading goes through the same markup renderer as the lines, so it wraps
            // the same way and shows bold at size 26.
            RenderMarkupLine("[size=26][b][" + app.Text("changelog_version") + " " + entry.version + "[/b][/size]" + "]", theme);
            // RenderMarkupLine leaves the cursor on the same row after its last SameLine, so each
            // call needs its own NewLine.
            ImGui::NewLine();
            for (const std::string& line : entry.lines)
            {
                RenderMarkupLine(line, theme);
                ImGui::NewLine();
            }
        }
        ImGui::PopStyleColor();
        ImGui::EndChild();

        // The 100 px wide button sits 120 px from the right edge, which leaves a 20 px margin.
        ImGui::SetCursorPosX(size.x - 120.0f);
        ImGui::SetCursorPosY(size.y - 40.0f);
        if (ImGui::Button(KeyLabel(app.Text("close"), "close").c_str(), ImVec2(100.0f, 30.0f)))
        {
            DeleteChangelog(app, file, true);
            ImGui::CloseCurrentPopup();
            // Clearing the flag keeps the window from reopening next frame and keeps the check
            // after EndPopup from deleting the file a second time.
            dialogs.changelogAvailable = false;
        }
        ImGui::EndPopup();
    }
    // This path is taken for the title bar's X; the flag test makes sure the file is deleted only
    // once, and a failure here is not logged.
    if (!open && dialogs.changelogAvailable)
    {
        dialogs.changelogAvailable = false;
        DeleteChangelog(app, file, false);
    }
    ImGui::PopStyleColor(2);
}

void UIController::RenderMarkupLine(const std::string& text, int theme)
{
    const std::vector<MarkupSegment> segments = ParseMarkup(text);
    // Nothing is drawn for an empty parse, but the caller still adds its NewLine.
    if (segments.empty())
        return;
    // The width is taken once for the whole line. A child that reports no usable width wraps at
    // the fallback instead.
    float avail = ImGui::GetContentRegionAvail().x;
    if (avail <= 0.0f)
        avail = kFallbackWrapWidth;
    float lineWidth = 0.0f;
    // This flag suppresses the space before the first word of each row.
    bool atLineStart = true;
    for (const MarkupSegment& segment : segments)
    {
        // A gap segment adds vertical space and starts a fresh row.
        if (segment.gap)
        {
            ImGui::Dummy(ImVec2(0.0f, segment.gapHeight));
            lineWidth = 0.0f;
            atLineStart = true;
            continue;
        }
        if (segment.text == "\n")
        {
            ImGui::NewLine();
            lineWidth = 0.0f;
            atLineStart = true;
            continue;
        }
        ImFont* font = regularFont;
        float fontSize = regularFontSize;
        // Bold takes precedence over code. A code segment gets the mono font only when it is not
        // bold or when there is no bold font.
        if (segment.bold && boldFont)
        {
            font = boldFont;
            fontSize = boldFontSize;
        }
        else if (segment.code && monoFont)
        {
            font = monoFont;
            fontSize = monoFontSize;
        }
        if (!font)
        {
            // (no launcher fonts, as in a bare context: the current font at its size)
            font = ImGui::GetFont();
            fontSize = ImGui::GetFontSize();
        }
        const float drawSize = font->LegacySize > 0.0f ? font->LegacySize : fontSize;
        // A colour of 0 means the segment keeps the pane's readable text colour. Any other colour
        // is made readable too, and it is popped again after the segment.
        if (segment.color != 0)
            ImGui::PushStyleColor(ImGuiCol_Text, ReadableWhere(ImGui::GetStyle(), theme,
                                                               ImGui::ColorConvertU32ToFloat4(segment.color), FixedText::ChangelogMarkup));
        for (const std::string& word : SplitWords(segment.text))
        {
            bool needSpace = !atLineStart;
            const float wordWidth = font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, word.c_str()).x;
            float spaceWidth = needSpace ? font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, " ").x : 0.0f;
            // A word wraps only when it is not already first on its row, so a word wider than the
            // pane stays on its own row instead of wrapping forever. For example, with avail 400,
            // lineWidth 350, a space of 4 and a word of 60, the sum is 414, which is more than
            // 400, so the word starts a new row with no space.
            if (!atLineStart && lineWidth + spaceWidth + wordWidth > avail)
            {
                ImGui::NewLine();
                lineWidth = 0.0f;
                atLineStart = true;
                needSpace = false;
                spaceWidth = 0.0f;
            }
            if (needSpace)
            {
                ImGui::PushFont(font, drawSize);
                ImGui::TextUnformatted(" ");
                ImGui::PopFont();
                // SameLine(0, 0) adds no item spacing, so the drawn row matches the widths summed
                // in lineWidth.
                ImGui::SameLine(0.0f, 0.0f);
                lineWidth += spaceWidth;
            }
            ImGui::PushFont(font, drawSize);
            ImGui::TextUnformatted(word.c_str());
            ImGui::PopFont();
            // The cursor stays on the row so that the next word or segment continues it.
            ImGui::SameLine(0.0f, 0.0f);
            lineWidth += wordWidth;
            atLineStart = false;
        }
        if (segment.color != 0)
            ImGui::PopStyleColor();
    }
}
