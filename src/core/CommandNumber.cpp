#include "core/CommandNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "core/ValueList.h"
#include "platform/host/ShownText.h"

namespace {

// The argument's number, or nan when its text is not a number as a whole.
float NumberOf(const CValue& value)
{
    if (value.GetType() != kValueString) return value.AsFloat();
    const std::string text = value.ToString();
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == begin || !end || *end != '\0') return std::nanf("");
    return static_cast<float>(number);
}

}  // namespace

bool ReadCommandNumber(const CValueList& args, uint32_t index, const char* command, const char* argument,
                       ECommandNumber rule, float& out, int32_t& errorArgument)
{
    const CValue& value = args.GetAt(index);
    const float number = NumberOf(value);
    if (!std::isfinite(number)) {
        Log(kLogWarning, "\"%s\" refused: the %s \"%s\" is not a finite number.", host::CShownText(command).c_str(),
            argument, host::CShownText(value.ToString()).c_str());
    } else if (rule == ECommandNumber::kNotNegative && number < 0.0f) {
        Log(kLogWarning, "\"%s\" refused: the %s %s cannot be below 0.", host::CShownText(command).c_str(), argument,
            host::CShownText(value.ToString()).c_str());
    } else {
        out = number;
        return true;
    }
    errorArgument = static_cast<int32_t>(index) + 1;
    return false;
}
