#include "actorctrl/ActiveObjectCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "god/GameObjectClass.h"
#include "support/GameEngineFixture.h"
#include "weapons/ActiveObject.h"

namespace {

// Records the times it is given; answers false from its `finishAt`th update.
class CCountingActiveObject : public CActiveObject {
public:
    static constexpr uint32_t kClassID = 0x7E016091;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActiveObject::IsKindOf(classID); }
    bool Update(float realMs, float gameMs) override
    {
        times.push_back({realMs, gameMs});
        const bool goesOn = static_cast<int>(times.size()) < finishAt;
        std::string name;
        name.swap(victim);
        // Touches nothing of its own afterwards: it may be the victim.
        if (!name.empty()) CAbsGameObjectDB::GetGOD()->DestroyObjectByName(name);
        return goesOn;
    }
    struct STimes {
        float real, game;
    };
    std::vector<STimes> times;
    int finishAt = 1000;
    // Destroyed through the database on this object's first update.
    std::string victim;
};

class ActiveObjects : public GameEngineFixture {
protected:
    void SetUp() override
    {
        GameEngineFixture::SetUp();
        db = CAbsGameObjectDB::GetGOD();
        CGOBCreateArgs args("_ActiveObjectCtrl");
        ctrl = dynamic_cast<CActiveObjectCtrl*>(GetClassManager()->CreateObjectByName("CActiveObjectCtrl", &args));
        ASSERT_NE(ctrl, nullptr);
        static CStdGameObjectClass<CCountingActiveObject, CCountingActiveObject::kClassID, CActiveObject> countingClass(
            "CCountingActiveObject", "CActiveObject");
        db->RegisterClass(&countingClass);  // each test has a new database
        db->RegisterClassID(CActiveObject::kClassID, CCountingActiveObject::kClassID, "CCountingActiveObject");
        ASSERT_EQ(db->AddLifecycleSink(CActiveObject::kClassID, ctrl), 0);
    }
    void TearDown() override
    {
        db->RemoveLifecycleSink(ctrl);
        GameEngineFixture::TearDown();
    }
    CCountingActiveObject* Add(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<CCountingActiveObject*>(
            GetClassManager()->CreateObjectByName("CCountingActiveObject", &args));
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(object && object->IsInDatabase());
        return object;
    }

    CAbsGameObjectDB* db = nullptr;
    CActiveObjectCtrl* ctrl = nullptr;
};

TEST_F(ActiveObjects, LongRealFramesReachThemAsFiftyMilliseconds)
{
    CCountingActiveObject* object = Add("fx");
    ASSERT_EQ(ctrl->GetObjects().size(), 1u);
    EXPECT_EQ(ctrl->Update(200, 33), 0);
    EXPECT_EQ(ctrl->Update(16, 0), 0);
    ASSERT_EQ(object->times.size(), 2u);
    EXPECT_FLOAT_EQ(object->times[0].real, 50.0f);
    EXPECT_FLOAT_EQ(object->times[0].game, 33.0f);
    EXPECT_FLOAT_EQ(object->times[1].real, 16.0f);
    EXPECT_FLOAT_EQ(object->times[1].game, 0.0f);
}

TEST_F(ActiveObjects, AFinishedObjectIsDestroyedInThatUpdate)
{
    CCountingActiveObject* keeps = Add("keeps");
    CCountingActiveObject* ends = Add("ends");
    ends->finishAt = 1;
    ctrl->Update(16, 16);
    EXPECT_EQ(db->FindObjectByName("ends"), nullptr);
    EXPECT_EQ(ctrl->GetObjects().size(), 1u);
    ctrl->Update(16, 16);
    EXPECT_EQ(keeps->times.size(), 2u);
}

TEST_F(ActiveObjects, ObjectsDestroyedDuringThePassAreSkippedAndDropped)
{
    // One destroys itself from its update (as a sink of its event may),
    // the other destroys a third before the pass reaches it, whichever
    // order the pass takes.
    Add("self")->victim = "self";
    Add("first")->victim = "second";
    Add("second")->victim = "first";
    ctrl->Update(16, 16);
    EXPECT_EQ(db->FindObjectByName("self"), nullptr);
    CGameObject* survivor = db->FindObjectByName("first");
    if (!survivor) survivor = db->FindObjectByName("second");
    ASSERT_EQ(ctrl->GetObjects().size(), 1u);
    EXPECT_EQ(static_cast<CGameObject*>(*ctrl->GetObjects().begin()), survivor);
    ctrl->Update(16, 16);
    EXPECT_EQ(ctrl->GetObjects().size(), 1u);
}

TEST_F(ActiveObjects, ObjectsDestroyedByOthersLeaveTheSet)
{
    Add("fx");
    ASSERT_EQ(db->DestroyObjectByName("fx"), 0);
    EXPECT_TRUE(ctrl->GetObjects().empty());
    EXPECT_EQ(ctrl->Update(16, 16), 0);
}

}  // namespace
