#include "common/ToolArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

bool IsHelpArgument(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

namespace {

// The value of one digit in base 10 or 16, or -1.
int DigitValue(char c, uint64_t base)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A bound for a message, in plain digits ("0.000001", "24000").
std::string ShortNumber(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string shown = text;
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

}  // namespace

bool ParseWholeNumber(std::string_view option, std::string_view text, uint64_t min, uint64_t max, uint64_t& value,
                      std::string* error, bool hexadecimal)
{
    uint64_t base = 10;
    std::string_view digits = text;
    if (hexadecimal && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint64_t result = 0;
    bool ok = !digits.empty();
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            ok = false;
            break;
        }
        if (result > (UINT64_MAX - uint64_t(digit)) / base) {
            ok = false;  // beyond 64 bits: out of every range
            break;
        }
        result = result * base + uint64_t(digit);
    }
    if (ok && result >= min && result <= max) {
        value = result;
        return true;
    }
    if (error)
        *error = std::string(option) + " takes a whole number" +
                 (hexadecimal ? " (decimal, or hexadecimal after 0x)" : "") + " from " + std::to_string(min) +
                 " to " + std::to_string(max) + ", not \"" + std::string(text) + "\"";
    return false;
}

bool ParseRealNumber(std::string_view option, std::string_view text, double min, double max, double& value,
                     std::string* error)
{
    const std::string whole(text);
    // strtod alone would take leading blanks, "nan", "inf" and hexadecimal.
    bool ok = !whole.empty() && whole.find_first_not_of("0123456789.eE+-") == std::string::npos;
    double result = 0;
    if (ok) {
        errno = 0;
        char* end = nullptr;
        result = std::strtod(whole.c_str(), &end);
        ok = errno == 0 && end == whole.c_str() + whole.size() && std::isfinite(result) && result >= min &&
             result <= max;
    }
    if (ok) {
        value = result;
        return true;
    }
    if (error)
        *error = std::string(option) + " takes a number from " + ShortNumber(min) + " to " + ShortNumber(max) +
                 ", not \"" + whole + "\"";
    return false;
}

std::string OptionalSingleArgument(int argc, char** argv, const std::string& fallback, const char* what)
{
    std::string name = fallback;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (LooksLikeOption(arg)) throw SToolUsageError{"unknown option " + arg};
        if (++positional > 1) throw SToolUsageError{std::string("one ") + what + " at most"};
        name = arg;
    }
    return name;
}

int RunTool(const char* toolName, const char* usage, int argc, char** argv, const std::function<int()>& body)
{
    try {
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) == "--") break;
            if (IsHelpArgument(argv[i])) {
                std::fputs(usage, stdout);
                return kToolOK;
            }
        }
        return body();
    } catch (const SToolUsageError& wrong) {
        if (!wrong.message.empty()) std::fprintf(stderr, "%s: %s\n", toolName, wrong.message.c_str());
        std::fputs(usage, stderr);
        return kToolUsage;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", toolName);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", toolName, failure.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", toolName);
    }
    return kToolSoftware;
}
