#include "geometry/GeometryReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/PropertySet.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/RootNode.h"
#include "engine3d/Texture.h"
#include "geometry/Animation.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/Model.h"
#include "geometry/ResourceRefs.h"
#include "storage/VRMLGenerator.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"
#include "storage/VrmlParseTree.h"

namespace GeometryReader {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// --- Field access (the checks have made every read below safe) ---

const CVrmlField* Field(const CVrmlNode& node, const char* name) { return node.FindField(name); }

bool Flag(const CVrmlNode& node, const char* name, bool fallback) {
    const CVrmlField* f = Field(node, name);
    return f ? f->GetBool() : fallback;
}

float Number(const CVrmlNode& node, const char* name, float fallback) {
    const CVrmlField* f = Field(node, name);
    return f && f->GetKind() == kVrmlFieldNumber && f->GetValueCount() ? f->GetFloat() : fallback;
}

std::vector<float> Numbers(const CVrmlNode& node, const char* name) {
    const CVrmlField* f = Field(node, name);
    if (!f) return {};
    const std::span<const float> numbers = f->GetFloats();
    return std::vector<float>(numbers.begin(), numbers.end());
}

std::string Text(const CVrmlNode& node, const char* name) {
    const CVrmlField* f = Field(node, name);
    return f && f->GetKind() == kVrmlFieldString ? f->GetString() : std::string();
}

std::vector<const CVrmlNode*> Nodes(const CVrmlNode& node, const char* name) {
    std::vector<const CVrmlNode*> out;
    const CVrmlField* f = Field(node, name);
    if (f && f->GetKind() == kVrmlFieldNode)
        for (const CVrmlValue& v : f->GetValues()) out.push_back(v.pNode);
    return out;
}

// --- Checks: each answers the reason, empty when sound ---

std::string Kind(const CVrmlNode& node, const char* name, uint8_t kind, const char* what) {
    const CVrmlField* f = Field(node, name);
    if (f && f->GetKind() != kind) return std::string(name) + ": expected " + what;
    return {};
}

std::string CheckCount(const CVrmlNode& node, const char* name, size_t count) {
    if (std::string why = Kind(node, name, kVrmlFieldNumber, "numbers"); !why.empty()) return why;
    const CVrmlField* f = Field(node, name);
    if (f && f->GetValueCount() != count)
        return std::string(name) + ": " + std::to_string(f->GetValueCount()) + " numbers where " +
               std::to_string(count) + " belong";
    for (float v : Numbers(node, name))
        if (!std::isfinite(v)) return std::string(name) + ": not a finite number";
    return {};
}

bool IsWhole(float v, float lo, float hi) { return std::isfinite(v) && v == std::floor(v) && v >= lo && v <= hi; }

std::string CheckWhole(const CVrmlNode& node, const char* name, float lo, float hi) {
    if (std::string why = CheckCount(node, name, Field(node, name) ? 1 : 0); !why.empty()) return why;
    if (Field(node, name) && !IsWhole(Number(node, name, 0), lo, hi))
        return std::string(name) + ": not a whole number in " + std::to_string(int(lo)) + ".." +
               std::to_string(int(hi));
    return {};
}

std::string CheckBools(const CVrmlNode& node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (std::string why = Kind(node, name, kVrmlFieldBool, "TRUE or FALSE"); !why.empty()) return why;
    return {};
}

std::string CheckFinite(const CVrmlNode& node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (Field(node, name))
            if (std::string why = CheckCount(node, name, 1); !why.empty()) return why;
    return {};
}

std::string Keyword(const CVrmlNode& node, const char* expected) {
    if (node.GetTypeName() != expected) return "unknown node keyword " + node.GetTypeName();
    return {};
}

// A list of nodes of one keyword; each is checked by check.
template <class Check>
std::string CheckNodeList(const CVrmlNode& node, const char* name, const char* keyword, Check check) {
    if (std::string why = Kind(node, name, kVrmlFieldNode, "nodes"); !why.empty()) return why;
    size_t i = 0;
    for (const CVrmlNode* child : Nodes(node, name)) {
        std::string why = Keyword(*child, keyword);
        if (why.empty()) why = check(*child);
        if (!why.empty()) return std::string(name) + " " + std::to_string(i) + ": " + why;
        ++i;
    }
    return {};
}

std::string CheckLayer(const CVrmlNode& layer) {
    if (std::string why = Kind(layer, "texture", kVrmlFieldString, "a name"); !why.empty()) return why;
    if (std::string why = CheckWhole(layer, "kind", 0, 255); !why.empty()) return why;
    if (std::string why = CheckWhole(layer, "channel", 0, 1); !why.empty()) return why;
    if (Field(layer, "wrap")) {
        if (std::string why = CheckCount(layer, "wrap", 2); !why.empty()) return why;
        for (float v : Numbers(layer, "wrap"))
            if (!IsWhole(v, 0, 1)) return "wrap: 0 (repeat) or 1 (clamp)";
    }
    return {};
}

// A field naming a resource or holding one inline node of the keyword.
template <class Check>
std::string CheckNamedOrInline(const CVrmlNode& node, const char* name, const char* keyword, Check check) {
    const CVrmlField* f = Field(node, name);
    if (!f || f->GetKind() == kVrmlFieldString) return {};
    if (f->GetKind() != kVrmlFieldNode || f->GetValueCount() != 1)
        return std::string(name) + ": expected a name or one node";
    std::string why = Keyword(*f->GetNode(0), keyword);
    if (why.empty()) why = check(*f->GetNode(0));
    return why.empty() ? why : std::string(name) + ": " + why;
}

std::string CheckSubMesh(const CVrmlNode& sub) {
    if (std::string why = CheckWhole(sub, "primitive", 0, 3); !why.empty()) return why;
    const uint8_t primitive = static_cast<uint8_t>(Number(sub, "primitive", 0));
    const CVrmlField* positions = Field(sub, "positions");
    if (!positions) return "positions missing";
    if (std::string why = Kind(sub, "positions", kVrmlFieldNumber, "numbers"); !why.empty()) return why;
    const size_t count = positions->GetValueCount();
    if (count % 3 != 0) return "positions: " + std::to_string(count) + " numbers, not a multiple of 3";
    const size_t vertices = count / 3;
    if (vertices > CAbsSubMesh::kMaxVertices)
        return std::to_string(vertices) + " vertices (at most " + std::to_string(CAbsSubMesh::kMaxVertices) + ")";
    if (std::string why = CheckCount(sub, "positions", count); !why.empty()) return why;
    if (Field(sub, "normals"))
        if (std::string why = CheckCount(sub, "normals", 3 * vertices); !why.empty()) return why;
    if (Field(sub, "colors")) {
        if (std::string why = CheckCount(sub, "colors", 4 * vertices); !why.empty()) return why;
        for (float v : Numbers(sub, "colors"))
            if (!IsWhole(v, 0, 255)) return "colors: components are whole numbers 0..255";
    }
    if (Field(sub, "uv1") && !Field(sub, "uv0")) return "uv1 without uv0";
    for (const char* set : {"uv0", "uv1"})
        if (Field(sub, set))
            if (std::string why = CheckCount(sub, set, 2 * vertices); !why.empty()) return why;
    if (const CVrmlField* indices = Field(sub, "indices")) {
        if (primitive >= kPrimPoints) return "indices on a point or sprite sub-mesh";
        if (std::string why = Kind(sub, "indices", kVrmlFieldNumber, "numbers"); !why.empty()) return why;
        const size_t per = primitive == kPrimTriangles ? 3 : 2;
        if (indices->GetValueCount() % per != 0)
            return "indices: " + std::to_string(indices->GetValueCount()) + " numbers, not a multiple of " +
                   std::to_string(per);
        for (float v : Numbers(sub, "indices"))
            if (!IsWhole(v, 0, float(vertices) - 1))
                return "index " + std::to_string(v) + " out of range (" + std::to_string(vertices) + " vertices)";
    }
    if (std::string why = CheckBools(sub, {"translucent", "displaylist"}); !why.empty()) return why;
    return CheckNamedOrInline(sub, "material", "material", CheckMaterial);
}

std::string CheckNodeCommon(const CVrmlNode& node) {
    if (std::string why = Kind(node, "name", kVrmlFieldString, "a name"); !why.empty()) return why;
    if (const CVrmlField* f = Field(node, "userdata")) {
        if (f->GetKind() != kVrmlFieldString || f->GetStrings().size() % 2 != 0)
            return "userdata: expected key/value string pairs";
    }
    return {};
}

std::string CheckSceneNode(const CVrmlNode& node);

std::string CheckWorldFields(const CVrmlNode& node) {
    if (std::string why = CheckCount(node, "position", Field(node, "position") ? 3 : 0); !why.empty()) return why;
    if (std::string why = CheckCount(node, "rotation", Field(node, "rotation") ? 9 : 0); !why.empty()) return why;
    if (std::string why = CheckCount(node, "scale", Field(node, "scale") ? 3 : 0); !why.empty()) return why;
    if (std::string why = Kind(node, "animation", kVrmlFieldString, "a name"); !why.empty()) return why;
    if (std::string why = Kind(node, "object", kVrmlFieldString, "a class name"); !why.empty()) return why;
    const std::string object = Text(node, "object");
    if (!object.empty() && CModel::CheckObjectClass(object) == CModel::kClassNotSceneObject)
        return "object class " + object + " does not derive from CSGGameObject";
    return {};
}

std::string CheckLevel(const CVrmlNode& level) {
    if (std::string why = Kind(level, "name", kVrmlFieldString, "a name"); !why.empty()) return why;
    if (std::string why = CheckFinite(level, {"near", "far"}); !why.empty()) return why;
    if (std::string why = CheckWhole(level, "flags", 0, 255); !why.empty()) return why;
    if (!Field(level, "mesh")) return "mesh missing";
    return CheckNamedOrInline(level, "mesh", "mesh", CheckMesh);
}

std::string CheckSceneNode(const CVrmlNode& node) {
    const std::string& keyword = node.GetTypeName();
    const bool world = keyword == "world" || keyword == "lodmodel" || keyword == "camera";
    if (!world && keyword != "root") return "unknown node keyword " + keyword;
    if (std::string why = CheckNodeCommon(node); !why.empty()) return keyword + ": " + why;
    if (world) {
        if (std::string why = CheckWorldFields(node); !why.empty()) return keyword + ": " + why;
    } else {
        for (const char* name : {"position", "rotation", "scale", "animation", "object"})
            if (Field(node, name)) return std::string("root: ") + name + " does not belong to a root node";
    }
    if (keyword == "lodmodel") {
        if (std::string why = CheckBools(node, {"collidable"}); !why.empty()) return keyword + ": " + why;
        if (std::string why = CheckNodeList(node, "lods", "level", CheckLevel); !why.empty())
            return keyword + ": " + why;
    }
    if (keyword == "camera")
        if (std::string why = CheckFinite(node, {"fov", "near", "far"}); !why.empty()) return keyword + ": " + why;
    if (std::string why = Kind(node, "children", kVrmlFieldNode, "nodes"); !why.empty()) return keyword + ": " + why;
    for (const CVrmlNode* child : Nodes(node, "children"))
        if (std::string why = CheckSceneNode(*child); !why.empty()) return keyword + " children: " + why;
    return {};
}


std::string CheckClip(const CVrmlNode& clip) {
    if (std::string why = Kind(clip, "name", kVrmlFieldString, "a name"); !why.empty()) return why;
    if (!Field(clip, "name")) return "name missing";
    if (std::string why = CheckFinite(clip, {"start", "end"}); !why.empty()) return why;
    if (std::string why = CheckBools(clip, {"loop", "autostart"}); !why.empty()) return why;
    if (Number(clip, "end", 0) < Number(clip, "start", 0)) return "end before start";
    return {};
}

std::string CheckTrack(const CVrmlNode& track) {
    if (std::string why = Kind(track, "node", kVrmlFieldString, "a name"); !why.empty()) return why;
    const CVrmlField* times = Field(track, "times");
    if (!times) return "times missing";
    if (std::string why = CheckCount(track, "times", times->GetValueCount()); !why.empty()) return why;
    const std::vector<float> t = Numbers(track, "times");
    for (size_t i = 1; i < t.size(); ++i)
        if (!(t[i] > t[i - 1])) return "times: not ascending";
    if (Field(track, "positions"))
        if (std::string why = CheckCount(track, "positions", 3 * t.size()); !why.empty()) return why;
    if (Field(track, "rotations"))
        if (std::string why = CheckCount(track, "rotations", 4 * t.size()); !why.empty()) return why;
    return {};
}

// --- Building (after the checks) ---

CTexture* AcquireTexture(const std::string& name, CPackage* package, const std::string& file) {
    CResource* found = nullptr;
    if (AcquireNamedResource(name, CTexture::kResType, package, found) != 0) {
        Log(kLogWarning, "%s: texture %s not found", file.c_str(), name.c_str());
        return nullptr;
    }
    return static_cast<CTexture*>(found);
}

void BuildMaterial(const CVrmlNode& node, CMaterial& material, CPackage* package, const std::string& file) {
    material.SetUnlit(Flag(node, "unlit", false));
    material.SetTwoSided(Flag(node, "twosided", false));
    material.SetAdditive(Flag(node, "additive", false));
    material.SetAlphaAdditive(Flag(node, "alphaadditive", false));
    material.SetAlphaBlended(Flag(node, "alphablended", false));
    material.SetFogged(Flag(node, "fogged", false));
    material.SetDepthTested(Flag(node, "depthtested", true));
    for (const CVrmlNode* l : Nodes(node, "layers")) {
        CTextureLayer layer;
        layer.name = Text(*l, "texture");
        layer.kind = static_cast<uint8_t>(Number(*l, "kind", 0));
        layer.channel = static_cast<uint8_t>(Number(*l, "channel", 0));
        const std::vector<float> wrap = Numbers(*l, "wrap");
        if (wrap.size() == 2) {
            layer.wrapS = static_cast<uint8_t>(wrap[0]);
            layer.wrapT = static_cast<uint8_t>(wrap[1]);
        }
        if (!layer.name.empty()) layer.texture = AcquireTexture(layer.name, package, file);
        material.AddLayer(layer);
        CResource* own = layer.texture;
        GiveBackResource(own); // AddLayer took the material's reference
    }
    material.UpdateRenderSetup();
}

CMaterial* AcquireMaterial(const std::string& name, CPackage* package, const std::string& file) {
    CResource* found = nullptr;
    if (AcquireNamedResource(name, CMaterial::kResType, package, found) != 0) {
        Log(kLogWarning, "%s: material %s not found", file.c_str(), name.c_str());
        return nullptr;
    }
    return static_cast<CMaterial*>(found);
}

void BuildMesh(const CVrmlNode& node, CMesh& mesh, CPackage* package, const std::string& file) {
    mesh.SetFlags(Flag(node, "planar", false) ? kMeshPlanar : 0);
    for (const CVrmlNode* sn : Nodes(node, "submeshes")) {
        const uint32_t index = mesh.GetNumSubMeshes();
        CAbsSubMesh* s = mesh.AddSubMesh();
        s->SetPrimitiveType(static_cast<uint8_t>(Number(*sn, "primitive", 0)));
        const std::vector<float> positions = Numbers(*sn, "positions");
        const uint32_t n = static_cast<uint32_t>(positions.size() / 3);
        for (uint32_t v = 0; v < n; ++v) s->AddVertex(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
        if (Field(*sn, "normals")) {
            const std::vector<float> normals = Numbers(*sn, "normals");
            s->SetHasNormals(true);
            for (uint32_t v = 0; v < n; ++v)
                s->SetNormal(v, CVector3(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]));
        }
        if (Field(*sn, "colors")) {
            const std::vector<float> colours = Numbers(*sn, "colors");
            s->EnableVertexColors(true);
            for (uint32_t v = 0; v < n; ++v) {
                uint32_t word = 0;
                for (int c = 0; c < 4; ++c) word |= uint32_t(colours[4 * v + c]) << (8 * c);
                s->SetVertexColor(v, word);
            }
        }
        for (const char* set : {"uv0", "uv1"}) {
            if (!Field(*sn, set)) continue;
            const std::vector<float> uv = Numbers(*sn, set);
            const uint32_t index = s->AddTexCoordSet();
            for (uint32_t v = 0; v < n; ++v) s->SetTexCoord(v, index, uv[2 * v], uv[2 * v + 1]);
        }
        const std::vector<float> indices = Numbers(*sn, "indices");
        if (s->GetPrimitiveType() == kPrimTriangles) {
            s->SetIndexCapacity(static_cast<uint32_t>(indices.size()));
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                s->AddTriangle(uint16_t(indices[i]), uint16_t(indices[i + 1]), uint16_t(indices[i + 2]));
        } else if (s->GetPrimitiveType() == kPrimLines) {
            s->SetIndexCapacity(static_cast<uint32_t>(indices.size()));
            for (size_t i = 0; i + 1 < indices.size(); i += 2) s->AddLine(uint16_t(indices[i]), uint16_t(indices[i + 1]));
        }
        s->SetVertexAlpha(Flag(*sn, "translucent", false));
        s->SetDisplayListEnabled(Flag(*sn, "displaylist", false));
        if (const CVrmlField* m = Field(*sn, "material")) {
            if (m->GetKind() == kVrmlFieldString) {
                mesh.SetMaterialName(index, m->GetString());
                CMaterial* material = AcquireMaterial(m->GetString(), package, file);
                s->SetMaterial(material);
                GiveBack(material);
            } else {
                auto* material = new CMaterial;
                BuildMaterial(*m->GetNode(0), *material, package, file);
                s->SetMaterial(material);
            }
        }
    }
}

struct SModelBuild {
    CModel& model;
    CPackage* package;
    const std::string& file;
    std::vector<std::pair<const CSGNode*, std::string>> classes;
    std::vector<std::pair<const CMeshNode*, std::string>> meshNames;
    std::vector<std::pair<const CWorldNode*, std::string>> animationNames;
};

void BuildWorldFields(const CVrmlNode& node, CWorldNode& world, SModelBuild& build) {
    CVector3 v;
    if (const CVrmlField* f = Field(node, "position"); f && f->GetVec3f(v) == 0) world.SetLocalPosition(v);
    const std::vector<float> r = Numbers(node, "rotation");
    if (r.size() == 9) {
        CMatrix3 m;
        m.Set(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
        world.SetLocalRotation(m);
    }
    if (const CVrmlField* f = Field(node, "scale"); f && f->GetVec3f(v) == 0) world.SetScale(v);
    const std::string animation = Text(node, "animation");
    if (!animation.empty()) {
        build.animationNames.emplace_back(&world, animation);
        CResource* found = nullptr;
        if (AcquireNamedResource(animation, CAnimationRes::kResType, build.package, found) == 0) {
            world.SetAnimation(static_cast<CAnimationRes*>(found));
            GiveBackResource(found); // the node took its own
        } else {
            Log(kLogWarning, "%s: animation %s is not available; the model loads without it", build.file.c_str(),
                animation.c_str());
        }
    }
    const std::string object = Text(node, "object");
    if (!object.empty()) build.classes.emplace_back(&world, object);
}

CMeshNode* BuildLevel(const CVrmlNode& level, SModelBuild& build) {
    auto* meshNode = new CMeshNode;
    meshNode->SetName(Text(level, "name"));
    meshNode->SetFlags(static_cast<uint8_t>(Number(level, "flags", 0)));
    const CVrmlField* m = Field(level, "mesh");
    if (m->GetKind() == kVrmlFieldString) {
        build.meshNames.emplace_back(meshNode, m->GetString());
        CResource* found = nullptr;
        if (AcquireNamedResource(m->GetString(), CMesh::kResType, build.package, found) == 0) {
            meshNode->GetAnimatedMesh()->InitFromSource(*static_cast<CMesh*>(found));
            GiveBackResource(found);
        } else {
            Log(kLogWarning, "%s: mesh %s not found", build.file.c_str(), m->GetString().c_str());
        }
    } else {
        auto* mesh = new CMesh;
        BuildMesh(*m->GetNode(0), *mesh, build.package, build.file);
        meshNode->GetAnimatedMesh()->InitFromSource(*mesh); // the node now holds the mesh
    }
    meshNode->UpdateRadiusFromMesh();
    return meshNode;
}

CSGNode* BuildSceneNode(const CVrmlNode& node, SModelBuild& build) {
    const std::string& keyword = node.GetTypeName();
    CSGNode* made = nullptr;
    if (keyword == "root") {
        made = new CRootNode;
    } else if (keyword == "camera") {
        auto* camera = new CCameraNode;
        camera->SetFOV(Number(node, "fov", CCameraNode::kDefaultFOV / kDegreesToRadians) * kDegreesToRadians);
        camera->SetNearZ(Number(node, "near", CCameraNode::kDefaultNearZ));
        camera->SetFarZ(Number(node, "far", CCameraNode::kDefaultFarZ));
        made = camera;
    } else if (keyword == "lodmodel") {
        auto* model = new CModelNode;
        uint8_t flags = Flag(node, "collidable", false) ? kModelNodeCollidable : 0;
        for (const CVrmlNode* level : Nodes(node, "lods"))
            model->AddLODChild(BuildLevel(*level, build), Number(*level, "near", 0), Number(*level, "far", 0));
        if (const CVrmlField* f = Field(node, "userdata")) {
            const auto pairs = f->GetStrings();
            for (size_t i = 0; i + 1 < pairs.size(); i += 2)
                if (pairs[i] == "sprite" && (NormalizedKey(pairs[i + 1]) == "true" || pairs[i + 1] == "1"))
                    flags |= kModelNodeSprite;
        }
        model->SetFlags(flags);
        made = model;
    } else {
        made = new CWorldNode;
    }
    made->SetName(Text(node, "name"));
    if (const CVrmlField* f = Field(node, "userdata")) {
        const auto strings = f->GetStrings();
        for (size_t i = 0; i + 1 < strings.size(); i += 2)
            made->EnsureUserData().SetProperty(strings[i], CValue(strings[i + 1]));
    }
    if (made->IsKindOf(CWorldNode::kClassID)) BuildWorldFields(node, *static_cast<CWorldNode*>(made), build);
    for (const CVrmlNode* child : Nodes(node, "children")) made->AddChild(BuildSceneNode(*child, build));
    return made;
}

// The one top-level node of the item, checked; null with the reason logged.
const CVrmlNode* ReadTopNode(CStorage& item, CVrmlParseTree& tree, const char* keyword,
                             std::string (*check)(const CVrmlNode&), const std::string& file) {
    std::string why;
    if (CVRMLGenerator::ReadTree(item, tree) != 0) why = "syntax error";
    else if (tree.GetNodes().size() != 1) why = "expected one " + std::string(keyword) + " node";
    else if (!(why = Keyword(*tree.GetNodes()[0], keyword)).empty()) {
    } else {
        why = check(*tree.GetNodes()[0]);
    }
    if (why.empty()) return tree.GetNodes()[0];
    Log(kLogError, "%s: %s", file.c_str(), why.c_str());
    return nullptr;
}

} // namespace

std::string CheckMaterial(const CVrmlNode& node) {
    if (std::string why = CheckBools(node, {"unlit", "twosided", "additive", "alphaadditive", "alphablended",
                                            "fogged", "depthtested"});
        !why.empty())
        return why;
    return CheckNodeList(node, "layers", "layer", CheckLayer);
}

std::string CheckMesh(const CVrmlNode& node) {
    if (std::string why = CheckBools(node, {"planar"}); !why.empty()) return why;
    return CheckNodeList(node, "submeshes", "submesh", CheckSubMesh);
}

std::string CheckModel(const CVrmlNode& node) {
    const CVrmlField* root = Field(node, "root");
    if (!root) return "root missing";
    if (root->GetKind() != kVrmlFieldNode || root->GetValueCount() != 1) return "root: expected one node";
    const std::string& keyword = root->GetNode(0)->GetTypeName();
    if (keyword == "root") return "root: must be a World, LODModel or Camera node";
    return CheckSceneNode(*root->GetNode(0));
}

std::string CheckAnimation(const CVrmlNode& node) {
    if (std::string why = CheckNodeList(node, "clips", "clip", CheckClip); !why.empty()) return why;
    return CheckNodeList(node, "tracks", "track", CheckTrack);
}

namespace {
// Reads, checks and (when sound) builds one file into the resource.
template <class T, class Build>
int32_t ReadFile(CStorage& item, T& resource, const char* keyword, std::string (*check)(const CVrmlNode&),
                 Build build) {
    CVrmlParseTree tree;
    const std::string file = resource.GetNameText();
    const CVrmlNode* node = ReadTopNode(item, tree, keyword, check, file);
    if (!node) return 1;
    build(*node, file);
    return 0;
}

void BuildModel(const CVrmlNode& node, CModel& model, CPackage* package, const std::string& file) {
    SModelBuild build{model, package, file, {}, {}, {}};
    CSGNode* root = BuildSceneNode(*Field(node, "root")->GetNode(0), build);
    model.SetRoot(static_cast<CWorldNode*>(root));
    for (const auto& [prototype, className] : build.classes) model.SetObjectClass(prototype, className);
    for (const auto& [meshNode, name] : build.meshNames) model.SetMeshName(meshNode, name);
    for (const auto& [world, name] : build.animationNames) model.SetAnimationName(world, name);
}
void BuildAnimation(const CVrmlNode& node, CAnimationRes& animation) {
    for (const CVrmlNode* c : Nodes(node, "clips")) {
        CAnimation clip;
        clip.name = Text(*c, "name");
        clip.start = Number(*c, "start", 0);
        clip.end = Number(*c, "end", clip.start);
        clip.looping = Flag(*c, "loop", false) ? 1 : 0;
        clip.autoStart = Flag(*c, "autostart", false) ? 1 : 0;
        animation.AddAnimation(clip);
    }
    for (const CVrmlNode* t : Nodes(node, "tracks")) {
        CAnimationTrack track;
        track.node = Text(*t, "node");
        track.times = Numbers(*t, "times");
        const std::vector<float> p = Numbers(*t, "positions");
        for (size_t i = 0; i + 2 < p.size(); i += 3) track.positions.emplace_back(p[i], p[i + 1], p[i + 2]);
        const std::vector<float> r = Numbers(*t, "rotations");
        // A zero rotation key means no turn: Normalize makes it the identity.
        // Keys are first scaled by their largest component, so that a long
        // one cannot overflow its length to infinity and collapse to zero.
        for (size_t i = 0; i + 3 < r.size(); i += 4) {
            float largest = 0.0f;
            for (size_t c = 0; c < 4; ++c) largest = std::max(largest, std::fabs(r[i + c]));
            const float scale = largest > 0.0f ? 1.0f / largest : 0.0f;
            track.rotations.push_back(CQuaternion::Normalize(
                CQuaternion(r[i] * scale, r[i + 1] * scale, r[i + 2] * scale, r[i + 3] * scale)));
        }
        animation.AddTrack(std::move(track));
    }
}
} // namespace

int32_t ReadMaterialFile(CStorage& item, CMaterial& material, CPackage* package) {
    return ReadFile(item, material, "material", CheckMaterial, [&](const CVrmlNode& node, const std::string& file) {
        BuildMaterial(node, material, package, file);
    });
}

int32_t ReadMeshFile(CStorage& item, CMesh& mesh, CPackage* package) {
    return ReadFile(item, mesh, "mesh", CheckMesh,
                    [&](const CVrmlNode& node, const std::string& file) { BuildMesh(node, mesh, package, file); });
}

int32_t ReadModelFile(CStorage& item, CModel& model, CPackage* package) {
    return ReadFile(item, model, "model", CheckModel,
                    [&](const CVrmlNode& node, const std::string& file) { BuildModel(node, model, package, file); });
}

int32_t ReadAnimationFile(CStorage& item, CAnimationRes& animation) {
    return ReadFile(item, animation, "animation", CheckAnimation,
                    [&](const CVrmlNode& node, const std::string&) { BuildAnimation(node, animation); });
}

} // namespace GeometryReader
