// The AI task: one frame over the brains and the simple AIs, the brain
// registry, the release of brains whose crafts are destroyed or killed,
// the lifecycle relay, pausing, and brains or simple AIs that leave while
// the frame walks them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIFixture.h"

namespace {

using Lines = std::vector<std::string>;

class AITaskTest : public AIFixture {
protected:
    // A craft with a brain whose one thinker and one mover write to the log
    // under the given name; registered unless told otherwise.
    CBrain* LoggingBrain(const std::string& name, bool registered = true)
    {
        CCraft* craft = AddCraft(name);
        CBrain* brain = AddBrain(name + "brain", craft, AddFlightModel(name + "fm"));
        CTestThinker* thinker = AddThinker(brain, name);
        thinker->log = &log;
        auto* mover = new CScriptedMover();
        mover->log = &log;
        mover->name = name;
        brain->AddMover(mover);
        if (registered) {
            EXPECT_EQ(task->RegisterBrain(brain->GetFullName(), true), 0);
        }
        return brain;
    }
    static CTestThinker* ThinkerOf(CBrain* brain) { return static_cast<CTestThinker*>(brain->GetCurrentThinker()); }
    CGameObject* Object(const std::string& name) { return db->FindObjectByName(name); }
};

// Records every lifecycle event relayed to it.
struct CRelaySink : CGOBLifecycleSink {
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        heard.emplace_back(event.pObject, event.ucKind);
        return true;
    }
    std::vector<std::pair<CGameObject*, uint8_t>> heard;
};

TEST_F(AITaskTest, BrainsThinkAndMoveOneByOneInNetIDOrderThenEnabledSimpleAIsUpdate)
{
    CCraft* first = AddCraft("a");
    CCraft* second = AddCraft("b");
    CCraft* third = AddCraft("c");
    ASSERT_LT(first->GetNetID(), second->GetNetID());
    ASSERT_LT(second->GetNetID(), third->GetNetID());
    // Registered out of order; the disabled brain neither thinks nor moves.
    for (CCraft* craft : {third, first, second}) {
        const std::string name = craft->GetFullName();
        CBrain* brain = AddBrain(name + "brain", craft, AddFlightModel(name + "fm"));
        AddThinker(brain, name)->log = &log;
        auto* mover = new CScriptedMover();
        mover->log = &log;
        mover->name = name;
        brain->AddMover(mover);
        ASSERT_EQ(task->RegisterBrain(brain->GetFullName(), true), 0);
        if (craft == second) brain->Disable();
    }
    log.clear();  // the entries of the activations

    struct Case {
        const char* name;
        void (*spoil)(CCountingSimpleAI&);
    } cases[] = {
        {"updated", [](CCountingSimpleAI&) {}},
        {"aioff", [](CCountingSimpleAI& ai) { ai.DisableAI(); }},
        {"objectoff", [](CCountingSimpleAI& ai) { ai.Disable(); }},
        {"hidden", [](CCountingSimpleAI& ai) { ai.SetHidden(true); }},
    };
    std::vector<CCountingSimpleAI> simpleAIs(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        simpleAIs[i].name = cases[i].name;
        simpleAIs[i].log = &log;
        cases[i].spoil(simpleAIs[i]);
        ASSERT_EQ(task->AddSimpleAI(&simpleAIs[i]), 0);
    }
    EXPECT_EQ(task->AddSimpleAI(&simpleAIs[0]), 0);  // listed once
    EXPECT_EQ(task->AddSimpleAI(nullptr), 1);

    Frame(20.0f);
    EXPECT_EQ(log, (Lines{"think a", "apply a", "think c", "apply c", "update updated"}));
    EXPECT_FLOAT_EQ(simpleAIs[0].lastSeconds, 0.02f);
    for (CCountingSimpleAI& ai : simpleAIs) EXPECT_EQ(task->RemoveSimpleAI(&ai), 0);
}

TEST_F(AITaskTest, WithTheClockStandingOnlyTheReleaseQueueIsDrained)
{
    CBrain* brain = LoggingBrain("a");
    CBrain* other = LoggingBrain("b");
    CCountingSimpleAI simpleAI;
    task->AddSimpleAI(&simpleAI);
    log.clear();
    Destroy(brain->GetBrainState().mpCraft);
    EXPECT_EQ(task->GetReleaseQueue(), std::vector<CBrain*>{brain});

    Frame(0.0f);
    EXPECT_EQ(Object("abrain"), nullptr);
    EXPECT_EQ(Object("afm"), nullptr);
    EXPECT_TRUE(task->GetReleaseQueue().empty());
    EXPECT_EQ(ThinkerOf(other)->thinks, 0u);
    EXPECT_EQ(simpleAI.updates, 0u);
    EXPECT_EQ(log, Lines{"exit a"});  // released: deactivated, never thought
    task->RemoveSimpleAI(&simpleAI);
}

TEST_F(AITaskTest, ABrainWithoutThrottleAndStickSkipsItsAgentButRunsSubBrainsAndMovers)
{
    CBrain* brain = LoggingBrain("a");
    CSubBrain* sub = AddBrain<CSubBrain>("turret", AddCraft("gun"), AddFlightModel("gunfm"));
    AddThinker(sub, "aim")->log = &log;
    auto* subMover = new CScriptedMover();
    subMover->log = &log;
    subMover->name = "turret";
    sub->AddMover(subMover);
    brain->AddSubBrain(sub);
    log.clear();
    brain->GetBrainState().mThrottle = 0.0f;
    brain->GetBrainState().mMaxStick = 0.0f;
    Frame();
    EXPECT_EQ(log, (Lines{"think aim", "apply a", "apply turret"}));
}

TEST_F(AITaskTest, AnAttackRunWithAFireRequestFiresTheSelectedGroupInModeTwo)
{
    AddWeaponClass("CAIGun", {{"projectileclass", CValue("CTestProjectile")}});
    ClassDetailsBuilder details("CTestFighter");
    details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"guns", {WeaponEntry("CAIGun", "left"), WeaponEntry("CAIGun", "right")}});
    SetCraftClassInfo(&details.info);
    WithEmitters({{"left", CVector3()}, {"right", CVector3()}});
    CCraft* craft = AddCraft("armed");
    ASSERT_EQ(craft->GetWeaponGroups().size(), 1u);
    CBrain* brain = AddBrain("armedbrain", craft, AddFlightModel("armedfm"));
    AddThinker(brain, "idle");
    brain->SetWeaponGroupText("THIS|0");
    ASSERT_EQ(task->RegisterBrain("armedbrain", true), 0);
    CBrainState& state = brain->GetBrainState();

    state.mFireRequest = 1;
    Frame();
    EXPECT_EQ(controller->GetProjectileCount(), 0u);  // no attack run
    state.mAttackRun = 1;
    Frame();
    EXPECT_EQ(controller->GetProjectileCount(), 2u);  // both guns
}

// The brains register as the mission loads; the frame's walk list has its
// room from then, so play's first frame walks them without growing it.
TEST_F(AITaskTest, RegisteredBrainsHaveTheirWalkRoomBeforeTheFirstFrame)
{
    for (const char* name : {"a", "b", "c", "d", "e"}) LoggingBrain(name);
    log.clear();  // the entries of the activations
    const size_t room = task->GetWalkOrderCapacity();
    EXPECT_GE(room, 5u);
    Frame(20.0f);
    EXPECT_EQ(task->GetWalkOrderCapacity(), room);
    EXPECT_EQ(log, (Lines{"think a", "apply a", "think b", "apply b", "think c", "apply c", "think d", "apply d",
                          "think e", "apply e"}));
}

TEST_F(AITaskTest, TheRegistryKeepsOneBrainPerCraftAndRefusesBadNames)
{
    CCraft* craft = AddCraft("fighter");
    CBrain* first = AddBrain("first", craft, AddFlightModel("fm"));
    CBrain* second = AddBrain("second", craft);
    AddThinker(first, "idle");
    AddThinker(second, "idle");
    ASSERT_EQ(task->RegisterBrain("first", true), 0);
    EXPECT_EQ(task->RegisterBrain("second", true), 18015);
    EXPECT_EQ(task->FindBrainForActor(craft), first);
    EXPECT_FALSE(second->IsActive());

    // A brain whose craft is not in the database.
    auto* loose = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    ASSERT_NE(loose, nullptr);
    AddBrain("orphan", loose);

    struct Case {
        const char* name;
        int32_t result;
    } cases[] = {{"nobody", 18010}, {"", 18010}, {"fighter", 18010}, {"orphan", 1}};
    for (const Case& c : cases) EXPECT_EQ(task->RegisterBrain(c.name, true), c.result) << c.name;
    EXPECT_EQ(task->UnregisterBrain(nullptr, true), 18010);
    EXPECT_EQ(task->AddBrain(nullptr), 101);
    EXPECT_EQ(task->GetBrains().size(), 1u);
    Destroy(Object("orphan"));
    GetClassManager()->DestroyObject(loose);
}

TEST_F(AITaskTest, ADestroyedCraftsBrainGoesAtTheNextUpdateAndAKilledCraftsAtOnce)
{
    CBrain* destroyed = LoggingBrain("a");
    CBrain* killed = LoggingBrain("b");
    CCraft* killedCraft = killed->GetBrainState().mpCraft;
    // A turret's flight model goes with its parent brain's.
    CSubBrain* sub = AddBrain<CSubBrain>("turret", AddCraft("gun"), AddFlightModel("gunfm"));
    AddThinker(sub, "aim");
    killed->AddSubBrain(sub);

    Destroy(destroyed->GetBrainState().mpCraft);
    EXPECT_EQ(task->FindBrain(destroyed->GetActorNetID()), nullptr);
    EXPECT_EQ(task->GetBrains().size(), 1u);
    EXPECT_NE(Object("abrain"), nullptr);
    EXPECT_NE(Object("afm"), nullptr);

    Kill(killedCraft);
    EXPECT_EQ(Object("bbrain"), nullptr);
    EXPECT_EQ(Object("bfm"), nullptr);
    EXPECT_EQ(Object("gunfm"), nullptr);
    EXPECT_TRUE(task->GetBrains().empty());

    Frame();
    EXPECT_EQ(Object("abrain"), nullptr);
    EXPECT_EQ(Object("afm"), nullptr);
}

TEST_F(AITaskTest, ABrainDestroyedDirectlyIsOnlyForgotten)
{
    CBrain* brain = LoggingBrain("a");
    CCraft* craft = brain->GetBrainState().mpCraft;
    Destroy(brain);
    EXPECT_TRUE(task->GetBrains().empty());
    EXPECT_TRUE(task->GetReleaseQueue().empty());
    EXPECT_EQ(Object("a"), craft);
    Frame();
    EXPECT_EQ(Object("a"), craft);
}

TEST_F(AITaskTest, DestroyingAnUnregisteredBrainLeavesTheCraftsRegisteredBrain)
{
    CBrain* registered = LoggingBrain("a");
    CBrain* spare = AddBrain("spare", registered->GetBrainState().mpCraft);
    AddThinker(spare, "idle");
    Destroy(spare);
    EXPECT_EQ(task->FindBrain(registered->GetActorNetID()), registered);
    EXPECT_TRUE(registered->IsActive());
}

TEST_F(AITaskTest, DestroyedSubBrainsAndControllersReachTheBrainsAndEveryRelaySink)
{
    CBrain* brain = LoggingBrain("a");
    CSubBrain* sub = AddBrain<CSubBrain>("turret", AddCraft("gun"));
    brain->AddSubBrain(sub);
    CRelaySink first;
    CRelaySink second;
    EXPECT_EQ(task->AddLifecycleSink(&first), 0);
    EXPECT_EQ(task->AddLifecycleSink(&second), 0);
    EXPECT_EQ(task->AddLifecycleSink(&first), 0);  // once
    EXPECT_EQ(task->AddLifecycleSink(nullptr), 0);
    ASSERT_NE(brain->GetBoundController(), nullptr);

    Destroy(sub);
    EXPECT_TRUE(brain->GetSubBrains().empty());
    CGameObject* model = Object("afm");
    Destroy(model);
    EXPECT_EQ(brain->GetBoundController(), nullptr);
    EXPECT_EQ(brain->GetBrainState().mpController, nullptr);
    EXPECT_EQ(task->GetBrains().size(), 1u);  // the task itself changes nothing
    // A sub-brain is a brain as well: both of its classes' events come.
    using Heard = std::vector<std::pair<CGameObject*, uint8_t>>;
    const uint8_t destroyed = CGOBLifecycleEvent::kDestroyed;
    const Heard expected{{sub, destroyed}, {sub, destroyed}, {model, destroyed}};
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, expected);
    EXPECT_EQ(task->RemoveLifecycleSink(&first), 0);
    CCraft* craft = brain->GetBrainState().mpCraft;
    Destroy(craft);
    EXPECT_EQ(first.heard.size(), 3u);
    ASSERT_EQ(second.heard.size(), 4u);
    EXPECT_EQ(second.heard[3], (std::pair<CGameObject*, uint8_t>{craft, destroyed}));
    task->RemoveLifecycleSink(&second);
}

TEST_F(AITaskTest, PausingDeactivatesAndResumingReactivatesBrainsOnceAndLeavesControllersActive)
{
    CBrain* brain = LoggingBrain("a");
    CBindableController* model = brain->GetBoundController();
    const uint32_t activations = model->GetActivationCount();
    ASSERT_NE(activations, 0u);
    log.clear();
    task->OnPause(true);
    task->OnPause(true);
    EXPECT_EQ(log, Lines{"exit a"});
    EXPECT_FALSE(brain->IsActive());
    EXPECT_EQ(model->GetActivationCount(), activations);
    task->OnPause(false);
    task->OnPause(false);
    EXPECT_EQ(log, (Lines{"exit a", "enter a"}));
    EXPECT_TRUE(brain->IsActive());
    EXPECT_EQ(brain->GetBoundController(), model);
}

TEST_F(AITaskTest, ShutdownDeactivatesEveryBrainAndDestroysNone)
{
    CBrain* brain = LoggingBrain("a");
    CRelaySink sink;
    task->AddLifecycleSink(&sink);
    EXPECT_EQ(task->Shutdown(), 0);
    EXPECT_TRUE(task->GetBrains().empty());
    EXPECT_FALSE(brain->IsActive());
    EXPECT_EQ(Object("abrain"), brain);
    EXPECT_EQ(task->GetCraftRedirector().GetDatabase(), nullptr);
    // Unsubscribed: nothing more is heard.
    Destroy(brain);
    EXPECT_TRUE(sink.heard.empty());
    task->RemoveLifecycleSink(&sink);
}

TEST_F(AITaskTest, InitWithoutDatabaseAnswers18007)
{
    CAITask fresh;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CAbsGameObjectDB::SetGOD(nullptr);
    EXPECT_EQ(fresh.Init(nullptr), 18007);
    CAbsGameObjectDB::SetGOD(database);
}

// A think or a mover may destroy or kill a craft (its own, or another
// brain's): the walk never calls a brain that has left, and no brain is
// destroyed inside its own call.
TEST_F(AITaskTest, ABrainWhoseCraftGoesDuringItsOwnCallEndsItsFrameSafely)
{
    struct Case {
        const char* what;
        bool kill;
        bool inMover;
    } cases[] = {
        {"destroyed in the think", false, false},
        {"killed in the think", true, false},
        {"killed in a mover", true, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string a = "a" + std::to_string(i);
        const std::string b = "b" + std::to_string(i);
        CBrain* victim = LoggingBrain(a);
        CBrain* later = LoggingBrain(b);
        CCraft* craft = victim->GetBrainState().mpCraft;
        const auto strike = [&, c](CBrainState*) {
            if (c.kill) {
                Kill(craft);
            } else {
                Destroy(craft);
            }
            // Still there: it goes when the walk ends (or with the queue).
            EXPECT_NE(Object(a + "brain"), nullptr);
        };
        if (c.inMover) {
            auto* mover = new CScriptedMover();
            mover->onApply = strike;
            victim->AddMover(mover);
        } else {
            ThinkerOf(victim)->onThink = strike;
        }
        log.clear();
        Frame();
        // A killed craft's brain is deactivated at once (its thinker exits);
        // a destroyed craft's brain waits in the queue.
        Lines expected{"think " + a};
        if (c.inMover) expected.push_back("apply " + a);
        if (c.kill) expected.push_back("exit " + a);
        expected.insert(expected.end(), {"think " + b, "apply " + b});
        EXPECT_EQ(log, expected);
        if (c.kill) {
            EXPECT_EQ(Object(a + "brain"), nullptr);
        }
        Frame();  // drains the queue of the destroyed craft's brain
        EXPECT_EQ(Object(a + "brain"), nullptr);
        EXPECT_NE(Object(b + "brain"), nullptr);
        // The later brain goes too, while its log still exists.
        Destroy(later->GetBrainState().mpCraft);
        Frame();
    }
}

TEST_F(AITaskTest, ABrainKilledByAnEarlierBrainIsNotCalled)
{
    CBrain* killer = LoggingBrain("a");
    CBrain* victim = LoggingBrain("b");
    CCraft* prey = victim->GetBrainState().mpCraft;
    ThinkerOf(killer)->onThink = [&](CBrainState*) { Kill(prey); };
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "exit b", "apply a"}));
    EXPECT_EQ(Object("bbrain"), nullptr);
}

// A brain registered by an earlier brain's call joins the same frame's walk
// when its craft comes later in Net ID order.
TEST_F(AITaskTest, ABrainRegisteredDuringTheWalkAfterTheCurrentOneRunsInTheSameFrame)
{
    CBrain* first = LoggingBrain("a");
    CBrain* late = LoggingBrain("b", false);
    ThinkerOf(first)->onThink = [&](CBrainState*) {
        if (!task->FindBrainForActor(late->GetBrainState().mpCraft)) {
            EXPECT_EQ(task->RegisterBrain(late->GetFullName(), true), 0);
        }
    };
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "enter b", "apply a", "think b", "apply b"}));
}

// The walk keeps whether each brain is enabled: a brain disabled or enabled
// between frames, or by an earlier brain's call during the walk, is skipped
// or run from the very next time the walk reaches it.
TEST_F(AITaskTest, ABrainEnabledOrDisabledAfterAFrameIsRunOrSkippedFromTheNextTheWalkReachesIt)
{
    CBrain* first = LoggingBrain("a");
    CBrain* second = LoggingBrain("b");
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "apply a", "think b", "apply b"}));
    second->Disable();
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "apply a"})) << "disabled between frames";
    second->Enable();
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "apply a", "think b", "apply b"})) << "enabled again";
    ThinkerOf(first)->onThink = [&](CBrainState*) {
        if (second->IsEnabled()) second->Disable();
        else second->Enable();
    };
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "apply a"})) << "disabled by the earlier brain";
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"think a", "apply a", "think b", "apply b"})) << "enabled by the earlier brain";
}

TEST_F(AITaskTest, SimpleAIsLeavingDuringTheWalkAreNotUpdatedAndTheOthersAre)
{
    CCountingSimpleAI ais[4];
    const char* names[] = {"first", "second", "third", "fourth"};
    for (size_t i = 0; i < 4; ++i) {
        ais[i].name = names[i];
        ais[i].log = &log;
        task->AddSimpleAI(&ais[i]);
    }
    // The second goes during its own update and takes the fourth with it.
    ais[1].onUpdate = [&] {
        task->RemoveSimpleAI(&ais[1]);
        task->RemoveSimpleAI(&ais[3]);
    };
    Frame();
    EXPECT_EQ(log, (Lines{"update first", "update second", "update third"}));
    // The list is closed up after the walk.
    EXPECT_EQ(task->GetSimpleAIs(), (std::vector<CSimpleAI*>{&ais[0], &ais[2]}));
    log.clear();
    Frame();
    EXPECT_EQ(log, (Lines{"update first", "update third"}));
    task->RemoveSimpleAI(&ais[0]);
    task->RemoveSimpleAI(&ais[2]);
}

}  // namespace
