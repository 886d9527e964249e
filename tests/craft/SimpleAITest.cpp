// Simple AI actors: their own enabled flag, joining and leaving the
// simple-AI manager's list with the database, and the manager's frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "craft/SimpleAI.h"
#include "god/GameObjectClass.h"
#include "support/CollisionFixture.h"
#include "support/TestSimpleAIManager.h"

namespace {

// A simple AI that records the seconds of each update.
class CRecordingSimpleAI : public CSimpleAI {
public:
    static constexpr uint32_t kClassID = 99171;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSimpleAI::IsKindOf(classID); }
    int32_t Update(float seconds) override
    {
        updates.push_back(seconds);
        return 0;
    }
    std::vector<float> updates;
};

void EnlistRecordingSimpleAI()
{
    static CStdGameObjectClass<CRecordingSimpleAI, CRecordingSimpleAI::kClassID, CSimpleAI> recordingClass(
        "CRecordingSimpleAI", "CSimpleAI");
    static CGameObjectClassLink recordingLink(CActor::kClassID, CRecordingSimpleAI::kClassID, "CRecordingSimpleAI");
    static CFactoryCategoryTag recordingTag(recordingClass, "GOBClass");
}

class SimpleAITest : public CollisionFixture {
protected:
    void SetUp() override
    {
        EnlistRecordingSimpleAI();
        CollisionFixture::SetUp();
        GetClassManager()->RegisterObject("SimpleAIMgr", &aiManager);
    }
    void TearDown() override
    {
        CollisionFixture::TearDown();
        GetClassManager()->UnregisterObject("SimpleAIMgr");
    }

    CRecordingSimpleAI* Make(const char* name)
    {
        auto* actor =
            dynamic_cast<CRecordingSimpleAI*>(GetClassManager()->CreateObject(CRecordingSimpleAI::kClassID, nullptr));
        EXPECT_NE(actor, nullptr);
        actor->SetName(name);
        return actor;
    }
    CRecordingSimpleAI* Add(const char* name)
    {
        CRecordingSimpleAI* actor = Make(name);
        EXPECT_EQ(db->AddObject(actor, nullptr), 0);
        return actor;
    }

    CTestSimpleAIManager aiManager;
};

TEST_F(SimpleAITest, OnlyActorsInTheDatabaseAreListedAndUpdatedWithSecondsOfGameTime)
{
    std::unique_ptr<CRecordingSimpleAI> outside(Make("outside"));
    CRecordingSimpleAI* inside = Add("inside");
    EXPECT_EQ(aiManager.GetActors(), std::vector<CSimpleAI*>{inside});
    aiManager.Step(16.0f);
    EXPECT_TRUE(outside->updates.empty());
    ASSERT_EQ(inside->updates.size(), 1u);
    EXPECT_FLOAT_EQ(inside->updates[0], 0.016f);
    // Entering again does not list it twice.
    EXPECT_EQ(aiManager.AddSimpleAI(inside), 0);
    EXPECT_EQ(aiManager.AddSimpleAI(nullptr), 1);
    EXPECT_EQ(aiManager.GetActors().size(), 1u);
}

TEST_F(SimpleAITest, ResettingDisablesUntilEnabledAgainAndTheGameObjectFlagAlsoCounts)
{
    CRecordingSimpleAI* actor = Add("gun");
    EXPECT_TRUE(actor->IsAIEnabled());
    actor->ResetState();
    EXPECT_FALSE(actor->IsAIEnabled());
    aiManager.Step(10.0f);
    aiManager.Step(10.0f);
    EXPECT_TRUE(actor->updates.empty());
    EXPECT_EQ(aiManager.GetActors().size(), 1u);  // disabled, still listed
    actor->EnableAI();
    aiManager.Step(10.0f);
    EXPECT_EQ(actor->updates.size(), 1u);
    // The game object's own flag is separate and stops updates too.
    actor->Disable();
    EXPECT_TRUE(actor->IsAIEnabled());
    aiManager.Step(10.0f);
    EXPECT_EQ(actor->updates.size(), 1u);
}

TEST_F(SimpleAITest, AFrameWithoutGameTimeUpdatesNothing)
{
    CRecordingSimpleAI* actor = Add("gun");
    aiManager.Step(0.0f);
    EXPECT_TRUE(actor->updates.empty());
}

TEST_F(SimpleAITest, LeavingTheDatabaseLeavesTheList)
{
    CRecordingSimpleAI* first = Add("first");
    CRecordingSimpleAI* second = Add("second");
    EXPECT_EQ(db->DestroyObjectByNetID(first->GetNetID()), 0);
    EXPECT_EQ(aiManager.GetActors(), std::vector<CSimpleAI*>{second});
    aiManager.Step(5.0f);
    EXPECT_EQ(second->updates.size(), 1u);
}

TEST_F(SimpleAITest, AnActorMadeBeforeItsManagerJoinsWhenItEntersTheDatabase)
{
    GetClassManager()->UnregisterObject("SimpleAIMgr");
    CRecordingSimpleAI* early = Make("early");
    GetClassManager()->RegisterObject("SimpleAIMgr", &aiManager);
    ASSERT_EQ(db->AddObject(early, nullptr), 0);
    EXPECT_EQ(aiManager.GetActors(), std::vector<CSimpleAI*>{early});
}

}  // namespace
