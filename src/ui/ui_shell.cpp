// The window shell's arithmetic: the cycling theme's corner colours, a dialog's size and place in the
// window, the width of a wrapped line in a self-sized window, cutting a text at a character boundary and
// wrapping one at its blanks and separators. Pure functions, declared in ui_shell.h, but for the two that
// read a dialog's last frame and hand its size and place to the next window, and the two that measure and
// draw a line at the cursor.
#include "ui/ui_shell.h"

#include "imgui_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::array<ImU32, 4> CyclingGradientColors(float time)
{
    const float t = time * 0.1f;
    std::array<ImU32, 4> colors{};
    for (int i = 0; i < 4; ++i)
    {
        const float hue = std::fmod(t + 0.25f * static_cast<float>(i), 1.0f);
        const ImColor color = ImColor::HSV(hue, 0.8f, 0.6f, 1.0f);
        const auto channel = [](float value) { return static_cast<ImU32>(value * 255.0f); };
        colors[static_cast<size_t>(i)] =
            channel(color.Value.x) | (channel(color.Value.y) << 8) | (channel(color.Value.z) << 16) | (255u << 24);
    }
    return colors;
}

ImVec2 DialogSizeWithin(ImVec2 designed, ImVec2 window)
{
    const auto fit = [](float wanted, float available) {
        return std::max(0.0f, std::min(wanted, available - 2.0f * kDialogMargin));
    };
    return ImVec2(fit(designed.x, window.x), fit(designed.y, window.y));
}

ImVec2 DialogPosWithin(ImVec2 pos, ImVec2 size, ImVec2 window)
{
    const auto place = [](float at, float extent, float room) {
        if (at >= 0.0f && at + extent <= room)
            return at;
        if (extent + 2.0f * kDialogMargin <= room)
            return std::clamp(at, kDialogMargin, room - kDialogMargin - extent);
        return std::max(0.0f, std::floor((room - extent) / 2.0f));
    };
    return ImVec2(place(pos.x, size.x, window.x), place(pos.y, size.y, window.y));
}

namespace {

// The launcher window's size when the dialog was last placed, kept with the dialog (`room` when it was not).
ImVec2 SwapPlacedRoom(ImGuiWindow& dialog, ImVec2 room)
{
    const ImGuiID keyX = ImHashStr("##placed_room_x"), keyY = ImHashStr("##placed_room_y");
    const ImVec2 last(dialog.StateStorage.GetFloat(keyX, room.x), dialog.StateStorage.GetFloat(keyY, room.y));
    dialog.StateStorage.SetFloat(keyX, room.x);
    dialog.StateStorage.SetFloat(keyY, room.y);
    return last;
}

} // namespace

void PlaceDialog(const char* name, ImVec2 designed, ImGuiCond cond, ImVec2 least, ImVec2 most)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 room = viewport->Size;
    const ImVec2 sized = DialogSizeWithin(designed, room);
    const ImVec2 low = DialogSizeWithin(least, room);
    const ImVec2 high = DialogSizeWithin(most, room);
    ImGui::SetNextWindowSize(sized, cond);
    ImGui::SetNextWindowSizeConstraints(low, high);
    ImGuiWindow* shown = ImGui::FindWindowByName(name);
    const ImVec2 lastRoom = shown ? SwapPlacedRoom(*shown, room) : room;
    // (not drawn in the last frame, or drawn there only to measure its content: it opens now)
    if (shown == nullptr || !shown->WasActive || shown->HiddenFramesCannotSkipItems > 0)
    {
        ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        return;
    }
    // Still where it opened, centred in the launcher window as that was: it stays centred, whatever the
    // sizes of both now. (Half a pixel: the user's smallest move.)
    const ImVec2 at = shown->Pos - viewport->Pos;
    const ImVec2 centred = ImTrunc((lastRoom - shown->SizeFull) * 0.5f);
    if (std::fabs(at.x - centred.x) < 0.5f && std::fabs(at.y - centred.y) < 0.5f)
    {
        ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        return;
    }
    // The size it takes in this frame, as Begin works it out: the size set each frame, else the one it
    // had, within its limits. (A size fitted to content that changes is known only once drawn: such a
    // dialog is put back inside in the frame after.)
    ImVec2 size = shown->SizeFull;
    if (cond == ImGuiCond_Always)
    {
        if (sized.x > 0.0f)
            size.x = sized.x;
        if (sized.y > 0.0f)
            size.y = sized.y;
    }
    size = ImClamp(size, low, high);
    const ImVec2 inside = DialogPosWithin(at, size, room);
    if (inside.x != at.x || inside.y != at.y)
        ImGui::SetNextWindowPos(viewport->Pos + inside, ImGuiCond_Always);
}

float OwnLineWidth(float wanted, float cursorX, float paddingX, float windowWidth)
{
    const float widestDialog = DialogSizeWithin(ImVec2(windowWidth, 0.0f), ImVec2(windowWidth, 0.0f)).x;
    return std::max(0.0f, std::min(wanted, widestDialog - paddingX - cursorX));
}

float OwnLineWidth(float fontSizes)
{
    return OwnLineWidth(fontSizes * ImGui::GetFontSize(), ImGui::GetCursorPosX(), ImGui::GetStyle().WindowPadding.x,
                        ImGui::GetMainViewport()->Size.x);
}

void TextWrappedToWidth(ImVec4 color, std::string_view text, float width)
{
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void TextWrappedOwnWidth(std::string_view text)
{
    TextWrappedToWidth(ImGui::GetStyleColorVec4(ImGuiCol_Text), text, OwnLineWidth());
}

float DialogContentHeight(const char* name)
{
    ImGuiWindow* shown = ImGui::FindWindowByName(name);
    if (shown == nullptr || !shown->WasActive)
        return 0.0f;
    return ImGui::CalcWindowNextAutoFitSize(shown).y;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes)
{
    if (maxBytes >= text.size())
        return text.size();
    std::size_t length = maxBytes;
    // (a continuation byte at the cut means the cut lies inside a character: step back to its lead byte)
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// `word` in the pieces a line may end after: each ends after a separator that follows a name, so that a
// path's leading separators stay with its first name ("/home/", "user/", "game.").
std::vector<std::string> SeparatorPieces(const std::string& word)
{
    std::vector<std::string> pieces(1);
    bool named = false;
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        pieces.back() += word[i];
        if (!IsSeparator(word[i]))
            named = true;
        else if (named && i + 1 < word.size() && !IsSeparator(word[i + 1]))
        {
            pieces.emplace_back();
            named = false;
        }
    }
    return pieces;
}

// One paragraph (no line breaks in it) wrapped as WrapAtSeparators says, each line ended by '\n' but the last.
// Without `blanksBreak` the paragraph is one word, its blanks kept as part of its names (a path alone).
std::string WrapParagraph(const std::string& paragraph, float room, const std::function<float(const std::string&)>& width,
                          bool blanksBreak)
{
    std::string wrapped, line;
    // (a blank goes before the next word only where the line already holds one)
    bool blank = false;
    const auto endLine = [&] {
        wrapped += line + "\n";
        line.clear();
        blank = false;
    };
    std::size_t at = 0;
    while (at < paragraph.size())
    {
        while (blanksBreak && at < paragraph.size() && IsBlank(paragraph[at]))
            ++at;
        if (at == paragraph.size())
            break;
        std::size_t end = blanksBreak ? at : paragraph.size();
        while (end < paragraph.size() && !IsBlank(paragraph[end]))
            ++end;
        for (const std::string& piece : SeparatorPieces(paragraph.substr(at, end - at)))
        {
            const std::string joined = blank ? line + ' ' + piece : line + piece;
            if (width(joined) <= room)
            {
                line = joined;
                blank = false;
                continue;
            }
            if (!line.empty())
                endLine();
            if (width(piece) <= room)
            {
                line = piece;
                continue;
            }
            // (longer than a whole line: broken between characters where it must)
            for (std::size_t c = 0; c < piece.size();)
            {
                std::size_t next = c + 1;
                while (next < piece.size() && (static_cast<unsigned char>(piece[next]) & 0xC0) == 0x80)
                    ++next;
                const std::string character = piece.substr(c, next - c);
                if (!line.empty() && width(line + character) > room)
                    endLine();
                line += character;
                c = next;
            }
        }
        blank = true;
        at = end;
    }
    return wrapped + line;
}

// The text's paragraphs each wrapped by WrapParagraph, its own line breaks kept.
std::string WrapParagraphs(const std::string& text, float room, const std::function<float(const std::string&)>& width,
                           bool blanksBreak)
{
    std::string wrapped;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        wrapped += WrapParagraph(text.substr(start, end == std::string::npos ? std::string::npos : end - start), room, width,
                                 blanksBreak);
        if (end == std::string::npos)
            return wrapped;
        wrapped += '\n';
        start = end + 1;
    }
}

} // namespace

std::string WrapAtSeparators(const std::string& text, float room, const std::function<float(const std::string&)>& width)
{
    return WrapParagraphs(text, room, width, true);
}

std::string WrapPathAtSeparators(const std::string& path, float room, const std::function<float(const std::string&)>& width)
{
    return WrapParagraphs(path, room, width, false);
}

std::string WrapPathWithNote(const std::string& path, const std::string& note, float room,
                             const std::function<float(const std::string&)>& width)
{
    const std::string wrapped = WrapPathAtSeparators(path, room, width);
    if (note.empty())
        return wrapped;
    const std::size_t lastLine = wrapped.rfind('\n');
    const std::string last = lastLine == std::string::npos ? wrapped : wrapped.substr(lastLine + 1);
    if (width(last + " " + note) <= room)
        return wrapped + " " + note;
    return wrapped + "\n" + WrapAtSeparators(note, room, width);
}
