#pragma once
// Lasers whose models are built in code, so no pack is needed (the tests and
// the laser fuzz target use them): a thin bar of the class-wide model length
// along +Y (0: a model without meshes), from the origin forward for the beam
// and centred on it for the bolts, as the sample models are. Each counts the
// world collisions it hears of.
// EnlistLaserTestObjects registers them (call it before
// RegisterStaticClasses).
#include <cstdint>
#include <string>

#include "collision/CollisionEvent.h"
#include "core/Factory.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "support/CuboidMesh.h"
#include "weapons/BeamLaser.h"
#include "weapons/Laser.h"
#include "weapons/ProceduralLaser.h"

template <class Laser, uint32_t ID, bool kFromOrigin>
class CBarModelLaser : public Laser {
public:
    static constexpr uint32_t kClassID = ID;
    static inline float sModelLength = 100.0f;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || Laser::IsKindOf(classID); }

    int32_t LoadModel(const std::string& name) override
    {
        auto* root = new CWorldNode();
        const float length = sModelLength;
        if (length > 0.0f) {
            const float from = kFromOrigin ? 0.0f : -0.5f * length;
            root->AddChild(collisionfixture::MakeCuboidMeshNode(CVector3(-0.5f, from, -0.5f),
                                                                CVector3(0.5f, from + length, 0.5f), 0));
        }
        this->SetNode(root);
        this->HangNode(this->GetParent());
        this->SetModelName(name);
        return 0;
    }
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override
    {
        if (event && event->IsWorldCollision()) ++worldCollisions;
        return Laser::OnCollision(event, param);
    }
    void ResetForReuse() override
    {
        Laser::ResetForReuse();
        worldCollisions = 0;
    }

    int worldCollisions = 0;
};

using CTestBeamLaser = CBarModelLaser<CBeamLaser, 99180, true>;
using CTestProceduralLaser = CBarModelLaser<CProceduralLaser, 99181, false>;
using CTestLaser = CBarModelLaser<CLaser, 99182, false>;
using CTestFlakLaser = CBarModelLaser<CFlakLaser, 99183, false>;

inline void EnlistLaserTestObjects()
{
    static CStdGameObjectClass<CTestBeamLaser, CTestBeamLaser::kClassID, CBeamLaser> beamClass("CTestBeamLaser",
                                                                                               "CBeamLaser");
    static CGameObjectClassLink beamLink(CBeamLaser::kClassID, CTestBeamLaser::kClassID, "CTestBeamLaser");
    static CFactoryCategoryTag beamTag(beamClass, "GOBClass");
    static CStdGameObjectClass<CTestProceduralLaser, CTestProceduralLaser::kClassID, CProceduralLaser>
        proceduralClass("CTestProceduralLaser", "CProceduralLaser");
    static CGameObjectClassLink proceduralLink(CProceduralLaser::kClassID, CTestProceduralLaser::kClassID,
                                               "CTestProceduralLaser");
    static CFactoryCategoryTag proceduralTag(proceduralClass, "GOBClass");
    static CStdGameObjectClass<CTestLaser, CTestLaser::kClassID, CLaser> laserClass("CTestLaser", "CLaser");
    static CGameObjectClassLink laserLink(CLaser::kClassID, CTestLaser::kClassID, "CTestLaser");
    static CFactoryCategoryTag laserTag(laserClass, "GOBClass");
    static CStdGameObjectClass<CTestFlakLaser, CTestFlakLaser::kClassID, CFlakLaser> flakClass("CTestFlakLaser",
                                                                                              "CFlakLaser");
    static CGameObjectClassLink flakLink(CFlakLaser::kClassID, CTestFlakLaser::kClassID, "CTestFlakLaser");
    static CFactoryCategoryTag flakTag(flakClass, "GOBClass");
}
