#include "storage/VRMLGenerator.h"

#include <gtest/gtest.h>

#include "core/ClassManager.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceTestSupport.h"
#include "storage/VrmlParseTree.h"
#include "support/CaptureStdout.h"

using namespace restest;

namespace {

// The program's generators, the "wrl" one among them, in a configured
// manager registered as "ResMgr", over one pack file of node files.
struct VRMLGeneratorTest : ResourceFixture {
    void SetUp() override
    {
        WritePack("missions.pak",
                  {{"missions\\m1.wrl",
                    "#VRML V2.0 utf8\n"
                    "Mission { name \"m1\" events [ Chain { delay 2 } Chain { next Action { } } ] }\n"
                    "Objective { text \"Survive\" }\n"},
                   {"empty.wrl", "#VRML V2.0 utf8\n# nothing yet\n"},
                   {"tight.wrl", "A { x 1 }B{}"},
                   {"broken.wrl", "A { } B { } C [ ] D { }\n"}});
        WriteRegistry("\"Packages\"=\"missions.pak\"\r\n");
        CaptureStdout quiet;
        ASSERT_EQ(manager.Configure(), 0);
    }

    CResourceManager* ResMgr() { return FindNamedObject<CResourceManager>("ResMgr"); }

    CConfiguration config{kConfigKey, kConfigKey};
    CResourceManager manager{1};
};

}  // namespace

TEST_F(VRMLGeneratorTest, IsTheProgramsGeneratorForWrlFiles)
{
    CFactory* factory = GetClassManager()->FindFactory(CVRMLGenerator::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetClassName(), "CVRMLGenerator");
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
    EXPECT_TRUE(factory->HasCategory("Resource"));

    CResGeneratorRecord* record = manager.FindGeneratorByExtension("wrl");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, manager.FindGeneratorByType(0x601));
    EXPECT_STREQ(record->pGenerator->GetTypeName(), "VRML 2.0 Script");
    EXPECT_TRUE(record->pGenerator->IsKindOf(18001));
    EXPECT_TRUE(record->pGenerator->IsKindOf(CResourceGenerator::kClassID));
}

TEST_F(VRMLGeneratorTest, LoadsANodeFileFromAPackThroughResMgr)
{
    ASSERT_EQ(ResMgr(), &manager);
    CResource* resource = nullptr;
    ASSERT_EQ(ResMgr()->GetResource("Missions\\M1.wrl", resource, nullptr, nullptr), 0);
    auto* tree = dynamic_cast<CVrmlParseTree*>(resource);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetResTypeID(), 0x601);
    EXPECT_EQ(tree->GetNameText(), "missions\\m1.wrl");
    ASSERT_EQ(tree->GetNodes().size(), 2u);
    EXPECT_EQ(tree->GetNodeCount(), 5u);  // nested nodes included
    EXPECT_EQ(tree->GetNodes()[0]->GetTypeName(), "mission");
    EXPECT_EQ(tree->GetNodes()[1]->FindField("text")->GetString(), "Survive");

    // The size is the tree's own plus what its nodes hold.
    uint32_t nodeBytes = 0;
    for (const CVrmlNode* node : tree->GetNodes()) nodeBytes += node->ComputeSize();
    EXPECT_EQ(tree->GetSize(), static_cast<uint32_t>(sizeof(CVrmlParseTree)) + 12 + nodeBytes);
    EXPECT_EQ(ResMgr()->ReleaseResource(resource), 0);
}

TEST_F(VRMLGeneratorTest, CommentOnlyFilesAndFilesEndingInABraceLoadCompletely)
{
    CResource* empty = nullptr;
    ASSERT_EQ(manager.GetResource("empty.wrl", empty, nullptr, nullptr), 0);
    EXPECT_TRUE(dynamic_cast<CVrmlParseTree*>(empty)->GetNodes().empty());

    CResource* tight = nullptr;
    ASSERT_EQ(manager.GetResource("tight.wrl", tight, nullptr, nullptr), 0);
    auto* tree = dynamic_cast<CVrmlParseTree*>(tight);
    ASSERT_EQ(tree->GetNodes().size(), 2u);
    EXPECT_EQ(tree->GetNodes()[1]->GetTypeName(), "b");
    manager.ReleaseResource(empty);
    manager.ReleaseResource(tight);
}

TEST_F(VRMLGeneratorTest, ASyntaxErrorFailsTheLoadAndLeavesNoResource)
{
    CResource* resource = nullptr;
    CaptureStdout out;
    EXPECT_NE(manager.GetResource("broken.wrl", resource, nullptr, nullptr), 0);
    EXPECT_NE(out.Take().find("ERR:   VRMLERR: Unable to read node statement: line 1 of \"broken.wrl\" in " +
                              (host / "missions.pak").string() + " (ZOV_HOST_ROOT sets the directory)\n"),
              std::string::npos);
    EXPECT_FALSE(manager.IsResourceLoaded("broken.wrl"));
}

// A damaged field's line and the pack it was read from, as a mission file's.
TEST_F(VRMLGeneratorTest, MessagesNameTheLineTheItemAndItsPack)
{
    WritePack("more.pak", {{"m01.wrl", "# mission\nOnActorDamaged {\n  name \"enemyhit\"\n  percentage [ ]\n}\n"},
                           {"m02.wrl", "OnMissionClock {\n  time abc\n}\nCreateInstance {\n  name \"w\"\n"
                                       "  position 1e999 -1e999 1e23\n}\n"}});
    std::string packName;
    ASSERT_EQ(manager.LoadPackage("more.pak", packName, 0), 0);
    CResource* resource = nullptr;
    CaptureStdout out;
    EXPECT_NE(manager.GetResource("m01.wrl", resource, nullptr, nullptr), 0);
    const std::string pack = "\"m01.wrl\" in " + (host / "more.pak").string() + " (ZOV_HOST_ROOT sets the directory)";
    EXPECT_EQ(out.Take(), "ERR:   VRMLERR: Unable to read property percentage: line 4 of " + pack +
                              "\nERR:   VRMLERR: Unable to read node statement: line 4 of " + pack +
                              " (in the node \"onactordamaged\" from line 2)\n");

    // Values refused in fields that the mission still loads without.
    CaptureStdout refused;
    ASSERT_EQ(manager.GetResource("m02.wrl", resource, nullptr, nullptr), 0);
    const std::string values = "\"m02.wrl\" in " + (host / "more.pak").string() + " (ZOV_HOST_ROOT sets the directory)";
    EXPECT_EQ(refused.Take(),
              "ERR:   VRMLERR: Unable to read property time: \"abc\" is neither a number nor a node: line 2 of " +
                  values + "\nERR:   VRMLERR: Unable to read property position: \"1e999\" is no finite number: " +
                  "line 6 of " + values + "\n");
    EXPECT_EQ(dynamic_cast<CVrmlParseTree*>(resource)->GetNodes().size(), 2u);
    manager.ReleaseResource(resource);
}

TEST(VRMLGenerator, ReadResourceAddsTheZeroByteAndPassesTheReadResultUp)
{
    CVRMLGenerator generator;
    for (const auto& [text, result, nodes] :
         {std::tuple<std::string, int32_t, size_t>{"A{}", 0, 1}, {"A{} }", 1, 1}, {"", 0, 0}}) {
        CMemoryStore item;
        ASSERT_EQ(item.Open(), 0);
        item.Write(text.data(), static_cast<uint32_t>(text.size()));
        item.SeekToStart();
        CVrmlParseTree tree(&generator);
        CaptureStdout quiet;
        EXPECT_EQ(generator.ReadResource(nullptr, &tree, item, nullptr, 0), result) << text;
        EXPECT_EQ(tree.GetNodes().size(), nodes) << text;
        EXPECT_GT(tree.GetSize(), 0u);
    }
}
