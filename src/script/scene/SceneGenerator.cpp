#include "script/scene/SceneGenerator.h"

#include "core/Factory.h"

int32_t CSceneGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* scene = dynamic_cast<CScene*>(resource);
    if (!scene) return kResourceFailed;
    return scene->ReadDescription(item);
}
