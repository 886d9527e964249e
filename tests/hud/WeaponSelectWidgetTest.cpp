// The weapon select widget: icons built from "numstates" and "iconinfo",
// selection by script with its sounds, animations and the craft's group,
// the craft's selectable limit, a charging power host, and the icons it
// gives back when the database never took them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/Viewport.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "geometry/Model.h"
#include "geometry/ResourceRefs.h"
#include "god/Actor.h"
#include "hud/StateIcon.h"
#include "hud/WeaponSelectWidget.h"
#include "support/CatalogSoundWorld.h"
#include "support/CraftFixture.h"
#include "support/EngineName.h"
#include "support/ZenthFixture.h"

namespace weaponselecttest {

using Properties = std::vector<std::pair<std::string, std::string>>;

CValueList Args(std::vector<CValue> values)
{
    CValueList list;
    for (const CValue& value : values) list.Add(value);
    return list;
}

std::string StateOf(const CWeaponSelectWidget& widget, size_t icon)
{
    const CStateIcon::StateEntry* state = widget.GetIcons().at(icon).mpIcon->GetCurrentState();
    return state ? state->name : "(none)";
}

// A widget of three icons (the third hidden until selectable) as a page
// file gives it, two of them selectable.
const Properties kThreeIcons = {{"numstates", "3"},
                                {"selectable", "2"},
                                {"selectitem", "pick"},
                                {"unselectableitem", "nope"},
                                {"iconinfo1", "a.pmdl, i.pmdl, 100, 40, h.pmdl"},
                                {"iconinfo2", " a.pmdl ,i.pmdl, 0, 0, h.pmdl"},
                                {"iconinfo3", "a.pmdl, i.pmdl, 0, 0, h.pmdl"}};

class WeaponSelectTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        RegisterEngineName(engine.get());
        world.Start(db, engine->GetDynamicRootNode(), {"pick", "nope"});
        for (const char* name : {"a.pmdl", "i.pmdl", "h.pmdl"}) {
            auto* model = new CModel(CModel::kResTypePackedModel);
            model->SetName(name);
            model->SetRoot(new CWorldNode);
            ASSERT_EQ(world.resources->AddResource(model), 0);
        }
        CViewport* viewport = engine->GetViewport(0);
        viewport->width = 320;
        viewport->height = 224;
    }
    void TearDown() override
    {
        ClearDispatchMethods();
        world.Stop();
        CraftFixture::TearDown();
        UnregisterEngineName();
    }

    CWeaponSelectWidget* Make(const Properties& properties)
    {
        auto* widget = dynamic_cast<CWeaponSelectWidget*>(
            GetClassManager()->CreateObject(CWeaponSelectWidget::kClassID, nullptr));
        EXPECT_NE(widget, nullptr);
        widget->SetName("weapons");
        for (const auto& [key, value] : properties) widget->SetProperty(key, CValue(value));
        EXPECT_EQ(db->AddObject(widget, nullptr), 0);
        widget->ApplyProperties();
        return widget;
    }
    // How often the item's sound was started.
    size_t Played(const std::string& item) const
    {
        size_t n = 0;
        for (const std::string& name : world.Started()) n += name.rfind(item, 0) == 0 ? 1 : 0;
        return n;
    }

    CatalogSoundWorld world;
};

TEST_F(WeaponSelectTest, BuildsActiveInactiveAndHiddenIconsScaledToTheViewport)
{
    CWeaponSelectWidget* widget = Make(kThreeIcons);
    ASSERT_EQ(widget->GetIcons().size(), 3u);
    EXPECT_EQ(StateOf(*widget, 0), "active");
    EXPECT_EQ(StateOf(*widget, 1), "inactive");
    EXPECT_EQ(StateOf(*widget, 2), "hidden");
    EXPECT_EQ(widget->GetSelected(), 0);
    EXPECT_EQ(widget->GetIcons()[1].mpIcon->GetName(), "icon1");
    EXPECT_FLOAT_EQ(widget->GetIcons()[0].mfOffsetX, 50.0f);
    EXPECT_FLOAT_EQ(widget->GetIcons()[0].mfOffsetY, 20.0f);
    EXPECT_EQ(widget->SetPosition(10.0f, 5.0f), 0);
    const float* at = widget->GetIcons()[0].mpIcon->GetNode()->GetLocalPosition();
    EXPECT_FLOAT_EQ(at[0], 60.0f);
    EXPECT_FLOAT_EQ(at[1], 25.0f);
    EXPECT_EQ(widget->GetProperty("selectable").AsULong(), 2u);
    widget->SetProperty("selectable", CValue(4u));  // above the icon count: ignored
    EXPECT_EQ(widget->GetSelectableCount(), 2);
}

TEST_F(WeaponSelectTest, FourItemInfoMakesATwoStateIconShownInactiveBeyondTheSelectable)
{
    CWeaponSelectWidget* widget = Make({{"numstates", "2"},
                                        {"selectable", "1"},
                                        {"iconinfo1", "a.pmdl, i.pmdl, 0, 0"},
                                        {"iconinfo2", "a.pmdl, i.pmdl, 0, 0"}});
    EXPECT_EQ(widget->GetIcons()[1].mpIcon->GetStates().size(), 2u);
    EXPECT_EQ(StateOf(*widget, 1), "inactive");
}

TEST_F(WeaponSelectTest, ScriptSelectionSwitchesIconsPlaysSoundsAnimatesAndSelectsTheGroup)
{
    auto* animator = dynamic_cast<CAnimationCtrl*>(GetClassManager()->CreateObjectByName("CAnimationCtrl", nullptr));
    ASSERT_NE(animator, nullptr);
    animator->SetName("_Animator");
    ASSERT_EQ(db->AddObject(animator, nullptr), 0);
    auto* clips = new CAnimationRes;
    clips->AddAnimation({"select", 0, 1, 0, 0});
    clips->AddAnimation({"unselect", 0, 1, 0, 0});
    HoldResource(clips);
    std::vector<CActor*> targets;
    for (const auto& [icon, clip] : {std::pair{"icon0", "unselect"}, std::pair{"icon1", "select"}}) {
        auto* holder = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, nullptr));
        holder->SetName(icon);
        holder->SetNode(new CWorldNode);
        ASSERT_EQ(db->AddObject(holder, nullptr), 0);
        auto* target = dynamic_cast<CActor*>(GetClassManager()->CreateObject(CActor::kClassID, nullptr));
        auto* node = new CWorldNode;
        node->SetAnimation(clips);
        target->SetNode(node);
        target->SetName(clip);
        ASSERT_EQ(db->AddObject(target, holder), 0);
        targets.push_back(target);
    }
    CCraft* craft = AddCraft("player");
    CWeaponSelectWidget* widget = Make(kThreeIcons);
    widget->SetCraft(craft);

    EXPECT_EQ(widget->InvokeMethod("Select", Args({CValue(2u)})), 0);
    EXPECT_EQ(Played("nope"), 1u);
    EXPECT_EQ(widget->GetSelected(), 0);
    EXPECT_EQ(StateOf(*widget, 0), "active");

    EXPECT_EQ(widget->InvokeMethod("Select", Args({CValue(1u)})), 0);
    EXPECT_EQ(StateOf(*widget, 0), "inactive");
    EXPECT_EQ(StateOf(*widget, 1), "active");
    EXPECT_EQ(Played("pick"), 1u);
    EXPECT_EQ(animator->GetClipCount(), 2u);
    EXPECT_EQ(craft->GetSelectedSecondary(), 2);  // group index + 1

    EXPECT_EQ(widget->InvokeMethod("Select", Args({CValue(257u)})), 0);  // the low 8 bits: 1 again
    EXPECT_EQ(Played("pick"), 1u) << "the selected icon again does nothing";
    EXPECT_EQ(widget->InvokeMethod("Select", Args({CValue(0u), CValue(0u)})), 0);
    EXPECT_EQ(widget->GetSelected(), 1) << "two arguments are ignored";
    EXPECT_EQ(widget->InvokeMethod("AcceptingInput", Args({CValue(false)})), 0);
    EXPECT_EQ(widget->InvokeMethod("Select", Args({CValue(0u)})), 0);
    EXPECT_EQ(widget->GetSelected(), 1);
    EXPECT_EQ(widget->InvokeMethod("AcceptingInput", Args({})), 0);
    EXPECT_EQ(widget->InvokeMethod("Select", Args({CValue(-1)})), 0);  // 255: not selectable
    EXPECT_EQ(Played("nope"), 2u);
    EXPECT_EQ(widget->SelectIcon(3), 1);

    for (CActor* target : targets) animator->RemoveAnimation(target, false);
    db->DestroyObjectByName("icon0");
    db->DestroyObjectByName("icon1");
    GiveBack(clips);
}

TEST_F(WeaponSelectTest, CraftLimitOverridesTheSelectableCount)
{
    struct Case {
        const char* limit;
        uint8_t selectable;
        uint8_t selected;
        const char* states[3];
    };
    const Case cases[] = {
        {"0", 0, CWeaponSelectWidget::kNoSelection, {"hidden", "hidden", "hidden"}},
        {"1", 1, 0, {"active", "hidden", "hidden"}},
        {"3", 2, 0, {"active", "inactive", "hidden"}},  // not below the icon count: unchanged
        {"", 2, 0, {"active", "inactive", "hidden"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        CCraft* craft = AddCraft("player" + std::to_string(round++));
        ASSERT_EQ(craft->SelectWeaponGroup(0), 0);
        if (*c.limit) craft->SetProperty("maxselectablesecondary", CValue(c.limit));
        CWeaponSelectWidget* widget = Make(kThreeIcons);
        widget->SetCraft(craft);
        EXPECT_EQ(widget->GetSelectableCount(), c.selectable);
        EXPECT_EQ(widget->GetSelected(), c.selected);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(StateOf(*widget, i), c.states[i]) << i;
        EXPECT_EQ(craft->GetSelectedSecondary(), c.selectable == 0 ? CCraft::kNoSelection : 1);
        db->DestroyObjectByNetID(widget->GetNetID());
    }
}

TEST_F(WeaponSelectTest, IconsTheDatabaseNeverTookGoWithTheWidget)
{
    // Laid out before joining the database: the database takes the icons.
    auto* early = dynamic_cast<CWeaponSelectWidget*>(
        GetClassManager()->CreateObject(CWeaponSelectWidget::kClassID, nullptr));
    early->SetName("early");
    early->SetProperty("numstates", CValue(2u));
    early->SetProperty("iconinfo1", CValue("a.pmdl, i.pmdl, 0, 0"));
    early->SetProperty("iconinfo2", CValue("a.pmdl, i.pmdl, 0, 0"));
    early->ApplyProperties();
    ASSERT_EQ(db->AddObject(early, nullptr), 0);
    for (const auto& entry : early->GetIcons()) {
        EXPECT_TRUE(entry.taken);
        EXPECT_EQ(db->FindObjectByNetID(entry.mpIcon->GetNetID()), entry.mpIcon);
    }
    db->DestroyObjectByNetID(early->GetNetID());
    // Laid out and destroyed outside the database: the widget gives them
    // back itself (the sanitizer reports a leak otherwise).
    auto* loose = dynamic_cast<CWeaponSelectWidget*>(
        GetClassManager()->CreateObject(CWeaponSelectWidget::kClassID, nullptr));
    loose->SetProperty("numstates", CValue(3u));
    loose->ApplyProperties();
    EXPECT_EQ(loose->GetIcons().size(), 3u);
    GetClassManager()->DestroyObject(loose);
}

class WeaponSelectPowerTest : public ZenthFixture {
protected:
    void TearDown() override
    {
        ClearDispatchMethods();
        ZenthFixture::TearDown();
    }
    ClassDetailsBuilder details{"CPoweredFighter"};
};

TEST_F(WeaponSelectPowerTest, ChargingPowerHostRefusesTheSelection)
{
    AddPowerClass("bolt", "", "CTestZenthPower", {}, {});
    details.Bundle("lightning", {{"standard", "bolt"}},
                   {{"zenthdata", CValue("data.zpdata")}, {"coalesceclass", CValue("CTestEffectActor")}});
    SetCraftClassInfo(&details.info);
    CCraft* ship = AddCraft("ship");
    auto* widget = dynamic_cast<CWeaponSelectWidget*>(
        GetClassManager()->CreateObject(CWeaponSelectWidget::kClassID, nullptr));
    widget->SetName("weapons");
    widget->SetProperty("numstates", CValue(2u));
    widget->SetProperty("selectable", CValue(2u));
    ASSERT_EQ(db->AddObject(widget, nullptr), 0);
    widget->ApplyProperties();
    widget->SetCraft(ship);
    ASSERT_EQ(ship->InvokeMethod("StartSecondary", CValueList()), 0);
    ASSERT_TRUE(ship->GetZenthHost()->IsCoalescing());
    EXPECT_EQ(widget->SelectIcon(1), 1);
    EXPECT_EQ(widget->GetSelected(), 0);
    ASSERT_EQ(ship->InvokeMethod("EndSecondary", CValueList()), 0);
    EXPECT_EQ(widget->SelectIcon(1), 0);
    EXPECT_EQ(widget->GetSelected(), 1);
}

} // namespace weaponselecttest
