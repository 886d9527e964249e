// The particle controller: the systems it hears of, its frame pass with the
// destruction of finished systems, and the panel notices.
#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "support/RecordingParticleSystem.h"

namespace {

// Names of the objects the database destroys, in order.
class CDestroyedLog : public CGOBLifecycleSink {
public:
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) names.push_back(event.pObject->GetName());
        return true;
    }
    std::vector<std::string> names;
};

class ParticleController : public ParticleWorld {
protected:
    void SetUp() override
    {
        EnlistRecordingParticleSystem();
        ParticleWorld::SetUp();
    }
    void TearDown() override
    {
        CAbsGameObjectDB::GetGOD()->RemoveLifecycleSink(&destroyed);
        ParticleWorld::TearDown();
    }
    // A recording system in the database under the name.
    CRecordingParticleSystem* Add(const std::string& name, uint32_t endAt = UINT32_MAX)
    {
        auto* system = Make<CRecordingParticleSystem>("CRecordingParticleSystem", name);
        if (system) system->endAtUpdate = endAt;
        return system;
    }
    void Listen() { CAbsGameObjectDB::GetGOD()->AddLifecycleSinkForAll(&destroyed); }
    static bool Holds(const std::list<CParticleSystem*>& list, const CParticleSystem* system)
    {
        for (const CParticleSystem* s : list)
            if (s == system) return true;
        return false;
    }
    CDestroyedLog destroyed;
};

TEST_F(ParticleController, SystemEndingInAFrameIsDestroyedInThatFrameAndLeavesBothLists)
{
    CFastParticles* ending = Fast({{"model", CValue("default.pmdl")}, {"duration", CValue(0.25f)}}, "_ending");
    CRecordingParticleSystem* staying = Add("staying");
    ASSERT_NE(ending, nullptr);
    ASSERT_EQ(ctrl->GetSystems().size(), 2u);
    EXPECT_EQ(ctrl->Update(kEighth, kEighth), 0);
    ASSERT_TRUE(Holds(ctrl->GetSystems(), ending));
    Listen();
    EXPECT_EQ(ctrl->Update(kEighth, kEighth), 0);
    EXPECT_EQ(destroyed.names, std::vector<std::string>{"_ending"});
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->FindObjectByName("_ending"), nullptr);
    EXPECT_EQ(ctrl->GetSystems(), std::list<CParticleSystem*>{staying});
    EXPECT_TRUE(ctrl->GetFinished().empty());
    EXPECT_EQ(staying->updates, 2u);
    EXPECT_EQ(staying->lastMs, kEighth);
}

TEST_F(ParticleController, SystemsEndingTogetherAreDestroyedInUpdateOrderAfterThePass)
{
    Add("a", 1);
    CRecordingParticleSystem* b = Add("b");
    Add("c", 1);
    Listen();
    EXPECT_EQ(ctrl->Update(16.0f, 16.0f), 0);
    EXPECT_EQ(destroyed.names, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(ctrl->GetSystems(), std::list<CParticleSystem*>{b});
    EXPECT_EQ(b->updates, 1u);
}

TEST_F(ParticleController, DestructionThatSendsNoNoticeDoesNotHoldTheLoop)
{
    // Known to the controller but not in the database: its destruction
    // fails and tells nobody.
    CRecordingParticleSystem stray;
    stray.endAtUpdate = 1;
    CGOBLifecycleEvent added{&stray, CGOBLifecycleEvent::kAdded};
    ctrl->HandleEvent(added, nullptr);
    EXPECT_EQ(ctrl->Update(16.0f, 16.0f), 0);
    EXPECT_TRUE(ctrl->GetFinished().empty());
    CGOBLifecycleEvent gone{&stray, CGOBLifecycleEvent::kDestroyed};
    ctrl->HandleEvent(gone, nullptr);
    EXPECT_TRUE(ctrl->GetSystems().empty());
}

TEST_F(ParticleController, EachPanelNoticeBeforeDrawingReachesEverySystemOnce)
{
    CRecordingParticleSystem* a = Add("a");
    CRecordingParticleSystem* b = Add("b");
    CCameraView views[2];
    for (uint32_t panel = 0; panel < 2; ++panel) {
        CPanelDrawEvent before{panel, &views[panel], kPanelDrawBefore};
        engine->SendEvent(before);
        CPanelDrawEvent after{panel, &views[panel], kPanelDrawAfter};
        engine->SendEvent(after);
    }
    using SView = std::pair<uint32_t, const CCameraView*>;
    const std::vector<SView> expected{{0, &views[0]}, {1, &views[1]}};
    EXPECT_EQ(a->views, expected);
    EXPECT_EQ(b->views, expected);
}

TEST_F(ParticleController, UpdatesEveryFrameAtItsPriorityAndNothingWithoutSystems)
{
    EXPECT_EQ(ctrl->GetCaps(), uint32_t(CController::kCapsFrameUpdate));
    EXPECT_EQ(ctrl->GetUpdatePriority(), 500u);
    EXPECT_EQ(ctrl->Update(16.0f, 16.0f), 0);
    EXPECT_TRUE(ctrl->GetSystems().empty());
}

}  // namespace
