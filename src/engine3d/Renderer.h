#pragma once
// What the engine and the application ask of a renderer: start and stop,
// display modes, frames (the engine hands each panel's draw list over),
// device textures, statistics, screenshots, and the eight light slots. Its
// options ("fogenable", "bgcolor" ...) are its properties; unknown names are
// stored without effect. Registered by the application as "Renderer" while
// it exists.
#include <cstdint>
#include <span>

#include "core/PropertySet.h"
#include "core/ZOVObject.h"
#include "engine3d/DisplayMode.h"
#include "engine3d/LightSlots.h"

class CAbsSubMesh;
class CLightNode;
class CPanelDrawList;
class CTexture;

// Counters of the last finished frame.
struct SRenderStatistics {
    uint32_t meshes = 0;
    uint32_t subMeshes = 0;
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    uint32_t textures8 = 0;     // distinct 8-bit textures used
    uint32_t texturesOther = 0;
    uint32_t uploads8 = 0;      // device copies created that frame
    uint32_t uploadsOther = 0;
};

class CRenderer : public CZOVObject, public CPropertySet {
public:
    static constexpr uint32_t kClassID = 15011;

    CRenderer() = default;
    ~CRenderer() override = default;
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    virtual int32_t Initialize() = 0;
    virtual int32_t Shutdown() = 0;

    // 0 accepted, 1 refused.
    virtual int32_t SetDisplayMode(const CDisplayMode& mode) = 0;
    virtual void ReleaseDisplay() = 0;
    virtual const CDisplayMode& GetDisplayMode() const = 0;
    // None on this platform.
    virtual void* GetWindow() { return nullptr; }

    virtual void WriteScreenShot() = 0;
    virtual void ListFrameTextures() = 0;
    virtual SRenderStatistics GetStatistics() const = 0;

    // 0 with the device size in bytes, 1 on failure.
    virtual int32_t CreateDeviceTexture(CTexture* texture, uint32_t& bytes) = 0;
    virtual void ReleaseDeviceTexture(CTexture* texture) = 0;
    // Takes now the room that drawing the sub-meshes (each once in the
    // list) will need, rather than at their first draws in play. Nothing
    // for a renderer that needs none.
    virtual void ReserveDrawRoom(std::span<const CAbsSubMesh* const> subMeshes) { (void)subMeshes; }

    // Lights are read from their slots every frame.
    virtual int32_t EnableLight(CLightNode* light, bool on) { return mLightSlots.Enable(light, on); }
    virtual void UpdateLight(CLightNode*) {}
    const CLightSlots& GetLightSlots() const { return mLightSlots; }

    virtual void BeginFrame() = 0;
    virtual void DrawPanel(const CPanelDrawList& list) = 0;
    virtual void EndFrame() = 0;
    // Outside a frame: the whole screen (colour and depth) cleared to the
    // colour (red, green, blue, alpha from 0 to 1) and shown at once. A
    // renderer without a screen of its own has nothing to clear.
    virtual void ClearAndSwap(const float (&colour)[4]) { (void)colour; }

protected:
    CLightSlots mLightSlots;
};
