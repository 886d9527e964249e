#pragma once
// CParticleModel runs one particle system script: it owns the particles'
// storage (a ring of count slots, each the model script's particle
// variables), runs the script's operation lists when particles are created
// and every frame, emits the particles of its child system, plays the
// system's animation into its property singles, and fills its sub-mesh with
// the particles as quads, lines or sprites. The operations themselves run in
// the platform models (CParticleModelSTD), through the list hooks.
#include <cstdint>
#include <vector>

#include "engine3d/SGGameObject.h"
#include "geometry/math/Matrix3.h"
#include "particles/script/ParticleModelScript.h"
#include "particles/script/ParticleSystemScript.h"

class CAbsSubMesh;
class CAnimatedMesh;
class CCameraView;
class CMeshNode;
class CParticlePlayer;
class CParticleSystemScript;
class CRandom;

// The names the runtime reads, in slot order.
enum : uint32_t {
    kReservedColor,
    kReservedLight,
    kReservedScale,
    kReservedU,
    kReservedV,
    kReservedPos,
    kReservedSpin,
    kReservedEnd,
    kReservedEndClr,
    kReservedEmit,
    kReservedFace,
    kReservedUp,
    kReservedCount,
};

class CParticleModel : public CSGGameObject {
public:
    static constexpr uint32_t kClassID = 16166;

    enum : uint32_t {
        kPlaying = 1,
        kInitOnceDone = 2,
        kQuadsVisible = 0x20000000u,
        kStorageStale = 0x80000000u,
        // Inside its own Update or BuildViewGeometry: systems that lead back
        // to themselves through children and globals (a script reloaded in
        // place can make them) are not entered again.
        kInUpdate = 0x40000000u,
        kInView = 0x10000000u,
    };
    // Bursts never create more particles than this (no count is larger).
    static constexpr uint32_t kMaxBurst = 65536;

    CParticleModel();
    ~CParticleModel() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CSGGameObject::IsKindOf(classID);
    }
    // A model node holding one mesh node with one sub-mesh; 0, or 1 when
    // the node classes cannot be made.
    int32_t LoadDefaultModel() override;

    // Per-view preparation of quads facing the view's camera; then the
    // globals model of the system's globals system and the child model.
    virtual void BuildViewGeometry(const CCameraView* view, uint32_t panel);
    // One frame; false when the model has ended.
    virtual bool Update(float seconds);
    // Sub-mesh for the system's primitive and count, and its material.
    virtual void BuildGeometry();
    virtual void BeginOps(const CParticleOpList&) {}
    virtual void EndOps(const CParticleOpList&) {}
    virtual void RunOps(const CParticleOpList&, uint32_t /*particle*/, uint32_t /*base*/) {}
    // The list over the n particle slots given, one operation at a time
    // over all of them; called only for lists where that order gives what
    // one particle at a time would (see RunsListWise).
    virtual void RunOpsOver(const CParticleOpList& list, const uint32_t* particles, uint32_t n);
    virtual void RunInitOnce();
    virtual void Advance();
    virtual void Step();
    virtual void EmitFromParent(uint32_t parentParticle, int32_t& pending);
    virtual void CreateParticles(uint32_t n);
    virtual void BindParentOps(CParticleOpList&) {}
    virtual void BindGlobalOps(CParticleOpList&) {}
    virtual void BindReservedNames();

    void SetSystem(CParticleSystemScript* system);
    void Play();
    void Stop();
    void Reset();
    void ResizeStorage();
    // The storage made again now when it no longer matches the system
    // (otherwise at the next run).
    void RefreshStorage() { EnsureStorage(); }

    // --- State read by the kernels, the owner and tests ---
    CParticleSystemScript* GetSystem() const { return mpSystem; }
    CParticleModelScript* GetScript() const { return mpSystem ? mpSystem->mpModel : nullptr; }
    CParticleModel* GetParent() const { return mpParent; }
    CParticleModel* GetChild() const { return mpChild; }
    CParticlePlayer* GetPlayer() const { return mpPlayer; }
    CAbsSubMesh* GetSubMesh() const { return mpSubMesh; }
    uint32_t GetFlags() const { return mulFlags; }
    uint32_t GetNextSlot() const { return mulNextSlot; }
    float GetLife() const { return mfLife; }
    std::vector<SParticleVector>& GetParticleData() { return mParticleData; }
    std::vector<SParticleVector>& GetSingles() { return mSingles; }
    std::vector<uint16_t>& GetParentIndex() { return mParentIndex; }
    void SetFrameTime(float seconds) { mfFrameTime = seconds; }
    float GetFrameTime() const { return mfFrameTime; }
    void SetEmitter(const float pos[3], const float normal[3]);
    const float* GetEmitterPos() const { return mvEmitterPos; }
    const float* GetEmitterNormal() const { return mvEmitterNormal; }
    // The count the storage was made for.
    uint32_t GetStorageCount() const { return mulStorageCount; }
    uint32_t GetStorageVars() const { return mulStorageVars; }

    // One draw of "Random" in [0, 1) (0 without it); "Random" is looked up
    // once for every model, again while it is missing.
    static float DrawUnit();
    static CRandom* GetRandom();

protected:
    // Storage made again when stale or when it no longer matches the
    // system's count or the model script's variable counts.
    void EnsureStorage();
    bool StorageMatches() const;
    // True when every operation of the update list writes only the
    // particle's own variables and draws no random numbers, and the child
    // emission writes no single: then no particle's step reads what another
    // particle's step wrote, and the list may run operation by operation.
    bool RunsListWise(const CParticleOpList& list) const;

    CParticleSystemScript* mpSystem = nullptr;
    CParticlePlayer* mpPlayer = nullptr;
    std::vector<SParticleVector> mParticleData;
    std::vector<uint16_t> mParentIndex;
    std::vector<SParticleVector> mSingles;
    uint32_t mulNextSlot = 0;
    float mfMin = 0.0f;
    float mfMax = 0.0f;
    float mfFrequency = 0.0f;
    float mfLife = 0.0f;
    int32_t mlReservedVar[kReservedCount];
    int32_t mlReservedSingle[kReservedCount];
    float mfFrameTime = 0.0f;
    float mfElapsed = 0.0f;
    uint32_t mulFlags = kQuadsVisible;
    int32_t mulPendingChildren = 0;
    CParticleModel* mpParent = nullptr;
    CParticleModel* mpChild = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CAnimatedMesh* mpMesh = nullptr;
    CAbsSubMesh* mpSubMesh = nullptr;
    CMatrix3 mFacing;
    float mvEmitterPos[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mvEmitterNormal[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Count and variable count of the storage as made.
    uint32_t mulStorageCount = 0;
    uint32_t mulStorageVars = 0;

private:
    // The value of reserved name k for particle slot i: the particle
    // variable when there is one, else the single; none when neither.
    SParticleVector* Reserved(uint32_t k, uint32_t base);
    bool HasReserved(uint32_t k) const { return mlReservedVar[k] >= 0 || mlReservedSingle[k] >= 0; }
    SParticleVector* ReservedSingle(uint32_t k);
    // A reserved name's place, found once for a whole build: the particle
    // variable when it lies within the storage, else the single.
    struct SRef {
        SParticleVector* single;
        int32_t var;
        SParticleVector* At(SParticleVector* data, uint32_t base) const
        {
            return var >= 0 ? &data[base + static_cast<uint32_t>(var)] : single;
        }
    };
    SRef RefOf(uint32_t k);
    // The same place as a first vector and a step between particle slots:
    // a step of 0 for the single, no first vector for neither.
    struct SStride {
        SParticleVector* first;
        size_t stride;
        SParticleVector& At(uint32_t i) const { return first[i * stride]; }
    };
    SStride StrideOf(const SRef& ref, SParticleVector* data) const
    {
        return ref.var >= 0 ? SStride{data + ref.var, mulStorageVars} : SStride{ref.single, 0};
    }
    // The frame step of Update, entered once at a time.
    bool UpdateOnce(float seconds);
    // The child emission of particle slot i after its update operations.
    void EmitChildren(uint32_t i, uint32_t base);
    void SetupGeometry();
    // Particles the sub-mesh has room for (its arrays follow the system's
    // count, the storage may still hold the previous one).
    uint32_t DrawableCount(uint32_t perParticle) const;
    void SetupMaterial();
    bool BuildSprites();
    bool BuildLines();
    bool BuildQuads();
    void StartTree(bool play);
};

// A particle model of the class (16168 for the standard model) made
// through the class manager, with its node; none when the class is unknown.
CParticleModel* CreateParticleModel(uint32_t classID);
// Cleans the model up and destroys it through its class.
void DestroyParticleModel(CParticleModel* model);
