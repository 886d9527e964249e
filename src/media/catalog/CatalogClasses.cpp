// The catalog folder's registration objects (see ClassRegistration.h).
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "media/catalog/Catalog.h"

void EnlistMediaCatalogClasses()
{
    static CStdObjectFactory<CCatalogGenerator, CCatalogGenerator::kClassID> catalogGenerator("CCatalogGenerator",
                                                                                           "CResourceGenerator");
    static CFactoryCategoryTag catalogGeneratorCategory(catalogGenerator, "Resource");
}
