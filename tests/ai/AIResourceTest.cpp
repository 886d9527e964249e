// AI definition files as resources: read whole, named case-blind, cached
// when unreferenced, and reloaded only into an AI tree.
#include <gtest/gtest.h>

#include <string>

#include "ai/AIVrmlGenerator.h"
#include "ai/AIVrmlParseTree.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "storage/VRMLGenerator.h"
#include "storage/VrmlNode.h"
#include "support/AIFileFixture.h"
#include "support/PackHostFixture.h"

namespace {

class AIResources : public ::testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        manager->SetCacheLimit(1u << 20);
        ASSERT_EQ(manager->LoadGenerator(CAIVrmlGenerator::kClassID, nullptr), 0);
        ASSERT_EQ(manager->LoadGenerator(CVRMLGenerator::kClassID, nullptr), 0);
        WritePack("ai.pak", {{"default.ai", "brain { name \"b\" }"}, {"scene.wrl", "Group { }"}});
        std::string name;
        ASSERT_EQ(manager->LoadPackage("ai.pak", name, 0), 0);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("ResMgr");
        delete manager;
    }

    CResourceManager* manager = nullptr;
};

TEST(AIResourceRead, LastStatementWithoutLineEndIsReadWhole)
{
    CAIVrmlGenerator generator;
    CAIVrmlParseTree tree;
    ASSERT_EQ(ReadAIText("brain { name \"b\" firingRange 5 }", tree, generator), 0);
    ASSERT_EQ(tree.GetNodes().size(), 1u);
    EXPECT_NE(tree.GetNodes()[0]->FindField("firingRange"), nullptr);
    EXPECT_GT(tree.GetSize(), sizeof(CAIVrmlParseTree));
}

TEST_F(AIResources, NamesInAnotherCaseGiveOneResourceOfTheAIType)
{
    CResource* first = nullptr;
    CResource* second = nullptr;
    ASSERT_EQ(manager->GetResource("Default.AI", first, nullptr, nullptr), 0);
    ASSERT_EQ(manager->GetResource("default.ai", second, nullptr, nullptr), 0);
    EXPECT_EQ(first, second);
    ASSERT_NE(dynamic_cast<CAIVrmlParseTree*>(first), nullptr);
    EXPECT_EQ(first->GetResTypeID(), 1541);
    manager->ReleaseResource(first);
    manager->ReleaseResource(second);
}

TEST_F(AIResources, UnreferencedAIFileStaysCachedUntilPurgedWhilePlainTreeGoes)
{
    CResource* ai = nullptr;
    CResource* scene = nullptr;
    ASSERT_EQ(manager->GetResource("default.ai", ai, nullptr, nullptr), 0);
    ASSERT_EQ(manager->GetResource("scene.wrl", scene, nullptr, nullptr), 0);
    manager->ReleaseResource(ai);
    manager->ReleaseResource(scene);
    EXPECT_TRUE(manager->IsResourceLoaded("default.ai"));
    EXPECT_FALSE(manager->IsResourceLoaded("scene.wrl"));
    manager->FlushCache(CResourceManager::kAllCategories, 1);
    EXPECT_FALSE(manager->IsResourceLoaded("default.ai"));
}

TEST(AIResourceReload, RefusesAResourceThatIsNoAITree)
{
    CAIVrmlGenerator generator;
    CVrmlParseTree plain;
    CMemoryStore store;
    ASSERT_EQ(store.Open(), 0);
    EXPECT_EQ(generator.ReloadResource(nullptr, &plain, "x.ai", store, nullptr, nullptr, 0), 1);
}

}  // namespace
