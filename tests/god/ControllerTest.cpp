#include "god/Controller.h"

#include "god/ControllerTestSupport.h"

namespace {

TEST(Controller, NamesItsCapsForTheDebugDump)
{
    const struct {
        uint32_t caps;
        const char* text;
    } cases[] = {
        {0x2049, "HookAllInput, FrameUpdate"},
        {0x0092, "HookAllInputExcl"},
        {0x0041, "HookMouse, HookKeyboard"},
        {0x00CB, "HookAllInput"},  // exclusive flags not shown beside all shared ones
        {0x3012, "HookMouseExcl, HookJoystickExcl, PeriodicUpdate, FrameUpdate"},
        {0x0088, "HookJoystick, HookKeyboardExcl"},
        {0x1000, "PeriodicUpdate"},
        {0x0000, ""},
        {0x0324, ""},  // bits only the input manager reads
    };
    for (const auto& c : cases) EXPECT_EQ(CController::FormatCaps(c.caps), c.text) << std::hex << c.caps;
}

class ControllerTest : public ControllerFixture {};

TEST_F(ControllerTest, ANewControllerIsInactiveAndReportsItsCaps)
{
    CTestController* controller = MakeController("ctrl");
    controller->caps = 0x2049;
    CPropertyMap info;
    controller->GetDebugInfo(info);
    EXPECT_EQ(info["Caps"].AsString(), "HookAllInput, FrameUpdate");
    EXPECT_FALSE(info["Active"].AsBool());
    EXPECT_EQ(info["Name"].AsString(), "\"ctrl\"");  // the game object's entries are kept

    controller->RaiseActivation();
    controller->GetDebugInfo(info);
    EXPECT_TRUE(info["Active"].AsBool());
    controller->LowerActivation();
    controller->LowerActivation();  // never below 0
    EXPECT_EQ(controller->GetActivationCount(), 0u);
    EXPECT_EQ(controller->GetUpdatePriority(), 250u);
    EXPECT_EQ(controller->CController::GetUpdatePriority(), 250u);
    EXPECT_EQ(controller->CController::Update(1, 2), 0);
}

TEST_F(ControllerTest, TheClassRegistryKnowsTheControllerBases)
{
    EXPECT_EQ(db->GetClassName(CController::kClassID), "CController");
    EXPECT_EQ(db->GetBaseClassID(CController::kClassID), CGameObject::kClassID);
    EXPECT_EQ(db->GetClassName(CInputController::kClassID), "CInputController");
    EXPECT_EQ(db->GetBaseClassID(CInputController::kClassID), CController::kClassID);
    EXPECT_EQ(db->GetClassName(CBindableController::kClassID), "CBindableController");
    EXPECT_EQ(db->GetBaseClassID(CBindableController::kClassID), CInputController::kClassID);
    // None of the three can be made: they have no class record.
    for (uint32_t id : {CController::kClassID, CInputController::kClassID, CBindableController::kClassID}) {
        EXPECT_EQ(GetClassManager()->FindFactory(id), nullptr) << id;
    }
}

TEST_F(ControllerTest, ABindableControllerIsAKindOfEachOfItsBases)
{
    CTestBindable* controller = MakeBindable("bound");
    for (uint32_t id : {16014u, 0x0F007530u, 0x0F000002u, 0x0F002712u}) EXPECT_TRUE(controller->IsKindOf(id)) << id;
    EXPECT_EQ(controller->CBindableController::GetClassID(), 16014u);
    EXPECT_FALSE(controller->IsKindOf(CActor::kClassID));
}

TEST_F(ControllerTest, BindsRolesByNormalisedNameAndUnbindsThem)
{
    CTestBindable* controller = MakeBindable("bound");
    CActor* leader = MakeActor("leader1");
    CActor* other = MakeActor("leader2");
    EXPECT_EQ(controller->Bind("Leader", leader), 0);
    EXPECT_EQ(controller->Bind(" leader\t", other), 0);
    ASSERT_EQ(controller->GetBindingMap().size(), 1u);
    EXPECT_EQ(controller->GetBindingMap().at("leader"), other);

    EXPECT_EQ(controller->Unbind("wingman"), 0);  // not bound: nothing changes
    EXPECT_EQ(controller->GetBindingMap().size(), 1u);
    std::vector<CActor*> actors{leader, leader};
    controller->GetBindings(actors);
    EXPECT_EQ(actors, std::vector<CActor*>{other});
    EXPECT_EQ(controller->Unbind("LEADER"), 0);
    controller->GetBindings(actors);
    EXPECT_TRUE(actors.empty());
}

TEST_F(ControllerTest, ReportsItsActorsAndForgetsThemOnCleanup)
{
    CTestBindable* controller = MakeBindable("bound");
    CActor* ship = MakeActor("ship");
    CActor* target = MakeActor("target");
    controller->SetActor(ship);
    controller->Bind("Target", target);
    CPropertyMap info;
    controller->GetDebugInfo(info);
    EXPECT_EQ(info["1st Actor"].AsString(), "ship");
    EXPECT_EQ(info["2nd Actor(s)"].AsString(), "(target, \"target\")");
    EXPECT_EQ(info["Caps"].AsString(), "HookJoystick, FrameUpdate");

    controller->Cleanup();
    EXPECT_EQ(controller->GetActor(), nullptr);
    controller->GetDebugInfo(info);
    EXPECT_EQ(info["1st Actor"].AsString(), "None");
    EXPECT_EQ(info["2nd Actor(s)"].AsString(), "None");
    EXPECT_TRUE(controller->IsInDatabase());  // clean-up leaves the game object alone
}

}  // namespace
