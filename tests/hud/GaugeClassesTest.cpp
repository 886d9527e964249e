// The gauge classes as the database knows them: made by name and by ID,
// kinds of the gauge base and the widget base, the base itself not made.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/Factory.h"
#include "hud/DigitalGauge.h"
#include "hud/FadeDigitalGauge.h"
#include "hud/GaugeFixture.h"
#include "hud/LinearGauge.h"
#include "hud/RadialGauge.h"

namespace {

struct SGaugeClass {
    const char* name;
    uint32_t id;
};

void PrintTo(const SGaugeClass& c, std::ostream* out) { *out << c.name << " (" << c.id << ")"; }

class GaugeClassesTest : public GaugeFixture, public testing::WithParamInterface<SGaugeClass> {};

TEST_P(GaugeClassesTest, IsMadeByNameAndByIDAsAKindOfGaugeAndWidget) {
    const SGaugeClass& c = GetParam();
    CFactory* factory = GetClassManager()->FindFactory(c.id);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_STREQ(factory->GetBaseClassName(), "CAbsGauge");
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->GetBaseClassID(c.id), CAbsGauge::kClassID);
    for (CZOVObject* object : {GetClassManager()->CreateObjectByName(c.name, nullptr),
                               GetClassManager()->CreateObject(c.id, nullptr)}) {
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), c.id);
        for (const uint32_t kind : {c.id, CAbsGauge::kClassID, CScreenWidget::kClassID})
            EXPECT_TRUE(object->IsKindOf(kind)) << kind;
        EXPECT_FALSE(object->IsKindOf(c.id == CLinearGauge::kClassID ? CRadialGauge::kClassID
                                                                      : CLinearGauge::kClassID));
        GetClassManager()->DestroyObject(object);
    }
}

INSTANTIATE_TEST_SUITE_P(Gauges, GaugeClassesTest,
                         testing::Values(SGaugeClass{"CLinearGauge", CLinearGauge::kClassID},
                                         SGaugeClass{"CRadialGauge", CRadialGauge::kClassID},
                                         SGaugeClass{"CDigitalGauge", CDigitalGauge::kClassID},
                                         SGaugeClass{"CFadeDigitalGauge", CFadeDigitalGauge::kClassID}),
                         [](const testing::TestParamInfo<SGaugeClass>& info) { return std::string(info.param.name); });

class GaugeBaseTest : public GaugeFixture {};

TEST_F(GaugeBaseTest, IsKnownUnderTheWidgetBaseButNotMade) {
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    EXPECT_EQ(database->GetClassIDByName("cabsgauge"), CAbsGauge::kClassID);
    EXPECT_EQ(database->GetBaseClassID(CAbsGauge::kClassID), CScreenWidget::kClassID);
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CAbsGauge", nullptr), nullptr);
    EXPECT_EQ(GetClassManager()->CreateObject(CAbsGauge::kClassID, nullptr), nullptr);
}

TEST_F(GaugeBaseTest, EachClassAnswersItsOwnNameSet) {
    CPropertyNameSet names;
    Make<CDigitalGauge>()->GetPropertyNames(names);
    EXPECT_EQ(names.count("currentvalue"), 1u);
    EXPECT_EQ(names.count("depth"), 1u);
    names.clear();
    Make<CFadeDigitalGauge>()->GetPropertyNames(names);
    for (const char* name : {"fadeintime", "poweringup", "recharges", "minvalue", "rotation", "depth"})
        EXPECT_EQ(names.count(name), 1u) << name;
    names.clear();
    Make<CRadialGauge>()->GetPropertyNames(names);
    for (const char* name : {"angle", "direction", "maxvalue"}) EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.count("color"), 0u);
    names.clear();
    Make<CLinearGauge>()->GetPropertyNames(names);
    for (const char* name : {"additive", "color", "minvalue"}) EXPECT_EQ(names.count(name), 1u) << name;
}

} // namespace
