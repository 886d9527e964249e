#pragma once
// A starfield keeps a cloud of small copies of a model (by default
// "debris.pmdl") on a sphere around one player's camera so that flying
// through empty space shows motion: a star that leaves the sphere is put
// back on it at random. Stars may stretch along the camera's motion, and
// the field hides itself while the camera is slow. CAbsStarfield holds the
// properties, follows the camera manager's changes of camera and draws the
// field only in its player's panel; CFastStarfield writes every star into
// one dynamic sub-mesh as a copy of the template.
//
// The field listens to the camera manager ("CameraMan") for its player's
// camera changes. Without a camera manager when it is made, or without a
// viewport for its player, the field does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/math/Matrix3.h"
#include "motion/CameraMan.h"
#include "particles/ParticleSystem.h"

class CAbsSubMesh;
class CMeshNode;
class CModelNode;
class CWorldNode;

class CAbsStarfield : public CParticleSystem, public CCameraChangeSink {
public:
    static constexpr uint32_t kClassID = 16069;
    static constexpr const char* kDefaultModel = "debris.pmdl";

    CAbsStarfield();
    // Leaves the camera manager's notices.
    ~CAbsStarfield() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CParticleSystem::IsKindOf(classID);
    }

    // A change of camera of the field's player: every star is placed anew
    // around the new camera at the next update.
    bool HandleEvent(CCameraChangeEvent& event, CCameraChangeSource* source) override;
    // Nothing while hidden, disabled or for a frame of 0 ms; else UpdateStars.
    bool Update(float frameMs) override;
    // Every star is placed anew at the next update (each kind makes its
    // stars' storage too).
    void Rebuild() override { mbPlaced = false; }
    // One frame of the stars; false ends the field.
    virtual bool UpdateStars(float frameMs) = 0;
    // Before a panel is drawn: the field shows only in its player's panel.
    void PrepareView(const CPanelDrawEvent& event) override;

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "model" rebuilds; then the attribute-change notice.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;

    uint32_t GetNumStars() const { return mulNumStars; }
    uint32_t GetPlayer() const { return mulPlayer; }
    bool IsPlaced() const { return mbPlaced; }
    bool IsListening() const { return mpCameraMan != nullptr; }

protected:
    // The player's camera position and rotation; false without a camera
    // manager, a viewport or a camera.
    bool PlayerCamera(CVector3& position, CMatrix3& rotation) const;

    uint32_t mulNumStars = 40;
    float mfDuration = 0.0f;
    bool mbSelfIlluminating = true;
    bool mbPlaced = false;
    float mfRadius = 30.0f;
    bool mbOrientRandomly = true;
    float mfRandomScale = 1.0f;
    bool mbTrackVelocity = false;
    float mfVelocityScale = 0.0f;
    float mfBaseScale = 1.0f;
    uint32_t mulPlayer = 0;
    float mfMinVelocity = 0.0f;
    CVector3 mvLastCameraPos{0.0f, 0.0f, 0.0f};
    // The first update takes the camera where it is: its speed is 0.
    bool mbHasLastCameraPos = false;
    CCameraMan* mpCameraMan = nullptr;

private:
    static CStaticNameSet msBuiltinNames;
};

class CFastStarfield : public CAbsStarfield {
public:
    static constexpr uint32_t kClassID = 16071;
    // Vertices the field may have: indices are 16-bit.
    static constexpr uint64_t kMaxVertices = 65536;

    CFastStarfield() = default;
    // Gives back the template instance and the mesh node.
    ~CFastStarfield() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsStarfield::IsKindOf(classID);
    }

    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    // A model node with the stars' mesh node under the world root, then
    // Rebuild; 100 when a node cannot be made.
    int32_t LoadDefaultModel() override;
    // Runs while hidden too, so that the speed test can show it again.
    bool Update(float frameMs) override;
    void Rebuild() override;
    bool UpdateStars(float frameMs) override;

    uint32_t GetStarCount() const { return static_cast<uint32_t>(mScale.size()); }
    // Star i's world position and scale.
    CVector3 GetStarWorldPosition(uint32_t i) const;
    float GetStarScale(uint32_t i, int axis) const
    {
        return axis == 0 ? mScale[i].x : axis == 1 ? mScale[i].y : mScale[i].z;
    }
    const CMatrix3& GetStarOrientation(uint32_t i) const { return mOrientation[i]; }
    bool IsHiddenBySpeed() const { return mbHiddenBySpeed; }
    CAbsSubMesh* GetSubMesh() const { return mpSubMesh; }
    uint32_t GetTemplateVertexCount() const;

private:
    // A fresh place on the sphere, orientation and size for star i.
    void PlaceStar(uint32_t i, const CVector3& camera, const CMatrix3& axes, const CVector3& node, float& size);
    void WriteStar(uint32_t i);

    bool mbBillboard = false;
    bool mbHiddenBySpeed = false;
    // Per star: position (relative to the node, world axes), orientation
    // and scale.
    std::vector<float> mPosX, mPosY, mPosZ;
    std::vector<CMatrix3> mOrientation;
    std::vector<CVector3> mScale;
    CModelNode* mpModelNode = nullptr;
    CMeshNode* mpMeshNode = nullptr;
    CAbsSubMesh* mpSubMesh = nullptr;
    CWorldNode* mpModelInstance = nullptr;
    CAbsSubMesh* mpTemplateSubMesh = nullptr;
    CVector3 mvNodePos{0.0f, 0.0f, 0.0f};
};
