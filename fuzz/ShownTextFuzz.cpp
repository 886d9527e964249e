// The escaper every log and error line takes outside text through: the
// first byte picks the limit (twice its value, so limits past the most kept
// are asked for too), the rest is the text. Whatever the bytes, what is
// shown is one line of well-formed UTF-8 with no control character and no
// character that steers the display; both forms (the buffer of its own and
// the string) show the same; text that fits is shown whole, and shown text
// shows as it is again; a longer text is cut at a character's start no more
// than three bytes short of the limit and says how many bytes it left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host/ShownText.h"

namespace showntextfuzz {

namespace {

// Whether the text is well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF) with nothing below U+0020, no DEL, no C1 control,
// no line or paragraph separator and no bidirectional embedding, override
// or isolate.
bool ShowsSafely(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        uint32_t point = lead;
        size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
            point = lead & 0x07u;
        } else if (lead >= 0xE0) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xC0) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            return false;
        }
        if (at + length > text.size()) return false;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
            (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069))
            return false;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t limit = size_t(data[0]) * 2;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t kept = limit < host::kShownTextBytes ? limit : host::kShownTextBytes;

    const host::CShownText buffered(text, limit);
    const std::string shown = host::ShownText(text, limit);
    if (buffered.View() != shown || std::strlen(buffered.c_str()) != shown.size()) std::abort();
    if (!ShowsSafely(shown)) std::abort();

    if (text.size() <= kept) {
        // Whole: plain text as it is, shown text unchanged when shown again.
        bool plain = true;
        for (const char c : text) plain = plain && c >= 0x20 && c < 0x7F;
        if (plain && shown != text) std::abort();
        if (shown.size() <= host::kShownTextBytes && host::ShownText(shown) != shown) std::abort();
        return 0;
    }
    // Cut: "...(N more bytes)" ends it, and what comes before is the first
    // text.size() - N bytes shown.
    const std::string more = " more bytes)";
    const size_t open = shown.rfind("...(");
    if (open == std::string::npos || shown.size() < more.size() ||
        shown.compare(shown.size() - more.size(), more.size(), more) != 0)
        std::abort();
    const std::string count = shown.substr(open + 4, shown.size() - more.size() - open - 4);
    if (count.empty() || count.size() > 20 || count.find_first_not_of("0123456789") != std::string::npos) std::abort();
    const unsigned long long left = std::strtoull(count.c_str(), nullptr, 10);
    if (left == 0 || left > text.size()) std::abort();
    const size_t taken = text.size() - size_t(left);
    if (taken > kept || taken + 3 < kept) std::abort();
    if (host::ShownText(text.substr(0, taken), limit) != shown.substr(0, open)) std::abort();
    return 0;
}

}  // namespace showntextfuzz
