#include "powers/ZenthPowerDataRes.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "storage/MemoryStore.h"
#include "support/LogRecorder.h"

namespace {

using Entries = std::vector<std::tuple<float, std::string, float>>;

// Power data read straight through the generator from text in memory.
class ZenthPowerData : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
    }
    void TearDown() override
    {
        CResource* r = data;
        if (r) generator.DestroyResource(nullptr, r);
        data = nullptr;
    }
    static void Fill(CMemoryStore& item, const std::string& text)
    {
        ASSERT_EQ(item.Open(), 0);
        if (!text.empty()) {
            ASSERT_EQ(item.Write(text.data(), static_cast<uint32_t>(text.size())), 0);
        }
    }
    // The load's result; `data` holds the resource on success.
    int32_t Load(const std::string& text, const std::string& name = "test.zpdata")
    {
        CMemoryStore item;
        Fill(item, text);
        CResource* r = nullptr;
        const int32_t result = generator.LoadResource(nullptr, r, name, item, nullptr, nullptr, 0);
        data = dynamic_cast<CZenthPowerDataRes*>(r);
        return result;
    }
    int32_t Reload(const std::string& text)
    {
        CMemoryStore item;
        Fill(item, text);
        return generator.ReloadResource(nullptr, data, "test.zpdata", item, nullptr, nullptr, 0);
    }
    Entries EntriesOf() const
    {
        Entries entries;
        for (const auto& e : data->GetEntries()) entries.emplace_back(e.fThreshold, e.name, e.fMeditationTime);
        return entries;
    }

    CZenthPowerDataResGenerator generator;
    CZenthPowerDataRes* data = nullptr;
};

const char* const kWorkedExample =
    "// charge times to variants\n"
    "scale, 2.0\n"
    "0.0, failed, 1.0\n"
    "0.5, standard, 5.0\n"
    "0.9, perfect, 8.0\n";

TEST_F(ZenthPowerData, WorkedExampleTurnsChargeTimesIntoVariants)
{
    ASSERT_EQ(Load(kWorkedExample), 0);
    EXPECT_FLOAT_EQ(data->GetScale(), 2.0f);
    const std::tuple<float, const char*, float> cases[] = {
        {1.2f, "standard", 5.0f},
        {2.0f, "perfect", 8.0f},
        {0.4f, "failed", 1.0f},
    };
    for (const auto& [time, name, meditation] : cases) {
        SCOPED_TRACE(time);
        std::string found;
        float foundMeditation = -1.0f;
        ASSERT_EQ(data->LookupScaled(time, found, foundMeditation), 0);
        EXPECT_EQ(found, name);
        EXPECT_FLOAT_EQ(foundMeditation, meditation);
    }
}

struct SLookupCase {
    const char* name;
    const char* text;
    float level;
    const char* expected;
};

void PrintTo(const SLookupCase& c, std::ostream* out) { *out << c.name; }

class ZenthPowerDataLookup : public ZenthPowerData, public ::testing::WithParamInterface<SLookupCase> {};

TEST_P(ZenthPowerDataLookup, PicksTheLastEntryWhoseThresholdIsAtMostTheLevel)
{
    ASSERT_EQ(Load(GetParam().text), 0);
    std::string found;
    float meditation = 0.0f;
    ASSERT_EQ(data->Lookup(GetParam().level, found, meditation), 0);
    EXPECT_EQ(found, GetParam().expected);
}

const SLookupCase kLookupCases[] = {
    {"EqualThresholdsAnswerTheLaterAtThatLevel", "0, a, 1\n0.5, first, 1\n0.5, second, 1\n0.9, c, 1\n", 0.5f, "second"},
    {"EqualThresholdsBelowTheLevel", "0, a, 1\n0.5, first, 1\n0.5, second, 1\n0.9, c, 1\n", 0.7f, "second"},
    {"LevelEqualToAThresholdSelectsThatEntry", "0, a, 1\n0.5, b, 1\n0.9, c, 1\n", 0.9f, "c"},
    {"LevelBelowEveryThresholdSelectsTheFirst", "0.5, b, 1\n0.9, c, 1\n", 0.1f, "b"},
    {"LevelAboveEveryThresholdSelectsTheLast", "0, a, 1\n0.5, b, 1\n", 7.0f, "b"},
    {"OneEntryAnswersALowLevel", "0.5, only, 1\n", -3.0f, "only"},
    {"OneEntryAnswersAHighLevel", "0.5, only, 1\n", 30.0f, "only"},
    {"LinesOutOfOrderAreSorted", "0.9, c, 1\n0, a, 1\n0.5, b, 1\n", 0.6f, "b"},
    {"NamesComeBackLowerCased", "0, StAnDaRd, 1\n", 0.0f, "standard"},
    {"QuotedNameHoldsAComma", "0, \"a,b\", 1\n", 0.0f, "a,b"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ZenthPowerDataLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZenthPowerData, EqualThresholdsKeepTheirFileOrder)
{
    ASSERT_EQ(Load("0.5, first, 1\n0, a, 2\n0.5, second, 3\n"), 0);
    EXPECT_EQ(EntriesOf(), (Entries{{0.0f, "a", 2.0f}, {0.5f, "first", 1.0f}, {0.5f, "second", 3.0f}}));
}

TEST_F(ZenthPowerData, AnEmptyTableAnswersEveryLookupWithOne)
{
    ASSERT_EQ(Load("// nothing but comments\n\n   \n//more\n"), 0);
    EXPECT_TRUE(data->GetEntries().empty());
    EXPECT_FLOAT_EQ(data->GetScale(), 1.0f);
    std::string name = "untouched";
    float meditation = 7.0f;
    EXPECT_EQ(data->Lookup(0.5f, name, meditation), 1);
    EXPECT_EQ(data->LookupScaled(0.5f, name, meditation), 1);
    EXPECT_EQ(name, "untouched");
    EXPECT_FLOAT_EQ(meditation, 7.0f);
}

TEST_F(ZenthPowerData, ReadsTheLastLineOnlyWhenALineFeedEndsIt)
{
    ASSERT_EQ(Load("0, a, 1\n0.5, b, 2"), 0);
    EXPECT_EQ(EntriesOf(), (Entries{{0.0f, "a", 1.0f}}));
    TearDown();
    ASSERT_EQ(Load("0, a, 1\n0.5, b, 2\n"), 0);
    EXPECT_EQ(EntriesOf(), (Entries{{0.0f, "a", 1.0f}, {0.5f, "b", 2.0f}}));
}

TEST_F(ZenthPowerData, ReadsCarriageReturnsBlanksAndAScaleInCapitals)
{
    ASSERT_EQ(Load("\tSCALE ,  4 \r\n  0 ,\tA , 1\r\n"), 0);
    EXPECT_FLOAT_EQ(data->GetScale(), 4.0f);
    EXPECT_EQ(EntriesOf(), (Entries{{0.0f, "a", 1.0f}}));
}

TEST_F(ZenthPowerData, BadLinesFailTheFileAfterTheRestIsReadAndAreLogged)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ScaleZero", "scale, 0", "line 2"},
        {"ScaleNegative", "scale, -1", "line 2"},
        {"ScaleNotANumber", "scale, nan", "line 2"},
        {"ScaleInfinite", "scale, inf", "line 2"},
        {"TwoValuesNotScale", "speed, 2", "line 2"},
        {"OneValue", "standard", "line 2"},
        {"FourValues", "0, a, 1, 2", "line 2"},
        {"ThresholdNotANumber", "nan, a, 1", "line 2"},
        {"MeditationInfinite", "0, a, inf", "line 2"},
    };
    for (const auto& [name, line, where] : cases) {
        SCOPED_TRACE(name);
        CLogRecorder log;
        CMemoryStore item;
        Fill(item, std::string("0, first, 1\n") + line + "\n0.5, after, 2\n");
        // The resource is read in place to show that the lines around the
        // bad one were read.
        CZenthPowerDataRes resource;
        EXPECT_EQ(generator.ReadResource(nullptr, &resource, item, nullptr, 0), 1);
        EXPECT_EQ(resource.GetEntries().size(), 2u);
        EXPECT_EQ(log.Count(5, where), 1u);
        CResource* r = nullptr;
        CMemoryStore again;
        Fill(again, std::string("0, first, 1\n") + line + "\n");
        EXPECT_EQ(generator.LoadResource(nullptr, r, "bad.zpdata", again, nullptr, nullptr, 0), 1);
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(log.Count(5, "bad.zpdata, line 2"), 1u);
    }
}

TEST_F(ZenthPowerData, AReloadHoldsOnlyTheNewText)
{
    ASSERT_EQ(Load(kWorkedExample), 0);
    ASSERT_EQ(Reload("0.2, other, 3\n"), 0);
    EXPECT_EQ(EntriesOf(), (Entries{{0.2f, "other", 3.0f}}));
    EXPECT_FLOAT_EQ(data->GetScale(), 1.0f);
}

TEST_F(ZenthPowerData, GeneratorIsRegisteredAsAResourceClass)
{
    CFactory* factory = GetClassManager()->FindFactory(CZenthPowerDataResGenerator::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("Resource"));
    std::unique_ptr<CZOVObject> object(GetClassManager()->CreateObjectByName("CZenthPowerDataResGenerator", nullptr));
    auto* made = dynamic_cast<CZenthPowerDataResGenerator*>(object.get());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetTypeName(), "Zenth Power Data Resource");
    EXPECT_STREQ(made->GetExtension(), "zpdata");
    EXPECT_EQ(made->GetResTypeID(), 0x1102);
    CZenthPowerDataRes resource;
    EXPECT_EQ(resource.GetResTypeID(), 0x1102);
    EXPECT_TRUE(resource.IsPurgeable());
}

}  // namespace
