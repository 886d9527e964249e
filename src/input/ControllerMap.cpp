#include "input/ControllerMap.h"

#include "core/Factory.h"
#include "storage/Storage.h"

namespace {
CStdObjectFactory<CControllerMapGenerator, CControllerMapGenerator::kClassID> g_controllerMapGeneratorFactory(
    "CControllerMapGenerator", "CResourceGenerator");
CFactoryCategoryTag g_controllerMapGeneratorCategory(g_controllerMapGeneratorFactory, "Resource");
}  // namespace

int32_t CControllerMapGenerator::ReadResource(CResourceManager*, CResource*, CStorage&, CPackage*, uint8_t)
{
    return kStorageNotSupported;
}
