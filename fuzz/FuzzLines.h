// Checks of the lines a target's code says about its input.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

// Whether the error is "PREFIX LINE: why", LINE a line of the text (from 1
// to its count of lines) and a reason after it.
inline bool NamesALineOf(std::string_view error, std::string_view prefix, std::string_view text)
{
    if (error.substr(0, prefix.size()) != prefix) return false;
    const size_t digits = error.find_first_not_of("0123456789", prefix.size());
    if (digits == std::string_view::npos || digits == prefix.size() || digits - prefix.size() > 19) return false;
    if (error.substr(digits, 2) != ": " || error.size() <= digits + 2) return false;
    size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    const unsigned long long line = std::strtoull(std::string(error.substr(prefix.size())).c_str(), nullptr, 10);
    return line >= 1 && line <= lines;
}

// Whether a line shows no control byte (nothing that ends it early or drives
// the terminal), its own ending new line aside.
inline bool HasNoControlBytes(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}
