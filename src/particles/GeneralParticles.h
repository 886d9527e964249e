#pragma once
// General particles give every particle a scene node of its own: a copy of
// the node tree of the model "model" names, moved, scaled, turned and faded
// through its node. The copies are made only by a rebuild; emission and
// death show, hide and move them, and the live, free and dying lists move
// record pointers between themselves without allocating.
#include <cstdint>
#include <list>
#include <vector>

#include "particles/ParticleSystem.h"

class CSGNode;
class CWorldNode;

class CGeneralParticles : public CAbsParticles {
public:
    static constexpr uint32_t kClassID = 16057;
    // Particles an emitter may have: each is a node tree of its own.
    static constexpr uint32_t kMaxParticles = 65536;

    struct SRecord {
        float velocity[3];
        float age;
        CWorldNode* node;  // owned by the scene graph
    };

    CGeneralParticles() = default;
    // Gives back the holder.
    ~CGeneralParticles() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsParticles::IsKindOf(classID); }

    // The scene object's hiding, then the holder follows.
    void SetHidden(bool hide) override;
    // A plain node of its own under the world root, which carries the
    // copies, then Rebuild.
    int32_t LoadDefaultModel() override;
    void Rebuild() override;
    bool UpdateParticles(float seconds) override;
    void EmitParticle(float secondsBack) override;

    // The object's node gets count copies of the model's node tree (its
    // old children released); none when the model cannot be had.
    void CloneModelNodes(uint32_t count);
    // The alpha (0 to 255) to the node's meshes and its descendants'.
    static void SetNodeAlpha(CSGNode* node, uint32_t alpha);

    const std::list<SRecord*>& GetLive() const { return mlstLive; }
    const std::list<SRecord*>& GetFree() const { return mlstFree; }
    CWorldNode* GetWorldHolder() const { return mpWorldHolder; }

private:
    CWorldNode* mpWorldHolder = nullptr;
    std::list<SRecord*> mlstLive;
    std::list<SRecord*> mlstFree;
    std::list<SRecord*> mlstDying;
    std::vector<SRecord> mRecords;
};
