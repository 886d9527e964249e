// Save bodies come from the memory card, which is outside data: every
// reader of a body must take any bytes without a crash, undefined behaviour
// or a hang, and never read past the body. The input is the body, held in
// a buffer of exactly its size. It is read by ReadSaveGame (with mission
// statistics and save-game variables behind it, a script engine receiving
// the variables), IsSaveSlotInUse, GetSaveSlotName, GetSaveSlotMission and
// RenameSaveGame. A body that is not a version 1 or 2 body in use restores
// nothing; renaming any but a version 2 body leaves it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Value.h"
#include "gameflow/MissionStats.h"
#include "gameflow/SaveGame.h"
#include "script/SaveGameVars.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"

namespace savebodyfuzz {

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

std::vector<uint8_t> Contents(CMemoryStore& store)
{
    const uint32_t position = store.GetPosition();
    store.SeekToStart();
    const uint8_t* bytes = store.GetDirectPointer();
    std::vector<uint8_t> all = bytes ? std::vector<uint8_t>(bytes, bytes + store.GetSize()) : std::vector<uint8_t>();
    store.Seek(position);
    return all;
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
    if (size > 0x10000) return 0;
    // Exactly the body's bytes, so that a read past them is seen.
    std::unique_ptr<uint8_t[]> body(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(body.get(), data, size);
    const bool readable = size >= 2 && (data[0] == 1 || data[0] == 2) && data[1] == 1;

    CScriptEngine engine;
    CClassManager* classes = GetClassManager();
    classes->RegisterObject("ScriptEngine", &engine);
    CMissionStats stats;
    stats.SetMissionComplete("m01", 2);
    CSaveGameVars variables;
    {
        CMemoryStore store(body.get(), static_cast<uint32_t>(size), true);
        std::string name = "kept";
        const int32_t result = ReadSaveGame(name, store, &variables, &stats);
        if (!readable) {
            Check(result == 1);
            Check(name == "kept");
            Check(stats.GetRecordCount() == 1);
            std::map<std::string, CValue> set;
            engine.GetGlobalVars(set);
            Check(set.empty());
        }
        const uint8_t inUse = IsSaveSlotInUse(store);
        Check(size >= 2 && (data[0] == 1 || data[0] == 2) ? inUse == data[1] : inUse == 0);
        std::string text = "x";
        GetSaveSlotName(text, store);
        if (size < 1 || data[0] != 2) Check(text.empty());
        Check(text.size() < size + 1);
        text = "x";
        GetSaveSlotMission(text, store);
        if (size < 1 || data[0] != 2) Check(text.empty());
    }
    {
        CMemoryStore owned;
        owned.Open();
        if (size) owned.Write(data, static_cast<uint32_t>(size));
        const int32_t result = RenameSaveGame(owned, "Renamed");
        if (size < 1 || data[0] != 2) {
            Check(result == 0);
            Check(Contents(owned) == std::vector<uint8_t>(data, data + size));
        } else if (result == 0) {
            std::string name;
            GetSaveSlotName(name, owned);
            Check(name == "Renamed");
            Check(IsSaveSlotInUse(owned) == 1);
        }
    }
    classes->UnregisterObject("ScriptEngine");
    return 0;
}

}  // namespace savebodyfuzz
