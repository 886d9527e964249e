#pragma once
// Text that came from outside the program (a file or link name, a save's
// text, a script's word) as a line of the log may show it: nothing in it can
// end the line, start one of its own or drive the terminal.
//
// Printable ASCII and well-formed UTF-8 are kept as they are. A newline, a
// carriage return and a tab become \n, \r and \t; every other control byte,
// DEL, each byte of a malformed UTF-8 sequence and each byte of a character
// that steers the display (the C1 controls, the line and paragraph
// separators, the bidirectional overrides and isolates) becomes \xNN. A text
// longer than the limit is cut at a character's start within it and says
// how many bytes were left out: "...(N more bytes)".
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// Bytes of a text kept before the cut: enough for a long path, while a line
// of the log stays a line.
inline constexpr size_t kShownTextBytes = 256;

// The shown text in a buffer of its own, for a log line's argument:
// Log(kLogWarning, "... \"%s\"", host::CShownText(name).c_str()) takes
// nothing from the heap, so a line logged in play may show outside text.
// A limit above kShownTextBytes is taken as kShownTextBytes.
class CShownText {
public:
    explicit CShownText(std::string_view text, size_t limit = kShownTextBytes);
    CShownText(const CShownText&) = delete;
    CShownText& operator=(const CShownText&) = delete;

    const char* c_str() const { return mText; }
    std::string_view View() const { return {mText, mLength}; }

private:
    // Each byte kept is at most four shown ("\xff"); then the count cut.
    char mText[kShownTextBytes * 4 + 48];
    size_t mLength = 0;
};

// The same, for a message built as a string.
std::string ShownText(std::string_view text, size_t limit = kShownTextBytes);

}  // namespace host
