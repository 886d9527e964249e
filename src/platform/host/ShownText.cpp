#include "platform/host/ShownText.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {

// Appends to a buffer the caller sized for the worst case.
class CAppender {
public:
    explicit CAppender(char* out) : mOut(out) {}
    void Char(char c) { mOut[mAt++] = c; }
    void Text(std::string_view text)
    {
        for (const char c : text) Char(c);
    }
    void Byte(unsigned char byte)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        Char('\\');
        Char('x');
        Char(kHex[byte >> 4]);
        Char(kHex[byte & 15]);
    }
    size_t End()
    {
        mOut[mAt] = '\0';
        return mAt;
    }

private:
    char* mOut;
    size_t mAt = 0;
};

// The length of the well-formed UTF-8 sequence that starts at the text's
// front (2 to 4; 0 when it is not one), with its code point.
size_t SequenceAt(std::string_view text, uint32_t& point)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, the surrogates and anything past U+10FFFF are no text.
    if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
    return length;
}

// Characters that are valid text but steer how a terminal or a viewer shows
// what follows them.
bool SteersTheDisplay(uint32_t point)
{
    return (point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

CShownText::CShownText(std::string_view text, size_t limit)
{
    if (limit > kShownTextBytes) limit = kShownTextBytes;
    CAppender out(mText);
    size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        uint32_t point = 0;
        const size_t length = byte < 0x80 ? 1 : SequenceAt(text.substr(at), point);
        // A character that would run past the limit is left out whole.
        if (at + (length == 0 ? 1 : length) > limit) break;
        if (byte >= 0x20 && byte < 0x7F) {
            out.Char(char(byte));
        } else if (byte == '\n') {
            out.Text("\\n");
        } else if (byte == '\r') {
            out.Text("\\r");
        } else if (byte == '\t') {
            out.Text("\\t");
        } else if (length <= 1) {
            out.Byte(byte);
        } else if (SteersTheDisplay(point)) {
            for (size_t i = 0; i < length; ++i) out.Byte(static_cast<unsigned char>(text[at + i]));
        } else {
            out.Text(text.substr(at, length));
        }
        at += length == 0 ? 1 : length;
    }
    if (at < text.size()) {
        char count[24];
        std::snprintf(count, sizeof count, "%zu", text.size() - at);
        out.Text("...(");
        out.Text(count);
        out.Text(" more bytes)");
    }
    mLength = out.End();
}

std::string ShownText(std::string_view text, size_t limit) { return std::string(CShownText(text, limit).View()); }

}  // namespace host
