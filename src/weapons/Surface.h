#pragma once
// A flat surface placed in the world (a sheet of water): a mesh object in a
// scene graph of its own ("surface<Net ID>", drawn at order 300, marked as
// water) with a word of behaviour flags. The flags say whether the
// collision task knows it as a surface, whether the surface controller
// updates it every frame and hands it every panel draw, and (for the kinds
// derived from it) how it draws. Only ever a base: no class record makes
// one. The surface leaves the collision task and destroys its scene graph
// when it goes.
#include <cstdint>

#include "core/NamedObjectCache.h"
#include "engine3d/PanelDrawEvent.h"
#include "god/AbsMeshObject.h"

class CAbs3DEngine;
class CCollisionTask;

class CSurface : public CAbsMeshObject {
public:
    static constexpr uint32_t kClassID = 16186;
    static constexpr uint32_t kDrawOrder = 300;
    enum : uint32_t {
        kCollision = 1,       // known to the collision task as a surface
        kUpdate = 2,          // the controller calls Update every frame
        kPanelDraw = 4,       // the controller calls OnPanelDraw
        kCollidableMark = 8,  // the model node's collidable mark
        kScroll = 32,
        kTrack = 64,
        kAdditive = 128,
    };

    CSurface() = default;
    ~CSurface() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsMeshObject::IsKindOf(classID); }

    // Its own model and mesh nodes as the root of its own scene graph, then
    // the mesh. 0; 1 when the node classes cannot be made.
    int32_t LoadDefaultModel() override;
    // Leaves the collision task and destroys the scene graph first.
    void Cleanup() override;
    // The collision rule: the node marks follow flags 1 and 8, and the
    // collision task knows the surface while flag 1 is set.
    void RebuildMesh() override;

    // Sets or clears the mask bits; false when they already were so (all
    // set for on, not all set for off).
    virtual bool SetFlag(uint32_t mask, bool on);
    // One frame of game milliseconds; false when the surface has finished.
    virtual bool Update(float ms) { (void)ms; return true; }
    virtual void OnPanelDraw(CPanelDrawEvent& event, CPanelDrawSource* source) { (void)event; (void)source; }
    // Tells the collision task that the geometry changed.
    virtual void Refresh();
    virtual void AddBuiltinPropertyNames(CPropertyNameSet& names) = 0;

    uint32_t GetFlags() const { return mFlags; }
    bool HasFlag(uint32_t mask) const { return (mFlags & mask) == mask; }
    // The scene graph's Net ID (0 before the model is made).
    uint32_t GetScenegraphNetID() const { return mScenegraphNetID; }

protected:
    CCollisionTask* GetCollisionTask();

private:
    void Detach();

    uint32_t mFlags = 0;
    uint32_t mScenegraphNetID = 0;
    CNamedObjectCache<CCollisionTask> mCollisionTask{"CollisionTask"};
    CNamedObjectCache<CAbs3DEngine> mEngine{"3DEngine"};
};
