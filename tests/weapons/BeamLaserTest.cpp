#include "weapons/BeamLaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "core/Factory.h"
#include "engine3d/WorldNode.h"
#include "weapons/LaserFixture.h"

using collisionfixture::MakeBoxMeshNode;

namespace {

// A beam weapon in a group of the fixture's host; frames of 125 ms (the
// default interval is four of them).
class BeamLaserTest : public LaserFixture {
protected:
    static constexpr float kFrameMs = 125.0f;

    void SetUp() override
    {
        LaserFixture::SetUp();
        CTestBeamLaser::sModelLength = 20.0f;
        weapon = MakeBeamWeapon(emitter);
        group = AddGroup({weapon});
    }

    CWeapon* MakeBeamWeapon(CGameObject* from)
    {
        CWeapon* beamWeapon = MakeWeapon(WeaponDetailsBuilder(), from);
        beamWeapon->SetProjectileClassID(CTestBeamLaser::kClassID);
        beamWeapon->SetProjectileModel("beam.pmdl");
        return beamWeapon;
    }
    // The beam the weapon launches now.
    CTestBeamLaser* Fire(CWeapon* from = nullptr)
    {
        EXPECT_EQ((from ? from : weapon)->LaunchProjectile(false, 0.0f), 0);
        return controller->GetProjectiles().empty() ? nullptr
                                                    : static_cast<CTestBeamLaser*>(controller->GetProjectiles().back());
    }
    void Frame() { LaserFixture::Frame(kFrameMs); }
    // A collidable terrain box of the half extent at the position.
    void MakeTerrain(const CVector3& position, float half)
    {
        auto* place = new CWorldNode;
        place->SetLocalPosition(position.x, position.y, position.z);
        place->AddChild(MakeBoxMeshNode(half, kMeshNodeCollidable));
        auto* root = new CWorldNode;
        root->AddChild(place);
        SetFlag(AddScenegraph("land", root), "terrain", true);
    }
    CWeapon* weapon = nullptr;
    CWeaponsGroup* group = nullptr;
};

CMatrix3 TurnYOntoX()
{
    CMatrix3 turned;
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = -1.0f;
    turned.m[1][0] = 1.0f;
    turned.m[1][1] = 0.0f;
    return turned;
}

}  // namespace

TEST_F(BeamLaserTest, IsHiddenUntilItsFirstUpdateAtItsFullLength)
{
    CTestBeamLaser* beam = Fire();
    ASSERT_NE(beam, nullptr);
    EXPECT_TRUE(beam->IsHidden());
    EXPECT_FLOAT_EQ(beam->GetModelLength(), 20.0f);
    EXPECT_FLOAT_EQ(beam->GetCurrentLength(), 1000.0f);
    EXPECT_FLOAT_EQ(beam->GetNode()->GetLocalScale()[1], 50.0f);
    controller->Update(0.0f, 0.0f);
    EXPECT_FALSE(beam->IsHidden());
    EXPECT_FLOAT_EQ(beam->GetLifespan(), 4.0f);
}

TEST_F(BeamLaserTest, FollowsItsEmitterOnAMovingCraft)
{
    CEmitter* offset = host->AddEmitter("wingtip", CVector3(5.0f, 2.0f, 0.0f));
    CTestBeamLaser* beam = Fire(MakeBeamWeapon(offset));
    host->SetPosition(CVector3(100.0f, 200.0f, 300.0f));
    host->SetRotation(TurnYOntoX());
    Frame();
    const CVector3 muzzle = CVector3::FromArray(GetNodeWorldPosition(offset->GetNode()));
    CVector3 position;
    beam->GetPosition(position);
    EXPECT_NEAR((position - muzzle).Length(), 0.0f, 1e-3f);
    EXPECT_GT(position.Length(), 300.0f) << "placed at the craft, not at the emitter's offset from it";
    CVector3 forward, muzzleForward;
    beam->GetForwardVector(forward);
    offset->GetForwardVector(muzzleForward);
    EXPECT_NEAR((forward - muzzleForward).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(forward.x), 1.0f, 1e-5f);
}

TEST_F(BeamLaserTest, IsCutAtTheNearerOfTwoCraftsAndDamagesOneCraftPerInterval)
{
    CDestructible* near = MakeTarget("near", CVector3(0.0f, 300.0f, 0.0f));
    MakeTarget("far", CVector3(0.0f, 600.0f, 0.0f));
    CTestBeamLaser* beam = Fire();
    beam->SetProperty("mindamage", CValue(7.0f));
    beam->SetProperty("maxdamage", CValue(7.0f));
    std::vector<size_t> hitsAfter;
    for (int frame = 0; frame < 9; ++frame) {
        Frame();
        hitsAfter.push_back(damage.damage.size());
        EXPECT_NEAR(beam->GetCurrentLength(), 290.0f, 0.5f) << frame;
    }
    // The first contact, then every fourth frame (0.5 s).
    EXPECT_EQ(hitsAfter, (std::vector<size_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
    for (float dealt : damage.damage) EXPECT_FLOAT_EQ(dealt, 7.0f);
    EXPECT_EQ(damage.targets.front(), near);
    EXPECT_NEAR(beam->GetNode()->GetLocalScale()[1], 290.0f / 20.0f, 0.05f);
}

TEST_F(BeamLaserTest, NeverHitsItsOwner)
{
    CDestructible* owner = MakeTarget("owner", CVector3(0.0f, 0.0f, 0.0f), 50.0f);
    auto* muzzle = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
    muzzle->SetNode(new CWorldNode());
    muzzle->SetName("muzzle");
    ASSERT_EQ(db->AddObject(muzzle, owner), 0);
    CDestructible* other = MakeTarget("other", CVector3(0.0f, 400.0f, 0.0f));
    CTestBeamLaser* beam = Fire(MakeBeamWeapon(muzzle));
    EXPECT_EQ(beam->GetOwner(), owner);
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(damage.targets, std::vector<CDestructible*>{other});
    EXPECT_NEAR(beam->GetCurrentLength(), 390.0f, 0.5f);
}

TEST_F(BeamLaserTest, ReportsTheTerrainOncePerIntervalButIsCutByItEveryFrame)
{
    struct Case {
        const char* what;
        float interval;
        int reports;  // in 9 frames
    };
    const Case cases[] = {{"default interval", 0.5f, 3}, {"interval 0", 0.0f, 9}};
    MakeTerrain(CVector3(0.0f, 500.0f, 0.0f), 20.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBeamLaser* beam = Fire();
        EXPECT_EQ(beam->SetBuiltinProperty("terraincollisioninterval", CValue(c.interval)), kPropertyHandled);
        for (int frame = 0; frame < 9; ++frame) {
            Frame();
            EXPECT_NEAR(beam->GetCurrentLength(), 480.0f, 0.5f) << frame;
            EXPECT_NEAR(beam->GetVelocity().y, 480.0f, 0.5f) << frame;
        }
        EXPECT_EQ(beam->worldCollisions, c.reports);
        EXPECT_GT(beam->GetLifespan(), 0.0f);
        controller->RemoveAllProjectiles();
    }
}

TEST_F(BeamLaserTest, DiesInTheUpdateAfterItsWeaponIsDisabledOrGone)
{
    enum EEnd { kGroupDisabled, kEmitterDestroyed, kWeaponPooled };
    for (EEnd end : {kGroupDisabled, kEmitterDestroyed, kWeaponPooled}) {
        SCOPED_TRACE(end);
        CEmitter* muzzle = host->AddEmitter("muzzle" + std::to_string(end));
        CWeapon* gun = MakeBeamWeapon(muzzle);
        CWeaponsGroup* guns = AddGroup({gun});
        Fire(gun);
        Frame();
        EXPECT_EQ(InPlay(), 1u);
        switch (end) {
        case kGroupDisabled: guns->SetDisabled(true, true); break;
        case kEmitterDestroyed: db->DestroyObjectByNetID(muzzle->GetNetID()); break;
        case kWeaponPooled:
            guns->ReleaseWeapons();
            std::erase(loose, gun);
            break;
        }
        Frame();
        EXPECT_EQ(InPlay(), 0u);
    }
}

TEST_F(BeamLaserTest, PropertiesFollowTheirRules)
{
    CTestBeamLaser* beam = Fire();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(beam->SetBuiltinProperty("MaxLength", CValue(250.0f)), kPropertyHandled);
    for (float ignored : {0.0f, -3.0f, nan}) {
        beam->SetProperty("maxlength", CValue(ignored));
        beam->SetProperty("damageinterval", CValue(ignored));
    }
    beam->SetProperty("terraincollisioninterval", CValue(-1.0f));
    beam->SetProperty("terraincollisioninterval", CValue(nan));
    EXPECT_FLOAT_EQ(beam->GetProperty("maxlength").AsFloat(), 250.0f);
    EXPECT_FLOAT_EQ(beam->GetProperty("damageinterval").AsFloat(), 0.5f);
    EXPECT_FLOAT_EQ(beam->GetProperty("terraincollisioninterval").AsFloat(), 0.5f);
    beam->SetProperty("damageinterval", CValue(0.25f));
    EXPECT_FLOAT_EQ(beam->GetDamagePulse().interval, 0.25f);

    beam->SetProperty("mindamage", CValue(10.0f));
    beam->SetProperty("maxdamage", CValue(20.0f));
    beam->SetLifespan(2.0f);
    EXPECT_FLOAT_EQ(beam->GetProperty("damage").AsFloat(), 15.0f);
    beam->SetProperty("LifespanMinDamage", CValue(0.5f));
    EXPECT_FLOAT_EQ(beam->GetDamage().minDamageMs, 500.0f);
    beam->SetProperty("hulldamageonly", CValue(true));
    beam->SetProperty("hulldamageonly", CValue(false));
    EXPECT_EQ(beam->GetDamageKind(), 2);

    Frame();
    EXPECT_FLOAT_EQ(beam->GetCurrentLength(), 250.0f);
    const float ownScale = beam->GetNode()->GetLocalScale()[1];
    beam->SetProperty("scaley", CValue(0.0f));
    EXPECT_FLOAT_EQ(beam->GetNode()->GetLocalScale()[1], ownScale);
}

TEST_F(BeamLaserTest, AModelWithoutLengthKeepsItsOwnScale)
{
    CTestBeamLaser::sModelLength = 0.0f;
    CTestBeamLaser* beam = Fire();
    EXPECT_EQ(beam->GetModelLength(), 0.0f);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_FLOAT_EQ(beam->GetNode()->GetLocalScale()[1], 1.0f) << frame;
        Frame();
    }
    EXPECT_FLOAT_EQ(beam->GetCurrentLength(), 1000.0f);
    EXPECT_FLOAT_EQ(beam->GetNode()->GetLocalScale()[1], 1.0f);
}

TEST_F(BeamLaserTest, APooledBeamStartsFromTheClassDefaults)
{
    CTestBeamLaser* beam = Fire();
    beam->SetProperty("maxlength", CValue(50.0f));
    beam->SetProperty("shielddamageonly", CValue(true));
    beam->SetProperty("damageinterval", CValue(2.0f));
    beam->SetLifespan(0.25f);
    Frame();
    Frame();
    EXPECT_EQ(InPlay(), 0u);
    CTestBeamLaser* again = Fire();
    ASSERT_EQ(again, beam) << "taken from the pool";
    EXPECT_FLOAT_EQ(again->GetMaxLength(), 1000.0f);
    EXPECT_FLOAT_EQ(again->GetCurrentLength(), 1000.0f);
    EXPECT_EQ(again->GetDamageKind(), 0);
    EXPECT_FLOAT_EQ(again->GetDamagePulse().interval, 0.5f);
    EXPECT_TRUE(again->GetDamagePulse().ready);
    EXPECT_FLOAT_EQ(again->GetLifespan(), 4.0f);
    EXPECT_EQ(again->GetWeapon(), weapon);
    EXPECT_TRUE(again->IsHidden());
    Frame();
    EXPECT_FALSE(again->IsHidden());
}
