#include "common/ToolArguments.h"

#include <cstdio>
#include <exception>
#include <new>

bool IsHelpArgument(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

bool ParseWholeNumber(std::string_view option, std::string_view text, uint64_t min, uint64_t max, uint64_t& value,
                      std::string* error)
{
    uint64_t result = 0;
    bool ok = !text.empty();
    for (const char c : text) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        const uint64_t digit = uint64_t(c - '0');
        if (result > (UINT64_MAX - digit) / 10) {
            ok = false;  // beyond 64 bits: out of every range
            break;
        }
        result = result * 10 + digit;
    }
    if (ok && result >= min && result <= max) {
        value = result;
        return true;
    }
    if (error)
        *error = std::string(option) + " takes a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not \"" + std::string(text) + "\"";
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
    return kToolFailed;
}
