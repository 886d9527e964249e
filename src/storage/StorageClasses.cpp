// The storage folder's registration objects (see ClassRegistration.h): the
// resource generators with their category, and the resource manager's cache
// pool, made during the start-up so that caching never allocates later.
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "storage/BinaryBlob.h"
#include "storage/ResourceManager.h"
#include "storage/VRMLGenerator.h"

void EnlistStorageClasses()
{
    static CStdObjectFactory<CBinGenerator, CBinGenerator::kClassID> binGenerator("CBinGenerator",
                                                                                  "CResourceGenerator");
    static CFactoryCategoryTag binGeneratorCategory(binGenerator, "Resource");
    static CStartupCall cachePool([] { CResourceManager::GetCachePoolInfo(); });
    static CStdObjectFactory<CVRMLGenerator, CVRMLGenerator::kClassID> vrmlGenerator("CVRMLGenerator",
                                                                                    "CResourceGenerator");
    static CFactoryCategoryTag vrmlGeneratorCategory(vrmlGenerator, "Resource");
}
