// The tracker, icon, reticle, viewer, control-pad, pip and quad classes as the database knows them:
// their IDs and bases, made by name in any case, and made by a page file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/Factory.h"
#include "hud/BombingPip.h"
#include "hud/CraftTracker.h"
#include "hud/DynamicReticle.h"
#include "hud/HudFixture.h"
#include "hud/ModelViewer.h"
#include "hud/QuadWidget.h"
#include "hud/StateIcon.h"
#include "hud/TargetTracker.h"
#include "hud/TargetViewer.h"
#include "hud/WeaponSelectWidget.h"
#include "hud/WingmanCommands.h"

namespace widgetclassestest {

struct SWidgetClass {
    const char* name;
    uint32_t id;
    const char* baseName;
    uint32_t baseID;
};
void PrintTo(const SWidgetClass& c, std::ostream* out) { *out << c.name << " (" << c.id << ")"; }

const SWidgetClass kWidgetClasses[] = {
    {"CTargetTracker", CTargetTracker::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CModelViewer", CModelViewer::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CStateIcon", CStateIcon::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CTargetViewer", CTargetViewer::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CDynamicReticle", CDynamicReticle::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CCraftTracker", CCraftTracker::kClassID, "CTargetTracker", CTargetTracker::kClassID},
    {"CWingmanCommands", CWingmanCommands::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CBombingPip", CBombingPip::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CWeaponSelectWidget", CWeaponSelectWidget::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CQuadWidget", CQuadWidget::kClassID, "CScreenWidget", CScreenWidget::kClassID},
    {"CLightningWidget", CLightningWidget::kClassID, "CQuadWidget", CQuadWidget::kClassID},
};

class WidgetClassesTest : public HudFixture, public testing::WithParamInterface<SWidgetClass> {};

TEST_P(WidgetClassesTest, IsRegisteredUnderItsBaseAndMadeByNameInAnyCase)
{
    const SWidgetClass& c = GetParam();
    CFactory* factory = GetClassManager()->FindFactory(c.id);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_STREQ(factory->GetBaseClassName(), c.baseName);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->GetBaseClassID(c.id), c.baseID);
    std::string lower = c.name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    CZOVObject* object = GetClassManager()->CreateObjectByName(lower, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), c.id);
    for (const uint32_t kind : {c.id, c.baseID, CScreenWidget::kClassID}) EXPECT_TRUE(object->IsKindOf(kind)) << kind;
    GetClassManager()->DestroyObject(object);
}

INSTANTIATE_TEST_SUITE_P(Widgets, WidgetClassesTest, testing::ValuesIn(kWidgetClasses),
                         [](const testing::TestParamInfo<SWidgetClass>& info) { return std::string(info.param.name); });

class WidgetPageTest : public HudFixture {};

TEST_F(WidgetPageTest, PageFileMakesEachClassByName)
{
    std::string text = "page p\n";
    int n = 0;
    for (const SWidgetClass& c : kWidgetClasses) {
        std::string upper = c.name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        text += "widget w" + std::to_string(n++) + ", " + upper + "\n";
    }
    ASSERT_NE(Read(text), nullptr);
    n = 0;
    for (const SWidgetClass& c : kWidgetClasses) {
        CGameObject* widget = CAbsGameObjectDB::GetGOD()->FindObjectByName("p\\w" + std::to_string(n++));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->GetClassID(), c.id) << c.name;
    }
}

} // namespace widgetclassestest
