// The AI classes: each created by name and by ID as a game-object class,
// each known to the database's class registry under its base, every one a
// thinker, and the database listing counting brains and thinkers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/AIFixture.h"
#include "ai/DoNothingThinker.h"
#include "core/ValueList.h"
#include "game/VoskarGOD.h"

namespace {

class AIClassesTest : public AIFixture {};

TEST_F(AIClassesTest, EachClassIsCreatedByNameAndByIDUnderItsBase)
{
    const struct {
        const char* name;
        uint32_t classID;
        uint32_t baseID;
        bool agent;
        bool brain;
    } cases[] = {
        {"CAgent", 20007, CThinker::kClassID, true, false},
        {"CBrain", 20017, CAgent::kClassID, true, true},
        {"CSubBrain", 20035, CBrain::kClassID, true, true},
        {"CDoNothingThinker", 20046, CThinker::kClassID, false, false},
        {"CPurePursuit", 20011, 20024, false, false},
        {"CFollowRoute", 20019, 20024, false, false},
        {"CJinker", 20022, 20024, false, false},
        {"CBehaviorThinker", 20024, CThinker::kClassID, false, false},
        {"CFiringLeader", 20025, 20024, false, false},
        {"CFleeThinker", 20027, 20024, false, false},
        {"CDarter", 20028, 20024, false, false},
        {"CPushThinker", 20031, CThinker::kClassID, false, false},
        {"CPopThinker", 20032, CThinker::kClassID, false, false},
        {"CAttackOtherThinker", 20033, 20031, false, false},
        {"CExtendInPlaneTargetRelative", 20036, 20024, false, false},
        {"CTargetSelectionThinker", 20037, CThinker::kClassID, false, false},
        {"CBombingRun", 20042, 20024, false, false},
        {"CLandZThinker", 20044, 20024, false, false},
        {"CFiringThinker", 20047, 20024, false, false},
        {"CStationaryTurretThinker", 20048, CThinker::kClassID, false, false},
        {"CFollowWPPlanes", 20049, 20024, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactory(c.classID);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_EQ(db->GetBaseClassID(c.classID), c.baseID);
        EXPECT_EQ(db->GetClassIDByName(c.name), c.classID);
        CGOBCreateArgs args(std::string(c.name) + "1");
        auto* byName = dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName(c.name, &args));
        ASSERT_NE(byName, nullptr);
        EXPECT_TRUE(byName->IsInDatabase());
        std::unique_ptr<CGameObject> byID(dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(c.classID, nullptr)));
        ASSERT_NE(byID, nullptr);
        EXPECT_FALSE(byID->IsInDatabase());
        for (CGameObject* object : {byName, byID.get()}) {
            EXPECT_EQ(object->GetClassID(), c.classID);
            EXPECT_TRUE(object->IsKindOf(c.baseID));
            EXPECT_TRUE(object->IsKindOf(CThinker::kClassID));
            EXPECT_EQ(object->IsKindOf(CAgent::kClassID), c.agent);
            EXPECT_EQ(object->IsKindOf(CBrain::kClassID), c.brain);
            EXPECT_FALSE(object->IsKindOf(CSubBrain::kClassID) && c.classID != CSubBrain::kClassID);
            EXPECT_EQ(object->GetDispatchName(), c.name);
        }
    }
    // The thinker itself has no class object, only its registry entry.
    EXPECT_EQ(GetClassManager()->FindFactory(CThinker::kClassID), nullptr);
    EXPECT_EQ(db->GetBaseClassID(CThinker::kClassID), CGameObject::kClassID);
    EXPECT_EQ(db->GetClassIDByName("CThinker"), CThinker::kClassID);
}

TEST_F(AIClassesTest, TheListingCountsBrainsAgentsAndThinkersAsThinkers)
{
    CBrain* brain = AddBrain("brain", AddCraft("fighter"));
    AddThinker(brain, "first");
    CAgent* nested = AddAgent(brain, "nested");
    AddThinker(nested, "inside");
    ASSERT_NE(MakeAIObject<CDoNothingThinker>("idle", brain), nullptr);
    CLogRecorder recorder;
    CValueList none;
    ASSERT_EQ(db->ShowGameDB(none), 0);
    EXPECT_EQ(db->GetThinkerCount(), 5u);
    const std::string line = "5 of these " + std::to_string(db->GetListedCount()) + " GameObjects are Thinkers.";
    EXPECT_TRUE(recorder.Has(kLogInfo, line)) << line;
}

}  // namespace
