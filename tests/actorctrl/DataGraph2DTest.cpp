#include "actorctrl/DataGraph2D.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/PackHostFixture.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// Graph files in a pack under a temporary host root, read through a
// resource manager with the graph generator.
class DataGraph : public ::testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        manager = new CResourceManager(0);
        ASSERT_EQ(manager->LoadGenerator(CDataGraph2DGenerator::kClassID, nullptr), 0);
    }
    void TearDown() override
    {
        for (CResource* r : held) manager->ReleaseResource(r);
        delete manager;
    }
    // Reads the text as "g<n>.graph": the result and the graph (none on failure).
    int32_t Load(const std::string& text, CDataGraph2D*& graph)
    {
        const std::string name = "g" + std::to_string(packs) + ".graph";
        const std::string file = "p" + std::to_string(packs++) + ".pak";
        WritePack(file, {{name, text}});
        std::string packName;
        EXPECT_EQ(manager->LoadPackage(file, packName, 0), 0);
        CResource* r = nullptr;
        const int32_t result = manager->GetResource(name, r, nullptr, nullptr);
        graph = result == 0 ? dynamic_cast<CDataGraph2D*>(r) : nullptr;
        if (r) held.push_back(r);
        return result;
    }
    static Points PointsOf(const CDataGraph2D* graph)
    {
        Points points;
        for (const auto& p : graph->GetPoints()) points.emplace_back(p.x, p.y);
        return points;
    }

    CResourceManager* manager = nullptr;
    std::vector<CResource*> held;
    int packs = 0;
};

struct SGraphCase {
    const char* name;
    const char* text;
    Points points;
    float xScale = 1.0f;
    float yScale = 1.0f;
};

TEST_F(DataGraph, ReadsCurvesSortedAndScaled)
{
    const SGraphCase cases[] = {
        {"DescendingComeOutAscending", "version=1.0\nbegindata\n3,30\n2,20\n1,10\nenddata\n",
         {{1, 10}, {2, 20}, {3, 30}}},
        {"EqualXKeepFileOrder", "version=1.0\nbegindata\n2,1\n1,0\n2,2\n2,3\nenddata\n",
         {{1, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {"BlocksAddUp", "version=1.0\nbegindata\n5,5\nenddata\n// between\n\nbegindata\n4,4\nenddata\n",
         {{4, 4}, {5, 5}}},
        {"EqualXOfALaterBlockFollowTheStoredOnes",
         "version=1.0\nbegindata\n2,1\n3,3\nenddata\nbegindata\n3,4\n2,2\n1,0\n2,5\nenddata\n",
         {{1, 0}, {2, 1}, {2, 2}, {2, 5}, {3, 3}, {3, 4}}},
        {"YScaleAfterTheBlockDividesEarlierPoints", "version=1.0\nbegindata\n1,10\nenddata\nyscale=2\n", {{1, 5}},
         1.0f, 2.0f},
        {"YScaleBeforeTheBlockLeavesLaterPoints", "version=1.0\nyscale=2\nbegindata\n1,10\nenddata\n", {{1, 10}},
         1.0f, 2.0f},
        {"ASecondYScaleLeavesThePoints", "version=1.0\nbegindata\n1,12\nenddata\nyscale=2\nyscale=3\n", {{1, 6}},
         1.0f, 3.0f},
        {"ZeroScalesStoreOne", "version=1.0\nxscale=0\nyscale=0\nbegindata\n1,2\nenddata\n", {{1, 2}}},
        {"XScaleIsOnlyStored", "version=1.0\nxscale=4\nbegindata\n1,2\nenddata\n", {{1, 2}}, 4.0f},
        {"KeysInAnyCaseAndCrLf", "VERSION = 1.0\r\nBeginData\r\n 7 , \"8\"\r\nENDDATA\r\nColour=red\r\n", {{7, 8}}},
        {"LastLineWithoutLineFeedIsNotRead", "version=1.0\nyscale=2", {}},
    };
    for (const SGraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDataGraph2D* graph = nullptr;
        ASSERT_EQ(Load(c.text, graph), 0);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(PointsOf(graph), c.points);
        EXPECT_FLOAT_EQ(graph->GetXScale(), c.xScale);
        EXPECT_FLOAT_EQ(graph->GetYScale(), c.yScale);
        EXPECT_TRUE(graph->IsPurgeable());
        EXPECT_EQ(graph->GetResTypeID(), 0x1101);
    }
}

TEST_F(DataGraph, AnEmptyFileIsAnEmptyCurve)
{
    // A pack lookup skips empty items, so the generator reads it directly.
    CMemoryStore item;
    ASSERT_EQ(item.Open(), 0);
    CDataGraph2DGenerator generator;
    CResource* r = nullptr;
    ASSERT_EQ(generator.LoadResource(manager, r, "empty.graph", item, nullptr, nullptr, 0), 0);
    auto* graph = dynamic_cast<CDataGraph2D*>(r);
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->GetPoints().empty());
    EXPECT_FLOAT_EQ(graph->GetXScale(), 1.0f);
    EXPECT_FLOAT_EQ(graph->GetYScale(), 1.0f);
    generator.DestroyResource(manager, r);
}

TEST_F(DataGraph, RejectsFilesThatBreakTheFormat)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CommentFirst", "// graph\nversion=1.0\n"},
        {"OtherVersion", "version=2.0\n"},
        {"VersionNotANumber", "version=one\n"},
        {"DataLineWithOneField", "version=1.0\nbegindata\n1\nenddata\n"},
        {"DataLineWithThreeFields", "version=1.0\nbegindata\n1,2,3\nenddata\n"},
        {"EmptyLineInABlock", "version=1.0\nbegindata\n\nenddata\n"},
        {"ScaleWithoutValue", "version=1.0\nyscale\n"},
        {"ScaleWithTwoValues", "version=1.0\nxscale=1=2\n"},
        {"BlockWithoutEnd", "version=1.0\nbegindata\n1,2\n"},
        {"EndWithoutLineFeed", "version=1.0\nbegindata\n1,2\nenddata"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        CDataGraph2D* graph = nullptr;
        EXPECT_EQ(Load(text, graph), 1);
        EXPECT_EQ(graph, nullptr);
    }
}

TEST_F(DataGraph, APointWithoutANumberForXLeavesTheOthersInOrder)
{
    CDataGraph2D* graph = nullptr;
    ASSERT_EQ(Load("version=1.0\nbegindata\n2,2\nnan,9\n1,1\n3,3\n2,4\nenddata\n", graph), 0);
    const auto& points = graph->GetPoints();
    std::vector<float> finiteX;
    for (const auto& p : points)
        if (p.x == p.x) finiteX.push_back(p.x);
    EXPECT_EQ(finiteX, (std::vector<float>{1, 2, 2, 3}));
    EXPECT_EQ(points.size(), 5u);
}

TEST_F(DataGraph, GeneratorIsRegisteredAsAResourceClass)
{
    CFactory* factory = GetClassManager()->FindFactory(CDataGraph2DGenerator::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("Resource"));
    auto* generator = dynamic_cast<CDataGraph2DGenerator*>(GetClassManager()->CreateObjectByName("CDataGraph2DGenerator", nullptr));
    ASSERT_NE(generator, nullptr);
    EXPECT_STREQ(generator->GetTypeName(), "DataGraph2D");
    EXPECT_STREQ(generator->GetExtension(), "graph");
    EXPECT_EQ(generator->GetResTypeID(), 0x1101);
    delete generator;
}

}  // namespace
