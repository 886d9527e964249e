#include "particles/script/ParticleParser.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdarg>
#include <cstring>

#include "core/Log.h"

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

constexpr float kDegreesToRadians = 0.017453292f;

const CParticleParser::SComponent kComponents[] = {
    {"x", 1}, {"r", 1}, {"min", 1}, {"width", 1},  {"y", 2}, {"g", 2},    {"max", 2},
    {"height", 2}, {"z", 4}, {"b", 4}, {"freq", 4}, {"w", 8}, {"a", 8}, {"life", 8}, {nullptr, 0},
};
}  // namespace

bool CParticleParser::Parse(const char* text)
{
    mLine = 0;
    OnBegin();
    const char* cursor = text;
    while (*cursor) {
        const char* lineStart = cursor;
        const char* end = cursor;
        while (!IsLineEnd(*end)) ++end;
        const char* next = end;
        if (*next == '\r') ++next;
        if (*next == '\n' && (next == end || *end == '\r')) ++next;
        cursor = next;
        ++mLine;
        mLineEnd = end;
        if (static_cast<size_t>(next - lineStart) > kMaxLine) {
            Error("Line longer than %zu characters.", kMaxLine);
            return false;
        }
        mTokenError = kTokenOk;
        const char* probe = lineStart;
        const bool blank = ReadToken(probe).empty();
        if (mTokenError != kTokenOk) return ReportTokenError();
        if (blank) continue;

        OnLineBegin();
        const char* pos = lineStart;
        int32_t (CParticleParser::*const handlers[])(const char*&) = {
            &CParticleParser::HandleFirst, &CParticleParser::HandleSecond, &CParticleParser::HandleThird};
        bool ended = false;
        for (auto handler : handlers) {
            const int32_t result = (this->*handler)(pos);
            if (mTokenError != kTokenOk) return ReportTokenError();
            if (result == kError) return false;
            if (result == kHandled) break;
            if (result == kHandledNoEnd) {
                ended = true;
                break;
            }
        }
        if (!ended) OnLineEnd();
    }
    OnEnd();
    return true;
}

std::string CParticleParser::ReadToken(const char*& pos)
{
    const char* end = mLineEnd ? mLineEnd : pos + std::strlen(pos);
    const char* p = pos;
    size_t examined = 0;
    while (p < end && IsSeparator(*p)) {
        ++p;
        ++examined;
    }
    if (p >= end || (p[0] == '/' && p + 1 < end && p[1] == '/')) {
        pos = end;
        return {};
    }
    std::string token;
    if (*p == '(' || *p == ')') {
        token.assign(1, *p);
        pos = p + 1;
        return token;
    }
    if (*p == '"') {
        const char* close = static_cast<const char*>(std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1)));
        if (!close) {
            mTokenError = kTokenOpenQuote;
            pos = end;
            return {};
        }
        if (examined + static_cast<size_t>(close - p) - 1 > kMaxToken) {
            mTokenError = kTokenTooLong;
            pos = end;
            return {};
        }
        token.assign(p + 1, close);
        pos = close + 1;
        return token;
    }
    const char* start = p;
    while (p < end && !IsSeparator(*p) && *p != '(' && *p != ')' && !(p[0] == '/' && p + 1 < end && p[1] == '/'))
        ++p;
    if (examined + static_cast<size_t>(p - start) > kMaxToken) {
        mTokenError = kTokenTooLong;
        pos = end;
        return {};
    }
    token.assign(start, p);
    pos = p;
    return token;
}

bool CParticleParser::ReportTokenError()
{
    const bool tooLong = mTokenError == kTokenTooLong;
    mTokenError = kTokenOk;
    if (tooLong) {
        Error("Token longer than %zu characters.", kMaxToken);
    } else {
        Error("Missing closing quote.");
    }
    return false;
}

void CParticleParser::Error(const char* format, ...)
{
    // A token the reader refused is reported once, by Parse.
    if (mTokenError != kTokenOk) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Log(kLogError, "File: %s  Line: %d  %s", mFileName.c_str(), mLine, text);
}

const CParticleParser::SComponent* CParticleParser::GetComponentTable() const { return kComponents; }

void CParticleParser::ParseComponentMask(std::string& name, uint32_t& mask) const
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        mask |= 15;
        return;
    }
    const std::string selector = name.substr(dot + 1);
    name.erase(dot);
    for (const SComponent* c = GetComponentTable(); c->name; ++c) {
        if (EqualsNoCase(selector, c->name)) {
            mask |= c->mask;
            return;
        }
    }
}

bool CParticleParser::IsNumberToken(const std::string& token)
{
    if (token.empty()) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(token[0])) return true;
    return (token[0] == '+' || token[0] == '-' || token[0] == '.') && token.size() > 1 && digit(token[1]);
}

float CParticleParser::ToFloat(const std::string& token)
{
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;
    float value = 0.0f;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of the float range: the text's sign with the largest magnitude.
        const bool negative = *first == '-';
        double wide = 0.0;
        std::from_chars(first, last, wide, std::chars_format::general);
        if (std::abs(wide) < 1.0) return negative ? -0.0f : 0.0f;
        return negative ? -HUGE_VALF : HUGE_VALF;
    }
    // "nan" is no number of the format.
    return result.ec == std::errc() && !std::isnan(value) ? value : 0.0f;
}

int64_t CParticleParser::ToInteger(const std::string& token)
{
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t')) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
    int64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > 0xFFFFFFFFll) value = 0x100000000ll;  // beyond every count: kept there
    }
    return negative ? -value : value;
}

bool CParticleParser::EqualsNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool CParticleParser::HasExtension(const std::string& name, const char* extension)
{
    const size_t n = std::strlen(extension);
    if (n == 0) return true;
    for (size_t start = name.size(); start-- > 0;) {
        if (start + n > name.size()) continue;
        if (EqualsNoCase(name.substr(start, n), extension)) return true;
    }
    return false;
}

bool CParticleParser::ParseVector(const char*& pos, float out[4])
{
    const char* p = pos;
    std::string token = ReadToken(p);
    if (token == "(") token = ReadToken(p);
    if (!IsNumberToken(token)) return false;
    int count = 0;
    while (IsNumberToken(token)) {
        float value;
        const char last = token.back();
        if (last == 'd' || last == 'D') {
            value = ToFloat(token.substr(0, token.size() - 1)) * kDegreesToRadians;
        } else {
            value = ToFloat(token);
        }
        // Numbers after the fourth are read and dropped.
        if (count < 4) out[count] = value;
        ++count;
        token = ReadToken(p);
    }
    // The token after the numbers went with the literal.
    if (count == 1 && token != ")") out[1] = out[2] = out[3] = out[0];
    pos = p;
    return true;
}
