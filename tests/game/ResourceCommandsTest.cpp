#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassMetadata.h"
#include "engine3d/MeshNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/Texture.h"
#include "engine3d/Voskar3DEngine.h"
#include "game/GameCommandFixture.h"
#include "geometry/Mesh.h"
#include "god/GameObjectClass.h"
#include "powers/XGClassDetails.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class ResourceCommands : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start();
    }

    // A 64 x 64 texture of the depth made in memory and entered in the heap
    // (one reference, the manager's).
    CTexture* AddTexture(const std::string& name, uint8_t depth, uint32_t size = 0)
    {
        CResource* resource = nullptr;
        EXPECT_EQ(Resources().CreateResource(CTexture::kResType, resource, nullptr), 0);
        auto* texture = dynamic_cast<CTexture*>(resource);
        texture->SetName(name);
        texture->width = 64;
        texture->height = 64;
        texture->depth = depth;
        texture->SetSize(size);
        EXPECT_EQ(Resources().AddResource(texture), 0);
        return texture;
    }

    CResource* Hold(const std::string& name)
    {
        CResource* resource = nullptr;
        EXPECT_EQ(Resources().GetResource(name, resource, nullptr, nullptr), 0) << name;
        return resource;
    }
};

// --- Switches, packages and sandboxes ---

TEST_F(ResourceCommands, ToggleResCacheTwiceFlushesOnceAndEndsWithCachingOn)
{
    ASSERT_EQ(Run("BootRes default.mtl").result, 0);
    ASSERT_GT(Resources().GetCacheCount(), 0u);

    const Outcome off = Run("ToggleResCache");
    EXPECT_EQ(off.result, 0);
    EXPECT_TRUE(Has(off.log, "INFO:  Resource caching turned off.")) << off.log;
    EXPECT_EQ(Resources().mucCaching, 0);
    EXPECT_EQ(Resources().GetCacheCount(), 0u);

    const Outcome on = Run("TogRCache");
    EXPECT_TRUE(Has(on.log, "INFO:  Resource caching turned on.")) << on.log;
    EXPECT_EQ(Resources().mucCaching, 1);
    // Caching works again: a released resource rests in the cache.
    Run("BootRes default.mtl");
    EXPECT_GT(Resources().GetCacheCount(), 0u);

    const Outcome flush = Run("Flush");
    EXPECT_EQ(flush.log, "INFO:  Flushing resource cache...\nINFO:  Done.\n");
    EXPECT_EQ(Resources().GetCacheCount(), 0u);
}

TEST_F(ResourceCommands, LoadPackageNamesLocksAndCountsArguments)
{
    for (const char* file : {"one.pak", "two.pak", "three.pak"}) WritePack(file, {{"item.con", "ShowVersion\n"}});

    const Outcome one = Run("LoadPackage One.PAK");
    EXPECT_EQ(one.result, 0);
    const CResPackageRecord* assigned = nullptr;
    for (const CResPackageRecord* record : Resources().GetPackageList())
        if (record->fileName == "one.pak") assigned = record;
    ASSERT_NE(assigned, nullptr);
    EXPECT_TRUE(Has(one.log, "INFO:  Package \"" + assigned->name + "\" successfully loaded.")) << one.log;

    EXPECT_EQ(Run("LoadPak two.pak, Second, LOCK").result, 0);
    ASSERT_NE(Resources().FindPackage("second"), nullptr);
    EXPECT_EQ(Resources().FindPackage("second")->ucLocked, 1);
    EXPECT_EQ(Run("LoadPak three.pak, third, open").result, 0);
    ASSERT_NE(Resources().FindPackage("third"), nullptr);
    EXPECT_EQ(Resources().FindPackage("third")->ucLocked, 0);

    // A failed load answers 0 and adds no confirmation of its own.
    const Outcome missing = Run("LoadPak missing.pak");
    EXPECT_EQ(missing.result, 0);
    EXPECT_FALSE(Has(missing.log, "successfully")) << missing.log;
    EXPECT_EQ(Run("LoadPak").result, kCommandWrongArgumentCount);
    EXPECT_EQ(Run("LoadPak a, b, c, d").result, kCommandWrongArgumentCount);

    EXPECT_TRUE(Has(Run("Pak- second").log, "INFO:  Package \"second\" unlocked."));
    EXPECT_TRUE(Has(Run("Pak+ second").log, "INFO:  Package \"second\" locked."));
    EXPECT_TRUE(Has(Run("UnloadPak third").log, "INFO:  Package \"third\" unloaded."));
    EXPECT_EQ(Resources().FindPackage("third"), nullptr);
    EXPECT_TRUE(Has(Run("SetPackagePriority second, 75").log, "INFO:  Priority of package \"second\" set to 75"));
    EXPECT_EQ(Resources().FindPackage("second")->ulPriority, 75u);
    EXPECT_TRUE(Has(Run("SetPackagePriority nothere, 75").log, "ERR:   Failed to set priority of package \"nothere\""));
}

TEST_F(ResourceCommands, LoadSandboxNeedsOneNameAndLoadsAtPriority200)
{
    WritePack("sb.pak", {{"item.con", "ShowVersion\n"}});
    const Outcome two = Run("LoadSB sb, extra");
    EXPECT_EQ(two.result, 0);
    EXPECT_EQ(two.log, "");
    EXPECT_EQ(Resources().FindPackage("sb"), nullptr);

    const Outcome one = Run("LoadSB sb");
    EXPECT_EQ(one.result, 0);
    EXPECT_TRUE(Has(one.log, "INFO:  Sandbox \"sb\" successfully loaded.")) << one.log;
    ASSERT_NE(Resources().FindPackage("sb"), nullptr);
    EXPECT_EQ(Resources().FindPackage("sb")->ulPriority, 200u);
    EXPECT_TRUE(Has(Run("UnloadSB sb").log, "INFO:  Sandbox \"sb\" unloaded."));
    EXPECT_EQ(Resources().FindPackage("sb"), nullptr);
}

TEST_F(ResourceCommands, SetPackageResPathTakesANumberOrAnExtensionAndShowsTheTypeAsTyped)
{
    const Outcome byExtension = Run("ResPath base, tex, a; b;c");
    EXPECT_TRUE(Has(byExtension.log, "INFO:  Search path of package \"base\" (Res = \"tex\") set to a; b;c"))
        << byExtension.log;
    EXPECT_EQ(Resources().FindPackage("base")->resourcePaths.at(CTexture::kResType).size(), 3u);

    const Outcome byNumber = Run("ResPath base, 1281, meshes");
    EXPECT_TRUE(Has(byNumber.log, "(Res = \"1281\") set to meshes")) << byNumber.log;
    EXPECT_EQ(Resources().FindPackage("base")->resourcePaths.count(CMesh::kResType), 1u);

    EXPECT_TRUE(Has(Run("ResPath base, zzz, x").log, "ERR:   Failed to set search path of package \"base\" (Res = \"zzz\")"));
    EXPECT_EQ(Run("ResPath base, tex").result, kCommandWrongArgumentCount);
}

// --- Default resources ---

TEST_F(ResourceCommands, DefaultResourcesByNumberAndByExtension)
{
    const Outcome unset = Run("ShowDefaultRes msh");
    EXPECT_EQ(unset.log, "INFO:  The default resource for type \"msh\" has not been set.\n");

    const Outcome byNumber = Run("SetDefaultRes 516, default.tex");
    EXPECT_EQ(byNumber.log, "INFO:  The default resource for type \"516\" has been set to \"default.tex\".\n");
    EXPECT_EQ(Run("ShowDefaultRes tex").log, "INFO:  The default resource for type \"tex\" is \"default.tex\".\n");

    EXPECT_EQ(Run("SetDefaultRes msh, default.msh").log,
              "INFO:  The default resource for type \"msh\" has been set to \"default.msh\".\n");
    std::string name;
    EXPECT_EQ(Resources().GetDefaultResourceByType(CMesh::kResType, name), 0);
    EXPECT_EQ(name, "default.msh");

    const std::string setFailure =
        "ERR:   Failed to set default resource. Err = 1\n"
        "ERR:   (Are you sure the resource exists? Is it of the specified type?)\n";
    EXPECT_EQ(Run("SetDefaultRes 12, default.tex").log, setFailure);
    EXPECT_EQ(Run("SetDefaultRes tga, default.tex").log, setFailure);
    EXPECT_EQ(Run("SetDefaultRes msh, nothere.msh").log, setFailure);
    EXPECT_EQ(Run("SetDefaultRes msh").result, kCommandWrongArgumentCount);

    EXPECT_EQ(Run("ClearDefaultRes 1281").log, "INFO:  The default resource for type \"1281\" has been cleared.\n");
    EXPECT_EQ(Resources().GetDefaultResourceByType(CMesh::kResType, name), 0);
    EXPECT_EQ(name, "");
    const std::string lookupFailure = "(Did you specify a valid resource type or extension?)\n";
    EXPECT_EQ(Run("ClearDefaultRes zzz").log, "ERR:   Failed to clear default resource. Err = 1\nERR:   " + lookupFailure);
    EXPECT_EQ(Run("ShowDefaultRes 12").log, "ERR:   Failed to retrieve the default resource. Err = 1\nERR:   " +
                                                lookupFailure);
}

// --- Loading ahead, classes, reference counts ---

TEST_F(ResourceCommands, BootstrapResourceLeavesTheResourceInTheCache)
{
    const Outcome boot = Run("BootRes default.tex");
    EXPECT_EQ(boot.result, 0);
    EXPECT_TRUE(Has(boot.log, "INFO:  Resource \"default.tex\" successfully boostrapped.")) << boot.log;
    EXPECT_TRUE(Resources().IsResourceLoaded("default.tex"));
    bool cached = false;
    for (const CResource* resource : Resources().GetLRUList()) cached |= resource->GetNameText() == "default.tex";
    EXPECT_TRUE(cached);

    EXPECT_TRUE(Has(Run("BootRes nothere.zzz").log, "ERR:   Could not bootstrap resource \"nothere.zzz\". Err = "));
}

TEST_F(ResourceCommands, BootstrapClassWarnsOfUnknownClassesAndAnswersZero)
{
    const Outcome unknown = Run("BootClass CNoSuchClass");
    EXPECT_EQ(unknown.result, 0);
    EXPECT_EQ(unknown.log, "WARN:  No such class as CNoSuchClass.\n");
    const Outcome none = Run("BootClass");
    EXPECT_EQ(none.result, kCommandWrongArgumentCount);
    EXPECT_EQ(none.log, "WARN:  You must specify a class name to BootstrapClass.\n");
}

TEST_F(ResourceCommands, BootstrapClassLoadsTheModelItsDetailsName)
{
    CClassInfo info;
    auto* details = new CXGClassDetails;
    details->SetModelName("default.tex");
    info.SetDetails(details);
    CStdGameObjectClass<CSGGameObject, 15911, CGameObject> detailed("CBootDetailed", "CGameObject");
    detailed.SetClassInfo(&info);
    ASSERT_NE(CAbsGameObjectDB::GetGOD()->GetClassIDByName("CBootDetailed"), 0u);
    ASSERT_FALSE(Resources().IsResourceLoaded("default.tex"));

    const Outcome boot = Run("BootClass CBootDetailed");
    EXPECT_EQ(boot.result, 0);
    EXPECT_EQ(boot.log, "");
    EXPECT_TRUE(Resources().IsResourceLoaded("default.tex"));

    details->SetModelName("nothere.pmdl");  // a model that cannot load changes nothing
    const Outcome missing = Run("BootClass CBootDetailed");
    EXPECT_EQ(missing.result, 0);
    EXPECT_FALSE(Has(missing.log, "ERR"));
}

TEST_F(ResourceCommands, ShowReferenceCountLooksWithoutChangingTheCount)
{
    CResource* held = Hold("default.tex");
    ASSERT_EQ(held->GetRefCount(), 1);
    const Outcome shown = Run("RefCount default.tex, nothere.tex");
    EXPECT_EQ(shown.result, 0);
    EXPECT_EQ(shown.log,
              "INFO:  default.tex has a reference count of 1.\n"
              "INFO:  Sorry, nothere.tex is not loaded (refcount is 0).\n");
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(Run("RefCount").log, "INFO:  Please provide a resource id.\n");

    // Only the first 255 names are handled (more than a script line holds,
    // so the list is handed to the command directly).
    CValueList names;
    for (int i = 0; i < 255; ++i) names.Add(CValue("x"));
    names.Add(CValue("default.tex"));
    std::string errorText;
    int32_t errorArgument = 0;
    CaptureStdout capture;
    EXPECT_EQ(game->ShowReferenceCount(names, errorText, errorArgument), 0);
    const std::string many = capture.Take();
    size_t sorry = 0;
    for (size_t at = 0; (at = many.find("Sorry, x is not loaded", at)) != std::string::npos; ++at) ++sorry;
    EXPECT_EQ(sorry, 255u);
    EXPECT_FALSE(Has(many, "default.tex has"));
    Resources().ReleaseResource(held);
}

// --- Reports ---

TEST_F(ResourceCommands, DumpTexturesListsSizesAndPalettesToTheLog)
{
    AddTexture("a4.tex", 4);
    AddTexture("a8.tga", 8);
    const Outcome dump = Run("DumpTextures");
    EXPECT_EQ(dump.result, 0);
    EXPECT_TRUE(Has(dump.log, "INFO:  Texture Dump:\nINFO:  Name,Width,Height,Depth,Size\n")) << dump.log;
    EXPECT_TRUE(Has(dump.log, "INFO:  a4.tex,64,64,4,2048\n")) << dump.log;
    EXPECT_TRUE(Has(dump.log, "INFO:  a8.tga,64,64,8,4096\n")) << dump.log;
    // 2048 + 64 and 4096 + 1024 for the palettes.
    EXPECT_TRUE(Has(dump.log, "INFO:  \nINFO:  Total texture size: 7232 bytes.\n")) << dump.log;
    // Any other count of arguments also reports to the log.
    EXPECT_TRUE(Has(Run("DumpTextures a.csv, b.csv").log, "Total texture size: 7232 bytes."));
    EXPECT_FALSE(std::filesystem::exists(host / "a.csv"));
}

TEST_F(ResourceCommands, ReportFilesHoldExactlyTheLatestReport)
{
    CResource* first = AddTexture("a4.tex", 4);
    AddTexture("a8.tex", 8);
    const Outcome both = Run("DumpTextures tex.csv");
    EXPECT_EQ(both.result, 0);
    EXPECT_EQ(both.log, "");
    const std::string longer = host.ReadFile("tex.csv");
    EXPECT_TRUE(Has(longer, "\r\na4.tex,64,64,4,2048\r\n")) << longer;
    EXPECT_TRUE(Has(longer, "\r\n\r\nTotal texture size: 7232 bytes.\r\n")) << longer;

    // The second, shorter report keeps nothing of the first.
    Resources().ReleaseResource(first);
    ASSERT_EQ(Run("DumpTextures tex.csv").result, 0);
    EXPECT_EQ(host.ReadFile("tex.csv"),
              "Texture Dump:\r\nName,Width,Height,Depth,Size\r\na8.tex,64,64,8,4096\r\n\r\n"
              "Total texture size: 5120 bytes.\r\n");
}

TEST_F(ResourceCommands, ReportsAnswerOneWhenTheHostFileCannotBeOpened)
{
    for (const char* line : {"DumpTextures ../outside.csv", "DumpMeshes ../outside.csv", "DumpVisible ../outside.csv"}) {
        const Outcome refused = Run(line);
        EXPECT_EQ(refused.result, 1) << line;
        EXPECT_EQ(refused.log, "") << line;
    }
    EXPECT_FALSE(std::filesystem::exists(host.Path().parent_path() / "outside.csv"));
    const Outcome heap = Run("frheap ../outside.csv");
    EXPECT_EQ(heap.result, 1);
    EXPECT_EQ(heap.log, "ERR:   Unable to open file!\n");
}

TEST_F(ResourceCommands, ALongNameIsCutAndTheFieldsKept)
{
    const std::string name = std::string(1100, 'n') + ".tex";
    AddTexture(name, 8);
    ASSERT_EQ(Run("DumpTextures long.csv").result, 0);
    const std::vector<std::string> lines = SplitLines(host.ReadFile("long.csv"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].size(), 1021u);
    EXPECT_EQ(lines[2], std::string(1021 - 13, 'n') + ",64,64,8,4096");
}

TEST_F(ResourceCommands, DumpMeshesCountsArraysAndCollisionRecords)
{
    CResource* resource = nullptr;
    ASSERT_EQ(Resources().CreateResource(CMesh::kResType, resource, nullptr), 0);
    auto* mesh = dynamic_cast<CMesh*>(resource);
    mesh->SetName("hull.msh");
    // Two triangles over four vertices, with normals, colours and one set
    // of texture coordinates: 4*12 + 2*2 + 4*12 + 4*4 + 4*8 = 148 bytes.
    CAbsSubMesh* quad = mesh->AddSubMesh();
    for (int i = 0; i < 4; ++i) quad->AddVertex(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f);
    quad->AddTriangle(0, 1, 2);
    quad->AddTriangle(1, 3, 2);
    quad->SetHasNormals(true);
    quad->EnableVertexColors(true);
    quad->AddTexCoordSet();
    // Nine separate triangles: 27*12 + 9*2 = 342 bytes.
    CAbsSubMesh* fan = mesh->AddSubMesh();
    for (uint16_t t = 0; t < 9; ++t) {
        const float x = static_cast<float>(t);
        fan->AddVertex(x, 0.0f, 0.0f);
        fan->AddVertex(x, 1.0f, 0.0f);
        fan->AddVertex(x, 0.0f, 1.0f);
        fan->AddTriangle(static_cast<uint16_t>(3 * t), static_cast<uint16_t>(3 * t + 1), static_cast<uint16_t>(3 * t + 2));
    }
    mesh->Prepare();
    ASSERT_EQ(quad->GetNumCollisionTriangles(), 2u);
    ASSERT_EQ(fan->GetNumCollisionTriangles(), 9u);
    ASSERT_EQ(Resources().AddResource(mesh), 0);

    // Collision: 2 * 12 = 24, and 9 * 12 + (2 * 2 - 1) * 32 = 204.
    ASSERT_EQ(Run("DumpMeshes meshes.csv").result, 0);
    EXPECT_EQ(host.ReadFile("meshes.csv"),
              "Mesh Dump:\r\nName,Submesh,Flushed,Faces,Size,Collision,Total\r\n"
              "hull.msh,2,0,11,490,228,718\r\n\r\n"
              "Total collision size: 228 bytes.\r\nTotal mesh size: 490 bytes.\r\nTotal size: 718 bytes.\r\n");
    EXPECT_TRUE(Has(Run("DumpMeshes").log, "INFO:  hull.msh,2,0,11,490,228,718\n"));
}

TEST_F(ResourceCommands, DumpVisibleNamesRunTimeMeshesDynamicAndNeedsTheEngine)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* subMesh = node->GetAnimatedMesh()->AddSubMesh();
    subMesh->AddVertex(1.0f, 0.0f, 0.0f);
    subMesh->AddVertex(0.0f, 1.0f, 0.0f);
    subMesh->AddVertex(0.0f, 0.0f, 0.0f);
    subMesh->AddTriangle(0, 1, 2);
    node->UpdateRadiusFromMesh();
    CAbs3DEngine* engine = game->Get3DEngine();
    engine->GetWorldRootNode()->AddChild(node);

    ASSERT_EQ(Run("DumpVisible visible.csv").result, 0);
    EXPECT_EQ(host.ReadFile("visible.csv"),
              "Visible Mesh Dump:\r\nResource,Faces,X,Y,Z,Radius\r\n<dynamic>,1,0.00,0.00,0.00,1.00\r\n\r\n\r\n");
    EXPECT_EQ(Run("DumpVisible").log,
              "INFO:  Visible Mesh Dump:\nINFO:  Resource,Faces,X,Y,Z,Radius\nINFO:  <dynamic>,1,0.00,0.00,0.00,1.00\n");

    GetClassManager()->UnregisterObject("3DEngine");
    const Outcome alone = Run("DumpVisible alone.csv");
    GetClassManager()->RegisterObject("3DEngine", engine);
    EXPECT_EQ(alone.result, 1);
    EXPECT_EQ(alone.log, "");
    EXPECT_FALSE(std::filesystem::exists(host / "alone.csv"));
}

TEST_F(ResourceCommands, DumpRHeapToFileWritesTheHeapAndTotalsInTheOrderMet)
{
    AddTexture("a4.tex", 4, 2048);
    AddTexture("a8.tex", 8, 4096);
    CResource* script = Hold("sample_start.con");

    const Outcome written = Run("DumpRHeapToFile");
    EXPECT_EQ(written.result, 0);
    EXPECT_EQ(written.log, "INFO:  Writing to file rheap.csv\nINFO:  File written out to rheap.csv.\n");
    const std::vector<std::string> lines = SplitLines(host.ReadFile("rheap.csv"));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Type, Name, Size, References");
    const std::regex row(R"(([a-z]*), ([^ ]*) \(0x[0-9a-f]+\), (\d+), (\d+))");
    std::vector<std::string> met;
    size_t i = 1;
    for (std::smatch match; i < lines.size() && std::regex_match(lines[i], match, row); ++i) {
        if (std::find(met.begin(), met.end(), match[1].str()) == met.end()) met.push_back(match[1]);
        if (match[2] == "a4") {
            EXPECT_EQ(lines[i].substr(lines[i].size() - 10), "), 2048, 1");
        }
        if (match[2] == "sample_start") {
            EXPECT_EQ(match[1], "con");
        }
    }
    EXPECT_EQ(i - 1, Resources().GetLiveCount());
    ASSERT_EQ(lines.size(), i + 2 + met.size());
    EXPECT_EQ(lines[i], "");
    EXPECT_EQ(lines[i + 1], "Totals by type:");
    for (size_t k = 0; k < met.size(); ++k) EXPECT_EQ(lines[i + 2 + k].substr(0, met[k].size() + 2), met[k] + ", ");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tex, 6144"), lines.end());

    const Outcome named = Run("frheap heap2.csv, ignored");
    EXPECT_EQ(named.result, 0);
    EXPECT_TRUE(std::filesystem::exists(host / "heap2.csv"));

    SetStorageMedium(kMediumCD);
    const Outcome disc = Run("DumpRHeapToFile disc.csv");
    SetStorageMedium(kMediumHost);
    EXPECT_EQ(disc.result, 1);
    EXPECT_EQ(disc.log, "");
    EXPECT_FALSE(std::filesystem::exists(host / "disc.csv"));
    Resources().ReleaseResource(script);
}

TEST_F(ResourceCommands, ReportAndSwitchCommandsReachTheManager)
{
    AddTexture("a4.tex", 4);
    EXPECT_TRUE(Has(Run("RHeap").log, "\"a4.tex\""));
    EXPECT_TRUE(Has(Run("RCache").log, "Resource Cache - "));
    EXPECT_TRUE(Has(Run("Pak").log, "Package \"base\""));
    EXPECT_EQ(Run("ShowResLoads yes").result, 0);
    EXPECT_EQ(Resources().GetLogLoads(), 1);
    EXPECT_EQ(Run("ShowResLoads").result, kCommandWrongArgumentCount);
    EXPECT_TRUE(Has(Run("TraceRes default.tex").log, "Beginning trace on resource \"default.tex\""));
    EXPECT_EQ(Run("TraceRes a, 1, 2").result, kCommandWrongArgumentCount);
}

}  // namespace
