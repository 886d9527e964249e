#pragma once
// Controller maps ("Controller Map", type 0x0B02, extension "ctrl") bind
// the buttons and axes of a player's devices to commands. CControllerMap is
// the resource of one map; CControllerMapGenerator makes such resources for
// the resource manager, which finds it by its type and extension. What a map
// holds, and the reading of its file, come with the controller mapper: until
// then a map resource can be created but an item cannot be loaded into it.
#include <cstdint>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CControllerMap : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x0B02;

    CControllerMap() = default;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Holds nothing loaded yet: only the size goes back to the object's.
    void Unload() override { SetSize(static_cast<uint32_t>(sizeof(CControllerMap))); }
};

class CControllerMapGenerator : public CStdResGenerator<CControllerMap> {
public:
    static constexpr uint32_t kClassID = 16127;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Controller Map"; }
    uint16_t GetResTypeID() const override { return CControllerMap::kResTypeID; }
    const char* GetExtension() const override { return "ctrl"; }

    // Map files cannot be read yet: 2 (not supported), and the resource is
    // left as it was made.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
