#pragma once
// The resource generator of scene descriptions ("Scene", type 3842,
// extension "scene"): it reads a description into a scene's properties
// without applying it.
#include <cstdint>

#include "script/scene/Scene.h"
#include "storage/ResourceGenerator.h"

class CSceneGenerator : public CStdResGenerator<CScene> {
public:
    static constexpr uint32_t kClassID = 16043;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Scene"; }
    uint16_t GetResTypeID() const override { return CScene::kResTypeID; }
    const char* GetExtension() const override { return "scene"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
