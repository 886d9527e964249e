// Every page, widget and gauge class the HUD folder registers, checked
// once against the class manager and the database's class registry: its
// ID, its base, and whether a class record makes it or only the registry
// knows it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/Factory.h"
#include "hud/AbsGauge.h"
#include "hud/BombingPip.h"
#include "hud/CraftTracker.h"
#include "hud/CreditsPage.h"
#include "hud/DigitalGauge.h"
#include "hud/DynamicReticle.h"
#include "hud/FadeDigitalGauge.h"
#include "hud/HUDPage.h"
#include "hud/HudFixture.h"
#include "hud/LinearGauge.h"
#include "hud/ModelViewer.h"
#include "hud/NumericField.h"
#include "hud/PageGenerator.h"
#include "hud/PageManager.h"
#include "hud/QuadWidget.h"
#include "hud/RadialGauge.h"
#include "hud/StateIcon.h"
#include "hud/TargetTextField.h"
#include "hud/TargetTracker.h"
#include "hud/TargetViewer.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "hud/TimerField.h"
#include "hud/WeaponSelectWidget.h"
#include "hud/WingmanCommands.h"

namespace hudclasstablestest {

enum EKind { kRecord, kRegistryOnly };

struct SClassRow {
    const char* name;
    uint32_t id;
    const char* baseName;
    uint32_t baseID;
    EKind kind;
};
void PrintTo(const SClassRow& row, std::ostream* out) { *out << row.name << " (" << row.id << ")"; }

const SClassRow kRows[] = {
    // The page classes' table.
    {"CPage", 16038, "CSGGameObject", 15005, kRecord},
    {"CHUDPage", 16067, "CPage", 16038, kRecord},
    {"CCreditsPage", 16140, "CPage", 16038, kRecord},
    {"CPageManager", 16036, "CController", 0x0F000002, kRecord},
    {"CScreenWidget", 16033, "CSGGameObject", 15005, kRegistryOnly},
    {"CTargetTracker", 16039, "CScreenWidget", 16033, kRecord},
    {"CTextList", 16034, "CScreenWidget", 16033, kRecord},
    {"CTextField", 16068, "CScreenWidget", 16033, kRecord},
    {"CModelViewer", 16060, "CScreenWidget", 16033, kRecord},
    {"CStateIcon", 16061, "CScreenWidget", 16033, kRecord},
    {"CTargetViewer", 16137, "CScreenWidget", 16033, kRecord},
    {"CDynamicReticle", 16102, "CScreenWidget", 16033, kRecord},
    // The gauge unit's table.
    {"CAbsGauge", 16062, "CScreenWidget", 16033, kRegistryOnly},
    {"CLinearGauge", 16063, "CAbsGauge", 16062, kRecord},
    {"CRadialGauge", 16064, "CAbsGauge", 16062, kRecord},
    {"CDigitalGauge", 16065, "CAbsGauge", 16062, kRecord},
    {"CWingmanCommands", 16087, "CScreenWidget", 16033, kRecord},
    {"CBombingPip", 16110, "CScreenWidget", 16033, kRecord},
    {"CFadeDigitalGauge", 16117, "CAbsGauge", 16062, kRecord},
    {"CCraftTracker", 16129, "CTargetTracker", 16039, kRecord},
    {"CNumericField", 16130, "CTextField", 16068, kRecord},
    {"CTimerField", 16131, "CTextField", 16068, kRecord},
    {"CTargetTextField", 16135, "CTextField", 16068, kRecord},
    // The three widget classes neither table lists.
    {"CWeaponSelectWidget", CWeaponSelectWidget::kClassID, "CScreenWidget", 16033, kRecord},
    {"CQuadWidget", CQuadWidget::kClassID, "CScreenWidget", 16033, kRecord},
    {"CLightningWidget", CLightningWidget::kClassID, "CQuadWidget", CQuadWidget::kClassID, kRecord},
};

class HudClassTablesTest : public HudFixture, public testing::WithParamInterface<SClassRow> {};

TEST_P(HudClassTablesTest, IsRegisteredAsItsRowSays)
{
    const SClassRow& row = GetParam();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    EXPECT_EQ(database->GetBaseClassID(row.id), row.baseID);
    std::string lower = row.name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(database->GetClassIDByName(lower), row.id);
    CFactory* factory = GetClassManager()->FindFactory(row.id);
    if (row.kind == kRegistryOnly) {
        EXPECT_EQ(factory, nullptr);
        EXPECT_EQ(GetClassManager()->CreateObjectByName(row.name, nullptr), nullptr);
        return;
    }
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_STREQ(factory->GetBaseClassName(), row.baseName);
    CZOVObject* object = GetClassManager()->CreateObjectByName(lower, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), row.id);
    EXPECT_TRUE(object->IsKindOf(row.baseID));
    GetClassManager()->DestroyObject(object);
}

INSTANTIATE_TEST_SUITE_P(Rows, HudClassTablesTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SClassRow>& info) { return std::string(info.param.name); });

class HudPageGeneratorRowTest : public HudFixture {};

TEST_F(HudPageGeneratorRowTest, IsAResourceFactoryOfItsID)
{
    CFactory* factory = GetClassManager()->FindFactory(CPageGenerator::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(CPageGenerator::kClassID, 16037u);
    EXPECT_TRUE(factory->HasCategory("Resource"));
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
}

}  // namespace hudclasstablestest
