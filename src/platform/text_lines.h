// Lines of a text file.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

enum class LineEnd
{
    NewLine,        // a line ends at "\n"; a "\r" before it stays in the line
    NewLineOrCrLf,  // a line ends at "\n" or "\r\n" (files written on another system)
};

// The lines of `text`, without their ends. What follows the last "\n" is a line when it is not empty, so
// an empty text has no lines and a final "\n" adds none. The views point into `text`.
inline std::vector<std::string_view> SplitLines(std::string_view text, LineEnd end)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        start = stop + 1;
        if (end == LineEnd::NewLineOrCrLf && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

} // namespace platform
