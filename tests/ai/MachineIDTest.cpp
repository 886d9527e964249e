// Owners that keep objects by Net ID while SetMachineID re-stamps every
// Net ID made here: each owner is filled, the machine ID changes, the
// owner still finds what it holds, lets it go on removal, and the world is
// destroyed after (the sanitizer build sees any freed object read).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "ai/AIFixture.h"

namespace {

class MachineIDTest;

struct SOwnerCase {
    const char* name;
    void (*fill)(MachineIDTest&);
    // Whether the owner still holds what fill gave it.
    bool (*held)(MachineIDTest&);
    void (*remove)(MachineIDTest&);
};

void PrintTo(const SOwnerCase& c, std::ostream* os) { *os << c.name; }

class MachineIDTest : public AIFixture, public ::testing::WithParamInterface<SOwnerCase> {
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        craft = AddCraft("fighter");
        other = AddCraft("wingman");
        model = AddFlightModel("fm");
        brain = AddBrain("brain", craft, model);
        thinker = AddThinker(brain, "idle");
    }

public:
    using AIFixture::controllers;
    using AIFixture::db;
    using AIFixture::Destroy;
    using AIFixture::explosions;
    using AIFixture::manager;
    using AIFixture::task;

    bool AgentHolds() const
    {
        const auto& thinkers = brain->GetThinkers();
        return std::any_of(thinkers.begin(), thinkers.end(), [this](const auto& e) { return e.second == thinker; });
    }
    bool ControllerManagerHolds() const
    {
        const auto& held = controllers->GetControllers();
        return std::any_of(held.begin(), held.end(), [this](const auto& e) { return e.second == model; });
    }
    bool TaskHolds() const
    {
        const auto& brains = task->GetBrains();
        return std::any_of(brains.begin(), brains.end(), [this](const auto& e) { return e.second == brain; });
    }

    CCraft* craft = nullptr;
    CCraft* other = nullptr;
    CFlightModelPYAICtrl* model = nullptr;
    CBrain* brain = nullptr;
    CTestThinker* thinker = nullptr;
};

void Register(MachineIDTest& t) { ASSERT_EQ(t.task->RegisterBrain("brain", true), 0); }

const SOwnerCase kOwners[] = {
    {"AgentThinkers", [](MachineIDTest&) {},
     [](MachineIDTest& t) { return t.AgentHolds() && t.brain->FindThinker(t.thinker->GetFullName()) == t.thinker; },
     [](MachineIDTest& t) { t.Destroy(t.thinker); }},
    {"TaskBrainsByCraft", Register,
     [](MachineIDTest& t) { return t.TaskHolds() && t.task->FindBrainForActor(t.craft) == t.brain; },
     [](MachineIDTest& t) { t.Destroy(t.craft); }},
    {"BrainFlightModel", Register, [](MachineIDTest& t) { return t.db->FindObjectByName("fm") != nullptr; },
     [](MachineIDTest& t) { t.task->ReleaseBrain(t.brain, true); }},
    {"ControllerManager", [](MachineIDTest&) {}, [](MachineIDTest& t) { return t.ControllerManagerHolds(); },
     [](MachineIDTest& t) { t.Destroy(t.model); }},
    {"ExplosionChainShakes", [](MachineIDTest& t) { ASSERT_EQ(t.explosions->AddChainShake(t.craft, t.other), 0); },
     [](MachineIDTest& t) { return t.explosions->GetNumChainShakes() == 1; },
     [](MachineIDTest& t) { EXPECT_EQ(t.explosions->RemoveChainShake(t.craft, t.other), 0); }},
    {"TargetManagerSubscriptions", [](MachineIDTest&) {},
     [](MachineIDTest& t) { return t.craft->CAttributeChangeSource::HasSink(t.manager.get()); },
     [](MachineIDTest& t) {
         GetClassManager()->UnregisterObject("TargetMgr");
         CTargetManager* gone = t.manager.get();
         ASSERT_EQ(t.db->RemoveLifecycleSink(gone), 0);
         t.manager.reset();
         // A sink left behind would be a freed manager.
         EXPECT_FALSE(t.craft->CAttributeChangeSource::HasSink(gone));
     }},
};

TEST_P(MachineIDTest, OwnerKeepsAndLetsGoAcrossAMachineIDChange)
{
    GetParam().fill(*this);
    ASSERT_TRUE(GetParam().held(*this));
    db->SetMachineID(7);
    EXPECT_TRUE(GetParam().held(*this));
    GetParam().remove(*this);
    EXPECT_FALSE(GetParam().held(*this));
}

INSTANTIATE_TEST_SUITE_P(Owners, MachineIDTest, ::testing::ValuesIn(kOwners),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
