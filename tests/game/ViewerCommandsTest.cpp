#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/Task.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/GameCommandFixture.h"
#include "geometry/AnimationCtrl.h"
#include "god/Actor.h"
#include "script/scene/Scene.h"
#include "weapons/Banner.h"

namespace {

class IdleTask : public CTask {
public:
    int32_t Execute(float, float) override { return 0; }
};

class ViewerCommands : public GameCommandTest {
protected:
    CSGNode* NodeOf(const char* name)
    {
        auto* object = dynamic_cast<CSGGameObject*>(Object(name));
        return object ? object->GetNode() : nullptr;
    }
    bool Suspended(const char* task)
    {
        uint32_t runs = 0, interval = 0;
        float average = 0;
        bool suspended = false;
        EXPECT_EQ(game->GetTaskManager().GetTaskInfo(task, runs, average, interval, suspended), 0) << task;
        return suspended;
    }
};

TEST_F(ViewerCommands, ViewModelHangsTheModelUnderTheWorldRootAndViewOverlayUnderTheFirstOverlay)
{
    Start();
    const Outcome model = Run("ViewModel Default.PMDL");
    EXPECT_EQ(model.result, 0);
    // Without "_orbit" the view of the model fails and says so.
    EXPECT_EQ(model.log, "INFO:  Loading model \"default.pmdl\"...\nINFO:  Failed to view actor \"currmodel\".\n"
                         "INFO:  Model successfully loaded.\n");
    ASSERT_NE(dynamic_cast<CActor*>(Object("currmodel")), nullptr);
    ASSERT_NE(NodeOf("currmodel"), nullptr);
    EXPECT_EQ(NodeOf("currmodel")->GetParent(), game->Get3DEngine()->GetWorldRootNode());

    // Viewing again replaces the object of the fixed name.
    const Outcome again = Run("vma");
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.log, "INFO:  Reloading model \"default.pmdl\"...\nINFO:  Failed to view actor \"currmodel\".\n"
                         "INFO:  Model successfully reloaded.\n");
    EXPECT_NE(Object("currmodel"), nullptr);
    EXPECT_EQ(NodeOf("currmodel")->GetParent(), game->Get3DEngine()->GetWorldRootNode());

    const Outcome overlay = Run("vo default.pmdl");
    EXPECT_EQ(overlay.result, 0);
    EXPECT_TRUE(Has(overlay.log, "INFO:  Overlay model successfully loaded.")) << overlay.log;
    ASSERT_NE(NodeOf("curroverlay"), nullptr);
    EXPECT_EQ(NodeOf("curroverlay")->GetParent(), game->Get3DEngine()->GetPanelOverlayRoot(0));
    EXPECT_TRUE(Has(Run("voa").log, "INFO:  Reloading overlay model \"default.pmdl\"..."));
}

TEST_F(ViewerCommands, TheAgainFormsNeedAnEarlierView)
{
    Start();
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"ViewModelAgain", "ERR:   Cannot \"View Again\" because there is no last-viewed model.\n"},
        {"ViewEnvAgain", "ERR:   Cannot \"View Again\" because there is no last-viewed scene.\n"},
        {"ViewOverlayAgain", "ERR:   Cannot \"View Again\" because there is no last-viewed overlay model.\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.result, 1) << c.line;
        EXPECT_EQ(outcome.log, c.message) << c.line;
    }
    for (const char* line : {"ViewModel", "ViewEnv a, b", "ViewOverlay", "ViewCutscene", "SetStage", "ViewBanner"}) {
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.result, 1) << line;
        EXPECT_EQ(outcome.log, "ERR:   You must specify a model resource on this platform.\n") << line;
    }
}

TEST_F(ViewerCommands, AFailedViewModelKeepsTheLastNameAndDestroysItsObject)
{
    Start();
    ASSERT_EQ(Run("vm default.pmdl").result, 0);
    const Outcome failed = Run("vm nothing.zzz");
    EXPECT_NE(failed.result, 0);
    EXPECT_TRUE(Has(failed.log, "ERR:   Could not retrieve model resource with ID \"nothing.zzz\"."));
    EXPECT_TRUE(Has(failed.log, "ERR:   Error encountered loading model. (Err = "));
    EXPECT_EQ(Object("currmodel"), nullptr);

    const Outcome again = Run("vma");
    EXPECT_EQ(again.result, 0);
    EXPECT_TRUE(Has(again.log, "Reloading model \"default.pmdl\"...")) << again.log;
    EXPECT_NE(Object("currmodel"), nullptr);
}

TEST_F(ViewerCommands, ViewEnvMakesAnInfiniteGraphOfPriority600)
{
    Start();
    const Outcome env = Run("ve default.pmdl");
    EXPECT_EQ(env.result, 0);
    EXPECT_EQ(env.log, "INFO:  Loading environment \"default.pmdl\"...\nINFO:  Failed to view actor \"_origin\".\n"
                       "INFO:  Environment successfully loaded.\n");
    CScenegraph* graph = game->Get3DEngine()->FindScenegraph("currenv");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetType(), kScenegraphInfinite);
    EXPECT_EQ(graph->GetPriority(), 600u);
    ASSERT_NE(graph->GetRootNode(), nullptr);
    EXPECT_EQ(graph->GetRootNode()->GetName(), "default");

    EXPECT_EQ(Run("vea").result, 0);
    CScenegraph* again = game->Get3DEngine()->FindScenegraph("currenv");
    ASSERT_NE(again, nullptr);
    const auto& drawList = game->Get3DEngine()->GetDrawList();
    EXPECT_EQ(std::count(drawList.begin(), drawList.end(), again), 1);
    EXPECT_EQ(std::count_if(drawList.begin(), drawList.end(),
                            [](CScenegraph* g) { return g->GetFullName() == "currenv"; }),
              1);
}

TEST_F(ViewerCommands, LoadSceneTakesTwoOrThreeArgumentsAndDefaultsToPriority400)
{
    Start();
    EXPECT_EQ(Run("LoadScene samplescene.pmdl").result, kCommandWrongArgumentCount);
    EXPECT_EQ(Run("Scene samplescene.pmdl, a, 1, 2").result, kCommandWrongArgumentCount);

    const Outcome two = Run("LoadScene samplescene.pmdl, land");
    EXPECT_EQ(two.result, 0);
    EXPECT_EQ(two.log, "INFO:  Loading scene \"samplescene.pmdl\"...\nINFO:  Scene successfully loaded.\n");
    CScenegraph* land = game->Get3DEngine()->FindScenegraph("land");
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->GetPriority(), 400u);
    EXPECT_NE(land->GetRootNode(), nullptr);

    EXPECT_EQ(Run("Scene default.pmdl, sky, 650").result, 0);
    ASSERT_NE(game->Get3DEngine()->FindScenegraph("sky"), nullptr);
    EXPECT_EQ(game->Get3DEngine()->FindScenegraph("sky")->GetPriority(), 650u);

    const Outcome missing = Run("Scene nothing.zzz, none");
    EXPECT_NE(missing.result, 0);
    EXPECT_TRUE(Has(missing.log, "ERR:   Error encountered loading scene. (Err = ")) << missing.log;
}

TEST_F(ViewerCommands, SceneCommandsNeedTheMainScene)
{
    Start(false);
    for (const char* line : {"SetStage sample.scene", "RollbackToScene"}) {
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.result, 1) << line;
        EXPECT_EQ(outcome.log, "ERR:   No main scene object exists.\n") << line;
    }
}

TEST_F(ViewerCommands, ViewBannerHangsABannerUnderTheBannerRootReplacingOnlyCurrbanner)
{
    Start();
    CSGNode* bannerRoot = game->Get3DEngine()->GetBannerRootNode();
    const Outcome first = Run("ViewBanner Default.PMDL");
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.log, "");
    CGameObject* banner = Object("currbanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetClassID(), CBanner::kClassID);
    ASSERT_NE(NodeOf("currbanner"), nullptr);
    EXPECT_EQ(NodeOf("currbanner")->GetParent(), bannerRoot);

    // A name of its own leaves "currbanner" where it is.
    EXPECT_EQ(Run("vb default.pmdl, title").result, 0);
    EXPECT_EQ(Object("currbanner"), banner);
    ASSERT_NE(NodeOf("title"), nullptr);
    EXPECT_EQ(NodeOf("title")->GetParent(), bannerRoot);
    EXPECT_EQ(Object("title")->GetClassID(), CBanner::kClassID);
    // A name that is taken makes no second object.
    EXPECT_NE(Run("vb default.pmdl, title").result, 0);

    // Without a name the old "currbanner" makes way.
    EXPECT_EQ(Run("vb default.pmdl").result, 0);
    EXPECT_EQ(bannerRoot->GetNumChildren(), 2u);

    const Outcome failed = Run("vb nothing.zzz");
    EXPECT_NE(failed.result, 0);
    EXPECT_TRUE(Has(failed.log, "ERR:   Error encountered loading banner model. (Err = ")) << failed.log;
}

// The sample disc's success banner: its model's own clip (two seconds,
// started by itself) runs from the moment the banner is shown, rises it
// into view, and the banner goes from the database and the banner root when
// the clip ends.
TEST_F(ViewerCommands, ABannersOwnClipPlaysOnceAndTheBannerGoesWhenItEnds)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (const char* name : {"missionsuccess.pmdl", "banner.ani", "banner.tex"})
        items.emplace_back(name, SampleGeometryFile(name));
    Start(true, items);
    CAnimationCtrl* animator = game->GetAnimationCtrl();
    ASSERT_NE(animator, nullptr);
    CSGNode* bannerRoot = game->Get3DEngine()->GetBannerRootNode();
    ASSERT_EQ(Run("ViewBanner missionsuccess.pmdl").result, 0);
    auto* node = dynamic_cast<CWorldNode*>(NodeOf("currbanner"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(animator->GetClipCount(), 1u);

    // It rises from where it was shown for a second and a half.
    const float shown = node->GetLocalPosition()[2];
    animator->Update(500.0f, 500.0f);
    const float rising = node->GetLocalPosition()[2];
    EXPECT_GT(rising, shown);
    animator->Update(1000.0f, 1000.0f);
    EXPECT_GT(node->GetLocalPosition()[2], rising);
    EXPECT_EQ(bannerRoot->GetNumChildren(), 1u);

    animator->Update(600.0f, 600.0f);
    EXPECT_EQ(animator->GetClipCount(), 0u);
    EXPECT_EQ(Object("currbanner"), nullptr);
    EXPECT_EQ(bannerRoot->GetNumChildren(), 0u);
}

TEST_F(ViewerCommands, ViewCutsceneSuspendsTheCollisionTask)
{
    Start(false);
    IdleTask collision;
    game->GetTaskManager().AddTask("Collision", &collision, 0, CTaskManager::kTaskAtEnd);
    {
        CaptureStdout quiet;
        ASSERT_EQ(game->Initialize(0, 0), 0);
    }
    ASSERT_FALSE(Suspended("Collision"));
    const Outcome cut = Run("ViewCutscene default.pmdl");
    EXPECT_EQ(cut.result, 0);
    EXPECT_EQ(cut.log, "INFO:  Loading cutscene model \"default.pmdl\"...\nINFO:  Cutscene model successfully loaded.\n");
    EXPECT_TRUE(Suspended("Collision"));
    CScenegraph* graph = game->Get3DEngine()->FindScenegraph("currcutscene");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetPriority(), 400u);
    auto* root = dynamic_cast<CWorldNode*>(graph->GetRootNode());
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsFreshInstance());

    // Without a collision task the cut-scene still shows, replacing the last.
    game->GetTaskManager().RemoveTask(&collision);
    EXPECT_EQ(Run("vc default.pmdl").result, 0);
    const auto& drawList = game->Get3DEngine()->GetDrawList();
    EXPECT_EQ(std::count_if(drawList.begin(), drawList.end(),
                            [](CScenegraph* g) { return g->GetFullName() == "currcutscene"; }),
              1);
}

TEST_F(ViewerCommands, SetStageLoadsAndAppliesTheSampleSceneThroughRealCommands)
{
    Start();
    const Outcome stage = Run("Stage Sample.Scene");
    EXPECT_EQ(stage.result, 0);
    EXPECT_TRUE(Has(stage.log, "INFO:  Loading scene \"sample.scene\"...")) << stage.log;
    EXPECT_TRUE(Has(stage.log, "INFO:  Scene successfully loaded.")) << stage.log;
    EXPECT_FALSE(Has(stage.log, "Unrecognized console command")) << stage.log;
    // The start script ran, and the scene's objects exist.
    EXPECT_NE(Object("ship"), nullptr);
    CValue started;
    EXPECT_EQ(game->GetScriptEngine()->GetGlobalVar("sceneStarted", started), 0);
    EXPECT_TRUE(started.AsBool());
    // Every command a scene description runs is built: a bare call answers
    // for its arguments, never "not implemented".
    for (const char* line : {"loadscene", "loadpackage", "ropt", "setenv", "cleargamedb 1, 2, 3", "gob+", "call"})
        EXPECT_NE(Run(line).result, kCommandUnimplemented) << line;

    EXPECT_EQ(Run("RBScene").result, 0);
    const Outcome missing = Run("SetStage nothing.scene");
    EXPECT_NE(missing.result, 0);
    EXPECT_TRUE(Has(missing.log, "ERR:   Failed to find/load scene file.")) << missing.log;
}

}  // namespace
