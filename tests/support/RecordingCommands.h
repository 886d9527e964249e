#pragma once
// Recording stand-ins for the console commands a scene description becomes
// ("ropt" and "setenv" of the game's 3D engine, "loadscene" and
// "loadpackage" of the application's viewer and resource commands),
// registered in their place so that tests of the scene reader see the lines
// that reach them without building the engine or the application. Each
// call is recorded as the command word and its arguments' texts joined by
// ", "; "loadscene" answers loadSceneResult, or 1 for a file listed in
// failingFiles.
#include <set>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "core/ImplementsCommands.h"
#include "core/ValueList.h"

class CRecordingCommands : public CImplementsCommands {
public:
    int32_t RegisterCommands(CCommandSource* source) override { return source->RegisterCommandTable(kTable, this); }
    int32_t UnregisterCommands(CCommandSource* source) override { return source->UnregisterCommandTable(kTable, this); }

    int32_t Record(const char* command, const CValueList& args)
    {
        std::string line = command;
        for (uint32_t i = 0; i < args.GetCount(); ++i) {
            line += i ? ", " : " ";
            line += args.GetAt(i).ToString();
        }
        lines.push_back(line);
        if (std::string(command) == "loadscene")
            return failingFiles.count(args.GetAt(0).ToString()) ? 1 : loadSceneResult;
        return 0;
    }

    std::vector<std::string> lines;
    int32_t loadSceneResult = 0;
    std::set<std::string> failingFiles;

private:
#define ZOV_RECORD(name) \
    [](void* owner, CValueList& args, std::string&, int32_t&) { return static_cast<CRecordingCommands*>(owner)->Record(name, args); }
    static constexpr SCommandTableEntry kTable[] = {
        {"ropt", "", ZOV_RECORD("ropt")},
        {"setenv", "", ZOV_RECORD("setenv")},
        {"loadscene", "", ZOV_RECORD("loadscene")},
        {"loadpackage", "", ZOV_RECORD("loadpackage")},
        {nullptr, nullptr, nullptr},
    };
#undef ZOV_RECORD
};
