// The brain: its state stack, targeting and target sharing, the line of
// fire, activation and deactivation with the controller, the weapon craft
// and the behaviours, the mover pass and the joystick hand-over, script
// thinkers, meta-behaviours, debug lines, the objects it forgets when
// they are destroyed, and the layout its frame reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIFixture.h"
#include "ai/DoNothingThinker.h"
#include "collision/ProceduralSphere.h"
#include "core/ClassManager.h"
#include "core/Value.h"
#include "geometry/math/Matrix3.h"
#include "geometry/Model.h"
#include "motion/TurretCtrl.h"
#include "storage/ResourceManager.h"
#include "support/CountingMemoryHooks.h"
#include "support/TargetingTestObjects.h"

// This program's global allocation goes through the memory hooks, so that
// the allocation counts below see every `new` (once per program).
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

using Lines = std::vector<std::string>;

class BrainTest : public AIFixture {
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        craft = AddCraft("fighter", kAffiliationHostile);
        model = AddFlightModel("fm");
        brain = AddBrain("brain", craft, model);
        first = AddThinker(brain, "first");
        second = AddThinker(brain, "second");
        first->log = &log;
        second->log = &log;
    }
    void Activate() { ASSERT_EQ(task->RegisterBrain("brain", true), 0); }
    CBrainState& State() { return brain->GetBrainState(); }
    // A sub-brain over a craft of its own, under the parent brain.
    CSubBrain* AddSub(CBrain* parent, const std::string& name, bool accepts)
    {
        CSubBrain* sub = AddBrain<CSubBrain>(name, AddCraft(name + "craft", kAffiliationHostile));
        AddThinker(sub, "aim");
        sub->SetAcceptsTargetFromParent(accepts);
        parent->AddSubBrain(sub);
        return sub;
    }
    // A friendly target straight ahead of the craft.
    CTestTarget* Foe(const std::string& name, float distance)
    {
        return AddTarget(name, kAffiliationFriendly, CVector3(0.0f, distance, 0.0f));
    }

    // A hostile craft at (100, 0, 0) with one weapon group: a gun on the
    // emitter "muzzle" at the craft's origin.
    CCraft* AddArmedCraft()
    {
        AddWeaponClass("CAIGun", {{"projectileclass", CValue("CTestProjectile")}});
        armedDetails = std::make_unique<ClassDetailsBuilder>("CTestFighter");
        armedDetails->Details()->GetWeaponGroups().push_back(
            XGWeaponGroupSpec{"gun", {WeaponEntry("CAIGun", "muzzle")}});
        SetCraftClassInfo(&armedDetails->info);
        WithEmitters({{"muzzle", CVector3(0.0f, 0.0f, 0.0f)}});
        return AddCraft("armed", kAffiliationHostile, CVector3(100.0f, 0.0f, 0.0f));
    }

    std::unique_ptr<ClassDetailsBuilder> armedDetails;
    CCraft* craft = nullptr;
    CFlightModelPYAICtrl* model = nullptr;
    CBrain* brain = nullptr;
    CTestThinker* first = nullptr;
    CTestThinker* second = nullptr;
};

// --- Layout ---

// Brains and thinkers are aligned to a cache line, and what a brain's frame
// reads of the brain itself (the joystick's axes, the flags, the kept
// movers, the state's frame part) is packed on a few consecutive lines.
TEST_F(BrainTest, ABrainsFrameFieldsLieOnAFewLinesOfTheAlignedBrain)
{
    const auto at = [this](const void* field) {
        return static_cast<size_t>(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(brain));
    };
    EXPECT_EQ(reinterpret_cast<uintptr_t>(brain) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
    const CBrainState& state = brain->GetBrainState();
    const size_t from = at(static_cast<const SJoystickAxes*>(&brain->GetJoystickEvent()));
    const size_t to = at(&state.mpSecondaryTarget);  // the first member the frame does not read
    EXPECT_LT(from, at(&state));
    EXPECT_LE(to - from, 6u * 64) << "bytes from the axes to the end of the state's frame part";
    EXPECT_LE((to - 1) / 64 - from / 64 + 1, 6u) << "lines from the axes to the end of the state's frame part";
}

// --- The state stack ---

TEST_F(BrainTest, PoppingRestoresTheThinkerAndTheTargetByName)
{
    CTestTarget* near = Foe("near", 10.0f);
    CTestTarget* far = Foe("far", 50.0f);
    Activate();
    ASSERT_EQ(craft->SetTarget(near), static_cast<CGameObject*>(near));
    ASSERT_EQ(brain->PushState(), 0);
    ASSERT_EQ(brain->GetStateStack().size(), 1u);
    EXPECT_EQ(brain->GetStateStack().back().thinkerName, "brain\\first");
    EXPECT_EQ(brain->GetStateStack().back().targetName, "near");
    EXPECT_EQ(brain->GetStateStack().back().label, "");

    ASSERT_EQ(brain->GoToThinker("brain\\second", &State(), false), 0);
    State().SetTarget(far);
    ASSERT_EQ(brain->PopState(), 0);
    EXPECT_EQ(brain->GetCurrentThinker(), first);
    EXPECT_EQ(craft->GetTarget(), near);
    EXPECT_TRUE(brain->GetStateStack().empty());
    EXPECT_EQ(brain->PopState(), 0);  // an empty stack
    EXPECT_EQ(brain->GetCurrentThinker(), first);
}

TEST_F(BrainTest, PoppingToALabelDropsTheNewerRecords)
{
    Activate();
    ASSERT_EQ(brain->PushState(), 0);
    ASSERT_EQ(brain->PushLabeledState("mark"), 0);
    ASSERT_EQ(brain->GoToThinker("brain\\second", &State(), false), 0);
    ASSERT_EQ(brain->PushState(), 0);
    EXPECT_TRUE(brain->HasLabeledState("mark"));
    EXPECT_FALSE(brain->HasLabeledState("Mark"));
    EXPECT_EQ(brain->PopToLabeledState("none"), 1);
    EXPECT_EQ(brain->GetStateStack().size(), 3u);
    EXPECT_EQ(brain->PopToLabeledState("mark"), 0);
    EXPECT_EQ(brain->GetStateStack().size(), 1u);
    EXPECT_EQ(brain->GetCurrentThinker(), first);
}

TEST_F(BrainTest, GoingToAThinkerClearsTheStackUnlessARecordIsLabelledCancel)
{
    struct Case {
        const char* label;
        size_t kept;
    } cases[] = {{"", 0}, {"other", 0}, {"cancel", 2}};
    Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(brain->PushLabeledState(c.label), 0);
        ASSERT_EQ(brain->PushState(), 0);
        EXPECT_EQ(brain->GoToThinker("brain\\second", &State(), true), 0);
        EXPECT_EQ(brain->GetStateStack().size(), c.kept);
        EXPECT_EQ(brain->GetCurrentThinker(), second);
        while (!brain->GetStateStack().empty()) brain->PopState();
    }
}

TEST_F(BrainTest, ARecordPushedAfterPopsHoldsOnlyItsOwnNames)
{
    // Popped records keep their storage for later pushes: a later record
    // must not show any of an earlier one's longer names.
    CTestTarget* near = Foe("a target with a long enough name", 10.0f);
    Activate();
    ASSERT_EQ(craft->SetTarget(near), static_cast<CGameObject*>(near));
    ASSERT_EQ(brain->PushLabeledState("a label longer than the short form"), 0);
    ASSERT_EQ(brain->PushState(), 0);
    ASSERT_EQ(brain->PopToLabeledState("a label longer than the short form"), 0);
    ASSERT_TRUE(brain->GetStateStack().empty());

    craft->SetTarget(nullptr);
    ASSERT_EQ(brain->GoToThinker("brain\\second", &State(), false), 0);
    ASSERT_EQ(brain->PushLabeledState("x"), 0);
    ASSERT_EQ(brain->PushState(), 0);
    ASSERT_EQ(brain->GetStateStack().size(), 2u);
    for (const CBrainStateRecord& record : brain->GetStateStack()) {
        EXPECT_EQ(record.thinkerName, "brain\\second");
        EXPECT_EQ(record.targetName, "");
    }
    EXPECT_EQ(brain->GetStateStack().front().label, "x");
    EXPECT_EQ(brain->GetStateStack().back().label, "");
    EXPECT_FALSE(brain->HasLabeledState("a label longer than the short form"));
    ASSERT_EQ(brain->PopState(), 0);
    EXPECT_EQ(brain->GetCurrentThinker(), second);
    EXPECT_EQ(craft->GetTarget(), nullptr);
}

// A brain's first push and pop take nothing from the heap, even with a
// thinker's full name past the string's short form (a busy fight pushes and
// pops in its frames).
TEST_F(BrainTest, AFirstPushAndPopTakeNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CTestThinker* attack = AddThinker(brain, "attack the nearest hostile");
    Activate();
    ASSERT_EQ(brain->GoToThinker("brain\\attack the nearest hostile", &State(), false), 0);
    ASSERT_EQ(brain->GetCurrentThinker(), attack);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        EXPECT_EQ(brain->PushLabeledState("evade"), 0);
        EXPECT_EQ(brain->PopState(), 0);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(brain->GetCurrentThinker(), attack);
    EXPECT_TRUE(brain->GetStateStack().empty());
}

// --- Targets ---

TEST_F(BrainTest, TargetingKeywordsStoreTheirMethodAndOthersChangeNothing)
{
    struct Case {
        const char* keyword;
        uint8_t method;
    } cases[] = {
        {"nextfriendly", 0},     {"NextHostile", 1},     {" nextneutral ", 2}, {"nextunknown", 3},
        {"nextopponent", 4},     {"nextally", 5},        {"prevfriendly", 6},  {"prevhostile", 7},
        {"prevneutral", 8},      {"prevunknown", 9},     {"prevopponent", 10}, {"prevally", 11},
        {"nearestfriendly", 12}, {"nearesthostile", 13}, {"nearestneutral", 14}, {"nearestunknown", 15},
        {"nearestopponent", 16}, {"nearestally", 17},    {"randomfriendly", 19}, {"randomhostile", 20},
        {"randomneutral", 21},   {"randomunknown", 22},  {"randomopponent", 23}, {"randomally", 24},
        {"randomplayer", 25},
    };
    for (const Case& c : cases) {
        State().mTargetingMethod = 99;
        EXPECT_TRUE(State().SetTargetingMethod(c.keyword)) << c.keyword;
        EXPECT_EQ(State().mTargetingMethod, c.method) << c.keyword;
    }
    for (const char* keyword : {"", "nearest", "nearestopponents", "18"}) {
        EXPECT_FALSE(State().SetTargetingMethod(keyword)) << keyword;
        EXPECT_EQ(State().mTargetingMethod, 25) << keyword;
    }
}

TEST_F(BrainTest, AcquisitionFollowsTheMethodAndAPersistentTargetWaitsForARequest)
{
    CTestTarget* near = Foe("near", 10.0f);
    CTestTarget* far = Foe("far", 50.0f);
    Activate();
    State().AcquireTarget();  // the default: the nearest opponent
    EXPECT_EQ(craft->GetTarget(), near);
    ASSERT_TRUE(State().SetTargetingMethod("nextopponent"));
    State().AcquireTarget();
    EXPECT_EQ(craft->GetTarget(), far);

    State().mPersistTarget = 1;
    State().AcquireTarget();
    EXPECT_EQ(craft->GetTarget(), far);
    State().mReacquireRequest = 1;
    State().AcquireTarget();
    EXPECT_EQ(craft->GetTarget(), near);
    EXPECT_EQ(State().mReacquireRequest, 0);
}

TEST_F(BrainTest, TheTargetReachesSubBrainsThatAcceptItTwoLevelsDeep)
{
    CTestTarget* foe = Foe("foe", 20.0f);
    CSubBrain* accepting = AddSub(brain, "turret", true);
    CSubBrain* deep = AddSub(accepting, "barrel", true);
    CSubBrain* own = AddSub(accepting, "sight", false);
    CSubBrain* refusing = AddSub(brain, "other", false);
    Activate();
    State().SetTarget(foe);
    EXPECT_EQ(craft->GetTarget(), foe);
    EXPECT_EQ(accepting->GetBrainState().GetTarget(), foe);
    EXPECT_EQ(deep->GetBrainState().GetTarget(), foe);
    EXPECT_EQ(own->GetBrainState().GetTarget(), nullptr);
    EXPECT_EQ(refusing->GetBrainState().GetTarget(), nullptr);
    State().SetTarget(nullptr);
    EXPECT_EQ(deep->GetBrainState().GetTarget(), nullptr);
}

TEST_F(BrainTest, SubBrainCraftsTakeOnEveryChangeOfTheParentCraftsTargetFilters)
{
    CSubBrain* sub = AddSub(brain, "turret", true);
    CCraft* subCraft = sub->GetBrainState().mpCraft;
    Activate();
    CTestTargetSet friends;
    CTestTargetSet foes;
    const struct {
        const char* what;
        CTargetSet* include;
        CTargetSet* exclude;
    } steps[] = {
        {"both set", &friends, &foes},
        {"unchanged", &friends, &foes},
        {"include cleared", nullptr, &foes},
        {"swapped", &foes, &friends},
        {"both cleared", nullptr, nullptr},
    };
    for (const auto& step : steps) {
        craft->ApplyIncludeFilter(step.include, false);
        craft->ApplyExcludeFilter(step.exclude, false);
        Frame();
        EXPECT_EQ(subCraft->GetIncludeFilter(), step.include) << step.what;
        EXPECT_EQ(subCraft->GetExcludeFilter(), step.exclude) << step.what;
    }
}

TEST_F(BrainTest, TheLineOfFireIsAheadAndWithinTheFiringRadius)
{
    CCraft* armed = AddArmedCraft();
    ASSERT_EQ(armed->GetWeaponGroups().size(), 1u);

    struct Case {
        const char* what;
        CWeaponsHost* host;
        CVector3 aim;
        float scale;
        bool inLine;
    } cases[] = {
        {"behind, however close", nullptr, CVector3(0.0f, -0.01f, 0.0f), 0.0f, false},
        {"9.9 beside, far ahead", nullptr, CVector3(9.9f, 5000.0f, 0.0f), 0.0f, true},
        {"10.1 beside", nullptr, CVector3(0.0f, 40.0f, 10.1f), 0.0f, false},
        {"host, 9.9 beside", armed, CVector3(109.9f, 30.0f, 0.0f), 0.0f, true},
        {"host, narrowed to 2.5", armed, CVector3(103.0f, 30.0f, 0.0f), 0.25f, false},
        {"host, within 2.5", armed, CVector3(102.4f, 30.0f, 0.0f), 0.25f, true},
        {"host, behind", armed, CVector3(100.0f, -1.0f, 0.0f), 0.25f, false},
    };
    for (const Case& c : cases) {
        State().mAimPoint = c.aim;
        EXPECT_EQ(State().IsAimPointInLineOfFire(c.host, 0, c.scale), c.inLine) << c.what;
    }
    EXPECT_FALSE(State().IsAimPointInLineOfFire(armed, 3, 0.0f));  // no such group
    // Without a host the weapon craft's group is used.
    State().mpWeaponCraft = armed;
    State().mAimPoint = CVector3(100.0f, 30.0f, 0.0f);
    EXPECT_TRUE(State().IsAimPointInLineOfFire(nullptr, 7, 0.0f));
    EXPECT_EQ(State().GetWeaponEmitter(), db->FindObjectByName("armed\\muzzle"));
    State().mWeaponGroup = 1;
    EXPECT_EQ(State().GetWeaponEmitter(), nullptr);
}

// A craft's rotation drifts from orthonormal as it turns; its forward axis a
// hundredth too long must not widen the line of fire. 30 units beside a
// point 300 ahead is about 6 degrees off the nose: out of a 10-unit line,
// for the craft's own line and for its emitter's alike.
TEST_F(BrainTest, TheLineOfFireStaysNarrowWhenTheCraftsRotationHasGrown)
{
    CCraft* armed = AddArmedCraft();
    CMatrix3 grown;
    CMatrix3::Identity(grown);
    for (auto& row : grown.m)
        for (float& element : row) element *= 1.01f;
    craft->SetRotation(grown);
    armed->SetRotation(grown);

    State().mAimPoint = CVector3(30.0f, 300.0f, 0.0f);
    EXPECT_FALSE(State().IsAimPointInLineOfFire(nullptr, 0, 0.0f)) << "the craft's own line";
    State().mAimPoint = CVector3(100.0f + 30.0f, 300.0f, 0.0f);
    EXPECT_FALSE(State().IsAimPointInLineOfFire(armed, 0, 0.0f)) << "the emitter's line";
    // On the nose, and 9 beside it, the point is still in line.
    State().mAimPoint = CVector3(109.0f, 300.0f, 0.0f);
    EXPECT_TRUE(State().IsAimPointInLineOfFire(armed, 0, 0.0f));
    State().mAimPoint = CVector3(0.0f, 300.0f, 0.0f);
    EXPECT_TRUE(State().IsAimPointInLineOfFire(nullptr, 0, 0.0f));
}

// --- Activation ---

TEST_F(BrainTest, AJoystickHookedControllerIsOnlyBoundAndTheAIVariantIsActivated)
{
    auto* pad = AddFlightModel<CFlightModelPYCtrl>("padfm");
    ASSERT_EQ(controllers->ActivateController(pad, Foe("other", 5.0f), nullptr, nullptr), 0);
    ASSERT_NE(pad->GetActivationCount(), 0u);
    CBrain* hooked = AddBrain("hooked", AddCraft("hookedcraft"), pad);
    AddThinker(hooked, "idle");
    ASSERT_EQ(task->RegisterBrain("hooked", true), 0);
    EXPECT_EQ(pad->GetActivationCount(), 0u);
    EXPECT_EQ(pad->GetActor(), hooked->GetBrainState().mpCraft);
    EXPECT_EQ(hooked->GetBoundController(), pad);

    Activate();
    EXPECT_NE(model->GetActivationCount(), 0u);
    EXPECT_EQ(model->GetActor(), craft);
    EXPECT_EQ(State().mpController, model);
    EXPECT_EQ(brain->GetFlightModelNetID(), model->GetNetID());
}

TEST_F(BrainTest, TheWeaponGroupTextNamesTheWeaponCraftAndGroup)
{
    auto* wing = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    wing->SetName("wing");
    ASSERT_EQ(db->AddObject(wing, craft), 0);
    CCraft* other = AddCraft("other");
    CBrain* carried = AddBrain("carried", wing);
    AddThinker(carried, "idle");
    struct Case {
        const char* text;
        CCraft* weaponCraft;
        uint8_t group;
    } cases[] = {
        {"TOP|2", craft, 2},  {"THIS|1", wing, 1},  {"other|0", other, 0}, {"fighter\\wing|3", wing, 3},
        {"THIS", nullptr, 0}, {"nobody|1", nullptr, 1}, {"THIS|one", wing, 0}, {"THIS|-1", wing, 0},
        {"THIS|256", wing, 0}, {"", nullptr, 0}, {"top|1", nullptr, 1},
    };
    for (const Case& c : cases) {
        carried->SetWeaponGroupText(c.text);
        ASSERT_EQ(carried->Activate(true), 0) << c.text;
        EXPECT_EQ(carried->GetBrainState().mpWeaponCraft, c.weaponCraft) << c.text;
        EXPECT_EQ(carried->GetBrainState().mWeaponGroup, c.group) << c.text;
        carried->Deactivate(true);
    }
}

TEST_F(BrainTest, ActivationBindsEntersAndActivatesSubBrainsAndDeactivationUndoesIt)
{
    auto* behavior = new CTestBehavior();
    brain->AddBehavior(behavior);
    auto* mover = new CScriptedMover();
    brain->AddMover(mover);
    EXPECT_EQ(brain->AddMover(mover), 18004);
    auto* condition = new CScriptedCondition(false, second);
    first->AddExitTransition(condition);
    CSubBrain* sub = AddSub(brain, "turret", true);
    Activate();
    EXPECT_TRUE(brain->IsActive());
    EXPECT_EQ(State().mActiveBehaviors, std::vector<CBehavior*>{behavior});
    EXPECT_EQ(first->enters, 1u);
    EXPECT_EQ(condition->binds, 2u);  // with its thinker, and as the current thinker's
    EXPECT_EQ(condition->starts, 1u);
    EXPECT_EQ(mover->inits, 1u);
    EXPECT_TRUE(sub->IsActive());

    CSubBrain* late = AddSub(brain, "late", true);
    EXPECT_TRUE(late->IsActive());
    CSubBrain* idle = AddBrain<CSubBrain>("idle", AddCraft("idlecraft"));
    AddThinker(idle, "aim");
    EXPECT_EQ(brain->AddSubBrain(idle), 0);
    EXPECT_EQ(brain->AddSubBrain(idle), 0);
    EXPECT_EQ(brain->GetSubBrains().size(), 3u);

    ASSERT_EQ(task->UnregisterBrain(brain, true), 0);
    EXPECT_FALSE(brain->IsActive());
    EXPECT_TRUE(State().mActiveBehaviors.empty());
    EXPECT_EQ(State().mpController, nullptr);
    EXPECT_EQ(brain->GetBoundController(), nullptr);
    EXPECT_EQ(model->GetActivationCount(), 0u);
    EXPECT_EQ(first->exits, 1u);
    EXPECT_EQ(condition->stops, 1u);
    EXPECT_EQ(mover->shutdowns, 1u);
    EXPECT_FALSE(sub->IsActive());
    EXPECT_FALSE(late->IsActive());
    EXPECT_TRUE(task->GetBrains().empty());
}

TEST_F(BrainTest, AnInactiveBrainDoesNotActivateANewSubBrain)
{
    CSubBrain* sub = AddSub(brain, "turret", true);
    EXPECT_FALSE(sub->IsActive());
}

TEST_F(BrainTest, ABrainWithoutCraftAnswers18006)
{
    CBrain* lost = AddBrain("lost", nullptr);
    EXPECT_EQ(lost->Activate(true), 18006);
    lost->SetActor("fm");  // not a craft
    EXPECT_EQ(lost->GetActorNetID(), 0u);
    lost->SetActor("fighter");
    EXPECT_EQ(lost->GetActorNetID(), craft->GetNetID());
}

TEST_F(BrainTest, DisablingTheBrainDeactivatesItsControllerButKeepsItBound)
{
    Activate();
    ASSERT_NE(model->GetActivationCount(), 0u);
    brain->Disable();
    EXPECT_EQ(model->GetActivationCount(), 0u);
    EXPECT_EQ(brain->GetBoundController(), model);
}

TEST_F(BrainTest, TheDebugLinesOfBrainAndSubBrain)
{
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(3.0f, 4.0f, 0.0f));
    CSubBrain* sub = AddSub(brain, "turret", true);
    Activate();
    craft->SetTarget(foe);
    State().mDesiredPoint = CVector3(1.0f, 2.0f, 3.0f);
    CPropertyMap info;
    brain->GetDebugInfo(info);
    EXPECT_EQ(info["State"].ToString(), "brain\\first");
    EXPECT_FLOAT_EQ(info["Distance to target (m)"].AsFloat(), 5.0f);
    EXPECT_EQ(info["Target position"].ToString(), "3.000000 4.000000 0.000000");
    EXPECT_EQ(info["Destination point"].ToString(), "1.000000 2.000000 3.000000");
    EXPECT_EQ(info["Name"].ToString(), "\"brain\"");

    sub->GetDebugInfo(info);
    EXPECT_TRUE(info["Accepts target from parent"].AsBool());
    EXPECT_EQ(info["State"].ToString(), "turret\\aim");
    EXPECT_FLOAT_EQ(info["Distance to target (m)"].AsFloat(), 0.0f);
    EXPECT_EQ(info["Target position"].ToString(), "0.000000 0.000000 0.000000");
}

// --- The frame ---

TEST_F(BrainTest, AFailingMoverStopsThePassBeforeTheHandOverAndTheSubBrains)
{
    CLogRecorder recorder;
    auto* before = new CScriptedMover(CScriptedMover::kAxisX, 0.5f);
    auto* failing = new CScriptedMover();
    failing->result = 5;
    auto* after = new CScriptedMover();
    for (CScriptedMover* mover : {before, failing, after}) brain->AddMover(mover);
    CSubBrain* sub = AddSub(brain, "turret", true);
    auto* subMover = new CScriptedMover();
    sub->AddMover(subMover);
    Activate();
    EXPECT_EQ(brain->ApplyMovers(0.016f), 5);
    EXPECT_EQ(after->applies, 0u);
    EXPECT_EQ(subMover->applies, 0u);
    EXPECT_EQ(model->GetYawInput(), 0.0f);
    EXPECT_EQ(recorder.Count(kLogError, "A mover failed in brain brain"), 1u);

    failing->result = 0;
    EXPECT_EQ(brain->ApplyMovers(0.016f), 0);
    EXPECT_EQ(after->applies, 1u);
    EXPECT_EQ(subMover->applies, 1u);
    EXPECT_FLOAT_EQ(model->GetYawInput(), 0.5f);
}

TEST_F(BrainTest, TheJoystickEventReachesTheFlightModelOnTheAxesItReadsAndCanBePrinted)
{
    CLogRecorder recorder;
    brain->AddMover(new CScriptedMover(CScriptedMover::kAxisX, 0.5f));
    brain->AddMover(new CScriptedMover(CScriptedMover::kAxisY, -0.25f));
    brain->AddMover(new CScriptedMover(CScriptedMover::kAxisZ, 0.75f));
    brain->AddMover(new CScriptedMover(CScriptedMover::kAxisT, 0.625f));
    Activate();
    Frame();
    EXPECT_FLOAT_EQ(model->GetYawInput(), 0.5f);
    EXPECT_FLOAT_EQ(model->GetPitchInput(), -0.25f);
    EXPECT_FLOAT_EQ(model->GetRollInput(), -0.75f);
    EXPECT_FLOAT_EQ(model->GetSpeed(), 0.625f);
    const CAIJoystickEvent& event = brain->GetJoystickEvent();
    EXPECT_EQ(event.GetJoystickIndex(), 0u);
    EXPECT_EQ(event.GetStickIndex(), 0u);
    EXPECT_EQ(event.mpOwner, nullptr);
    EXPECT_TRUE(recorder.lines.empty());

    brain->SetPrintJoystick(true);
    Frame();
    EXPECT_EQ(recorder.Count(kLogInfo, "for brain: X:   0.500000,  Y:   -0.250000,  Z:   0.750000,  T:   0.625000"), 1u);
}

// A model of a class of its own over the pitch-yaw model, with its own
// joystick handling.
class CCountingModel : public CFlightModelPYAICtrl {
public:
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override
    {
        ++events;
        return CFlightModelPYAICtrl::OnJoystickEvent(event, source);
    }
    int events = 0;
};

// The pass hands the event to the pitch-yaw and turret models without the
// virtual call; a class derived from them still gets it through its own
// override.
TEST_F(BrainTest, TheJoystickEventReachesATurretModelAndADerivedModelsOverride)
{
    auto* counting = new CCountingModel();
    counting->SetName("counting");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(counting, nullptr), 0);
    CBrain* other = AddBrain("other", AddCraft("othercraft", kAffiliationHostile), counting);
    AddThinker(other, "idle");
    other->AddMover(new CScriptedMover(CScriptedMover::kAxisX, 0.5f));
    ASSERT_EQ(task->RegisterBrain("other", true), 0);

    auto* turretModel = AddFlightModel<CTurretAICtrl>("turretfm");
    CSubBrain* sub = AddSub(brain, "turret", true);
    sub->SetFlightModel(turretModel->GetFullName());
    sub->AddMover(new CScriptedMover(CScriptedMover::kAxisX, 0.25f));
    brain->AddMover(new CScriptedMover(CScriptedMover::kAxisY, -0.5f));
    State().mSubBrainsActive = 1;
    Activate();

    Frame();
    EXPECT_EQ(counting->events, 1);
    EXPECT_FLOAT_EQ(counting->GetYawInput(), 0.5f);
    EXPECT_FLOAT_EQ(turretModel->GetStickValue(), 0.25f);
    EXPECT_FLOAT_EQ(model->GetPitchInput(), -0.5f);
}

TEST_F(BrainTest, MetaBehavioursRewriteTheDesiredPointWhenOneAnswers)
{
    first->writesPoint = true;
    first->point = CVector3(5.0f, 5.0f, 5.0f);
    auto* declining = new CTestMetaBehavior(false, CVector3(9.0f, 9.0f, 9.0f));
    auto* adjusting = new CTestMetaBehavior(true, CVector3(1.0f, 0.0f, 0.0f));
    brain->AddMetaBehavior(declining);
    brain->AddMetaBehavior(adjusting);
    brain->AddMetaBehavior(adjusting);
    Activate();
    Frame();
    EXPECT_EQ(declining->calls, 1u);
    EXPECT_EQ(adjusting->calls, 1u);
    EXPECT_FLOAT_EQ(State().mDesiredPoint.x, 6.0f);
    EXPECT_FLOAT_EQ(State().mFrameTime, 0.016f);
    adjusting->answer = false;
    Frame();
    EXPECT_FLOAT_EQ(State().mDesiredPoint.x, 5.0f);
}

TEST_F(BrainTest, AVisualisedBrainPutsItsSphereTowardTheDesiredPointAtTheCraftsRadius)
{
    CGOBCreateArgs args("marker");
    auto* sphere = dynamic_cast<CProceduralSphere*>(GetClassManager()->CreateObjectByName("CProceduralSphere", &args));
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere->GetNode(), nullptr);
    craft->GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, 4.0f);
    craft->GetNode()->GetBoundingSphere();
    brain->SetVisualizer(sphere);
    first->writesPoint = true;
    Activate();
    // The craft sits level at the origin: local and world axes agree.
    const struct {
        bool visualize;
        CVector3 desired;
        CVector3 sphere;
    } cases[] = {
        {true, CVector3(0.0f, 10.0f, 0.0f), CVector3(0.0f, 4.0f, 0.0f)},
        {true, CVector3(3.0f, 0.0f, 4.0f), CVector3(2.4f, 0.0f, 3.2f)},
        {false, CVector3(0.0f, 0.0f, -7.0f), CVector3(2.4f, 0.0f, 3.2f)},  // off: the sphere stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visualize << " " << c.desired.x << "," << c.desired.y << "," << c.desired.z);
        brain->SetVisualize(c.visualize);
        first->point = c.desired;
        Frame();
        const float* at = sphere->GetNode()->GetLocalPosition();
        EXPECT_NEAR(at[0], c.sphere.x, 1e-5f);
        EXPECT_NEAR(at[1], c.sphere.y, 1e-5f);
        EXPECT_NEAR(at[2], c.sphere.z, 1e-5f);
    }
}

TEST_F(BrainTest, TheMaximumFiringDistanceComesFromTheCraftWhichLosesTheProperty)
{
    CCraft* gunship = AddCraft("gunship");
    gunship->SetProperty("aimaxfiringdistance", CValue(500.0f));
    CBrain* other = AddBrain("other", gunship);
    EXPECT_FLOAT_EQ(other->GetBrainState().mFiringRange, 500.0f);
    EXPECT_FLOAT_EQ(other->GetBrainState().mFiringRangeSquared, 250000.0f);
    EXPECT_TRUE(gunship->GetProperty("aimaxfiringdistance").IsEmpty());
}

TEST_F(BrainTest, ABrainWhoseCraftIsDisabledThinksNothingNotEvenForItsSubBrains)
{
    CSubBrain* sub = AddSub(brain, "turret", true);
    static_cast<CTestThinker*>(sub->GetCurrentThinker())->log = &log;
    Activate();
    log.clear();
    craft->Disable();
    EXPECT_EQ(brain->Think(0.016f), 0);
    EXPECT_TRUE(log.empty());
    craft->Enable();
    EXPECT_EQ(brain->Think(0.016f), 0);
    EXPECT_EQ(log, (Lines{"think first", "think aim"}));
}

TEST_F(BrainTest, TheBrainHoldsItsAIFileAndReleasesItWhenItGoes)
{
    auto resources = std::make_unique<CResourceManager>(0);
    GetClassManager()->RegisterObject("ResMgr", resources.get());
    auto* file = new CModel(CModel::kResTypePackedModel);
    file->SetName("fighter.ai");
    ASSERT_EQ(resources->AddResource(file), 0);
    const uint32_t held = file->GetRefCount();
    file->AddRef();  // the reference the brain takes over
    brain->SetAIFileResource(file);
    EXPECT_EQ(brain->GetAIFileResource(), file);
    Destroy(brain);
    EXPECT_EQ(file->GetRefCount(), held);
    GetClassManager()->UnregisterObject("ResMgr");
}

// --- Script thinkers ---

TEST_F(BrainTest, ScriptThinkersAreMadeOnceOfAThinkerClassAndEnteredOnSwitch)
{
    EXPECT_EQ(brain->GetOrCreateScriptThinker("land", CDoNothingThinker::kClassID, 0), 0);
    CThinker* land = brain->GetScriptThinker("land");
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(brain->GetOrCreateScriptThinker("land", CDoNothingThinker::kClassID, 0), 0);
    EXPECT_EQ(brain->GetScriptThinker("land"), land);
    EXPECT_EQ(brain->GetOrCreateScriptThinker("land", CTestThinker::kClassID, 0), 1);
    EXPECT_EQ(brain->GetOrCreateScriptThinker("flee", CCraft::kClassID, 0), 1);
    EXPECT_EQ(brain->GetOrCreateScriptThinker("flee", 0x7FFFFFF0u, 0), 100);
    EXPECT_EQ(brain->GetOrCreateScriptThinker("flee", CDoNothingThinker::kClassID, CFlightModelPYAICtrl::kClassID), 1);
    EXPECT_EQ(brain->GetScriptThinker("flee"), nullptr);
    Activate();
    EXPECT_EQ(brain->GetOrCreateScriptThinker("flee", CDoNothingThinker::kClassID, CFlightModelPYAICtrl::kClassID), 0);

    log.clear();
    EXPECT_EQ(brain->SwitchToScriptThinker(land), 0);
    EXPECT_EQ(brain->GetCurrentThinker(), land);
    EXPECT_EQ(State().mSubBrainsActive, 0);  // the idle thinker was entered
    EXPECT_EQ(log, Lines{"exit first"});
    EXPECT_EQ(brain->SwitchToScriptThinker(land), 0);
    EXPECT_EQ(brain->EnsureMetaBehaviorTable(), 0);
    ASSERT_NE(brain->GetMetaBehaviorTable(), nullptr);
    EXPECT_EQ(brain->EnsureMetaBehaviorTable(), 0);
}

// --- Objects the brain forgets ---

TEST_F(BrainTest, ADestroyedWeaponCraftIsForgottenAndNoShotGoesThroughIt)
{
    CCraft* carrier = AddCraft("carrier");
    brain->SetWeaponGroupText("carrier|0");
    Activate();
    ASSERT_EQ(State().mpWeaponCraft, carrier);
    Destroy(carrier);
    EXPECT_EQ(State().mpWeaponCraft, nullptr);
    State().mAttackRun = 1;
    State().mFireRequest = 1;
    Frame();
    State().FireWeaponGroup(nullptr, 0);
    EXPECT_FALSE(State().IsWeaponGroupReady(nullptr, 0));
}

TEST_F(BrainTest, ADestroyedSecondaryTargetThatIsNoCraftIsForgottenByBrainAndSubBrain)
{
    CSubBrain* sub = AddSub(brain, "turret", false);
    Activate();
    CTestTarget* buoy = AddTarget("buoy", kAffiliationHostile);
    CTestTarget* mine = AddTarget("mine", kAffiliationHostile);
    State().mpSecondaryTarget = buoy;
    sub->GetBrainState().mpSecondaryTarget = mine;
    Destroy(buoy);
    Destroy(mine);
    EXPECT_EQ(State().mpSecondaryTarget, nullptr);
    EXPECT_EQ(sub->GetBrainState().mpSecondaryTarget, nullptr);
}

TEST_F(BrainTest, ADestroyedSecondaryTargetAndCraftAreForgotten)
{
    CCraft* foe = AddCraft("foe", kAffiliationFriendly);
    Activate();
    State().mpSecondaryTarget = foe;
    Destroy(foe);
    EXPECT_EQ(State().mpSecondaryTarget, nullptr);
    Destroy(craft);
    EXPECT_EQ(State().mpCraft, nullptr);
    EXPECT_EQ(brain->GetActorNetID(), 0u);
}

}  // namespace
