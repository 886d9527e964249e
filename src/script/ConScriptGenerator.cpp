#include "script/ConScriptGenerator.h"

#include "core/Factory.h"
#include "storage/Storage.h"

int32_t CConScriptGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* script = dynamic_cast<CConsoleScript*>(resource);
    if (!script) return kResourceFailed;
    CMemoryStore& store = script->GetScriptStore();
    if (!store.IsOpen() && store.Open() != kStorageOK) return kResourceOutOfMemory;
    if (store.SetSize(item.GetSize()) != kStorageOK) return kResourceOutOfMemory;
    const int32_t result = store.CopyContents(item);
    if (result != kStorageOK) return result;
    script->SetSize(static_cast<uint32_t>(sizeof(CConsoleScript)) + store.GetSize());
    return 0;
}
