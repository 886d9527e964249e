// The script collision strategy, fed with the events of the real collision
// pass: which collisions it hands to the console, the command line it runs,
// and the answers it takes back from the script.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collision/ScriptCollisionStrategy.h"
#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "engine3d/WorldNode.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "support/CollisionFixture.h"
#include "support/TestCollisionActor.h"

using namespace collisionfixture;

namespace {

struct SAnswer {
    int32_t result = -1;
    bool goOn = false;
    bool notify = false;
};

class ScriptCollisionStrategyTest : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        task->SetCollisionSkip(0);
        task->CCollisionEventSource::AddSink(&sink);
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        ASSERT_EQ(script->RegisterCommand("recordhit", "", this, &ScriptCollisionStrategyTest::RecordHit), 0);
        strategy = dynamic_cast<CCollisionStrategy*>(GetClassManager()->CreateObjectByName("CScriptCollisionStrategy",
                                                                                           nullptr));
        ASSERT_NE(strategy, nullptr);
        // Every event of the pass is put to the strategy on behalf of the holder.
        sink.hook = [this](CCollisionEvent& event) {
            SAnswer answer;
            answer.result = strategy->HandleCollision(holder, event, answer.goOn, answer.notify);
            answers.push_back(answer);
        };
    }
    void TearDown() override
    {
        if (strategy) GetClassManager()->DestroyObject(strategy);
        task->CCollisionEventSource::RemoveSink(&sink);
        GetClassManager()->UnregisterObject("ScriptEngine");
        CollisionFixture::TearDown();
        CaptureStdout quiet;
        script.reset();
    }

    // The console command the strategy is pointed at: records its
    // arguments, sets the variables asked for and answers `recordCode`.
    static int32_t RecordHit(void* owner, CValueList& arguments, std::string&, int32_t&)
    {
        auto* self = static_cast<ScriptCollisionStrategyTest*>(owner);
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < arguments.GetCount(); ++i) texts.push_back(arguments.GetAt(i).ToString());
        self->ran.push_back(texts);
        for (const auto& [name, value] : self->recordSets) self->script->SetGlobalVar(name, CValue(value));
        return self->recordCode;
    }

    CTestCollisionActor* Make(const std::string& name, uint8_t flags, const CVector3& position)
    {
        auto* actor = new CTestCollisionActor;
        actor->SetCollision(flags);
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(position);
        actor->SetName(name);
        EXPECT_EQ(db->AddObject(actor, nullptr), 0) << name;
        return actor;
    }
    // `striker` flies into `struck` in the next pass: one event, whose
    // record is the striker's.
    static void Strike(CTestCollisionActor* striker, CActor* struck)
    {
        striker->SetCollision(kActorCollider);
        struck->SetCollision(kActorCollidee);
        striker->projectile = true;
        striker->segmentHit = true;
        striker->hits = {struck};
    }
    void Map(const char* className, const char* command) { strategy->ReadProperties(className, CValue(command)); }
    // Runs one pass, quietly, and answers what the strategy said to its one event.
    SAnswer Pass()
    {
        answers.clear();
        {
            CaptureStdout quiet;
            task->Execute(16.0f, 16.0f);
        }
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? SAnswer{} : answers.front();
    }
    bool HasVariable(const char* name)
    {
        CValue value;
        return script->GetGlobalVar(name, value) == 0;
    }

    CRecordingCollisionSink sink;
    std::unique_ptr<CScriptEngine> script;
    CCollisionStrategy* strategy = nullptr;
    CActor* holder = nullptr;
    std::vector<SAnswer> answers;
    std::vector<std::vector<std::string>> ran;
    std::vector<std::pair<std::string, std::string>> recordSets;
    int32_t recordCode = 0;
};

TEST_F(ScriptCollisionStrategyTest, OnlyTheScriptStrategyIsMadeByNameUnderTheAbstractBase)
{
    CClassManager* manager = GetClassManager();
    EXPECT_EQ(manager->CreateObjectByName("CCollisionStrategy", nullptr), nullptr);
    const CFactory* factory = manager->FindFactoryByName("CScriptCollisionStrategy");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetClassID(), 16173u);
    EXPECT_STREQ(factory->GetBaseClassName(), "CCollisionStrategy");
    EXPECT_EQ(strategy->GetClassID(), 16173u);
    EXPECT_TRUE(strategy->IsKindOf(16173));
    EXPECT_TRUE(strategy->IsKindOf(CCollisionStrategy::kClassID));
    EXPECT_TRUE(strategy->IsKindOf(CZOVObject::kClassID));
    EXPECT_FALSE(strategy->IsKindOf(16169));
}

// The other object is the striker when the holder is struck, and the struck
// object when the holder strikes; the holder is named first either way.
TEST_F(ScriptCollisionStrategyTest, AMappedCollisionRunsTheCommandWithTheHolderThenTheOther)
{
    for (const bool holderStrikes : {false, true}) {
        SCOPED_TRACE(holderStrikes ? "holder strikes" : "holder struck");
        ran.clear();
        CTestCollisionActor* ship = Make("ship", kBoth, CVector3(0, 0, 0));
        CTestCollisionActor* rock = Make("rock", kBoth, CVector3(1, 0, 0));
        holder = ship;
        if (holderStrikes) Strike(ship, rock);
        else Strike(rock, ship);
        Map("CActor", "recordhit");
        const SAnswer answer = Pass();
        EXPECT_EQ(answer.result, 0);
        EXPECT_FALSE(answer.goOn);
        EXPECT_TRUE(answer.notify);
        EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{{"ship", "rock"}}));
        db->DestroyObjectByName("ship");
        db->DestroyObjectByName("rock");
    }
}

TEST_F(ScriptCollisionStrategyTest, ClassNamesAndPropertyNamesMeetLowerCased)
{
    // The factory's name is "CActor"; the property is written in other cases.
    Map("cACTOR", "recordhit");
    holder = Make("ship", kBoth, CVector3(0, 0, 0));
    Strike(Make("rock", kBoth, CVector3(1, 0, 0)), holder);
    EXPECT_FALSE(Pass().goOn);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(ScriptCollisionStrategyTest, AProcedureGivesItsAnswersThroughVariablesThatAreThenDeleted)
{
    struct Case {
        const char* name;
        std::list<std::string> sets;
        bool goOn;
        bool notify;
    };
    const Case cases[] = {
        {"none set", {}, false, true},
        {"notify off", {"set $stratnotify = 0"}, false, false},
        {"continue on", {"set $stratcontinue = 1"}, true, true},
        {"both", {"set $stratcontinue = true", "set $stratnotify = false"}, true, false},
    };
    holder = Make("ship", kBoth, CVector3(0, 0, 0));
    CTestCollisionActor* rock = Make("rock", kBoth, CVector3(1, 0, 0));
    Strike(rock, holder);
    Map("CActor", "onhit");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        std::list<std::string> body{"recordhit $1, $2"};
        body.insert(body.end(), c.sets.begin(), c.sets.end());
        ASSERT_EQ(script->DefineProcedure("onhit", "", "", body), 0);
        const SAnswer answer = Pass();
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(answer.goOn, c.goOn);
        EXPECT_EQ(answer.notify, c.notify);
        EXPECT_EQ(ran, (std::vector<std::vector<std::string>>{{"ship", "rock"}}));
        EXPECT_FALSE(HasVariable("stratnotify"));
        EXPECT_FALSE(HasVariable("stratcontinue"));
        script->RemoveCommands("onhit");
    }
}

TEST_F(ScriptCollisionStrategyTest, AFailedCommandAnswersStopAndNotifyWithTheEnginesCode)
{
    holder = Make("ship", kBoth, CVector3(0, 0, 0));
    Strike(Make("rock", kBoth, CVector3(1, 0, 0)), holder);

    // A procedure the console does not have.
    Map("CActor", "nosuchproc");
    SAnswer answer = Pass();
    EXPECT_EQ(answer.result, kCommandUnrecognized);
    EXPECT_FALSE(answer.goOn);
    EXPECT_TRUE(answer.notify);

    // A command that fails after setting the answers: they are not taken.
    Map("CActor", "recordhit");
    recordCode = kCommandBadValue;
    recordSets = {{"stratcontinue", "1"}, {"stratnotify", "0"}};
    answer = Pass();
    EXPECT_EQ(answer.result, kCommandBadValue);
    EXPECT_FALSE(answer.goOn);
    EXPECT_TRUE(answer.notify);
}

TEST_F(ScriptCollisionStrategyTest, WorldCollisionsAndUnmappedClassesAreLeftToTheHolder)
{
    Map("CActor", "recordhit");
    holder = Make("ship", kBoth, CVector3(20, 0, 0));

    // Another actor, of a mapped class, meeting the terrain.
    CScenegraph* ground = AddScenegraph("ground", new CWorldNode);
    ground->GetRootNode()->AddChild(MakeGridMeshNode(-50, -50, 100, 2, 0, kMeshNodeCollidable));
    SetFlag(ground, "terrain", true);
    CTestCollisionActor* probe = Make("probe", kActorCollider, CVector3(0, 0, 1));
    probe->meshTest = true;
    probe->meshHit = true;
    probe->meshNormal = CVector3(0, 0, 1);
    probe->SetVelocity(CVector3(0, 0, -2));
    SAnswer answer = Pass();
    ASSERT_TRUE(sink.seen.back().worldObject != nullptr);
    EXPECT_EQ(answer.result, 0);
    EXPECT_TRUE(answer.goOn);
    EXPECT_TRUE(answer.notify);
    EXPECT_TRUE(ran.empty());
    db->DestroyObjectByName("probe");

    // A mapped class other than the other object's.
    GetClassManager()->DestroyObject(strategy);
    strategy = dynamic_cast<CCollisionStrategy*>(GetClassManager()->CreateObjectByName("CScriptCollisionStrategy",
                                                                                       nullptr));
    ASSERT_NE(strategy, nullptr);
    Map("CCamera", "recordhit");
    Strike(Make("rock", kBoth, CVector3(21, 0, 0)), holder);
    answer = Pass();
    EXPECT_EQ(answer.result, 0);
    EXPECT_TRUE(answer.goOn);
    EXPECT_TRUE(answer.notify);
    EXPECT_TRUE(ran.empty());
}

}  // namespace
