#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ProgramClasses.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/Texture.h"
#include "gl/TgaWriter.h"
#include "geometry/GeometryReader.h"
#include "geometry/GeometryWriter.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/Model.h"
#include "geomtool/GeomTool.h"
#include "god/GameObjectDB.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/SkipPolicy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "support/EngineName.h"
#include "support/VrmlText.h"

namespace {

// A game-object class that is no scene-graph object: it counts constructions.
int g_probesMade = 0;
class CProbeObject : public CGameObject {
public:
    CProbeObject() { ++g_probesMade; }
};

// Packs under a temporary host root, read by a resource manager ("ResMgr")
// with the geometry generators.
class GeometryFiles : public ::testing::Test, public PackHostFixture {
protected:
    void SetUp() override {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        manager = new CResourceManager(0);
        manager->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", manager);
        for (uint32_t id : {15010u, 15012u, 15013u, 15014u, 15015u}) ASSERT_EQ(manager->LoadGenerator(id, nullptr), 0);
        g_probesMade = 0;
    }
    void TearDown() override {
        GetClassManager()->UnregisterObject("ResMgr");
        delete manager;
    }
    void LoadPack(const std::vector<std::pair<std::string, std::string>>& items) {
        const std::string file = "p" + std::to_string(packs++) + ".pak";
        WritePack(file, items);
        std::string name;
        ASSERT_EQ(manager->LoadPackage(file, name, 0), 0);
    }
    template <class T>
    T* Get(const std::string& name) {
        CResource* r = nullptr;
        if (manager->GetResource(name, r, nullptr, nullptr) != 0) return nullptr;
        return dynamic_cast<T*>(r);
    }
    void Release(CResource* r) { manager->ReleaseResource(r); }

    CResourceManager* manager = nullptr;
    int packs = 0;
    CStdObjectFactory<CProbeObject, 0x7E00AB01> probeFactory{"CProbeObject", "CGameObject"};
    // Classes whose bases have no factory (abstract bases, which only the
    // database's class registry knows).
    CStdObjectFactory<CProbeObject, 0x7E00AB02> sceneLeafFactory{"CProbeSceneLeaf", "CProbeSceneBase"};
    CStdObjectFactory<CProbeObject, 0x7E00AB04> plainLeafFactory{"CProbePlainLeaf", "CProbePlainBase"};
};

// The node tree of an instance, one line per node.
void Describe(const CSGNode& node, int depth, std::string& out) {
    out += std::string(size_t(depth) * 2, ' ');
    if (node.IsKindOf(CMeshNode::kClassID)) {
        const auto& m = static_cast<const CMeshNode&>(node);
        CAbsMesh* mesh = const_cast<CMeshNode&>(m).GetMesh();
        out += "mesh " + node.GetName() + " flags " + std::to_string(m.GetFlags()) + " sub-meshes " +
               std::to_string(mesh->GetNumSubMeshes()) + " faces " + std::to_string(mesh->GetFaceCount());
    } else if (node.IsKindOf(CModelNode::kClassID)) {
        const auto& m = static_cast<const CModelNode&>(node);
        out += "model " + node.GetName() + " flags " + std::to_string(m.GetFlags()) + " lods " +
               std::to_string(m.GetLODs().size());
    } else {
        out += "world " + node.GetName();
    }
    out += "\n";
    if (const std::vector<CSGNode*>* children = node.GetChildren())
        for (const CSGNode* child : *children) Describe(*child, depth + 1, out);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(GeometryFiles, PrimitiveBoxFromTheToolInstancesToTheExpectedTree) {
    std::ostringstream out, err;
    const std::string target = (host / "out.pmdl").string();
    ASSERT_EQ(RunGeomTool({"prim", "box", target, "2"}, out, err), 0) << err.str();
    LoadPack({{"out.pmdl", ReadFile(target)}});
    auto* model = Get<CModel>("out.pmdl");
    ASSERT_NE(model, nullptr);
    CWorldNode* instance = CModel::CreateInstance(model, nullptr);
    ASSERT_NE(instance, nullptr);
    std::string tree;
    Describe(*instance, 0, tree);
    EXPECT_EQ(tree,
              "world out\n"
              "  model hull flags 1 lods 1\n"
              "    mesh mesh flags 9 sub-meshes 1 faces 12\n");
    auto* level = static_cast<CModelNode*>(instance->FindNode("hull"))->GetLODs()[0].node;
    EXPECT_NEAR(level->GetMesh()->GetRadius(), std::sqrt(3.0f), 1e-5f);
    ASSERT_NE(level->GetMesh()->GetSubMesh(0)->GetMaterial(), nullptr);
    instance->AddRef();
    instance->Release();
    Release(model);
}

const char* const kMaterialText = R"(Material {
  unlit FALSE twosided TRUE additive FALSE alphaadditive FALSE
  alphablended TRUE fogged FALSE depthtested TRUE
  layers [
    Layer { texture "hull.tga" kind 2 channel 0 wrap 0 1 }
    Layer { kind 11 channel 1 wrap 1 1 }
  ]
}
)";

const char* const kMeshText = R"(Mesh {
  planar TRUE
  submeshes [
    SubMesh {
      material "hull.mtl"
      primitive 0
      positions [
        -1 -1 0
        1 -1 0
        1 1 0
        -1 1 0.25
      ]
      normals [
        0 0 1
        0 0 1
        0 0 1
        0 0 1
      ]
      colors [
        255 0 0 255
        0 255 0 255
        0 0 255 128
        10 20 30 40
      ]
      uv0 [
        0 0
        1 0
        1 1
        0 1
      ]
      indices [
        0 1 2
        0 2 3
      ]
      translucent TRUE displaylist TRUE
    }
    SubMesh {
      primitive 1
      positions [
        0 0 0
        0 0 3
      ]
      indices [
        0 1
      ]
      translucent FALSE displaylist FALSE
    }
  ]
}
)";

const char* const kModelText = R"(Model {
  root World {
    name "ship"
    userdata [
      "terrainhititem" "sparks"
    ]
    position 0 0 1
    rotation 1 0 0 0 0 1 0 -1 0
    scale 2 2 2
    object "CSGGameObject"
    children [
      LODModel {
        name "hull"
        position 0 0 0
        rotation 1 0 0 0 1 0 0 0 1
        scale 1 1 1
        collidable TRUE
        lods [
          Level {
            name "near" near 0 far 100 flags 9
            mesh "box.msh"
          }
        ]
      }
      Camera {
        name "cam_c"
        position 0 2 1
        rotation 1 0 0 0 1 0 0 0 1
        scale 1 1 1
        fov 70 near 1 far 10000
      }
      Root {
        name "group"
      }
    ]
  }
}
)";

TEST_F(GeometryFiles, WritersAndReadersRoundTripEveryFormat) {
    CaptureStdout quiet; // the named dependencies are missing: warnings
    std::unique_ptr<CMemoryStore> store = TextStore(kMaterialText);
    CMaterial material;
    ASSERT_EQ(GeometryReader::ReadMaterialFile(*store, material, nullptr), 0);
    EXPECT_EQ(material.GetFlags(), kMaterialTwoSided | kMaterialAlphaBlended);
    ASSERT_EQ(material.GetRenderPasses().size(), 2u);
    EXPECT_EQ(material.GetRenderPasses()[0].blend, kBlendAlpha);
    EXPECT_EQ(material.GetRenderPasses()[1].blend, kBlendDetail);
    EXPECT_EQ(MaterialWriter::Write(material), kMaterialText);

    store = TextStore(kMeshText);
    CMesh mesh;
    ASSERT_EQ(GeometryReader::ReadMeshFile(*store, mesh, nullptr), 0);
    EXPECT_EQ(mesh.GetSubMesh(0)->GetVertexColor(2), 0x80FF0000u);
    EXPECT_EQ(mesh.GetFaceCount(), 3u);
    EXPECT_EQ(MeshWriter::Write(mesh, false), kMeshText);

    store = TextStore(kModelText);
    CModel model;
    ASSERT_EQ(GeometryReader::ReadModelFile(*store, model, nullptr), 0);
    EXPECT_EQ(ModelWriter::Write(model, false), kModelText);

    // A 32-bit image written and read back.
    const uint32_t pixels[6] = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0x12345678, 0xFFFFFFFF, 0};
    const std::vector<uint8_t> tga = TgaWriter::Encode32(3, 2, pixels);
    ASSERT_EQ(tga.size(), 18u + 24u);
    EXPECT_EQ(std::vector<uint8_t>(tga.begin(), tga.begin() + 18),
              (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x28}));
    EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.begin() + 22), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
    CTexture texture;
    std::string error;
    ASSERT_EQ(texture.ReadTga(tga.data(), tga.size(), error), 0) << error;
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(texture.GetPixel32(i % 3, i / 3), pixels[i]);
}

// An uncompressed 2x2 true-colour TGA, bottom-left origin.
std::string Tga2x2() {
    const uint8_t bytes[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                             0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(GeometryFiles, TgaRequestsResolveToTexItemsAsLoadedTextures) {
    ASSERT_EQ(manager->AddExtensionAlternates(CResourceManager::kAllPlatforms, "tga", "tex;tga"), 0);
    LoadPack({{"x.tex", Tga2x2()}});
    auto* texture = Get<CTexture>("x.tga");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->depth, 32);
    EXPECT_EQ(texture->width, 2u);
    // Bottom row first in the file: red, green; top row blue, white.
    EXPECT_EQ(texture->GetPixel32(0, 1), 0xFF0000FFu);
    EXPECT_EQ(texture->GetPixel32(1, 1), 0xFF00FF00u);
    EXPECT_EQ(texture->GetPixel32(0, 0), 0xFFFF0000u);
    Release(texture);
}

TEST_F(GeometryFiles, ColourMappedTgaKeepsDepth8AndItsPalette) {
    // Type 1, a 24-bit map of two entries from index 4, 2x1 pixels.
    const uint8_t bytes[] = {0, 1, 1, 4, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20,
                             0, 0, 255, 255, 0, 0, 5, 4};
    CTexture texture;
    std::string error;
    ASSERT_EQ(texture.ReadTga(bytes, sizeof bytes, error), 0) << error;
    EXPECT_EQ(texture.depth, 8);
    ASSERT_NE(texture.palette, nullptr);
    EXPECT_EQ(texture.palette[4], 0xFF0000FFu);
    EXPECT_EQ(texture.palette[5], 0xFFFF0000u);
    EXPECT_EQ(static_cast<const uint8_t*>(texture.pixels)[0], 5);
    EXPECT_EQ(static_cast<const uint8_t*>(texture.pixels)[1], 4);
}

std::string BigMesh(uint32_t vertices) {
    std::string text = "Mesh { submeshes [ SubMesh { positions [";
    for (uint32_t i = 0; i < vertices; ++i) text += " 0 0 0";
    return text + " ] } ] }";
}

std::string TgaHeader(uint8_t type, uint16_t width, uint8_t bits) {
    const uint8_t h[18] = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), 1, 0, bits, 0};
    return std::string(reinterpret_cast<const char*>(h), 18);
}

TEST_F(GeometryFiles, MalformedFilesAreRefusedWholeWithTheirReason) {
    struct Case {
        const char* item;
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"index.msh", "Mesh { submeshes [ SubMesh { positions [ 0 0 0 1 0 0 0 1 0 ] indices [ 0 1 3 ] } ] }",
         "out of range (3 vertices)"},
        {"odd.msh", "Mesh { submeshes [ SubMesh { positions [ 0 0 0 1 0 0 0 1 ] } ] }", "not a multiple of 3"},
        {"big.msh", BigMesh(65537), "65537 vertices"},
        {"keyword.mdl", "Model { root World { children [ Spaceship { } ] } }", "unknown node keyword spaceship"},
        {"class.pmdl", "Model { root World { object \"CProbeObject\" } }", "does not derive from CSGGameObject"},
        {"type32.tex", TgaHeader(32, 1, 32) + std::string(4, '\0'), "unsupported TGA image type 32"},
        {"wide.tex", TgaHeader(2, 5000, 32), "outside 1..4096"},
        {"rle.tex", TgaHeader(10, 4, 32) + "\x83\x01\x02", "run-length packet truncated"},
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const Case& c : cases) items.emplace_back(c.item, c.text);
    LoadPack(items);
    for (const Case& c : cases) {
        CLogRecorder log;
        CaptureStdout quiet;
        CResource* r = nullptr;
        EXPECT_EQ(manager->GetResource(c.item, r, nullptr, nullptr), 1) << c.item;
        EXPECT_EQ(r, nullptr) << c.item;
        EXPECT_TRUE(log.Has(kLogError, std::string(c.item) + ": ")) << c.item;
        EXPECT_TRUE(log.Has(kLogError, c.reason)) << c.item << " " << (log.lines.empty() ? "" : log.lines[0].second);
        EXPECT_FALSE(manager->IsResourceLoaded(c.item));
    }
    EXPECT_EQ(g_probesMade, 0);
}

TEST_F(GeometryFiles, InstancingNeverConstructsAClassOutsideTheSceneGraph) {
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    auto* owner = static_cast<CSGGameObject*>(GetClassManager()->CreateObject(CSGGameObject::kClassID, nullptr));
    owner->SetName("craft");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(owner, nullptr), 0);
    CModel model;
    auto* root = new CWorldNode;
    auto* a = new CWorldNode;
    a->SetName("a");
    auto* b = new CWorldNode;
    b->SetName("b");
    root->AddChild(a);
    root->AddChild(b);
    model.SetRoot(root);
    model.SetObjectClass(a, "CProbeObject");
    model.SetObjectClass(b, "CNoSuchClass");
    CLogRecorder log;
    CaptureStdout quiet;
    CWorldNode* instance = CModel::CreateInstance(&model, owner);
    ASSERT_NE(instance, nullptr);
    owner->SetNode(instance);
    EXPECT_EQ(g_probesMade, 0);
    EXPECT_TRUE(log.Has(kLogWarning, "class CProbeObject is not a scene-graph object"));
    EXPECT_TRUE(log.Has(kLogWarning, "class CNoSuchClass is not known"));
    EXPECT_EQ(owner->GetChildren(), nullptr);
    CAbsGameObjectDB::DeleteGOD();
}

TEST_F(GeometryFiles, AnObjectClassUnderAnAbstractBaseIsCheckedThroughTheDatabaseRegistry) {
    // Without the registry (as in the geometry tool) the base is unknown,
    // which a file may name: instancing checks again.
    EXPECT_EQ(CModel::CheckObjectClass("CProbeSceneLeaf"), CModel::kClassUnknown);
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    EXPECT_EQ(CModel::CheckObjectClass("CProbeSceneLeaf"), CModel::kClassUnknown);
    ASSERT_EQ(db->RegisterClassID(CSGGameObject::kClassID, 0x7E00AB03, "CProbeSceneBase"), 0);
    ASSERT_EQ(db->RegisterClassID(CGameObject::kClassID, 0x7E00AB05, "CProbePlainBase"), 0);
    EXPECT_EQ(CModel::CheckObjectClass("CProbeSceneLeaf"), CModel::kClassQualifies);
    EXPECT_EQ(CModel::CheckObjectClass("CProbePlainLeaf"), CModel::kClassNotSceneObject);
    CAbsGameObjectDB::DeleteGOD();
    EXPECT_EQ(g_probesMade, 0);
}

const char* const kBoxMesh = R"(Mesh { submeshes [ SubMesh { material "red.mtl"
  positions [ 0 0 0  2 0 0  0 2 0 ] indices [ 0 1 2 ] } ] })";
const char* const kRedMaterial = R"(Material { layers [ Layer { texture "red.tex" } ] })";
const char* const kShipModel = R"(Model { root World { name "ship" children [
  LODModel { name "hull" lods [ Level { name "l0" mesh "box.msh" } ] } ] } })";

TEST_F(GeometryFiles, InstancesShareTheMeshResourceUntilTheyWrite) {
    LoadPack({{"box.msh", kBoxMesh}, {"red.mtl", kRedMaterial}, {"red.tex", Tga2x2()}, {"ship.mdl", kShipModel}});
    auto* model = Get<CModel>("ship.mdl");
    ASSERT_NE(model, nullptr);
    CWorldNode* one = CModel::CreateInstance(model, nullptr);
    CWorldNode* two = CModel::CreateInstance(model, nullptr);
    one->AddRef();
    two->AddRef();
    auto level = [](CWorldNode* n) { return static_cast<CModelNode*>(n->FindNode("hull"))->GetLODs()[0].node; };
    CAnimatedMesh* a = level(one)->GetAnimatedMesh();
    CAnimatedMesh* b = level(two)->GetAnimatedMesh();
    CMesh* source = a->GetSourceMesh();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(*source->GetName(), "box.msh");
    EXPECT_EQ(b->GetSourceMesh(), source);
    EXPECT_EQ(a->GetSubMesh(0), b->GetSubMesh(0));
    CMaterial* red = a->GetSubMesh(0)->GetMaterial();
    ASSERT_NE(red, nullptr);
    const uint16_t materialRefs = red->GetRefCount();
    // A write gives the writer a private copy with its own material reference.
    a->GetWritableSubMesh(0)->GetVertexPosition(0)[2] = 5.0f;
    EXPECT_NE(a->GetSubMesh(0), b->GetSubMesh(0));
    EXPECT_EQ(b->GetSubMesh(0)->GetVertexPosition(0)[2], 0.0f);
    EXPECT_EQ(red->GetRefCount(), materialRefs + 1);
    // The mesh resource is held while an instance uses it, also after the
    // model is gone.
    Release(model);
    two->Release();
    EXPECT_EQ(source->GetRefCount(), 1);
    EXPECT_EQ(manager->GetLiveCount(), 3u); // the mesh, its material and texture
    one->Release(); // gives back the copy's material reference and the mesh
    EXPECT_EQ(manager->GetLiveCount(), 0u);

    CAnimatedMesh procedural;
    procedural.AddSubMesh()->AddVertex(1, 2, 3);
    EXPECT_EQ(procedural.GetSourceMesh(), nullptr);
}

TEST_F(GeometryFiles, ASubMeshGivesItsMaterialBackOnce) {
    CResource* created = nullptr;
    ASSERT_EQ(manager->CreateResource(CMaterial::kResType, created, nullptr), 0);
    auto* material = static_cast<CMaterial*>(created);
    material->AddRef(); // the test's own
    {
        CAnimatedMesh mesh;
        mesh.AddSubMesh(material);
        mesh.AddSubMesh(material)->SetMaterial(nullptr);
        EXPECT_EQ(material->GetRefCount(), 2);
        CAnimatedMesh user;
        user.InitFromSource(mesh);
        user.GetWritableSubMesh(0);
        EXPECT_EQ(material->GetRefCount(), 3);
    }
    EXPECT_EQ(material->GetRefCount(), 1);
    material->DecRef();
    delete material;
}

TEST_F(GeometryFiles, ReleasedDependenciesReloadAndInstancesDrawTheSame) {
    LoadPack({{"box.msh", kBoxMesh}, {"red.mtl", kRedMaterial}, {"red.tex", Tga2x2()}, {"ship.mdl", kShipModel}});
    auto* model = Get<CModel>("ship.mdl");
    ASSERT_NE(model, nullptr);
    CWorldNode* before = CModel::CreateInstance(model, nullptr);
    before->AddRef();
    std::string expected;
    Describe(*before, 0, expected);
    before->Release();
    // The last release caches the model, which gives its mesh back: with
    // it the material and the texture come to rest in the cache too.
    Release(model);
    EXPECT_EQ(manager->GetLiveCount(), 0u);
    EXPECT_EQ(manager->GetCacheCount(), 4u);
    auto* cached = static_cast<CMeshNode*>(model->GetRoot()->FindNode("l0"));
    EXPECT_EQ(cached->GetAnimatedMesh()->GetSourceMesh(), nullptr);
    EXPECT_EQ(cached->GetMesh()->GetNumSubMeshes(), 0u);

    auto* again = Get<CModel>("ship.mdl");
    ASSERT_EQ(again, model);
    CWorldNode* after = CModel::CreateInstance(again, nullptr);
    after->AddRef();
    std::string got;
    Describe(*after, 0, got);
    EXPECT_EQ(got, expected);
    auto* level = static_cast<CModelNode*>(after->FindNode("hull"))->GetLODs()[0].node;
    CAbsSubMesh* s = level->GetMesh()->GetSubMesh(0);
    EXPECT_EQ(s->GetVertexPosition(1)[0], 2.0f);
    ASSERT_NE(s->GetMaterial(), nullptr);
    ASSERT_NE(s->GetMaterial()->GetLayer(0)->texture, nullptr);
    EXPECT_EQ(s->GetMaterial()->GetLayer(0)->texture->width, 2u);
    after->Release();
    Release(again);
}

TEST_F(GeometryFiles, LoadModelReadsAPackThroughTheResourceManager) {
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    auto* engine = new C3DEngine;
    RegisterEngineName(engine);
    const std::string model = R"(Model { root World { name "craft" children [
      Camera { name "cam_c" object "CSGGameObject" }
      World { name "pivot" object "CSGGameObject" children [ World { name "body" object "CSGGameObject" } ] } ] } })";
    LoadPack({{"craft.pmdl", model}});
    auto* craft = static_cast<CSGGameObject*>(GetClassManager()->CreateObject(CSGGameObject::kClassID, nullptr));
    craft->SetName("craft");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr), 0);
    ASSERT_EQ(craft->LoadModel("craft.pmdl"), 0);
    EXPECT_EQ(craft->GetNode()->GetParent(), engine->GetDynamicRootNode());
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* cam = static_cast<CSGGameObject*>(db->FindObjectByName("craft\\cam_c"));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetNode(), craft->GetNode()->FindNode("cam_c"));
    EXPECT_NE(db->FindObjectByName("craft\\pivot\\body"), nullptr);
    CAbsGameObjectDB::DeleteGOD();
    UnregisterEngineName();
    delete engine;
}

TEST(GeomTool, SampleGeometryPassesTheCheck) {
    // Where `make disc` makes it, before it joins the base pack.
    const std::filesystem::path dir = SourceDir() / "build/sample-geometry";
    if (!std::filesystem::is_directory(dir)) ZOV_SKIP_OR_FAIL_IN_CI() << "make disc has not made " << dir;
    EnlistProgramClasses();
    RegisterStaticClasses();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ostringstream out, err;
        CaptureStdout quiet;
        EXPECT_EQ(RunGeomTool({"check", entry.path().string()}, out, err), 0) << entry.path() << err.str();
        ++files;
    }
    EXPECT_GE(files, 19);
}

TEST(GeomTool, RefusesBadArgumentsWithUsage) {
    TempDir dir("zov-geomtool");
    const std::string target = (dir / "x.pmdl").string();
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0}, {{"-h"}, 0}, {{"--bogus"}, 64}, {{"prim", "box", target, "abc"}, 64},
        {{"prim", "box", target, "1e9"}, 64}, {{"prim", "box", target, "--color", "1,2,3"}, 64},
        {{"prim", "cone", target}, 64}, {{"check", dir.Path().string()}, 66}, {{"tex", "missing.tga", target}, 66},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunGeomTool(c.args, out, err), c.code) << c.args[0];
        const std::string& usage = c.code == 0 ? out.str() : err.str();
        if (c.code != 66) {
            EXPECT_NE(usage.find("usage: geomtool"), std::string::npos);
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

} // namespace
