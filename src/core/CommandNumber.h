#pragma once
// The number a console command reads from one of its arguments. A number
// that is not finite (nan, inf, or a text such as 1e40 that no float holds)
// would be stored and then used by everything that reads the setting, and an
// amount that cannot be negative (a time, distance, radius, rate or count)
// makes no sense below 0: both are refused with one line naming the command
// and the argument, the argument's number is set for the usage error, and
// the command changes nothing.
#include <cstdint>

class CValueList;

enum class ECommandNumber : uint8_t {
    kAny,          // any finite number
    kNotNegative,  // a finite number of 0 or more
};

// The argument at `index` (zero-based) as a number in `out`; false, after
// the refusal line, when it is not one the rule accepts (`errorArgument`
// then holds index + 1 and the caller answers kCommandSyntaxError).
bool ReadCommandNumber(const CValueList& args, uint32_t index, const char* command, const char* argument,
                       ECommandNumber rule, float& out, int32_t& errorArgument);
