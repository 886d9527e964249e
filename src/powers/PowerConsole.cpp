#include "powers/PowerConsole.h"

#include <cstdio>

#include "core/NamedObjectCache.h"
#include "script/ScriptEngine.h"

void RunPowerLine(const std::string& line)
{
    static CNamedObjectCache<CScriptEngine> engines{"ScriptEngine"};
    CScriptEngine* engine = engines.Get();
    if (!engine) return;
    std::string errorText;
    int32_t errorArgument = 0;
    engine->ExecuteLine(line, errorText, errorArgument, nullptr);
}

std::string PowerTwoDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}
