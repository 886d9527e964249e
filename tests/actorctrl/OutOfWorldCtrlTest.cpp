#include "actorctrl/OutOfWorldCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "collision/ConstraintBox.h"
#include "collision/ConstraintSphere.h"
#include "collision/ProceduralShapeFixture.h"
#include "motion/CameraMath.h"

namespace {

struct ExitRecorder : CConstraintsExitedSink {
    std::vector<int32_t> players;
    bool HandleEvent(CConstraintsExitedEvent& event, CConstraintsExitedSource*) override
    {
        players.push_back(event.lPlayerIndex);
        return true;
    }
};

class OutOfWorld : public ProceduralShapeFixture {
protected:
    void SetUp() override
    {
        ProceduralShapeFixture::SetUp();
        // The program has one database, which takes the links of the
        // classes without a record once; each test's new one needs them
        // again.
        db->RegisterClassID(CActor::kClassID, CAbsMeshObject::kClassID, "CAbsMeshObject");
        db->RegisterClassID(CAbsMeshObject::kClassID, CProceduralBox::kClassID, nullptr);
        db->RegisterClassID(CAbsMeshObject::kClassID, CProceduralSphere::kClassID, nullptr);
        db->RegisterClassID(CProceduralBox::kClassID, CConstraintBox::kClassID, nullptr);
        db->RegisterClassID(CProceduralSphere::kClassID, CConstraintSphere::kClassID, nullptr);
    }
    // A box from -half to +half on every axis round the centre.
    CConstraintBox* AddBox(const std::string& name, const CVector3& centre, float half)
    {
        auto* box = Create<CConstraintBox>("CConstraintBox", name);
        box->SetPosition(centre);
        for (const char* bound : {"minx", "miny", "minz"}) EXPECT_EQ(box->SetProperty(bound, CValue(-half)), 0);
        for (const char* bound : {"maxx", "maxy", "maxz"}) EXPECT_EQ(box->SetProperty(bound, CValue(half)), 0);
        return box;
    }
    CActor* AddPlayer(uint32_t index, const CVector3& position, const CVector3& velocity = CVector3())
    {
        CActor* actor = MakeActor("player" + std::to_string(index));
        actor->SetPosition(position);
        actor->SetVelocity(velocity);
        EXPECT_EQ(db->SetPlayer(actor, index), 0);
        return actor;
    }
    COutOfWorldCtrl* AddController()
    {
        auto* controller = Create<COutOfWorldCtrl>("COutOfWorldCtrl", "_oow");
        static_cast<CConstraintsExitedSource*>(controller)->AddSink(&exits);
        return controller;
    }
    static CVector3 Position(CActor* actor) { return cameramath::WorldPosition(actor); }

    ExitRecorder exits;
};

void ExpectVector(const CVector3& got, const CVector3& expected, float tolerance = 2e-3f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// The actor's factors as properties (absent when not given) and the turn
// and slowing they must give.
struct SBounceCase {
    const char* name;
    bool setFactors;
    float reflection;
    float velMult;
    float expectReflection;
    float expectVelMult;
};

void PrintTo(const SBounceCase& c, std::ostream* os) { *os << c.name; }

class OutOfWorldBounce : public OutOfWorld, public testing::WithParamInterface<SBounceCase> {};

TEST_P(OutOfWorldBounce, PlayerZeroLeavingThroughAFaceIsPutBackMirroredSlowedAndAnnouncedOnce)
{
    const SBounceCase& c = GetParam();
    AddBox("zone", CVector3(), 10.0f);
    CActor* player = AddPlayer(0, CVector3(5, 0, 0));
    if (c.setFactors) {
        player->SetProperty("constraintreflectionfactor", CValue(c.reflection));
        player->SetProperty("constraintvelmult", CValue(c.velMult));
    }
    COutOfWorldCtrl* controller = AddController();
    ASSERT_EQ(controller->Update(16, 16), 0);
    ASSERT_NE(controller->GetCurrentVolume(0), nullptr);

    // Out through the +x face, moving along the displacement (7, 2, 0).
    player->SetPosition(CVector3(12, 2, 0));
    player->SetVelocity(CVector3(14, 4, 0));
    ASSERT_EQ(controller->Update(16, 16), 0);

    ExpectVector(Position(player), CVector3(5, 0, 0));
    ExpectVector(player->GetVelocity(), CVector3(-14, 4, 0) * c.expectVelMult, 0.03f);
    // The velocity turned by pi - 2 atan(2/7) about z; the nose by that
    // times the factor.
    const float turn = 3.1415927f - 2.0f * std::atan2(2.0f, 7.0f);
    const float nose = c.expectReflection * turn;
    const CMatrix3 rotation = cameramath::WorldRotation(player);
    ExpectRow(rotation, 1, -std::sin(nose), std::cos(nose), 0.0f, 2e-3f);
    ExpectRow(rotation, 2, 0.0f, 0.0f, 1.0f, 2e-3f);
    EXPECT_EQ(exits.players, std::vector<int32_t>{0});
    ExpectVector(controller->GetLastPosition(0), CVector3(5, 0, 0));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
INSTANTIATE_TEST_SUITE_P(Factors, OutOfWorldBounce,
                         testing::Values(SBounceCase{"Defaults", false, 0, 0, 0.5f, 0.8f},
                                         SBounceCase{"NoTurnFullSpeed", true, 0.0f, 1.0f, 0.0f, 1.0f},
                                         SBounceCase{"NotNumbersTakeDefaults", true, kNaN, kInf, 0.5f, 0.8f},
                                         SBounceCase{"FactorTooLargeToTurnKeepsTheNose", true, 3e38f, 0.8f, 0.0f, 0.8f}),
                         [](const testing::TestParamInfo<SBounceCase>& info) { return info.param.name; });

TEST_F(OutOfWorld, WhoIsAnnouncedDependsOnThePlayerAndWhetherItWasEverInside)
{
    AddBox("zone", CVector3(), 10.0f);
    CActor* first = AddPlayer(0, CVector3(100, 0, 0), CVector3(0, 5, 0));
    CActor* second = AddPlayer(1, CVector3(0, 0, 0));
    COutOfWorldCtrl* controller = AddController();

    // Player 0 never inside: bounced about its travel (first about its
    // nose, as it had not moved), nothing announced. Player 1 leaves a
    // known volume: bounced, nothing announced.
    ASSERT_EQ(controller->Update(16, 16), 0);
    ExpectVector(first->GetVelocity(), CVector3(0, -4, 0));
    second->SetPosition(CVector3(0, 0, 15));
    second->SetVelocity(CVector3(0, 0, 3));
    first->SetPosition(CVector3(100, -1, 0));
    ASSERT_EQ(controller->Update(16, 16), 0);
    ExpectVector(Position(second), CVector3(0, 0, 0));
    ExpectVector(second->GetVelocity(), CVector3(0, 0, -2.4f));
    ExpectVector(Position(first), CVector3(100, 0, 0));
    ExpectVector(first->GetVelocity(), CVector3(0, 3.2f, 0));
    EXPECT_TRUE(exits.players.empty());

    // Player 1 outside without ever having been inside, while moving:
    // announced on every update.
    db->SetPlayer(nullptr, 0);
    CActor* stranger = MakeActor("stranger");
    stranger->SetPosition(CVector3(0, 50, 0));
    stranger->SetVelocity(CVector3(1, 0, 0));
    ASSERT_EQ(db->SetPlayer(stranger, 1), 0);
    for (int i = 0; i < 3; ++i) {
        stranger->SetPosition(CVector3(static_cast<float>(i), 50, 0));
        ASSERT_EQ(controller->Update(16, 16), 0);
    }
    EXPECT_EQ(exits.players, (std::vector<int32_t>{1, 1, 1}));
    for (float component : {stranger->GetVelocity().x, stranger->GetVelocity().y, stranger->GetVelocity().z})
        EXPECT_TRUE(std::isfinite(component));
}

TEST_F(OutOfWorld, NothingIsBouncedWhileTheClockStandsAndTheLastPositionsFollow)
{
    AddBox("zone", CVector3(), 10.0f);
    CActor* player = AddPlayer(0, CVector3(0, 0, 0));
    COutOfWorldCtrl* controller = AddController();
    ASSERT_EQ(controller->Update(16, 16), 0);
    player->SetPosition(CVector3(30, 0, 0));
    player->SetVelocity(CVector3(10, 0, 0));
    for (float gameMs : {0.0f, -5.0f}) {
        ASSERT_EQ(controller->Update(16, gameMs), 0);
        ExpectVector(Position(player), CVector3(30, 0, 0));
        ExpectVector(controller->GetLastPosition(0), CVector3(30, 0, 0));
    }
    EXPECT_TRUE(exits.players.empty());
    ExpectVector(player->GetVelocity(), CVector3(10, 0, 0));
}

TEST_F(OutOfWorld, VolumesArriveWhileRunningAndADestroyedVolumeDetachesBothPlayers)
{
    COutOfWorldCtrl* controller = AddController();
    EXPECT_TRUE(controller->GetVolumes().empty());
    CActor* first = AddPlayer(0, CVector3(0, 0, 0));
    CActor* second = AddPlayer(1, CVector3(1, 0, 0));

    // Without volumes there are no limits.
    first->SetVelocity(CVector3(5, 0, 0));
    ASSERT_EQ(controller->Update(16, 16), 0);
    ExpectVector(Position(first), CVector3(0, 0, 0));
    EXPECT_EQ(controller->GetCurrentVolume(0), nullptr);

    auto* ball = Create<CConstraintSphere>("CConstraintSphere", "ball");
    ASSERT_EQ(ball->SetProperty("radius", CValue(20.0f)), 0);
    AddBox("ignored", CVector3(500, 0, 0), 1.0f);
    Create<CActor>("CActor", "not a volume");
    ASSERT_EQ(controller->GetVolumes().size(), 2u);
    ASSERT_EQ(controller->Update(16, 16), 0);
    EXPECT_EQ(controller->GetCurrentVolume(0), ball);
    EXPECT_EQ(controller->GetCurrentVolume(1), ball);

    ASSERT_EQ(db->DestroyObjectByName("ball"), 0);
    EXPECT_EQ(controller->GetVolumes().size(), 1u);
    EXPECT_EQ(controller->GetCurrentVolume(0), nullptr);
    EXPECT_EQ(controller->GetCurrentVolume(1), nullptr);
    // Updating after the destruction touches nothing freed.
    second->SetPosition(CVector3(2, 0, 0));
    EXPECT_EQ(controller->Update(16, 16), 0);
}

TEST_F(OutOfWorld, AnActorPutOutsideWithoutMovingTurnsAboutItsNoseAndStaysFinite)
{
    CConstraintBox* box = AddBox("zone", CVector3(), 10.0f);
    CActor* player = AddPlayer(0, CVector3(5, 0, 0), CVector3(0, 0, 0));
    COutOfWorldCtrl* controller = AddController();
    ASSERT_EQ(controller->Update(16, 16), 0);
    // The box shrinks away from the resting player: no displacement at all.
    ASSERT_EQ(box->SetProperty("maxx", CValue(1.0f)), 0);
    player->SetVelocity(CVector3(0, 3, 0));
    ASSERT_EQ(controller->Update(16, 16), 0);
    const CVector3 velocity = player->GetVelocity();
    const CMatrix3 rotation = cameramath::WorldRotation(player);
    for (float value : {velocity.x, velocity.y, velocity.z}) EXPECT_TRUE(std::isfinite(value));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_TRUE(std::isfinite(rotation.m[row][col]));
    ExpectVector(Position(player), CVector3(5, 0, 0));
    EXPECT_EQ(exits.players, std::vector<int32_t>{0});
}

TEST_F(OutOfWorld, WithoutADatabaseTheUpdateEndsThePass)
{
    COutOfWorldCtrl controller;
    EXPECT_EQ(controller.GetActivationCount(), 1u);
    EXPECT_EQ(controller.GetCaps(), 0x2000u);
    CAbsGameObjectDB::SetGOD(nullptr);
    EXPECT_EQ(controller.Update(16, 16), 1);
    CAbsGameObjectDB::SetGOD(db);
}

}  // namespace
