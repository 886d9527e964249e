#include "script/scene/TemplateManager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "script/ScriptTestSupport.h"
#include "core/StorageMedium.h"
#include "engine3d/RootNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/WorldNode.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "geomtool/GeomTool.h"
#include "god/Actor.h"
#include "storage/ResourceManager.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"

namespace {

// A door whose hatch is an actor with an auto-start clip.
const char* const kDoorModel =
    R"(Model { root World { name "door" children [ World { name "hatch" object "CActor" animation "door.ani" } ] } })";
const char* const kDoorClips = R"(Animation {
  clips [ Clip { name "open" start 0 end 2 loop FALSE autostart TRUE } ]
  tracks [ Track { node "" times [ 0 2 ] positions [ 0 0 0  0 0 3 ] } ]
})";

// Two parts of one name: the database takes the template and the first
// part, then refuses the second.
const char* const kTwinsModel = R"(Model { root World { name "twins" children [
  World { name "hatch" object "CActor" children [ World { name "latch" object "CActor" } ] }
  World { name "hatch" object "CActor" children [ World { name "latch" object "CActor" } ] } ] } })";

struct SClipLog : CAnimationSink {
    std::vector<std::pair<uint8_t, std::string>> events;
    bool HandleEvent(CAnimationEvent& event, CAnimationSource*) override {
        events.emplace_back(event.kind, event.animation->name);
        return true;
    }
};

// A pack of models from the geometry tool read through "ResMgr", and the
// animation controller as the start-up leaves it: "_Animator" in the
// database, listening for actors.
class TemplateManagerTest : public ScriptFixture, public PackHostFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        SetStorageMedium(kMediumHost);
        resources = new CResourceManager(0);
        resources->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", resources);
        for (uint32_t id : {15010u, 15012u, 15013u, 15014u, 15015u, uint32_t(CAnimationGenerator::kClassID)})
            ASSERT_EQ(resources->LoadGenerator(id, nullptr), 0);
        std::ostringstream out, err;
        const std::string box = (host / "box.pmdl").string();
        ASSERT_EQ(RunGeomTool({"prim", "box", box, "2"}, out, err), 0) << err.str();
        std::ifstream in(box, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::vector<std::pair<std::string, std::string>> items;
        for (const char* name : {"box.pmdl", "a.pmdl", "b.pmdl", "c.pmdl", "d.pmdl"}) items.emplace_back(name, bytes.str());
        items.emplace_back("door.pmdl", kDoorModel);
        items.emplace_back("door.ani", kDoorClips);
        items.emplace_back("twins.pmdl", kTwinsModel);
        // A title the database refuses as a name: it is the player's alias.
        items.emplace_back("_player.pmdl", bytes.str());
        items.emplace_back("_player2.pmdl", kDoorModel);
        WritePack("templates.pak", items);
        std::string pack;
        ASSERT_EQ(resources->LoadPackage("templates.pak", pack, 0), 0);

        animator = static_cast<CAnimationCtrl*>(GetClassManager()->CreateObject(CAnimationCtrl::kClassID, nullptr));
        ASSERT_NE(animator, nullptr);
        animator->SetName("_Animator");
        animator->RaiseActivation();
        ASSERT_EQ(db->AddObject(animator, nullptr), 0);
        ASSERT_EQ(db->AddLifecycleSink(CActor::kClassID, animator), 0);
        animator->AddSink(&clips);
    }
    void TearDown() override {
        if (db->FindObjectByName("_Animator")) {
            animator->RemoveSink(&clips);
            db->RemoveLifecycleSink(animator);
        }
        ScriptFixture::TearDown();
        GetClassManager()->UnregisterObject("ResMgr");
        delete resources;
    }
    int32_t Load(const std::string& id) {
        CLogRecorder quiet;
        return templates.LoadTemplateResource(id);
    }
    // Whether the cached model of that name is pinned (false when none).
    bool Pinned(const std::string& name) {
        CResource* r = nullptr;
        if (!resources->IsResourceLoaded(name) || resources->GetResource(name, r, nullptr, nullptr) != 0) return false;
        const bool pinned = r->IsPinned();
        resources->ReleaseResource(r);
        return pinned;
    }
    CGameObject* Template(const std::string& title) { return db->FindObjectByName("_templates\\" + title); }

    CResourceManager* resources = nullptr;
    CAnimationCtrl* animator = nullptr;
    SClipLog clips;
    CTemplateManager templates;
};

TEST_F(TemplateManagerTest, RefusesBadIDsAndLoadsEachFileTitleOnce) {
    {
        CLogRecorder log;
        EXPECT_EQ(templates.LoadTemplateResource("box.pmdl"), 1); // before Init: nothing is made
        EXPECT_TRUE(log.Has(kLogError, "box.pmdl")) << log.lines.size();
    }
    EXPECT_EQ(db->FindObjectByName("_templates"), nullptr);
    ASSERT_EQ(templates.Init(), 0);
    ASSERT_EQ(templates.RegisterCommands(engine.get()), 0);

    struct Case {
        const char* line;
        int32_t result;
        uint8_t level;
        const char* message;
    };
    const Case cases[] = {
        {"LoadTemplate geometry/hull.msh", 1, kLogError, "Bad resource ID \"geometry/hull.msh\" specified on template load."},
        {"LoadTemplate geometry/", 0, kLogError, "Bad resource ID \"geometry/\" specified on template load."},
        {"LoadTemplate", kCommandWrongArgumentCount, 0, nullptr},
        {"LoadTemplate box.pmdl, extra", kCommandWrongArgumentCount, 0, nullptr},
        {"ltmpl box.pmdl", 0, 0, nullptr},
        {"LoadTemplate box.pmdl", 0, kLogWarning, "Template for resource ID \"box.pmdl\" has already been loaded."},
        {"LoadTemplate other/dir/box.pmdl", 0, kLogWarning,
         "Template for resource ID \"other/dir/box.pmdl\" has already been loaded."},
        {"ltmpl  BOX.PMDL", 0, kLogWarning, "Template for resource ID \"BOX.PMDL\" has already been loaded."},
        {"ltmpl missing.pmdl", 1, kLogError, "TemplateMgr: Could not retrieve model resource with ID \"missing.pmdl\". (Err = 1)"},
    };
    for (const Case& c : cases) {
        CLogRecorder log;
        EXPECT_EQ(Line(c.line), c.result) << c.line;
        if (c.message) EXPECT_TRUE(log.Has(c.level, c.message)) << c.line;
        else EXPECT_EQ(log.Count(kLogError, "") + log.Count(kLogWarning, ""), 0u) << c.line;
    }
    EXPECT_EQ(templates.GetTemplateCount(), 1u);
    EXPECT_EQ(db->FindObjectByName("_templates\\missing"), nullptr); // a failed load leaves no actor

    ASSERT_EQ(templates.UnregisterCommands(engine.get()), 0);
    EXPECT_EQ(Line("ltmpl a.pmdl"), kCommandUnrecognized);
    EXPECT_EQ(Line("LoadTemplate a.pmdl"), kCommandUnrecognized);
    templates.UnloadAllTemplates();
}

TEST_F(TemplateManagerTest, ATemplateIsAHiddenDisabledActorHoldingItsPinnedModel) {
    ASSERT_EQ(templates.Init(), 0);
    CGameObject* root = db->FindObjectByName("_templates");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsHidden());
    EXPECT_FALSE(root->IsEnabled());
    EXPECT_EQ(root->GetParent(), nullptr);
    CSGNode* rootNode = static_cast<CSGGameObject*>(root)->GetNode();
    ASSERT_NE(rootNode, nullptr);
    EXPECT_TRUE(rootNode->IsKindOf(CRootNode::kClassID));

    ASSERT_EQ(Load("Box.pmdl"), 0);
    CGameObject* box = Template("box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsKindOf(CActor::kClassID));
    EXPECT_EQ(box->GetParent(), root);
    EXPECT_TRUE(box->IsHidden());
    EXPECT_FALSE(box->IsEnabled());
    CSGNode* node = static_cast<CActor*>(box)->GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsKindOf(CRootNode::kClassID));
    EXPECT_EQ(node->GetParent(), rootNode);
    ASSERT_NE(node->GetChildren(), nullptr);
    ASSERT_EQ(node->GetChildren()->size(), 1u);
    EXPECT_TRUE((*node->GetChildren())[0]->IsKindOf(CWorldNode::kClassID));
    EXPECT_TRUE(Pinned("box.pmdl"));

    // The hatch's clip started as the template entered the database and
    // was stopped at once, without an end event.
    ASSERT_EQ(Load("door.pmdl"), 0);
    ASSERT_NE(db->FindObjectByName("_templates\\door\\hatch"), nullptr);
    EXPECT_EQ(clips.events, (std::vector<std::pair<uint8_t, std::string>>{{CAnimationEvent::kStarted, "open"}}));
    EXPECT_EQ(animator->GetClipCount(), 0u);

    templates.UnloadAllTemplates();
    EXPECT_EQ(templates.GetTemplateCount(), 0u);
    EXPECT_EQ(Template("box"), nullptr);
    EXPECT_EQ(Template("door"), nullptr);
    EXPECT_EQ(rootNode->GetChildren() ? rootNode->GetChildren()->size() : 0u, 0u);
    EXPECT_FALSE(Pinned("box.pmdl"));
    EXPECT_TRUE(resources->IsResourceLoaded("box.pmdl")); // cached, now purgeable
}

TEST_F(TemplateManagerTest, ABookmarkUnloadsOnlyTheTemplatesLoadedAfterIt) {
    ASSERT_EQ(templates.Init(), 0);
    ASSERT_EQ(Load("a.pmdl"), 0);
    uint32_t mark = 0;
    ASSERT_EQ(templates.SetBookmark("_Baseline", mark), 0);
    EXPECT_EQ(mark, 2u);
    for (const char* id : {"b.pmdl", "c.pmdl", "d.pmdl"}) ASSERT_EQ(Load(id), 0) << id;
    ASSERT_EQ(templates.RevertToBookmark("_Baseline"), 0);
    EXPECT_NE(Template("a"), nullptr);
    EXPECT_TRUE(Pinned("a.pmdl"));
    for (const char* title : {"b", "c", "d"}) {
        EXPECT_EQ(Template(title), nullptr) << title;
        EXPECT_FALSE(Pinned(std::string(title) + ".pmdl")) << title;
    }
    EXPECT_EQ(templates.GetTemplateCount(), 1u);
    // A template the database destroyed meanwhile is simply found gone.
    ASSERT_EQ(Load("b.pmdl"), 0);
    ASSERT_EQ(db->DestroyObjectByNetID(Template("b")->GetNetID()), 0);
    templates.UnloadAllTemplates();
    EXPECT_EQ(Template("a"), nullptr);
    EXPECT_FALSE(Pinned("b.pmdl"));
}

TEST_F(TemplateManagerTest, ATemplateTheDatabaseRefusesLeavesNothingBehind) {
    ASSERT_EQ(templates.Init(), 0);
    CSGNode* rootNode = templates.GetRoot()->GetNode();
    std::vector<std::string> before;
    db->GetObjectNames(before);
    // Refused before the database took the actor (the name is the player's
    // alias), with and without parts; and after it took the actor and a
    // first part.
    for (const char* id : {"_player.pmdl", "_player2.pmdl", "twins.pmdl"}) {
        CLogRecorder log;
        EXPECT_EQ(templates.LoadTemplateResource(id), 1) << id;
        EXPECT_TRUE(log.Has(kLogError, std::string("Could not add the template for \"") + id)) << id;
        std::vector<std::string> names;
        db->GetObjectNames(names);
        EXPECT_EQ(names, before) << id;
        EXPECT_EQ(rootNode->GetChildren() ? rootNode->GetChildren()->size() : 0u, 0u) << id;
        EXPECT_FALSE(Pinned(id)) << id;
    }
    EXPECT_EQ(templates.GetTemplateCount(), 0u);
    EXPECT_EQ(animator->GetClipCount(), 0u);
    ASSERT_EQ(Load("box.pmdl"), 0);
    EXPECT_EQ(rootNode->GetChildren()->size(), 1u);
    templates.UnloadAllTemplates();
}

TEST_F(TemplateManagerTest, InitReusesAnExistingRootAndLoadingWorksWithoutAnAnimator) {
    ASSERT_EQ(templates.Init(), 0);
    const uint32_t rootID = db->FindObjectByName("_templates")->GetNetID();
    CTemplateManager second;
    ASSERT_EQ(second.Init(), 0);
    ASSERT_NE(second.GetRoot(), nullptr);
    EXPECT_EQ(second.GetRoot()->GetNetID(), rootID);
    std::vector<std::string> names;
    db->GetObjectNames(names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "_templates"), 1);

    animator->RemoveSink(&clips);
    db->RemoveLifecycleSink(animator);
    ASSERT_EQ(db->DestroyObjectByName("_Animator"), 0);
    ASSERT_EQ(Load("door.pmdl"), 0); // the animation step is skipped
    EXPECT_NE(Template("door"), nullptr);
    templates.UnloadAllTemplates();
}

TEST_F(TemplateManagerTest, TemplatesAreFoundAgainAfterTheMachineIDChanges) {
    ASSERT_EQ(templates.Init(), 0);
    ASSERT_EQ(Load("a.pmdl"), 0);
    db->SetMachineID(7);
    ASSERT_NE(templates.GetRoot(), nullptr);
    EXPECT_EQ(templates.GetRoot(), db->FindObjectByName("_templates"));
    ASSERT_EQ(Load("b.pmdl"), 0);
    db->SetMachineID(3);
    templates.UnloadAllTemplates();
    EXPECT_EQ(Template("a"), nullptr);
    EXPECT_EQ(Template("b"), nullptr);
    EXPECT_FALSE(Pinned("a.pmdl"));
}

} // namespace
