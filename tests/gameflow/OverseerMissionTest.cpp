#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"
#include "core/TaskManager.h"
#include "game/GameCommandFixture.h"
#include "gameflow/GameARC.h"
#include "gameflow/Overseer.h"
#include "geometry/AnimationCtrl.h"
#include "engine3d/Abs3DEngine.h"
#include "support/RecordingRenderer.h"
#include "hud/FontManager.h"
#include "media/catalog/CatalogManager.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

// The per-frame driver and the command table are not under test here.
class MissionOverseer : public COverseer {
public:
    int32_t Execute(float, float) override { return 0; }
    int32_t RegisterCommands(CCommandSource*) override { return 0; }
    int32_t UnregisterCommands(CCommandSource*) override { return 0; }
    void SetPlayers(uint8_t players) { SetNumPlayers(players); }
    void SetDemoMission(bool running) { mbDemoMissionRunning = running; }
    // Resource notices the set-up's own loads sent are not the test's.
    void ForgetLoadedResources() { mLoadedResources = 0; }
    uint32_t GetLoadedResources() const { return mLoadedResources; }
    void ExpectResources(uint32_t count) { mExpectedResources = count; }
};

constexpr const char* kEmptyMission = "#VRML V2.0 utf8\nGroup { }\n";

// A page with one widget of a class, named as the game flow looks it up.
std::string Page(const std::string& page, const std::string& widgets)
{
    return "page " + page + "\n" + widgets;
}

std::string Widget(const std::string& name, const std::string& cls, const std::string& properties = "")
{
    return "widget " + name + ", " + cls + ", 0, 0, 10, 10\n" + properties;
}

std::vector<std::pair<std::string, std::string>> MissionItems()
{
    return {
        {"m1.wrl", kEmptyMission},
        {"m2.wrl", kEmptyMission},
        {"m3-backup.wrl", kEmptyMission},
        {"m3Prep.con", "set $gPrepRan = m3\n"},
        {"m3.catalog", "\"ItemID\",\"Text\",\"SoundResID\",\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\","
                       "\"VolumeCategory\",\"Balance\",\"IsStreamed\",\"IsQueueable\",\"PlayTimeout\"\n"
                       "M3_LINE,\"Hold.\",,1,50,1,100,0,0,0,0,0\n"},
        {"m2Prep.con", "SendTestNotices\n"},
        {"OSBackground.page", Page("background", Widget("band", "CTextField", "property text = b\n"))},
        {"OSDemoPause.page", Page("pause", Widget("optcontinue", "CTextField") + Widget("optquit", "CTextField"))},
        {"OSDemoLoading.page",
         Page("loading", Widget("progress", "CLinearGauge", "property currentvalue = 0.5\n") +
                             Widget("optcontinue1", "CTextField") + Widget("optcontinue2", "CTextField"))},
        {"objectivesm1.page",
         Page("objectives", Widget("primary1", "CTextField", "property text = Fly\n") +
                                Widget("primary2", "CTextField", "property text = Land\n") +
                                Widget("primary3", "CTextField") + Widget("bonus1", "CTextField") +
                                Widget("hidden1", "CTextField"))},
        {"backdropm05.page", Page("backdrop", Widget("band", "CTextField"))},
    };
}

// Sends fifty "loaded" notices through the resource manager, as a prep
// script of a large mission would cause.
int32_t SendTestNotices(void* owner, CValueList&, std::string&, int32_t&)
{
    auto* resources = static_cast<CResourceManager*>(owner);
    auto* overseer = FindNamedObject<MissionOverseer>("TestOverseer");
    if (overseer) overseer->ForgetLoadedResources();
    for (int i = 0; i < 50; ++i) {
        CResourceEvent event;
        event.ucKind = CResourceEvent::kLoaded;
        resources->SendEvent(event);
    }
    return 0;
}

class OverseerMission : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start(true, MissionItems());
        overseer = std::make_unique<MissionOverseer>();
        overseer->SetTaskManager(&game->GetTaskManager());
        GetClassManager()->RegisterObject("TestOverseer", static_cast<CTask*>(overseer.get()));
        game->GetScriptEngine()->RegisterCommand("SendTestNotices", "", &Resources(), &SendTestNotices);
        // As the start-up's font stage publishes it.
        GetClassManager()->RegisterObject("FontMgr", game->GetFontManager());
        log = std::make_unique<CLogRecorder>();
    }
    void TearDown() override
    {
        log.reset();
        GetClassManager()->UnregisterObject("FontMgr");
        game->GetScriptEngine()->RemoveCommands("SendTestNotices");
        GetClassManager()->UnregisterObject("TestOverseer");
        overseer->SetARC(nullptr, 0);
        overseer.reset();
        GameCommandTest::TearDown();
    }

    int32_t Load(const std::string& name, std::string* error = nullptr, bool startNow = false)
    {
        CaptureStdout quiet;
        std::string text;
        const int32_t result = overseer->LoadMission(name, text, startNow);
        if (error) *error = text;
        return result;
    }
    void Unload(uint8_t level, uint8_t bins, bool resetInterface, bool resetObjectives)
    {
        CaptureStdout quiet;
        overseer->UnloadMission(level, bins, resetInterface, resetObjectives);
    }
    // An ARC of one mission step with the given keys, running at that step.
    CPropertySet* RunStep(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        auto* step = new CPropertySet;
        for (const auto& [key, value] : keys) step->SetProperty(key, CValue(value));
        arc.SetStep("m01", step);
        overseer->SetARC(&arc, 0);
        overseer->SetARCRunning(true);
        return step;
    }

    std::unique_ptr<MissionOverseer> overseer;
    std::unique_ptr<CLogRecorder> log;
    CGameARC arc;
};

}  // namespace

TEST_F(OverseerMission, ALoadFillsThePoolsAndPagesAndAnUnloadEmptiesThem)
{
    ASSERT_EQ(Load("m1.wrl"), 0);
    EXPECT_EQ(overseer->GetMissionName(), "m1.wrl");
    EXPECT_TRUE(log->Has(kLogInfo, "Loading mission resource m1.wrl..."));
    EXPECT_TRUE(log->Has(kLogInfo, "File successfully loaded."));
    EXPECT_FALSE(GetWeaponPool().items.empty());
    EXPECT_FALSE(GetWeaponsGroupPool().items.empty());
    EXPECT_FALSE(GetCollisionRecordPool().records.empty());
    auto* fonts = FindNamedObject<CFontManager>("FontMgr");
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->GetNumSpareRecords(), 0u);

    // The pages are kept; the loading page is hidden once the load is done
    // and its gauge stands full.
    ASSERT_NE(Object("_background"), nullptr);
    ASSERT_NE(overseer->GetLoadingPage(), nullptr);
    EXPECT_TRUE(overseer->GetLoadingPage()->IsHidden());
    ASSERT_NE(overseer->GetLoadingGauge(), nullptr);
    EXPECT_EQ(overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat(), 1.0f);
    EXPECT_TRUE(Object("_loading\\loading\\optcontinue1")->IsHidden());
    // No ARC runs: the mission's pages are named after "m" and nothing else.
    EXPECT_EQ(Object("_objectives"), nullptr);

    // Without a running ARC the unload goes back to one player.
    overseer->SetPlayers(2);
    Unload(COverseer::kRollbackBaseline, COverseer::kBinsUninstall, true, true);
    EXPECT_EQ(overseer->GetNumPlayers(), 1u);
    EXPECT_EQ(overseer->GetMissionName(), "");
    EXPECT_TRUE(GetWeaponPool().items.empty());
    EXPECT_TRUE(GetWeaponsGroupPool().items.empty());
    EXPECT_TRUE(GetCollisionRecordPool().records.empty());
    EXPECT_EQ(fonts->GetNumSpareRecords(), 0u);
    EXPECT_EQ(Object("_background"), nullptr);
    EXPECT_EQ(Object("_loading"), nullptr);
    EXPECT_EQ(overseer->GetLoadingPage(), nullptr);
}

TEST_F(OverseerMission, ReloadingTheLoadedMissionRollsBackToItsStartMark)
{
    RunStep({{"NUM_RESOURCES", "7"}, {"NUM_RESTART_RESOURCES", "3"}});
    ASSERT_EQ(Load("m1.wrl"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "were expected."));
    uint32_t mark = 0;
    CAbsGameObjectDB::GetGOD()->SetBookmark("ucl_bookmark", mark);
    ASSERT_EQ(Run("GOB+ CTrackCtrl, latecomer").result, 0);
    // Pages the restart would load again are gone; it must not.
    ASSERT_NE(Object("_pause"), nullptr);
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("_pause");
    log->lines.clear();

    ASSERT_EQ(Load(" M1.WRL "), 0);
    EXPECT_EQ(Object("latecomer"), nullptr);
    EXPECT_EQ(Object("_pause"), nullptr);
    EXPECT_NE(Object("_background"), nullptr);
    EXPECT_TRUE(log->Has(kLogInfo, "were expected."));
    EXPECT_TRUE(log->Has(kLogInfo, "3 were expected."));
    EXPECT_FALSE(log->Has(kLogInfo, "MUCKING WITH BINS!"));
    // The restart keeps the name as the caller gave it.
    EXPECT_EQ(overseer->GetMissionName(), " M1.WRL ");
}

TEST_F(OverseerMission, TheGaugeCountsResourceNoticesAgainstTheExpectedCount)
{
    RunStep({{"NUM_RESOURCES", "40"}});
    // The mission resource held live: asking for it again sends no notice.
    CResource* held = nullptr;
    ASSERT_EQ(Resources().GetResource("m2.wrl", held, nullptr, nullptr), 0);
    ASSERT_EQ(Load("m2.wrl"), 0);
    Resources().ReleaseResource(held);
    EXPECT_TRUE(log->Has(kLogInfo, "Overseer: The mission loaded 50 resources. 40 were expected."));
    EXPECT_EQ(overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat(), 1.0f);
    EXPECT_EQ(overseer->GetLoadedResources(), 0u);
    EXPECT_EQ(overseer->GetExpectedResources(), 0u);
    // The sink is gone with the load: later notices count nothing.
    EXPECT_EQ(Resources().mucEvents, 0);
    CResourceEvent late;
    late.ucKind = CResourceEvent::kLoaded;
    Resources().SendEvent(late);
    EXPECT_EQ(overseer->GetLoadedResources(), 0u);
}

TEST_F(OverseerMission, TheGaugeRisesInHundredthsAndOnlyForLoads)
{
    ASSERT_EQ(Load("m1.wrl"), 0);
    overseer->ShowLoadingScreen(false, true);
    EXPECT_EQ(overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat(), 0.0f);
    EXPECT_FALSE(overseer->GetLoadingPage()->IsHidden());

    CParseTreeNodeEvent nodes;
    nodes.ulProcessed = 1;
    nodes.ulTotal = 4;
    overseer->HandleParseTreeNodeEvent(nodes);
    EXPECT_EQ(overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat(), 0.25f);
    EXPECT_NEAR(overseer->GetLoadingProgress(), 0.25f, 0.011f);
    EXPECT_GE(overseer->GetLoadingProgress(), 0.25f);
    // Below what is shown: the gauge stays.
    nodes.ulProcessed = 0;
    overseer->HandleParseTreeNodeEvent(nodes);
    nodes.ulTotal = 0;
    overseer->HandleParseTreeNodeEvent(nodes);
    EXPECT_EQ(overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat(), 0.25f);

    // Without an expected count resource notices move nothing.
    CResourceEvent loaded;
    loaded.ucKind = CResourceEvent::kLoaded;
    overseer->HandleResourceEvent(loaded);
    EXPECT_EQ(overseer->GetLoadedResources(), 0u);
    overseer->HideLoadingScreen();
    EXPECT_TRUE(overseer->GetLoadingPage()->IsHidden());
}

TEST_F(OverseerMission, AMissingMissionResourceLeavesNoMission)
{
    ASSERT_EQ(Load("m1.wrl"), 0);
    std::string error;
    EXPECT_NE(Load("nothere.wrl", &error), 0);
    EXPECT_EQ(error, "Failed to load mission resource.");
    EXPECT_EQ(overseer->GetMissionName(), "");
    ASSERT_NE(overseer->GetLoadingPage(), nullptr);
    EXPECT_TRUE(overseer->GetLoadingPage()->IsHidden());
    EXPECT_EQ(Resources().GetLogLoads(), 1);

    // A resource that is no parse tree is no mission either.
    EXPECT_NE(Load("m3Prep.con", &error), 0);
    EXPECT_EQ(error, "Failed to load mission resource.");
}

TEST_F(OverseerMission, ABackupMissionUsesItsMainMissionsCatalogAndScript)
{
    ASSERT_EQ(Load("m3-backup.wrl"), 0);
    CValue prep;
    ASSERT_EQ(game->GetScriptEngine()->GetGlobalVar("gPrepRan", prep), 0);
    EXPECT_EQ(prep.ToString(), "m3");
    auto* catalogs = FindNamedObject<CCatalogManager>("CatalogMgr");
    ASSERT_NE(catalogs, nullptr);
    EXPECT_NE(catalogs->FindCatalog("m3.catalog"), nullptr);
}

TEST_F(OverseerMission, StartingNowShowsThePlayersCraftAndResumesPlay)
{
    game->GetTaskManager().SuspendTask("missionmgr");
    ASSERT_EQ(Load("m1.wrl", nullptr, true), 0);
    EXPECT_TRUE(overseer->IsPauseAllowed());
    ASSERT_EQ(Load("m2.wrl", nullptr, false), 0);
    EXPECT_FALSE(overseer->IsPauseAllowed());
    // A demo mission starts its play all the same.
    overseer->SetDemoMission(true);
    ASSERT_EQ(Load("m1.wrl", nullptr, false), 0);
    EXPECT_TRUE(overseer->IsPauseAllowed());
}

TEST_F(OverseerMission, ResettingObjectivesCountsThePagesPrimaries)
{
    RunStep({{"Name", "m1"}});
    overseer->LoadMenuPages("m1.wrl");
    ASSERT_NE(Object("_objectives"), nullptr);
    // Shown, as a menu shows it; its widgets follow the page.
    Object("_objectives")->SetHidden(false);
    Object("_objectives\\objectives\\primary2")->SetHidden(true);
    ASSERT_FALSE(Object("_objectives\\objectives\\hidden1")->IsHidden());
    overseer->ResetObjectives();
    EXPECT_EQ(overseer->GetPrimaryTotal(), 2);
    EXPECT_EQ(overseer->GetPrimaryStatus(0), COverseer::kObjectiveRevealed);
    EXPECT_EQ(overseer->GetPrimaryStatus(1), COverseer::kObjectiveNone);
    EXPECT_EQ(overseer->GetPrimaryStatus(2), COverseer::kObjectiveRevealed);
    EXPECT_EQ(overseer->GetPrimaryStatus(3), COverseer::kObjectiveNone);
    EXPECT_EQ(overseer->GetBonusStatus(0), COverseer::kObjectiveRevealed);
    EXPECT_EQ(overseer->GetBonusStatus(1), COverseer::kObjectiveNone);
    EXPECT_TRUE(Object("_objectives\\objectives\\hidden1")->IsHidden());

    overseer->DestroyMenuPages();
    overseer->ResetObjectives();
    EXPECT_EQ(overseer->GetPrimaryTotal(), 0);
    EXPECT_EQ(overseer->GetPrimaryStatus(0), COverseer::kObjectiveNone);
}

TEST_F(OverseerMission, ABackupMissionSharesItsMainMissionsPages)
{
    RunStep({});
    overseer->LoadMenuPages("dir/m05-backup.wrl");
    EXPECT_NE(Object("_backdrop"), nullptr);
}

TEST_F(OverseerMission, BinKeysStopAtTheFirstMissingIndex)
{
    CaptureStdout quiet;
    ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                     MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                     MemoryManagerFreeHook),
              1);
    CMemoryManager* memory = GetMemoryManager();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(overseer->InstallMissionBins(), 0) << "no ARC: nothing to install";
    CPropertySet* step = RunStep({{"bin0", "64:16"}, {"bin2", "128:16"}});
    EXPECT_EQ(overseer->InstallMissionBins(), 0);
    EXPECT_EQ(memory->GetSecondaryBins().size(), 1u);

    // The end of the game uninstalls them.
    overseer->EndGame();
    EXPECT_TRUE(memory->HasNoBins());

    // An entry the bins cannot take is refused by its key, and nothing is installed.
    step->SetProperty("bin1", CValue(std::string("60:4")));
    EXPECT_EQ(overseer->InstallMissionBins(), 1);
    EXPECT_TRUE(log->Has(kLogError, "\"bin1\" = \"60:4\""));
    step->SetProperty("bin1", CValue(std::string("32:x")));
    EXPECT_EQ(overseer->InstallMissionBins(), 1);
    EXPECT_TRUE(memory->HasNoBins());
    RemoveMemoryFunctions();
}

TEST_F(OverseerMission, ACutSceneMarksTheWorldAndItsEndRollsBackToTheMark)
{
    // The animation controller, as the staged start-up makes it.
    ASSERT_EQ(Run("GOB+ CAnimationCtrl, _Animator").result, 0);
    auto* animator = dynamic_cast<CAnimationCtrl*>(Object("_Animator"));
    ASSERT_NE(animator, nullptr);
    CRecordingRenderer renderer;
    CAbs3DEngine* engine = overseer->Get3DEngine();
    ASSERT_NE(engine, nullptr);
    engine->SetRenderer(&renderer);
    struct SRendererBack {
        CAbs3DEngine* engine;
        ~SRendererBack() { engine->ClearRenderer(); }
    } back{engine};

    // A cut-scene the view command refuses (it has no name): no mark, no
    // cinematic mode, no end event kept.
    EXPECT_NE(overseer->StartCineractive("", "dir/talk.vag", "OnTalkDone"), 0);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->HasBookmark("_cineractive"), 0);
    EXPECT_FALSE(animator->IsCinematicMode());
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputOff);
    EXPECT_EQ(renderer.clears, 3) << "the screen is cleared on the way";

    ASSERT_EQ(overseer->StartCineractive("default.pmdl", "dir/talk.vag", "OnTalkDone"), 0);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->HasBookmark("_cineractive"), 1);
    EXPECT_TRUE(animator->IsCinematicMode());
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputMapPushed);
    ASSERT_EQ(Run("GOB+ CTrackCtrl, sceneprop").result, 0);

    log->lines.clear();
    overseer->EndCineractive("OnSceneOver");
    EXPECT_EQ(Object("sceneprop"), nullptr);
    EXPECT_FALSE(animator->IsCinematicMode());
    EXPECT_EQ(overseer->GetNoInputMode(), COverseer::kNoInputOff);
    // Both events are fired, the stored one once.
    overseer->EndCineractive("");
    size_t fired = 0;
    for (const auto& [level, line] : log->lines) fired += Has(line, "OnTalkDone") ? 1 : 0;
    EXPECT_EQ(fired, 1u);
    EXPECT_TRUE(log->Has(kLogWarning, "OnSceneOver") || log->Has(kLogInfo, "OnSceneOver") ||
                log->Has(kLogError, "OnSceneOver"));
}

TEST_F(OverseerMission, AnUnloadLeavesTheSharedControllersInTheDatabase)
{
    for (const char* line : {"GOB+ CAnimationCtrl, _Animator", "GOB+ CExplosionCtrl, _ExplosionCtrl",
                             "GOB+ CSimpleMoveCtrl, _SimpleMover"})
        ASSERT_EQ(Run(line).result, 0) << line;
    ASSERT_EQ(Load("m1.wrl"), 0);
    Unload(COverseer::kRollbackNone, COverseer::kBinsKeep, true, true);
    for (const char* name : {"_Animator", "_ExplosionCtrl", "_SimpleMover"}) {
        CGameObject* object = Object(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(NormalizedKey(object->GetFullName()), NormalizedKey(name));
    }
}

TEST_F(OverseerMission, TheGaugeStopsFullWhenMoreResourcesLoadThanExpected)
{
    ASSERT_EQ(Load("m1.wrl"), 0);
    overseer->ShowLoadingScreen(false, true);
    overseer->ExpectResources(40);
    CResourceEvent loaded;
    loaded.ucKind = CResourceEvent::kLoaded;
    float highest = 0.0f;
    for (int notice = 0; notice < 50; ++notice) {
        overseer->HandleResourceEvent(loaded);
        highest = std::max(highest, overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat());
    }
    EXPECT_EQ(highest, 1.0f);
    EXPECT_LT(overseer->GetLoadingProgress(), 1.01f);

    // The same for parse-tree notices that overshoot their total.
    overseer->ShowLoadingScreen(false, true);
    CParseTreeNodeEvent nodes;
    nodes.ulProcessed = 9;
    nodes.ulTotal = 4;
    overseer->HandleParseTreeNodeEvent(nodes);
    EXPECT_EQ(overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat(), 1.0f);
}

namespace {

// The screens that leave a mission behind: each tears it down with its
// own bins mode ("MUCKING WITH BINS! (Uninstall)" for mode 0 only).
struct SScreenUnload {
    const char* name;
    void (*leave)(COverseer&);
    bool uninstallsBins;
};

void PrintTo(const SScreenUnload& unload, std::ostream* out) { *out << unload.name; }

const SScreenUnload kScreenUnloads[] = {
    {"ReturnToUserInterface", [](COverseer& o) { o.ReturnToUserInterface(); }, false},
    {"EndDemoPlayback", [](COverseer& o) { o.EndDemoPlayback(); }, true},
    {"ShowEndSplash", [](COverseer& o) { o.ShowEndSplash(); }, true},
    {"EndGame", [](COverseer& o) { o.EndGame(); }, true},
};

class OverseerScreenUnload : public OverseerMission, public testing::WithParamInterface<SScreenUnload> {};

}  // namespace

TEST_P(OverseerScreenUnload, LeavingTheMissionUnloadsItAndItsPages)
{
    ASSERT_EQ(Load("m1.wrl"), 0);
    ASSERT_NE(Object("_background"), nullptr);
    ASSERT_EQ(Run("GOB+ CTrackCtrl, leftover").result, 0);
    log->lines.clear();
    {
        CaptureStdout quiet;
        GetParam().leave(*overseer);
    }
    EXPECT_EQ(overseer->GetMissionName(), "");
    EXPECT_EQ(Object("_background"), nullptr);
    EXPECT_EQ(overseer->GetLoadingPage(), nullptr);
    EXPECT_EQ(Object("leftover"), nullptr);
    EXPECT_TRUE(GetWeaponPool().items.empty());
    EXPECT_EQ(log->Has(kLogInfo, "MUCKING WITH BINS! (Uninstall)"), GetParam().uninstallsBins);
}

INSTANTIATE_TEST_SUITE_P(Screens, OverseerScreenUnload, testing::ValuesIn(kScreenUnloads),
                         [](const testing::TestParamInfo<SScreenUnload>& info) { return std::string(info.param.name); });
