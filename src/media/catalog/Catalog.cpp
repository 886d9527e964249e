#include "media/catalog/Catalog.h"

#include "core/ClassManager.h"
#include "media/catalog/CatalogManager.h"
#include "storage/MemoryStore.h"

CCatalog::~CCatalog() { mItems.clear(); }

void CCatalog::Unload() { mItems.clear(); }

int32_t CCatalogGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* catalog = dynamic_cast<CCatalog*>(resource);
    if (!catalog) return 1;
    CCatalogManager* manager = FindNamedObject<CCatalogManager>("CatalogMgr");
    if (!manager) return 1;
    if (item.HasDirectAccess() || !item.IsOpen()) return manager->ReadCatalog(item, *catalog);
    // The reader takes lines straight from memory: a store without direct
    // access is copied whole, with a 0 byte after its end.
    CMemoryStore copy;
    copy.Open();
    item.SeekToStart();
    const uint8_t end = 0;
    if (copy.CopyFrom(item, kCopyAll) != 0 || copy.Write(&end, 1) != 0) return 100;
    copy.SeekToStart();
    return manager->ReadCatalog(copy, *catalog);
}
