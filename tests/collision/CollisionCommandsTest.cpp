#include "collision/CollisionCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "engine3d/WorldNode.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "support/CollisionFixture.h"

using namespace collisionfixture;

namespace {

// The rows the game's command table binds.
const SCommandTableEntry kCommands[] = {
    {"UpdateCollisionPositions", "collpos", CollisionCommands::UpdateCollisionPositions},
    {"SnapObjectToTerrain", "tsnap", CollisionCommands::SnapObjectToTerrain},
    {"SetCollisionSmallThreshold", "csmall", CollisionCommands::SetCollisionSmallThreshold},
    {"SkipCollision", "sc", CollisionCommands::SkipCollision},
    {"CollisionDetailDistance", "cdd", CollisionCommands::CollisionDetailDistance},
    {"HideConstraint", "", CollisionCommands::HideConstraint},
    {nullptr, nullptr, nullptr},
};

class CollisionCommandsTest : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        SetLogEcho(1);
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        script->RegisterCommandTable(kCommands, nullptr);
        ASSERT_EQ(db->RegisterCommands(script.get()), 0);
        auto* root = new CWorldNode;
        root->AddChild(MakeGridMeshNode(-1000, -1000, 2000, 4, 5, kMeshNodeHeightProbes | kMeshNodeCollidable));
        SetFlag(AddScenegraph("land", root), "terrain", true);
    }
    void TearDown() override
    {
        db->UnregisterCommands(script.get());
        script->UnregisterCommandTable(kCommands, nullptr);
        GetClassManager()->UnregisterObject("ScriptEngine");
        CollisionFixture::TearDown();
        CaptureStdout quiet;
        script.reset();
    }
    int32_t Line(const std::string& line, std::string* log = nullptr)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        CaptureStdout capture;
        const int32_t result = script->ExecuteLine(line, errorText, errorArgument, nullptr);
        if (log) *log = capture.Take();
        return result;
    }
    static CVector3 Position(CActor* actor)
    {
        CVector3 p;
        actor->GetPosition(p);
        return p;
    }
    std::unique_ptr<CScriptEngine> script;
};

TEST_F(CollisionCommandsTest, WrongArgumentCountsAnswer702)
{
    const char* lines[] = {"SnapObjectToTerrain craft, 1, 2", "SetCollisionSmallThreshold",
                           "csmall 1, 2",  "SkipCollision", "CollisionDetailDistance", "HideConstraint"};
    for (const char* line : lines) EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;
    EXPECT_EQ(Line("HideConstraint 1"), 0);
}

TEST_F(CollisionCommandsTest, SettingsReachTheTask)
{
    EXPECT_EQ(Line("SkipCollision 0"), 0);
    EXPECT_EQ(task->GetFrameSkip(), 1u);
    EXPECT_EQ(Line("sc 3"), 0);
    EXPECT_EQ(task->GetFrameSkip(), 4u);
    EXPECT_EQ(Line("cdd 1234.5"), 0);
    EXPECT_FLOAT_EQ(GetCollisionDetailDistance(), 1234.5f);
    EXPECT_EQ(Line("csmall 7"), 0);
    EXPECT_FLOAT_EQ(GetCollisionSmallThreshold(), 7.0f);
    SetCollisionSmallThreshold(60.0f);
    SetCollisionDetailDistance(4000.0f);
}

TEST_F(CollisionCommandsTest, SnapPutsActorsOnTheTerrain)
{
    CActor* craft = AddActor("craft", kActorCollider, MakeBoxModel(1, 0), CVector3(10, 20, 300));
    std::string log;
    EXPECT_EQ(Line("SnapObjectToTerrain craft"), 0);
    EXPECT_EQ(Position(craft), CVector3(10, 20, 5));
    EXPECT_EQ(task->GetRecord(craft)->GetStoredPosition(), CVector3(10, 20, 5)) << "the record follows";
    EXPECT_EQ(Line("tsnap craft, 2.5"), 0);
    EXPECT_EQ(Position(craft), CVector3(10, 20, 7.5f));

    craft->SetPosition(CVector3(9000, 0, 300));
    EXPECT_EQ(Line("SnapObjectToTerrain craft, 1", &log), 0);
    EXPECT_NE(log.find("No terrain at x: 9000.000000, y: 0.000000."), std::string::npos) << log;
    EXPECT_EQ(Position(craft), CVector3(9000, 0, 300));
    EXPECT_EQ(Line("SnapObjectToTerrain nobody", &log), 0);
    EXPECT_NE(log.find("Unable to find actor nobody in GOD."), std::string::npos) << log;
}

TEST_F(CollisionCommandsTest, MovesRelocateTheActorsRecord)
{
    task->SetWorldBounds(0, 0, 0, 4000, 4000, 4000);
    std::vector<CActor*> crowd;
    for (int i = 0; i < 32; ++i)
        crowd.push_back(AddActor("a" + std::to_string(i), kActorCollider | kActorCollidee, MakeBoxModel(1, 0),
                                 CVector3(100.0f + i, 100, 100)));
    ASSERT_TRUE(task->GetRoot()->Update(false));
    CCollisionRecord* record = task->GetRecord(crowd[0]);
    struct SCase {
        const char* line;
        CVector3 at;
    } cases[] = {
        {"MoveActor a0, 3000, 3000, 3000", {3000, 3000, 3000}},
        {"DeltaX a0, -2500", {500, 3000, 3000}},
        {"MoveActorLocal a0, 0, 0, -2000", {500, 3000, 1000}},
        {"OdY a0, -2500", {500, 500, 1000}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Line(c.line), 0);
        EXPECT_EQ(record->GetStoredPosition(), c.at);
        EXPECT_EQ(record->GetSector(), task->GetRoot()->FindLeaf(c.at));
    }
    crowd[1]->SetPosition(CVector3(3900, 3900, 3900));
    EXPECT_EQ(Line("Warp a0, a1"), 0);
    EXPECT_EQ(record->GetStoredPosition(), CVector3(3900, 3900, 3900));

    crowd[2]->SetPosition(CVector3(1, 2, 3));
    EXPECT_EQ(Line("collpos"), 0);
    EXPECT_EQ(task->GetRecord(crowd[2])->GetStoredPosition(), CVector3(1, 2, 3));
}

}  // namespace
