// Splitting text files into lines, with and without CR LF ends.
#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LineEnd;
using Lines = std::vector<std::string_view>;

// Each case gives the text, the ending rule and the expected lines.
TEST(TextLines, EndsAndTheLastLine)
{
    struct Case
    {
        std::string text;
        LineEnd end;
        Lines lines;
    };
    // Under NewLine a CR stays in the line; under NewLineOrCrLf a CR before LF, or ending the
    // text, is dropped, so "a\r\r\n" keeps "a\r".
    const Case cases[] = {
        {"", LineEnd::NewLine, {}},
        {"\n", LineEnd::NewLine, {""}},
        {"a", LineEnd::NewLine, {"a"}},
        {"a\nb\n", LineEnd::NewLine, {"a", "b"}},
        {"a\n\nb", LineEnd::NewLine, {"a", "", "b"}},
        {"a\r\nb\r", LineEnd::NewLine, {"a\r", "b\r"}},
        {"a\r\nb\r", LineEnd::NewLineOrCrLf, {"a", "b"}},
        {"a\r\r\n\r\n", LineEnd::NewLineOrCrLf, {"a\r", ""}},
    };
    // PrintToString shows the text with its escapes in a failure.
    for (const Case& c : cases)
        EXPECT_EQ(platform::SplitLines(c.text, c.end), c.lines) << testing::PrintToString(c.text);
}

} // namespace
