#pragma once
// Fast particles draw a whole emitter as one dynamic sub-mesh: each particle
// is a copy of a small template model ("default.pmdl" unless "model" names
// another) whose vertex positions and colours are rewritten in place every
// frame. CAbsFastParticles owns the nodes and the sub-mesh: the object's
// model node under the world root carries the mesh node (local space), or a
// holder node that follows the emitter's position without its rotation
// carries it (world space). CFastParticles fills, moves and fades the
// copies, and turns them to the camera when the template is a sprite.
#include <cstdint>
#include <vector>

#include "particles/ParticleSystem.h"

class CAbsMesh;
class CAbsSubMesh;
class CMeshNode;
class CModelNode;
class CWorldNode;

// The first mesh of a template instance: its own (a model node's first
// level), or that of the first mesh node below it.
CAbsMesh* ParticleFirstMesh(CWorldNode* instance);

class CAbsFastParticles : public CAbsParticles {
public:
    static constexpr uint32_t kClassID = 16150;

    CAbsFastParticles() = default;
    // Gives back the holder node and the mesh node.
    ~CAbsFastParticles() override;

    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsParticles::IsKindOf(classID);
    }

    // A newly emitted particle's starting geometry and colour.
    virtual void ResetParticle(uint32_t index) = 0;
    // Lays the sub-mesh out for the whole pool.
    virtual void BuildGeometry() = 0;

    // The scene object's hiding, then the holder follows.
    void SetHidden(bool hide) override;
    // The object's model node with the particles' mesh node under it, then
    // Rebuild; 100 when a node cannot be made.
    int32_t LoadDefaultModel() override;
    // Stores the volume and sets the bounds again.
    void SetEmitterVolume(bool ellipsoid, float width, float height, float depth) override;
    // The unlit flag of the particles' material.
    void ApplySelfIllumination() override;

    // The bound around the node origin: the volume's diagonal, or the
    // distance the particles travel, plus the template's own radius.
    void UpdateBounds();

    CAbsSubMesh* GetSubMesh() const { return mpSubMesh; }
    CMeshNode* GetMeshNode() const { return mpMeshNode; }
    CModelNode* GetWorldHolder() const { return mpWorldHolder; }

protected:
    // Hangs the mesh node under the holder (world space, the holder made
    // on first need) or under the object's node.
    void PlaceMeshNode();
    // The node the particles' coordinates are relative to.
    CSGNode* ReferenceNode() const;

    CWorldNode* mpModelInstance = nullptr;
    CAbsSubMesh* mpTemplateSubMesh = nullptr;
    const float* mpTemplateVertices = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CAbsSubMesh* mpSubMesh = nullptr;
    CModelNode* mpWorldHolder = nullptr;
};

class CFastParticles : public CAbsFastParticles {
public:
    static constexpr uint32_t kClassID = 16053;
    // Vertices a pool may have: indices are 16-bit.
    static constexpr uint64_t kMaxPoolVertices = 65536;

    // One particle's state, as read back from the pool.
    struct SParticle {
        float position[3];  // local to the emitter, or world in world space
        float scale;
        float velocity[3];
        float age;
        bool alive;
    };

    CFastParticles() = default;
    // Frees the pool and gives back the template instance.
    ~CFastParticles() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsFastParticles::IsKindOf(classID);
    }

    // Camera-facing copies for the panel (sprite templates only).
    void PrepareView(const CPanelDrawEvent& event) override;
    // The pool and geometry for the model and count (nothing while paused
    // but a note; nothing when the model cannot be had; neither pool nor
    // geometry, with a warning, when the pool's vertices would not fit
    // 16-bit indices).
    void Rebuild() override;
    bool UpdateParticles(float seconds) override;
    void EmitParticle(float secondsBack) override;
    void ResetParticle(uint32_t index) override;
    void BuildGeometry() override;

    bool HasPool() const { return mbHasPool; }
    // The state of particle index (below the pool size).
    SParticle GetParticle(uint32_t index) const;
    uint32_t GetPoolSize() const { return mulPoolSize; }
    bool IsBillboard() const { return mbBillboard; }
    // Vertices per particle (the template's).
    uint32_t GetTemplateVertexCount() const;

private:
    // The pool's arrays for the count, every particle dead.
    void AllocatePool(uint32_t count);
    // The state pass over the live particles: ages, deaths, motion, scales,
    // and each particle's colour and turn for the vertex writes.
    void StepState(float seconds, const CVector3& gravityStep, bool fades, bool turns);
    // The vertices of the live particles from the state pass's results:
    // the template turned about local Y, scaled and moved to the particle.
    void WriteTurnedCopies(const CVector3& emitter);
    // The colours of the live particles from the state pass's results.
    void WriteColours();
    // The template turned by basis (times each particle's spin), scaled
    // and moved to each live particle.
    void WriteBillboards(const CMatrix3& basis, const CVector3& emitter);
    // Collapses a dead particle's vertices to the origin.
    void Collapse(uint32_t index);

    // Per particle, one array per quantity, padded to whole groups of
    // kLanes whose extra particles never live; a live particle's lane of
    // mAlive has every bit set.
    static constexpr uint32_t kLanes = 4;
    uint32_t mulPoolSize = 0;
    std::vector<float> mPosX, mPosY, mPosZ, mVelX, mVelY, mVelZ, mScale, mAge;
    std::vector<int32_t> mAlive;
    // The state pass's results for the vertex writes.
    std::vector<float> mCos, mSin;
    std::vector<uint32_t> mColour;
    bool mbHasPool = false;
    bool mbBillboard = false;
    bool mbAdditiveMaterial = false;
    // The last rebuild refused a pool too large for its indices: emissions
    // do not ask for the default model again.
    bool mbPoolRefused = false;
};
