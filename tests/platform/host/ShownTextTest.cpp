// Outside text as the log shows it: one line, no terminal codes, valid text
// kept, long text cut with a count of what was left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/ShownText.h"

namespace {

struct SShown {
    const char* label;
    std::string text;
    std::string shown;
};

}  // namespace

TEST(ShownText, EscapesWhatCouldBreakTheLineAndKeepsText)
{
    const std::vector<SShown> cases = {
        {"plain ASCII with its punctuation", "m01_informant.wrl \"a\" \\ ~", "m01_informant.wrl \"a\" \\ ~"},
        {"empty", "", ""},
        {"newline, return and tab", "1\nINFO: x\r\t", "1\\nINFO: x\\r\\t"},
        {"the terminal's escape", "X\x1b[31mred\x1b[0m", "X\\x1b[31mred\\x1b[0m"},
        {"other control bytes and DEL", std::string("a\0b\x01\x07\x7f", 6), "a\\x00b\\x01\\x07\\x7f"},
        {"valid UTF-8 of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80"},
        {"a lone byte above ASCII", "1\xff", "1\\xff"},
        {"a lead byte without its continuation", "\xc3(", "\\xc3("},
        {"a sequence cut by the end", "a\xe2\x82", "a\\xe2\\x82"},
        {"a lone continuation byte", "\x80z", "\\x80z"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a three-byte overlong", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"the C1 control sequence introducer", "\xc2\x9b" "31m", "\\xc2\\x9b" "31m"},
        {"the line separator", "a\xe2\x80\xa8" "b", "a\\xe2\\x80\\xa8" "b"},
        {"a right-to-left override", "\xe2\x80\xaegnp.exe", "\\xe2\\x80\\xaegnp.exe"},
        {"the first and last C1 controls", "\xc2\x80" "a\xc2\x9f", "\\xc2\\x80" "a\\xc2\\x9f"},
        {"the paragraph separator", "\xe2\x80\xa9", "\\xe2\\x80\\xa9"},
        {"a left-to-right embedding", "\xe2\x80\xaa", "\\xe2\\x80\\xaa"},
        {"a left-to-right isolate", "a\xe2\x81\xa6" "b", "a\\xe2\\x81\\xa6" "b"},
        {"a right-to-left isolate", "\xe2\x81\xa7" "cod.exe", "\\xe2\\x81\\xa7" "cod.exe"},
        {"a first-strong isolate", "\xe2\x81\xa8", "\\xe2\\x81\\xa8"},
        {"the isolates' pop", "x\xe2\x81\xa9", "x\\xe2\\x81\\xa9"},
        {"the characters just outside the ranges are text", "\xc2\xa0\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0",
         "\xc2\xa0\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0"},
    };
    for (const SShown& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(host::ShownText(c.text), c.shown);
    }
}

TEST(ShownText, CutsLongTextAtACharacterAndSaysHowMuchWasLeftOut)
{
    const std::vector<SShown> cases = {
        {"exactly the limit", "abcdefgh", "abcdefgh"},
        {"one byte over", "abcdefghi", "abcdefgh...(1 more bytes)"},
        {"a character that would cross the limit is left out whole", "abcdefg\xc3\xa9xyz",
         "abcdefg...(5 more bytes)"},
        {"escapes count the bytes they stand for, not their length", "\n\n\n\n\n\n\n\n\n",
         "\\n\\n\\n\\n\\n\\n\\n\\n...(1 more bytes)"},
    };
    for (const SShown& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(host::ShownText(c.text, 8), c.shown);
    }
    // A token of many megabytes keeps a line's worth.
    const std::string huge(15u << 20, 'x');
    const std::string shown = host::ShownText(huge);
    EXPECT_EQ(shown, std::string(host::kShownTextBytes, 'x') + "...(" +
                         std::to_string(huge.size() - host::kShownTextBytes) + " more bytes)");
    // No limit goes past the line's worth, and the longest showing (every
    // byte escaped, then the count) fits the shown text's own buffer.
    EXPECT_EQ(host::ShownText(huge, huge.size()), shown);
    std::string escaped;
    for (size_t i = 0; i < host::kShownTextBytes; ++i) escaped += "\\xff";
    const host::CShownText worst(std::string(15u << 20, '\xff'));
    EXPECT_EQ(worst.View(), escaped + "...(" + std::to_string((15u << 20) - host::kShownTextBytes) + " more bytes)");
}
