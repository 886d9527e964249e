#pragma once
// The 3D engine as every caller sees it (looked up as "3DEngine"): named
// scene graphs in a draw list ordered by priority, the roots of the fixed
// graphs, the two panels with their cameras and views, light hand-over to
// the renderer, the renderer itself, and the list of visible mesh nodes. It
// is the source of the panel-draw events (sinks are called in the order of
// their addresses; changes during a send apply after it).
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZOVObject.h"
#include "engine3d/PanelDrawEvent.h"
#include "geometry/math/Vector3.h"

class CCameraNode;
class CLightNode;
class CViewport;
class CMeshNode;
class CRenderer;
class CResourceManager;
class CScenegraph;
class CSGNode;

class CAbs3DEngine : public CZOVObject, public CPanelDrawSource {
public:
    static constexpr uint32_t kClassID = 15000;

    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // --- Scene graphs ---
    // A new scene graph object of that name in the game database, with root
    // as its root (a new root node when none); with add, filed in the draw
    // list by descending priority (equal priorities in creation order).
    // None when the database refuses it.
    virtual CScenegraph* CreateScenegraph(CSGNode* root, const std::string& name, uint32_t priority, bool add) = 0;
    // The engine's graph of that name (as created, any case); none when absent.
    virtual CScenegraph* FindScenegraph(const std::string& name) const = 0;
    // Forgets a graph (it is going); nothing when unknown.
    virtual void RemoveScenegraph(CScenegraph* graph) = 0;
    // The graphs to draw, highest priority first.
    virtual const std::vector<CScenegraph*>& GetDrawList() const = 0;

    // --- Roots of the fixed graphs ---
    virtual CSGNode* GetWorldRootNode() const = 0;
    virtual CSGNode* GetDynamicRootNode() const = 0;
    virtual CSGNode* GetEnvironmentRoot() const = 0;
    virtual CSGNode* GetFinalRootNode() const = 0;
    virtual CSGNode* GetBannerRootNode() const = 0;
    // Panels 0 and 1 are the players' (split screen); panel 2 always covers
    // the whole display, has no camera and draws only its own two graphs
    // over the players' panels (full-screen pages, the screen console).
    static constexpr uint32_t kNumPlayerPanels = 2;
    static constexpr uint32_t kFullScreenPanel = 2;
    // None for a panel beyond the full-screen one.
    virtual CSGNode* GetPanelOverlayRoot(uint32_t panel) const = 0;
    virtual CSGNode* GetPanelSceneRoot(uint32_t panel) const = 0;
    CSGNode* GetMainOverlayRoot() const { return GetPanelOverlayRoot(0); }
    CSGNode* GetViewportRoot(uint32_t index) const { return GetPanelOverlayRoot(index); }

    // --- Panels ---
    // The panel's viewport with its view brought up to date; none for a
    // panel beyond the full-screen one.
    virtual CViewport* GetViewport(uint32_t panel) = 0;
    CViewport* GetMainViewport() { return GetViewport(0); }
    // The panel looks through the camera (the viewport holds a reference);
    // ignored for any but the players' panels.
    virtual void SetViewportCamera(CCameraNode* camera, uint32_t panel) = 0;
    // Active players' panels.
    virtual uint32_t CountActiveViewports() const = 0;
    // The world point lies in the frustum of an active player's viewport.
    virtual bool IsPointInViewport(const CVector3& point) = 0;
    // One panel covers the display, two split it into a top (panel 0) and a
    // bottom half (panel 1). 0, or 1 for another count (nothing changes).
    virtual int32_t SetNumPanels(uint32_t count) = 0;
    // Lays the active panels out on a display of that size (the full-screen
    // panel takes all of it).
    virtual void LayoutPanels(uint32_t width, uint32_t height) = 0;

    // --- Lights, forwarded to the renderer (1 without one) ---
    virtual int32_t EnableLight(CLightNode* light, bool on) = 0;
    virtual void UpdateLight(CLightNode* light) = 0;
    // For a light node: EnableLight(node, not hidden) / EnableLight(node, false).
    virtual int32_t AddNode(CSGNode* node) = 0;
    virtual int32_t RemoveNode(CSGNode* node) = 0;

    // --- Renderer ---
    virtual void SetRenderer(CRenderer* renderer) = 0;
    virtual void ClearRenderer() = 0;
    virtual CRenderer* GetRenderer() const = 0;
    // Gives every texture the resource manager holds its device copy on the
    // renderer now (a mission's load), rather than at its first draw in
    // play. The number of copies made.
    uint32_t UploadResidentTextures(const CResourceManager& resources);
    // Has the renderer take the room its draws will need for every sub-mesh
    // the resource manager holds (meshes, and models' own meshes) and every
    // mesh in the engine's graphs, shown or hidden, rather than at their
    // first draws in play. The number of distinct sub-meshes seen.
    uint32_t ReserveDrawRoomForLoadedMeshes(const CResourceManager& resources);
    virtual void SetRenderingEnabled(bool on) = 0;
    virtual bool IsRenderingEnabled() const = 0;

    // Every mesh node of every enabled graph of the engine, walking each from
    // its root and skipping hidden nodes with their subtrees (all levels).
    virtual void GetVisibleMeshNodes(std::vector<CMeshNode*>& list) const = 0;

    // Distances compared against level-of-detail ranges are divided by it.
    virtual void SetLODFactor(float factor) = 0;
    virtual float GetLODFactor() const = 0;
    // Height of the eye for infinite graphs (the scene's "envoffset").
    virtual void SetEnvironmentOffset(float offset) = 0;
    virtual float GetEnvironmentOffset() const = 0;
};
