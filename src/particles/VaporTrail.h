#pragma once
// A vapor trail: the ribbon behind an engine or a wing tip. It keeps a ring
// of segments, each a cross-shaped cut through the trail laid at the
// emitter (the trail's own node) at a fixed interval, and draws consecutive
// cuts joined as two crossed ribbons, so it is seen from any side. Older
// segments fade after a delay and drift: in long mode they stay in the
// world and slow to rest, in short mode the trail is a rigid streak behind
// the emitter. Vertices are in world coordinates; a warp of the actor the
// trail belongs to moves them all (CAncestorNotify).
#include <cstdint>
#include <string>
#include <vector>

#include "particles/AncestorNotify.h"
#include "particles/ParticleSystem.h"

class CAbsSubMesh;
class CMeshNode;
class CModelNode;

class CVaporTrail : public CParticleSystem, public CAncestorNotify {
public:
    static constexpr uint32_t kClassID = 16088;
    // Segments a ring may have: 4n vertices must fit 16-bit indices.
    static constexpr uint32_t kMinSegments = 4;
    static constexpr uint32_t kMaxSegments = 16384;

    CVaporTrail();
    // Gives back the model node.
    ~CVaporTrail() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CParticleSystem::IsKindOf(classID); }

    // With "initialupdate" set, the whole ring is placed at the emitter.
    void OnAddedToDatabase() override;
    void SetHidden(bool hide) override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The nodes, the mesh and the material; 100 when a node cannot be made.
    int32_t LoadDefaultModel() override;
    // Always true: a trail lives until its owner destroys it.
    bool Update(float frameMs) override;
    void Rebuild() override;

    void OnAncestorTranslated(CActor* actor, const CVector3& translation) override;
    void SuspendUpdates() override { mbSuspended = true; }
    void ResumeUpdates() override;

    // The width, which the thrust scales.
    void SetIntensity(float width) { mfWidth = width; }
    float GetIntensity() const { return mfWidth; }
    void SetTexture(const std::string& name);
    // Lays a new head segment at the emitter, aged minus the back-dating.
    void EmitSegment(const CVector3& a, const CVector3& b, float secondsBack);

    uint32_t GetNumSegments() const { return musNumSegments; }
    uint32_t GetHead() const { return musHead; }
    float GetSegmentAge(uint32_t i) const { return mAge[i]; }
    CAbsSubMesh* GetSubMesh() const { return mpSubMesh; }
    CModelNode* GetModelNode() const { return mpModelNode; }

private:
    void SetSegment(uint32_t i, const CVector3& p, const CVector3& a, const CVector3& b);
    void SetSegmentColour(uint32_t i, uint32_t colour);

    uint16_t musNumSegments = 0;
    uint16_t musHead = 0;
    // Per segment: age and drift velocity.
    std::vector<float> mAge, mVelX, mVelY, mVelZ;
    float mfGenerateTime = 0.1f;
    float mfGenerateAccum = 0.0f;
    float mfFadeDelay = 0.0f;
    float mfFadeTime = 0.0f;
    float mfWidth = 1.0f;
    uint32_t mColor = kParticleOpaqueWhite;
    bool mbTextured = false;
    float mfVelocity = 0.0f;
    float mfThrustTime = 2.0f;
    bool mbAdditive = true;
    std::string mstrTexture;
    bool mbFirstUpdate = true;
    bool mbLongTrail = true;
    bool mbSuspended = false;
    bool mbRebuildPending = false;
    CModelNode* mpModelNode = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CAbsSubMesh* mpSubMesh = nullptr;

    static CStaticNameSet msBuiltinNames;
};
