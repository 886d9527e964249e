// Class files come from outside: any bytes must be read (or refused)
// without a crash, a leak, undefined behaviour or a walk that never ends,
// first from a memory store, then from a class library holding them as its
// one "q8tn" item (read twice, so the class is also read again in place).
// Every script class bound must then create its objects (or refuse) and
// answer its kind tests, defaults and variables.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzScratch.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "god/GameObject.h"
#include "god/GameObjectDB.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "script/classes/Metabase.h"
#include "script/classes/ScriptClass.h"
#include "storage/MemoryStore.h"

namespace classfilefuzz {

namespace {
std::filesystem::path g_root;

void SetUpOnce()
{
    SetLogEcho(0);
    EnlistProgramClasses();
    RegisterStaticClasses();
    g_root = MakeFuzzScratch("zov-classfuzz");
    SetStorageMedium(kMediumHost);
    SetHostRoot(g_root);
    // One database for every run (its tables are large to set up); each
    // run's script classes leave it with their objects.
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
}

uint32_t Exercise(CMetabase& metabase, CClassInfo* classInfo)
{
    if (!classInfo) return 0;
    uint32_t sink = classInfo->GetNativeClassID();
    sink += classInfo->FindVariable("x") != nullptr;
    CValue value;
    sink += metabase.GetClassVariable(classInfo->GetName(), "x", value);
    CGOBCreateArgs args("fuzzed");
    for (CZOVObjCreateArgs* creation : {static_cast<CZOVObjCreateArgs*>(&args), static_cast<CZOVObjCreateArgs*>(nullptr)}) {
        CZOVObject* object = GetClassManager()->CreateObjectByName(classInfo->GetName(), creation);
        if (!object) continue;
        sink += object->GetClassID() + object->IsKindOf(0x0F002712) + object->IsKindOf(226000);
        if (auto* gameObject = dynamic_cast<CGameObject*>(object)) sink += gameObject->GetProperty("x").IsEmpty();
        if (!creation) GetClassManager()->DestroyObject(object);
    }
    return sink;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetUpOnce(), true);
    (void)ready;
    if (size > (1u << 16)) return 0;

    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> pack;
    if (!BuildPackFile({{"a.q8tn", bytes, 0, 0}}, {}, pack)) return 0;
    {
        std::ofstream file(g_root / "lib.pak", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        if (!file) __builtin_trap();
    }

    uint32_t sink = 0;
    {
        CMetabase metabase;
        StartMetabase(metabase);
        CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        CClassInfo* classInfo = nullptr;
        if (metabase.ReadClassFile(store, classInfo) == 0) sink += Exercise(metabase, classInfo);
        for (int pass = 0; pass < 2; ++pass) {
            sink += metabase.LoadClassLibraries("lib.pak", true, true);
            metabase.RebindScriptClasses();
        }
        if (classInfo) sink += Exercise(metabase, metabase.FindClass(classInfo->GetName()));
    }
    volatile uint32_t keep = sink;
    (void)keep;
    return 0;
}

}  // namespace classfilefuzz
