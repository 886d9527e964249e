#include "actorctrl/SimpleMoveCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "support/CollisionFixture.h"
#include "support/LogRecorder.h"
#include "support/MotionTestSupport.h"

namespace {

using collisionfixture::MakeBoxModel;

const float kMoverNaN = std::numeric_limits<float>::quiet_NaN();
const float kMoverInf = std::numeric_limits<float>::infinity();

void ExpectMovedTo(const CVector3& got, const CVector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// Where each actor stood when it was destroyed.
class MoverDestroyWatch : public CGOBLifecycleSink {
public:
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return true;
        if (auto* actor = dynamic_cast<CActor*>(event.pObject)) actor->GetPosition(where[actor->GetName()]);
        return true;
    }
    std::map<std::string, CVector3> where;
};

// The game's database with an engine and a collision task, the mover
// "_SimpleMover" made by class name and subscribed to the actors' lifecycle
// events as the game does, and box actors facing +Y.
class SimpleMover : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        CGOBCreateArgs args("_SimpleMover");
        mover = dynamic_cast<CSimpleMoveCtrl*>(GetClassManager()->CreateObjectByName("CSimpleMoveCtrl", &args));
        ASSERT_NE(mover, nullptr);
        ASSERT_EQ(db->AddLifecycleSink(CActor::kClassID, mover), 0);
        ASSERT_EQ(db->AddLifecycleSink(CActor::kClassID, &watch), 0);
    }
    void TearDown() override
    {
        db->RemoveLifecycleSink(&watch);
        CollisionFixture::TearDown();
    }
    CActor* Ship(const std::string& name, const CVector3& position, const CVector3& velocity = CVector3())
    {
        CActor* actor = AddActor(name, kActorCollider | kActorCollidee, MakeBoxModel(1, 0), position);
        actor->SetVelocity(velocity);
        return actor;
    }
    static CVector3 Where(CActor* actor)
    {
        CVector3 position;
        actor->GetPosition(position);
        return position;
    }
    int32_t Call(const char* method, const std::vector<CValue>& values)
    {
        CValueList args;
        for (const CValue& value : values) args.Add(value);
        return mover->InvokeMethod(method, args);
    }
    bool Gone(const char* name) { return db->FindObjectByName(name) == nullptr; }
    void Still(CActor* actor, float rates = 0.0f, float lifetime = -1.0f, float fadeStart = 0.0f,
               float fadeTime = 0.0f)
    {
        mover->AddMovingActor(actor, CVector3(rates, rates, rates), CVector3(), CVector3(), 0, lifetime, fadeStart,
                              fadeTime);
    }

    CSimpleMoveCtrl* mover = nullptr;
    MoverDestroyWatch watch;
};

TEST_F(SimpleMover, NothingMovesAgesOrFadesWhileTheClockStands)
{
    CActor* ship = Ship("ship", CVector3(1, 2, 3), CVector3(10, 0, 0));
    mover->AddMovingActor(ship, CVector3(90, 90, 90), CVector3(5, 5, 5), CVector3(1, 1, 1), 1, 2.0f, 0.0f, 1.0f);
    CActor* jumper = Ship("jumper", CVector3(50, 0, 0));
    mover->HyperspaceOut(jumper);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(mover->Update(16, 0), 0);
    ExpectMovedTo(Where(ship), CVector3(1, 2, 3), 0.0f);
    ExpectMovedTo(ship->GetVelocity(), CVector3(10, 0, 0), 0.0f);
    EXPECT_EQ(ship->GetYaw(), 0.0f);
    EXPECT_EQ(ship->GetOpacity(), 255);
    EXPECT_EQ(mover->FindMoveRecord(ship)->elapsed, 0.0f);
    ExpectMovedTo(jumper->GetVelocity(), CVector3(), 0.0f);
}

TEST_F(SimpleMover, ANameOnlyActorKeepsItsVelocityUnturnedForever)
{
    CActor* ship = Ship("ship", CVector3(0, 0, 0), CVector3(3, -4, 5));
    ASSERT_EQ(Call("AddActor", {CValue("ship")}), 0);
    const CSimpleMoveCtrl::MoveRecord* record = mover->FindMoveRecord(ship);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lifetime, -1.0f);
    EXPECT_EQ(record->elapsed, -1.0f);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(mover->Update(16, 500), 0);
    ExpectMovedTo(Where(ship), CVector3(15, -20, 25));
    ExpectMovedTo(ship->GetVelocity(), CVector3(3, -4, 5), 0.0f);
    EXPECT_EQ(ship->GetYaw(), 0.0f);
    EXPECT_EQ(mover->FindMoveRecord(ship)->elapsed, -1.0f);
    EXPECT_FALSE(Gone("ship"));
}

TEST_F(SimpleMover, ALifetimeOfZeroDestroysOnTheNextUpdateWithoutMoving)
{
    Ship("ship", CVector3(7, 8, 9), CVector3(100, 100, 100));
    ASSERT_EQ(Call("AddActor", {CValue("ship"), CValue(90.0f), CValue(0.0f), CValue(0.0f), CValue(0.0f)}), 0);
    ASSERT_EQ(mover->Update(16, 16), 0);
    EXPECT_TRUE(Gone("ship"));
    ASSERT_EQ(watch.where.count("ship"), 1u);
    ExpectMovedTo(watch.where["ship"], CVector3(7, 8, 9), 0.0f);
    EXPECT_EQ(mover->GetNumMoving(), 0u);
}

TEST_F(SimpleMover, ATimedActorIsDestroyedOnceItsLifetimeHasRunOut)
{
    CActor* ship = Ship("ship", CVector3(), CVector3(0, 10, 0));
    Still(ship, 0.0f, 1.0f);
    ASSERT_EQ(mover->Update(16, 500), 0);
    ASSERT_EQ(mover->Update(16, 250), 0);
    EXPECT_FALSE(Gone("ship"));
    ExpectMovedTo(Where(ship), CVector3(0, 7.5f, 0));
    ASSERT_EQ(mover->Update(16, 250), 0);
    EXPECT_TRUE(Gone("ship"));
    ExpectMovedTo(watch.where["ship"], CVector3(0, 7.5f, 0));
}

struct SBrakeCase {
    const char* name;
    CVector3 velocity, acceleration, braking;
    float ms;
    CVector3 braked;     // velocity after the update
    CVector3 displaced;  // the update's displacement
};
void PrintTo(const SBrakeCase& c, std::ostream* os) { *os << c.name; }

class SimpleMoverBraking : public SimpleMover, public testing::WithParamInterface<SBrakeCase> {};

TEST_P(SimpleMoverBraking, BrakingStopsAtRestAndTheFrameMovesWithTheVelocityBeforeIt)
{
    const SBrakeCase& c = GetParam();
    CActor* ship = Ship("ship", CVector3(), c.velocity);
    mover->AddMovingActor(ship, CVector3(), c.acceleration, c.braking, 0, -1.0f, 0.0f, 0.0f);
    ASSERT_EQ(mover->Update(16, c.ms), 0);
    ExpectMovedTo(ship->GetVelocity(), c.braked);
    ExpectMovedTo(Where(ship), c.displaced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleMoverBraking,
    testing::Values(
        SBrakeCase{"LargerThanEachComponentGivesZeroNotAFlip", CVector3(10, -10, 0), CVector3(), CVector3(30, 30, 30),
                   500, CVector3(0, 0, 0), CVector3(5, -5, 0)},
        SBrakeCase{"SmallerSlowsBothSignsTowardsRest", CVector3(10, -10, 4), CVector3(), CVector3(4, 4, 0), 1000,
                   CVector3(6, -6, 4), CVector3(10, -10, 4)},
        SBrakeCase{"AccelerationComesBeforeTheBrake", CVector3(0, 0, 0), CVector3(0, 0, 6), CVector3(0, 0, 2), 1000,
                   CVector3(0, 0, 4), CVector3(0, 0, 6)},
        SBrakeCase{"NoBrakingKeepsTheAcceleratedVelocity", CVector3(1, 0, 0), CVector3(2, 0, 0), CVector3(), 500,
                   CVector3(2, 0, 0), CVector3(1, 0, 0)}));

TEST_F(SimpleMover, AFadeRunsFrom255ToZeroAndStaysThere)
{
    CActor* ship = Ship("ship", CVector3());
    Still(ship, 0.0f, 10.0f, 1.0f, 2.0f);
    const uint8_t expected[] = {255, 255, 191, 127, 63, 0, 0};  // after each half second
    for (uint8_t opacity : expected) {
        ASSERT_EQ(mover->Update(16, 500), 0);
        EXPECT_EQ(ship->GetOpacity(), opacity) << mover->FindMoveRecord(ship)->elapsed;
    }
}

TEST_F(SimpleMover, AnUnlimitedActorNeverStartsAFade)
{
    CActor* ship = Ship("ship", CVector3());
    Still(ship, 0.0f, -1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(mover->Update(16, 500), 0);
    EXPECT_EQ(ship->GetOpacity(), 255);
}

struct SFadeClampCase {
    const char* name;
    float fadeStart, fadeTime;
    uint8_t opacity;  // after one second
};
void PrintTo(const SFadeClampCase& c, std::ostream* os) { *os << c.name; }

class SimpleMoverFadeClamp : public SimpleMover, public testing::WithParamInterface<SFadeClampCase> {};

TEST_P(SimpleMoverFadeClamp, AnOpacityOutOfRangeIsClampedAndNotANumberGivesZero)
{
    const SFadeClampCase& c = GetParam();
    CActor* ship = Ship("ship", CVector3());
    ship->SetTransparency(100, 1, true);
    Still(ship, 0.0f, 10.0f, c.fadeStart, c.fadeTime);
    ASSERT_EQ(mover->Update(16, 1000), 0);
    EXPECT_EQ(ship->GetOpacity(), c.opacity);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimpleMoverFadeClamp,
                         testing::Values(SFadeClampCase{"NegativeFadeTimeHoldsFull", 0.0f, -1.0f, 255},
                                         SFadeClampCase{"NotANumberFadeTimeGivesZero", 0.0f, kMoverNaN, 0},
                                         SFadeClampCase{"InfiniteFadeStartNeverStarts", kMoverInf, 1.0f, 100},
                                         SFadeClampCase{"PastTheEndGivesZero", 0.0f, 0.5f, 0}));

TEST_F(SimpleMover, SpinsAtItsRatesAndFacesItsMotionWhenAsked)
{
    CActor* spinner = Ship("spinner", CVector3());
    mover->AddMovingActor(spinner, CVector3(0, 90, 0), CVector3(), CVector3(), 0, -1.0f, 0.0f, 0.0f);
    CActor* facer = Ship("facer", CVector3(), CVector3(10, 0, 0));
    mover->AddMovingActor(facer, CVector3(), CVector3(), CVector3(), 1, -1.0f, 0.0f, 0.0f);
    ASSERT_EQ(mover->Update(16, 1000), 0);
    CVector3 forward;
    spinner->GetForwardVector(forward);
    EXPECT_NEAR(std::fabs(forward.x), 1.0f, 1e-3f) << "a quarter turn about the vertical";
    EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
    facer->GetForwardVector(forward);
    ExpectMovedTo(forward, CVector3(1, 0, 0));
    ExpectMovedTo(Where(facer), CVector3(10, 0, 0));
}

TEST_F(SimpleMover, ADisabledActorKeepsItsRecordsAndStillAgesButDoesNotMove)
{
    CActor* ship = Ship("ship", CVector3(), CVector3(10, 0, 0));
    Still(ship, 0.0f, 1.5f);
    mover->HyperspaceOut(ship);
    ship->Disable();
    ASSERT_EQ(mover->Update(16, 1000), 0);
    ExpectMovedTo(Where(ship), CVector3(), 0.0f);
    ExpectMovedTo(ship->GetVelocity(), CVector3(10, 0, 0), 0.0f);
    ASSERT_NE(mover->FindMoveRecord(ship), nullptr);
    EXPECT_NE(mover->FindHyperRecord(ship), nullptr);
    ASSERT_EQ(mover->Update(16, 1000), 0);
    EXPECT_TRUE(Gone("ship"));
}

struct SDestCase {
    const char* name;
    CValue time;
    CVector3 acceleration;
    CVector3 velocity;  // set by the call
};
void PrintTo(const SDestCase& c, std::ostream* os) { *os << c.name; }

class SimpleMoverDestination : public SimpleMover, public testing::WithParamInterface<SDestCase> {};

TEST_P(SimpleMoverDestination, TheStartVelocityReachesTheDestinationInTheTime)
{
    const SDestCase& c = GetParam();
    CActor* ship = Ship("ship", CVector3(10, 20, 30), CVector3(99, 99, 99));
    Ship("mark", CVector3(30, 60, 30));
    const CVector3& a = c.acceleration;
    ASSERT_EQ(Call("AddActorWithDest", {CValue("ship"), CValue("mark"), c.time, CValue(0.0f), CValue(0.0f),
                                        CValue(0.0f), CValue(a.x), CValue(a.y), CValue(a.z)}),
              0);
    ExpectMovedTo(ship->GetVelocity(), c.velocity);
    const CSimpleMoveCtrl::MoveRecord* record = mover->FindMoveRecord(ship);
    ASSERT_NE(record, nullptr);
    ExpectMovedTo(record->braking, CVector3(), 0.0f);
    EXPECT_EQ(record->fadeTime, 0.0f);
    const float seconds = std::isfinite(c.time.AsFloat()) ? c.time.AsFloat() : 0.0f;
    // Frame steps integrate an acceleration only approximately.
    if (seconds > 0.0f && c.acceleration == CVector3()) {
        for (int i = 0; i < 4; ++i) ASSERT_EQ(mover->Update(16, 250.0f * seconds), 0);
        ExpectMovedTo(Where(ship), CVector3(30, 60, 30), 1e-2f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleMoverDestination,
    testing::Values(SDestCase{"TimeZeroGivesTheWholeOffset", CValue(0.0f), CVector3(), CVector3(20, 40, 0)},
                    SDestCase{"TwoSecondsUnaccelerated", CValue(2.0f), CVector3(), CVector3(10, 20, 0)},
                    SDestCase{"TwoSecondsAccelerated", CValue(2.0f), CVector3(0, 0, 4), CVector3(10, 20, -4)},
                    SDestCase{"NotANumberTimeActsAsZero", CValue(kMoverNaN), CVector3(0, 0, 4), CVector3(20, 40, 0)},
                    SDestCase{"InfiniteTimeActsAsZero", CValue(kMoverInf), CVector3(0, 0, 4), CVector3(20, 40, 0)}));

TEST_F(SimpleMover, AddActorTakesEachArgumentLayout)
{
    CActor* ship = Ship("ship", CVector3());
    const struct {
        std::vector<float> numbers;
        const char* face;
        CVector3 rates, acceleration, braking;
        float lifetime;
        uint8_t faceMotion;
    } cases[] = {
        {{1, 2, 3}, nullptr, CVector3(1, 2, 3), CVector3(), CVector3(), -1.0f, 0},
        {{1, 2, 3, 4}, nullptr, CVector3(1, 2, 3), CVector3(), CVector3(), 4.0f, 0},
        {{1, 2, 3, 4, 5, 6}, nullptr, CVector3(1, 2, 3), CVector3(4, 5, 6), CVector3(), -1.0f, 0},
        {{1, 2, 3, 4, 5, 6, 7}, nullptr, CVector3(1, 2, 3), CVector3(4, 5, 6), CVector3(), 7.0f, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, nullptr, CVector3(1, 2, 3), CVector3(4, 5, 6), CVector3(8, 9, 10), 7.0f, 0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "true", CVector3(1, 2, 3), CVector3(4, 5, 6), CVector3(8, 9, 10), 7.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers.size());
        std::vector<CValue> args = {CValue("ship")};
        for (float number : c.numbers) args.emplace_back(number);
        if (c.face) args.emplace_back(c.face);
        ASSERT_EQ(Call("AddActor", args), 0);
        const CSimpleMoveCtrl::MoveRecord* record = mover->FindMoveRecord(ship);
        ASSERT_NE(record, nullptr);
        ExpectMovedTo(record->rotationRates, c.rates, 0.0f);
        ExpectMovedTo(record->acceleration, c.acceleration, 0.0f);
        ExpectMovedTo(record->braking, c.braking, 0.0f);
        EXPECT_EQ(record->lifetime, c.lifetime);
        EXPECT_EQ(record->faceMotion, c.faceMotion);
        EXPECT_EQ(record->fadeStart, 0.0f);
        EXPECT_EQ(record->fadeTime, 0.0f);
    }
}

TEST_F(SimpleMover, WrongArgumentCountsAnswerOneOrWarn)
{
    Ship("ship", CVector3());
    Ship("mark", CVector3(0, 10, 0));
    const struct {
        const char* method;
        std::vector<size_t> counts;
    } refused[] = {
        {"AddActor", {0, 2, 3, 6, 9, 10, 13}},
        {"AddActorWithDest", {0, 1, 2, 4, 5, 7, 8, 12}},
        {"RemoveActor", {0, 2}},
    };
    for (const auto& r : refused) {
        for (size_t count : r.counts) {
            SCOPED_TRACE(std::string(r.method) + " " + std::to_string(count));
            CLogRecorder log;
            std::vector<CValue> args;
            for (size_t i = 0; i < count; ++i) args.emplace_back(i < 2 ? (i ? "mark" : "ship") : "1");
            EXPECT_EQ(Call(r.method, args), 1);
            EXPECT_TRUE(log.lines.empty());
        }
    }
    ExpectMethodSays(*mover, "HyperspaceOut", {}, 0, kLogWarning, "You must provide an actor to hyper out.");
    ExpectMethodSays(*mover, "HyperspaceOut", {"ship", "mark"}, 0, kLogWarning,
                     "You must provide an actor to hyper out.");
    ExpectMethodSays(*mover, "HyperspaceIn", {"ship"}, 0, kLogWarning,
                     "You must provide an actor to hyper in and an actor to hyper into.");
    EXPECT_EQ(mover->GetNumMoving() + mover->GetNumHyper(), 0u);
}

TEST_F(SimpleMover, ANameThatFindsNoActorIsLoggedAndChangesNothing)
{
    CActor* ship = Ship("ship", CVector3(), CVector3(1, 2, 3));
    const struct {
        const char* method;
        std::vector<const char*> args;
        const char* missing;
    } cases[] = {
        {"AddActor", {"nobody"}, "nobody"},
        {"AddActorWithDest", {"nobody", "ship", "1"}, "nobody"},
        {"AddActorWithDest", {"ship", "nowhere", "1"}, "nowhere"},
        {"AddActorWithDest", {"ship", "_SimpleMover", "0"}, "_SimpleMover"},
        {"RemoveActor", {"nobody"}, "nobody"},
        {"HyperspaceOut", {"nobody"}, "nobody"},
        {"HyperspaceIn", {"nobody", "ship"}, "nobody"},
        {"HyperspaceIn", {"ship", "nowhere"}, "nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.missing);
        ExpectMethodSays(*mover, c.method, c.args, 0, kLogError,
                         std::string("Could not find game object \"") + c.missing + "\"");
        ExpectMovedTo(ship->GetVelocity(), CVector3(1, 2, 3), 0.0f);
        EXPECT_EQ(mover->GetNumMoving() + mover->GetNumHyper(), 0u);
    }
}

TEST_F(SimpleMover, TheMethodsThatWorkSayWhatTheyDid)
{
    Ship("ship", CVector3());
    Ship("mark", CVector3(0, 100, 0));
    ExpectMethodSays(*mover, "HyperspaceOut", {"ship"}, 0, kLogInfo, "Hypering out ship.");
    ExpectMethodSays(*mover, "HyperspaceIn", {"ship", "mark"}, 0, kLogInfo, "Hypering in ship.");
    ExpectMethodSays(*mover, "RemoveActor", {"ship"}, 0, kLogInfo,
                     "Actor \"ship\" removed from the simple-move controller.");
    EXPECT_EQ(mover->GetNumHyper(), 0u);
    ExpectMethodSays(*mover, "RemoveActor", {"mark"}, 0, kLogInfo,
                     "Actor \"mark\" removed from the simple-move controller.");
}

TEST_F(SimpleMover, AHyperspaceExitIsBoostedAlongTheNoseUpToTheHyperspeed)
{
    CActor* ship = Ship("ship", CVector3());
    mover->HyperspaceOut(ship);
    ASSERT_EQ(mover->Update(16, 100), 0);
    ExpectMovedTo(ship->GetVelocity(), CVector3(0, 1000, 0));
    ExpectMovedTo(Where(ship), CVector3(0, 100, 0));
    ship->SetVelocity(CVector3(0, 4500, 0));
    ASSERT_EQ(mover->Update(16, 100), 0);
    ExpectMovedTo(ship->GetVelocity(), CVector3(0, 5000, 0));
    ExpectMovedTo(Where(ship), CVector3(0, 600, 0));
}

TEST_F(SimpleMover, AFastExitKeepsItsSpeedAndIsDestroyedBeyondTheHyperDistance)
{
    CActor* ship = Ship("ship", CVector3(100, 0, 0), CVector3(6000, 0, 0));
    mover->HyperspaceOut(ship);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(mover->Update(16, 1000), 0);
        ExpectMovedTo(ship->GetVelocity(), CVector3(6000, 0, 0), 0.0f);
    }
    EXPECT_FALSE(Gone("ship"));
    ASSERT_EQ(mover->Update(16, 1000), 0);
    EXPECT_TRUE(Gone("ship"));
    ExpectMovedTo(watch.where["ship"], CVector3(24100, 0, 0));
    EXPECT_EQ(mover->GetNumHyper(), 0u);
}

TEST_F(SimpleMover, ASecondExitRestartsTheDistanceFromWhereTheActorIs)
{
    mover->SetProperty("hypermaxdist", CValue(150.0f));
    CActor* ship = Ship("ship", CVector3(), CVector3(0, 6000, 0));
    mover->HyperspaceOut(ship);
    ASSERT_EQ(mover->Update(16, 20), 0);
    mover->HyperspaceOut(ship);
    ASSERT_EQ(mover->Update(16, 20), 0);
    EXPECT_FALSE(Gone("ship"));
    ASSERT_EQ(mover->Update(16, 20), 0);
    EXPECT_TRUE(Gone("ship"));
}

TEST_F(SimpleMover, AHyperspaceEntryIsReleasedExactlyOnItsDestination)
{
    CActor* ship = Ship("ship", CVector3());
    Ship("mark", CVector3(300, 400, 0));
    ASSERT_NE(task->GetRecord(ship), nullptr);
    mover->HyperspaceIn(ship, dynamic_cast<CActor*>(db->FindObjectByName("mark")));
    ExpectMovedTo(ship->GetVelocity(), CVector3(3000, 4000, 0), 1e-1f);
    ASSERT_EQ(mover->Update(16, 60), 0);
    ExpectMovedTo(Where(ship), CVector3(180, 240, 0), 1e-2f);
    ASSERT_NE(mover->FindHyperRecord(ship), nullptr);
    ASSERT_EQ(mover->Update(16, 60), 0);
    const CVector3 arrived = Where(ship);
    EXPECT_EQ(arrived.x, 300.0f);
    EXPECT_EQ(arrived.y, 400.0f);
    EXPECT_EQ(arrived.z, 0.0f);
    EXPECT_EQ(mover->FindHyperRecord(ship), nullptr);
    EXPECT_EQ(task->GetRecord(ship), nullptr);
    EXPECT_NEAR(ship->GetVelocity().Length(), 5000.0f, 1e-1f);
    EXPECT_FALSE(Gone("ship"));
}

TEST_F(SimpleMover, ADestroyedActorLosesBothRecords)
{
    CActor* ship = Ship("ship", CVector3());
    CActor* other = Ship("other", CVector3());
    Still(ship);
    Still(other);
    mover->HyperspaceOut(ship);
    ASSERT_EQ(db->DestroyObjectByName("ship"), 0);
    EXPECT_EQ(mover->FindMoveRecord(ship), nullptr);
    EXPECT_EQ(mover->FindHyperRecord(ship), nullptr);
    EXPECT_EQ(mover->GetNumMoving(), 1u);
    EXPECT_NE(mover->FindMoveRecord(other), nullptr);
}

TEST_F(SimpleMover, AMoverThatDoesNotHearTheDestructionDropsTheRecordsAtItsNextUpdate)
{
    std::unique_ptr<CSimpleMoveCtrl> deaf(
        dynamic_cast<CSimpleMoveCtrl*>(GetClassManager()->CreateObject(CSimpleMoveCtrl::kClassID, nullptr)));
    ASSERT_NE(deaf, nullptr);
    CActor* ship = Ship("ship", CVector3());
    CActor* other = Ship("other", CVector3(), CVector3(1, 0, 0));
    deaf->AddMovingActor(ship, CVector3(), CVector3(), CVector3(), 0, -1.0f, 0.0f, 0.0f);
    deaf->AddMovingActor(other, CVector3(), CVector3(), CVector3(), 0, -1.0f, 0.0f, 0.0f);
    deaf->HyperspaceOut(ship);
    ASSERT_EQ(db->DestroyObjectByName("ship"), 0);
    ASSERT_EQ(deaf->Update(16, 1000), 0);
    EXPECT_EQ(deaf->GetNumMoving(), 1u);
    EXPECT_EQ(deaf->GetNumHyper(), 0u);
    ExpectMovedTo(Where(other), CVector3(1, 0, 0));
}

TEST_F(SimpleMover, CleanupDestroysTimedAndJumpingActorsAndReleasesTheRest)
{
    CActor* timed = Ship("timed", CVector3());
    CActor* free = Ship("free", CVector3());
    CActor* jumper = Ship("jumper", CVector3());
    Still(timed, 0.0f, 100.0f);
    Still(free);
    mover->HyperspaceOut(jumper);
    ASSERT_EQ(db->DestroyObjectByName("_SimpleMover"), 0);
    EXPECT_TRUE(Gone("timed"));
    EXPECT_TRUE(Gone("jumper"));
    EXPECT_FALSE(Gone("free"));
    EXPECT_EQ(free->GetOpacity(), 255);
}

TEST_F(SimpleMover, TheHyperspaceSettingsReadBackAsSetAndDriveTheJump)
{
    const struct {
        const char* key;
        float initial;
    } keys[] = {{"hyperaccel", 1000.0f}, {"hypermaxvel", 5000.0f}, {"hypermaxdist", 20000.0f}};
    CPropertyMap all;
    mover->GetBuiltinProperties(all);
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_TRUE(mover->GetBuiltinPropertyNames().count(k.key));
        EXPECT_FLOAT_EQ(all[k.key].AsFloat(), k.initial);
        EXPECT_FLOAT_EQ(mover->GetProperty(k.key).AsFloat(), k.initial);
        ASSERT_EQ(mover->SetProperty(k.key, CValue(0.5f * k.initial)), 0);
        EXPECT_FLOAT_EQ(mover->GetProperty(k.key).AsFloat(), 0.5f * k.initial);
    }
    CActor* ship = Ship("ship", CVector3());
    ship->SetVelocity(CVector3(0, 2400, 0));
    mover->HyperspaceOut(ship);
    ASSERT_EQ(mover->Update(16, 1000), 0);
    ExpectMovedTo(ship->GetVelocity(), CVector3(0, 2500, 0));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(mover->Update(16, 1000), 0);
    EXPECT_FALSE(Gone("ship")) << "exactly at the distance";
    ASSERT_EQ(mover->Update(16, 1000), 0);
    EXPECT_TRUE(Gone("ship"));
}

}  // namespace
