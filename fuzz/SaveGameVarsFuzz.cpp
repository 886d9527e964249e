// Save blocks come from the memory card: the save-game variables must read
// any bytes without a crash, a leak, undefined behaviour or a hang. The
// input is the block. It is read into a fresh script engine ("ScriptEngine"),
// every variable the reading set is tagged and the block written; that
// block is read into another fresh engine and written again: the two
// writes must be the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Value.h"
#include "script/SaveGameVars.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"

namespace savegamevarsfuzz {

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

// Reads the bytes into a fresh engine, tags what they set and writes.
std::vector<uint8_t> ReadAndWrite(const uint8_t* data, size_t size)
{
    CScriptEngine engine;
    CClassManager* classes = GetClassManager();
    classes->RegisterObject("ScriptEngine", &engine);
    std::vector<uint8_t> copy(data, data + size);
    copy.push_back(0);  // a store over no bytes still has a buffer
    CMemoryStore in(copy.data(), static_cast<uint32_t>(size), true);
    CSaveGameVars vars;
    Check(vars.ReadVariables(in) == 0);
    std::map<std::string, CValue> set;
    engine.GetGlobalVars(set);
    for (const auto& [name, value] : set) vars.TagVariable(name);
    CMemoryStore out;
    out.Open();
    Check(vars.WriteVariables(out) == 0);
    out.SeekToStart();
    const uint8_t* bytes = out.GetDirectPointer();
    std::vector<uint8_t> written = bytes ? std::vector<uint8_t>(bytes, bytes + out.GetSize()) : std::vector<uint8_t>();
    classes->UnregisterObject("ScriptEngine");
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        return true;
    }();
    (void)ready;
    const std::vector<uint8_t> first = ReadAndWrite(data, size);
    Check(!first.empty());
    Check(ReadAndWrite(first.data(), first.size()) == first);
    return 0;
}

}  // namespace savegamevarsfuzz
