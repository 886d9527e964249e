#include "script/scene/SceneGenerator.h"

#include "core/Factory.h"

namespace {
CStdObjectFactory<CSceneGenerator, CSceneGenerator::kClassID> g_sceneGeneratorFactory("CSceneGenerator",
                                                                                       "CResourceGenerator");
CFactoryCategoryTag g_sceneGeneratorCategory(g_sceneGeneratorFactory, "Resource");
}  // namespace

int32_t CSceneGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* scene = dynamic_cast<CScene*>(resource);
    if (!scene) return kResourceFailed;
    return scene->ReadDescription(item);
}
