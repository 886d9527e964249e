#pragma once
// A script engine that keeps the lines it is asked to run instead of
// running them (each answers 0), for tests of what a subsystem says on the
// console; its global variables work as the real engine's.
#include <string>
#include <vector>

#include "script/ScriptEngine.h"

class CRecordingScriptEngine : public CScriptEngine {
public:
    int32_t ExecuteLine(const std::string& line, std::string&, int32_t&, const CValueList*) override
    {
        lines.push_back(line);
        return 0;
    }
    // The lines since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    std::vector<std::string> lines;
};
