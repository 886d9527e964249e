// The actor AI set-up and turret attachment: a craft's "ai", "fm",
// "initialorders" and "turrethack<n>" properties read through "ResMgr" and
// "FilterMgr" into a registered, active brain with its turrets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "storage/ResourceManager.h"
#include "support/AIFileFixture.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/SourceTree.h"

namespace {

const char* const kPilotFile = R"(brain { thinkers [ donothing { name "idle" } ] movers [ stickmover { } ] })";
const char* const kTurretFile = R"(subbrain { thinkers [ donothing { name "aim" } ] movers [ turretmover { } ] })";

std::vector<std::string> g_orders;

int32_t RecordOrder(CImplementsDispatchMethods*, const CValueList& args)
{
    g_orders.clear();
    for (uint32_t i = 0; i < args.GetCount(); ++i) g_orders.push_back(args.GetAt(i).ToString());
    return 0;
}

class AISetUp : public AIFileFixture, public PackHostFixture {
protected:
    void SetUp() override
    {
        AIFileFixture::SetUp();
        SetStorageMedium(kMediumHost);
        resources = new CResourceManager(0);
        resources->SetCacheLimit(1u << 20);
        GetClassManager()->RegisterObject("ResMgr", resources);
        GetClassManager()->RegisterObject("FilterMgr", &filters);
        ASSERT_EQ(resources->LoadGenerator(CAIVrmlGenerator::kClassID, nullptr), 0);
        ASSERT_EQ(resources->LoadGenerator(CFlightInfoGenerator::kClassID, nullptr), 0);
        std::ifstream flt(SourceDir() / "data/packs/base/default.flt");
        std::stringstream text;
        text << flt.rdbuf();
        WritePack("ai.pak", {{"default.flt", text.str()},
                             {"pilot.ai", kPilotFile},
                             {"turret.ai", kTurretFile},
                             {"nosub.ai", "unfiltered { }"}});
        std::string name;
        ASSERT_EQ(resources->LoadPackage("ai.pak", name, 0), 0);
    }
    void TearDown() override
    {
        // The brains give their files back while the manager exists.
        AIFileFixture::TearDown();
        GetClassManager()->UnregisterObject("FilterMgr");
        GetClassManager()->UnregisterObject("ResMgr");
        delete resources;
    }

    static void SetText(CGameObject* object, const std::string& key, const std::string& text)
    {
        CValue value;
        value.SetString(text);
        object->SetProperty(key, value);
    }
    CCraft* AddPilot(const std::string& name, const std::string& ai, const char* fm = nullptr)
    {
        CCraft* craft = AddCraft(name);
        SetText(craft, "ai", ai);
        if (fm) SetText(craft, "fm", fm);
        return craft;
    }
    // A craft below the actor, entered with it in the database.
    CCraft* AddChildCraft(CCraft* actor, const std::string& leaf)
    {
        auto* child = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        auto* node = new CWorldNode();
        child->SetNode(node);
        actor->GetNode()->AddChild(node);
        child->SetName(leaf);
        EXPECT_EQ(db->AddObject(child, actor), 0);
        return child;
    }

    CResourceManager* resources = nullptr;
};

struct SNoAICase {
    const char* name;
    const char* ai;  // null: no property
};

void PrintTo(const SNoAICase& c, std::ostream* os) { *os << c.name; }

class AISetUpWithoutAI : public AISetUp, public testing::WithParamInterface<SNoAICase> {};

TEST_P(AISetUpWithoutAI, GivesNoBrain)
{
    CCraft* craft = AddCraft("x");
    if (GetParam().ai) SetText(craft, "ai", GetParam().ai);
    CLogRecorder recorder;
    EXPECT_EQ(aiTask->SetUpActorAI(craft), nullptr);
    EXPECT_EQ(Find("xai"), nullptr);
    EXPECT_EQ(Find("xfm"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Properties, AISetUpWithoutAI,
                         testing::Values(SNoAICase{"Absent", nullptr}, SNoAICase{"Empty", ""},
                                         SNoAICase{"NoneInAnyCase", " None "}, SNoAICase{"Player", "player"}),
                         [](const testing::TestParamInfo<SNoAICase>& info) { return std::string(info.param.name); });

TEST_F(AISetUp, BuildsRegistersAndActivatesTheBrainOverANewFlightModel)
{
    CCraft* craft = AddPilot("x", "Pilot.AI");
    CBrain* brain = aiTask->SetUpActorAI(craft);
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain, Find<CBrain>("xai"));
    EXPECT_TRUE(brain->IsActive());
    EXPECT_EQ(aiTask->FindBrain(craft->GetNetID()), brain);
    auto* model = Find<CFlightModel>("xfm");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(brain->GetFlightModelNetID(), model->GetNetID());
    EXPECT_NE(brain->GetAIFileResource(), nullptr);
    // A second set-up finds the brain's name taken and says nothing.
    CLogRecorder recorder;
    EXPECT_EQ(aiTask->SetUpActorAI(craft), nullptr);
    EXPECT_EQ(recorder.Count(kLogError, ""), 0u);
}

TEST_F(AISetUp, FlightModelNoneAsWrittenBuildsWithoutOneAndNoneInCapitalsIsAResourceName)
{
    CBrain* brain = aiTask->SetUpActorAI(AddPilot("x", "pilot.ai", "none"));
    ASSERT_NE(brain, nullptr);
    EXPECT_TRUE(brain->IsActive());
    EXPECT_EQ(Find("xfm"), nullptr);

    CLogRecorder recorder;
    EXPECT_EQ(aiTask->SetUpActorAI(AddPilot("y", "pilot.ai", "None")), nullptr);
    EXPECT_EQ(recorder.Count(kLogError, "Unable to find flight model information resource."), 1u);
}

TEST_F(AISetUp, PlayerWithAMissingFlightInfoStillLogsItsError)
{
    CLogRecorder recorder;
    EXPECT_EQ(aiTask->SetUpActorAI(AddPilot("x", "player", "missing.nofm")), nullptr);
    EXPECT_EQ(recorder.Count(kLogError, "Unable to find flight model information resource."), 1u);
}

TEST_F(AISetUp, BrainThatCannotBeRegisteredIsDestroyedWithItsNewFlightModel)
{
    CCraft* craft = AddPilot("x", "pilot.ai");
    // Another brain holds the craft's registration already.
    CBrain* other = MakeBrain(craft);
    Register(other);
    CLogRecorder recorder;
    EXPECT_EQ(aiTask->SetUpActorAI(craft), nullptr);
    EXPECT_EQ(recorder.Count(kLogError, "Unable to activate the brain."), 1u);
    EXPECT_EQ(Find("xai"), nullptr);
    EXPECT_EQ(Find("xfm"), nullptr);
    EXPECT_EQ(aiTask->FindBrain(craft->GetNetID()), other);
}

TEST_F(AISetUp, InitialOrdersRunTheirMethodWithTheirArguments)
{
    // Methods are filed by class: any brain the class made registers it.
    auto* registrar = dynamic_cast<CBrain*>(GetClassManager()->CreateObject(CBrain::kClassID, nullptr));
    ASSERT_NE(registrar, nullptr);
    registrar->RegisterMethod("testorder", RecordOrder);
    CCraft* craft = AddPilot("x", "pilot.ai");
    SetText(craft, "initialorders", "TestOrder, \"a, b\", 3");
    g_orders.clear();
    ASSERT_NE(aiTask->SetUpActorAI(craft), nullptr);
    EXPECT_EQ(g_orders, (std::vector<std::string>{"a, b", "3"}));
    registrar->UnregisterMethod("testorder");
    GetClassManager()->DestroyObject(registrar);
}

TEST_F(AISetUp, TurretsAreAttachedInNumberOrderUntilTheFirstGap)
{
    CCraft* craft = AddPilot("x", "pilot.ai");
    CCraft* gun = AddChildCraft(craft, "gun");
    AddChildCraft(craft, "gun3");
    SetText(craft, "turrethack1", "\\gun|default.flt|turret.ai");
    SetText(craft, "turrethack3", "\\gun3|default.flt|turret.ai");
    CBrain* brain = aiTask->SetUpActorAI(craft);
    ASSERT_NE(brain, nullptr);
    auto* subBrain = Find<CSubBrain>("x\\gunai");
    ASSERT_NE(subBrain, nullptr);
    ASSERT_EQ(brain->GetSubBrains().size(), 1u);
    EXPECT_EQ(brain->GetSubBrains().front(), subBrain);
    EXPECT_TRUE(subBrain->IsActive());
    EXPECT_NE(Find<CFlightModel>("x\\gunfm"), nullptr);
    EXPECT_TRUE(gun->GetProperty("nodirector").AsBool());
    EXPECT_EQ(Find("x\\gun3ai"), nullptr);
}

struct STurretCase {
    const char* name;
    const char* text;
    uint8_t level;
    const char* line;
    bool subBrainBuilt;
};

void PrintTo(const STurretCase& c, std::ostream* os) { *os << c.name; }

class AITurretFailures : public AISetUp, public testing::WithParamInterface<STurretCase> {};

TEST_P(AITurretFailures, LogTheirLineAndLeaveTheActorsBrainAlone)
{
    const STurretCase& c = GetParam();
    CCraft* craft = AddPilot("x", "pilot.ai");
    AddChildCraft(craft, "gun");
    SetText(craft, "turrethack1", c.text);
    CLogRecorder recorder;
    CBrain* brain = aiTask->SetUpActorAI(craft);
    ASSERT_NE(brain, nullptr);
    EXPECT_TRUE(brain->IsActive());
    EXPECT_TRUE(brain->GetSubBrains().empty());
    EXPECT_EQ(recorder.Count(c.level, c.line), 1u) << c.line;
    EXPECT_EQ(Find("x\\gunai") != nullptr, c.subBrainBuilt);
}

const STurretCase kTurretCases[] = {
    {"TwoFields", "\\gun|default.flt", kLogWarning, "Unable to parse turrethack1 property on actor x.", false},
    {"FiveFields", "\\gun|default.flt|turret.ai|ai|more", kLogWarning,
     "Unable to parse turrethack1 property on actor x.", false},
    {"NoSuchChild", "\\cannon|default.flt|turret.ai", kLogWarning,
     "Child x\\cannon of actor x is not a craft or does not exist; unable to attach turret.", false},
    {"NoFlightInfo", "\\gun|missing.nofm|turret.ai", kLogWarning,
     "Unable to find flight model information resource missing.nofm for turret x\\gun.", false},
    {"NoAIFile", "\\gun|default.flt| missing.ai ", kLogWarning,
     "Failed to load AI file resource missing.ai for turret x\\gun.", false},
    {"FileWithoutSubBrain", "\\gun|default.flt|nosub.ai", kLogError,
     "Unable to get the subbrain gunai for the turret x\\gun from the GOD; must have been a load error", false},
    {"NoSuchOwner", "\\gun|default.flt|turret.ai|\\boss", kLogWarning, "Unable to find brain x\\boss in AI task.",
     true},
};

INSTANTIATE_TEST_SUITE_P(Texts, AITurretFailures, testing::ValuesIn(kTurretCases),
                         [](const testing::TestParamInfo<STurretCase>& info) { return std::string(info.param.name); });

}  // namespace
