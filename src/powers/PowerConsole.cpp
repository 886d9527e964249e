#include "powers/PowerConsole.h"

#include <cstdio>

#include "core/NamedObjectCache.h"
#include "script/ScriptEngine.h"

namespace {
// Made with the program rather than at its first use in play.
CNamedObjectCache<CScriptEngine> gPowerLineEngines("ScriptEngine");
}  // namespace
void RunPowerLine(const std::string& line)
{
    CNamedObjectCache<CScriptEngine>& engines = gPowerLineEngines;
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
