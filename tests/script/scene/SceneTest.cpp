#include "script/scene/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "engine3d/Scenegraph.h"
#include "god/GameObjectDB.h"
#include "script/scene/SceneEventLog.h"
#include "script/scene/SceneGenerator.h"
#include "storage/MemoryStore.h"
#include "support/CaptureStdout.h"
#include "support/FakeProjectileCtrl.h"

namespace {

// A node that records the lists it is given.
class CRecordingNode : public CSGNode {
public:
    uint32_t GetClassID() const override { return 15900; }
    void SetLODDistances(const std::vector<float>& distances, bool recursive, float farDistance) override
    {
        lists.push_back(distances);
        EXPECT_TRUE(recursive);
        EXPECT_EQ(farDistance, 8000.0f);
    }
    std::vector<std::vector<float>> lists;
};

class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetLogEcho(1);
        db = new CGameObjectDB();
        CAbsGameObjectDB::SetGOD(db);
        ASSERT_EQ(generator.CreateResource(nullptr, resource, "Main.Scene", nullptr), 0);
        scene = dynamic_cast<CScene*>(resource);
        ASSERT_NE(scene, nullptr);
        db->AddLifecycleSink(CSGGameObject::kClassID, scene);
    }
    void TearDown() override
    {
        db->RemoveLifecycleSink(scene);
        generator.DestroyResource(nullptr, resource);
        CAbsGameObjectDB::DeleteGOD();
    }

    // Reads the description's lines (CR LF) into the scene.
    void Describe(const std::string& lines)
    {
        CMemoryStore store;
        store.Open();
        store.Write(lines.data(), static_cast<uint32_t>(lines.size()));
        store.SeekToStart();
        ASSERT_EQ(scene->ReadDescription(store), 0);
    }

    // A scene-graph object with a recording node, added under parent.
    CRecordingNode* AddObject(const std::string& name, const std::string& lodClass = "",
                              CGameObject* parent = nullptr, CGameObject** created = nullptr)
    {
        auto* object = static_cast<CSGGameObject*>(GetClassManager()->CreateObject(CSGGameObject::kClassID, nullptr));
        auto* node = new CRecordingNode();
        object->SetNode(node);
        object->SetName(name);
        if (!lodClass.empty()) object->SetProperty("lodclass", CValue(lodClass));
        EXPECT_EQ(db->AddObject(object, parent), 0);
        if (created) *created = object;
        return node;
    }

    CSceneGenerator generator;
    CResource* resource = nullptr;
    CScene* scene = nullptr;
    CGameObjectDB* db = nullptr;
};

TEST_F(SceneTest, TheGeneratorMakesNamedNonPurgeableScenes)
{
    CFactory* factory = GetClassManager()->FindFactory(CSceneGenerator::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetClassName(), "CSceneGenerator");
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
    EXPECT_TRUE(factory->HasCategory("Resource"));
    EXPECT_STREQ(generator.GetTypeName(), "Scene");
    EXPECT_EQ(generator.GetResTypeID(), 3842);
    EXPECT_STREQ(generator.GetExtension(), "scene");
    EXPECT_TRUE(generator.IsKindOf(16043));
    EXPECT_EQ(scene->GetNameText(), "main.scene");
    EXPECT_EQ(scene->GetResTypeID(), 3842);
    EXPECT_FALSE(scene->IsPurgeable());
    EXPECT_EQ(scene->GetClassID(), 16029u);
    EXPECT_TRUE(scene->IsKindOf(16029));
    EXPECT_EQ(scene->GetSize(), sizeof(CScene));

    CMemoryStore closed;
    EXPECT_NE(generator.ReadResource(nullptr, scene, closed, nullptr, 0), 0);
    Describe("Gravity = -9.8\r\nKEY=1\r\nkey = 2\r\n// x=1\r\n");
    EXPECT_EQ(scene->GetPropertyCount(), 2u);
    EXPECT_EQ(scene->GetProperty("key").AsLong(), 2);
    // A failed read keeps what was there.
    EXPECT_NE(scene->ReadDescription(closed), 0);
    EXPECT_EQ(scene->GetPropertyCount(), 2u);
}

TEST_F(SceneTest, RadialGravityFollowsItsRadii)
{
    CVector3 out(7, 8, 9);
    EXPECT_EQ(scene->GetGravityAt(CVector3(1, 2, 3), out), 1);
    EXPECT_EQ(out, CVector3(7, 8, 9));

    scene->SetRadialGravityCenter(CVector3(10, 0, 0));
    scene->SetRadialGravityValues(100, 0, 200, 10);
    struct Case {
        CVector3 point;
        CVector3 expected;
    } cases[] = {
        {CVector3(160, 0, 0), CVector3(5, 0, 0)},
        {CVector3(10, -50, 0), CVector3(0, 0, 0)},
        {CVector3(10, 0, 310), CVector3(0, 0, 10)},
        {CVector3(10, 0, 0), CVector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene->GetGravityAt(c.point, out), 0);
        EXPECT_NEAR(out.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-4f);
    }
    // One value: equal radii of 0, the same strength everywhere.
    scene->SetRadialGravityValues(0, -3, 0, -3);
    for (float distance : {0.5f, 50.0f, 5000.0f}) {
        EXPECT_EQ(scene->GetGravityAt(CVector3(10 + distance, 0, 0), out), 0);
        EXPECT_NEAR(out.x, -3.0f, 1e-4f);
    }

    scene->SetBaseMultiplier(2.0f);
    scene->Unload();
    EXPECT_EQ(scene->GetGravityAt(CVector3(1, 2, 3), out), 1);
    EXPECT_EQ(scene->GetRadialGravityCenter(), CVector3());
    EXPECT_EQ(scene->GetBaseMultiplier(), 2.0f);
}

TEST_F(SceneTest, DescriptionKeysBecomeLevelOfDetailListsUnlessReserved)
{
    Describe("defaultlods = 10, 20\r\nfighter=100,200,400\r\nSunTexture = 1,2\r\nREFLEXLIST=3\r\n"
             "TalnShieldTexture=4\r\nwaterhole=5\r\nfogdensity=0.5\r\nobject1 = ship:fighter|7\r\n"
             "bombletterrainexplosionclass=9\r\nradialgravityvalues=1\r\n");
    ASSERT_EQ(scene->CollectObjectLODs(false, nullptr), 0);
    std::vector<std::string> keys;
    for (const auto& [key, list] : scene->GetObjectLODTable()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"bombletterrainexplosionclass", "defaultlods", "fighter", "object1"}));
    EXPECT_EQ(*scene->FindObjectLODs("object1"), (std::vector<float>{0.0f}));
    EXPECT_EQ(*scene->FindObjectLODs("fighter"), (std::vector<float>{100, 200, 400}));

    // Into another scene's table, emptied first; lists of equal name reused.
    CScene other;
    Describe("fighter = 1\r\n");
    other.CollectObjectLODs(false, nullptr);
    scene->CollectObjectLODs(true, &other);
    EXPECT_EQ(other.GetObjectLODTable().size(), 1u);
    EXPECT_EQ(*other.FindObjectLODs("fighter"), (std::vector<float>{1}));
}

TEST_F(SceneTest, NewSceneGraphObjectsTakeTheirLists)
{
    Describe("defaultlods=10,20\r\nfighter=100,200,400\r\n");
    scene->CollectObjectLODs(false, nullptr);
    CGameObject* parent = nullptr;
    CRecordingNode* byClass = AddObject("a", "fighter", nullptr, &parent);
    CRecordingNode* childByClass = AddObject("b", "fighter", parent);
    CRecordingNode* childWithout = AddObject("c", "", parent);
    CRecordingNode* unknownClass = AddObject("d", "bomber");
    CRecordingNode* capitals = AddObject("e", "Fighter");
    CRecordingNode* topLevel = AddObject("f");
    const std::vector<float> fighter{100, 200, 400}, defaults{10, 20};
    EXPECT_EQ(byClass->lists, std::vector<std::vector<float>>{fighter});
    EXPECT_EQ(childByClass->lists, std::vector<std::vector<float>>{fighter});
    EXPECT_TRUE(childWithout->lists.empty());
    EXPECT_EQ(unknownClass->lists, std::vector<std::vector<float>>{defaults});
    EXPECT_EQ(capitals->lists, std::vector<std::vector<float>>{defaults});
    EXPECT_EQ(topLevel->lists, std::vector<std::vector<float>>{defaults});

    // The base multiplier scales all but the last distance, which follows
    // the zoom alone; it outlives an unload and a new description.
    scene->SetBaseMultiplier(2.0f);
    scene->Unload();
    Describe("fighter=100,200,400\r\n");
    scene->CollectObjectLODs(false, nullptr);
    EXPECT_EQ(AddObject("g", "fighter")->lists, (std::vector<std::vector<float>>{{200, 400, 400}}));
    scene->SetZoomMultiplier(0.5f);
    EXPECT_EQ(AddObject("h", "fighter")->lists, (std::vector<std::vector<float>>{{100, 200, 200}}));

    // The console's forms: trimmed and lower-cased, never on a child.
    CGameObject* loose = nullptr;
    CRecordingNode* node = AddObject("i", "", nullptr, &loose);
    node->lists.clear();
    EXPECT_EQ(scene->SetObjectLODs(loose, " FIGHTER "), 0);
    EXPECT_EQ(scene->SetObjectLODs(loose, "bomber"), 1);
    EXPECT_EQ(scene->SetDefaultObjectLODs(loose, {1, 2}), 0);
    EXPECT_EQ(node->lists, (std::vector<std::vector<float>>{fighter, {1, 2}}));
    CGameObject* child = nullptr;
    AddObject("j", "", parent, &child);
    EXPECT_EQ(scene->SetObjectLODs(child, "fighter"), 1);
    EXPECT_EQ(scene->SetDefaultObjectLODs(child, {1}), 1);
}

TEST_F(SceneTest, TerrainListsFollowTheTerrainMultiplier)
{
    auto* graph = static_cast<CScenegraph*>(GetClassManager()->CreateObject(CScenegraph::kClassID, nullptr));
    auto* root = new CRecordingNode();
    graph->SetRootNode(root);
    graph->SetName("land");
    ASSERT_EQ(db->AddObject(graph, nullptr), 0);
    root->lists.clear();

    EXPECT_EQ(scene->ApplyTerrainLODs("land"), 0);  // no list: nothing
    Describe("terrainlods=100,200,400\r\n");
    scene->CollectObjectLODs(false, nullptr);
    EXPECT_EQ(scene->ApplyTerrainLODs("nowhere"), 1);
    scene->SetTerrainMultiplier(2.0f);
    EXPECT_EQ(scene->ApplyTerrainLODs("land"), 0);
    EXPECT_EQ(root->lists, (std::vector<std::vector<float>>{{200, 400, 400}}));
}

TEST_F(SceneTest, RollbackReturnsToTheSceneBookmarkAndClearsProjectiles)
{
    FakeProjectileCtrl projectiles;
    GetClassManager()->RegisterObject("ProjectileCtrl", &projectiles);
    AddObject("before");
    EXPECT_EQ(scene->RollbackToSceneBookmark(), 0);  // no bookmark: nothing
    EXPECT_EQ(projectiles.cleanups, 0);
    uint32_t mark = 0;
    db->SetBookmark("scene_bookmark", mark);
    AddObject("after");
    EXPECT_EQ(scene->RollbackToSceneBookmark(), 0);
    EXPECT_EQ(projectiles.cleanups, 1);
    EXPECT_NE(db->FindObjectByName("before"), nullptr);
    EXPECT_EQ(db->FindObjectByName("after"), nullptr);
    GetClassManager()->UnregisterObject("ProjectileCtrl");
}

TEST_F(SceneTest, DestructionTellsTheSinksTheSceneIsGoingAway)
{
    SceneEvents events;
    CResource* other = nullptr;
    ASSERT_EQ(generator.CreateResource(nullptr, other, "", nullptr), 0);
    EXPECT_FALSE(other->HasName());
    auto* otherScene = dynamic_cast<CScene*>(other);
    otherScene->AddSink(&events);
    generator.DestroyResource(nullptr, other);
    EXPECT_EQ(events.log, (std::vector<std::pair<CScene*, int>>{{otherScene, CSceneChangeEvent::kGoingAway}}));
}

}  // namespace
