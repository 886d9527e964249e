#include "geometry/GeometryWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/PropertySet.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/RootNode.h"
#include "geometry/Animation.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/Model.h"

namespace {

class CTextOut {
public:
    void Line(int depth, const std::string& text) {
        mText.append(size_t(depth) * 2, ' ');
        mText += text;
        mText += '\n';
    }
    std::string& Text() { return mText; }

private:
    std::string mText;
};

std::string Num(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
    return buffer;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    // The reader knows one escape, the quote.
    for (char c : text) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Bool(bool on) { return on ? "TRUE" : "FALSE"; }

// "name [ a b c ... ]", wrapped every `per` values.
void List(CTextOut& out, int depth, const char* name, const std::vector<std::string>& values, size_t per) {
    if (values.empty()) return;
    out.Line(depth, std::string(name) + " [");
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        line += (line.empty() ? "" : " ") + values[i];
        if ((i + 1) % per == 0 || i + 1 == values.size()) {
            out.Line(depth + 1, line);
            line.clear();
        }
    }
    out.Line(depth, "]");
}

void WriteMaterial(CTextOut& out, int depth, const CMaterial& m, const std::string& prefix) {
    const uint32_t f = m.GetFlags();
    out.Line(depth, prefix + "Material {");
    out.Line(depth + 1, "unlit " + Bool(f & kMaterialUnlit) + " twosided " + Bool(f & kMaterialTwoSided) +
                            " additive " + Bool(f & kMaterialAdditive) + " alphaadditive " +
                            Bool(f & kMaterialAlphaAdditive));
    out.Line(depth + 1, "alphablended " + Bool(f & kMaterialAlphaBlended) + " fogged " + Bool(f & kMaterialFogged) +
                            " depthtested " + Bool(!(f & kMaterialNoDepthTest)));
    if (m.GetNumLayers()) {
        out.Line(depth + 1, "layers [");
        for (uint32_t i = 0; i < m.GetNumLayers(); ++i) {
            const CTextureLayer& l = *m.GetLayer(i);
            std::string line = "Layer {";
            if (!l.name.empty()) line += " texture " + Quote(l.name);
            line += " kind " + std::to_string(l.kind) + " channel " + std::to_string(l.channel) + " wrap " +
                    std::to_string(l.wrapS) + " " + std::to_string(l.wrapT) + " }";
            out.Line(depth + 2, line);
        }
        out.Line(depth + 1, "]");
    }
    out.Line(depth, "}");
}

void WriteMesh(CTextOut& out, int depth, const CAbsMesh& mesh, bool inlineMaterials, const std::string& prefix) {
    out.Line(depth, prefix + "Mesh {");
    out.Line(depth + 1, "planar " + Bool(mesh.GetFlags() & kMeshPlanar));
    const auto* resource = dynamic_cast<const CMesh*>(&mesh);
    if (mesh.GetNumSubMeshes()) out.Line(depth + 1, "submeshes [");
    for (uint32_t i = 0; i < mesh.GetNumSubMeshes(); ++i) {
        CAbsSubMesh* s = mesh.GetSubMesh(i);
        const int d = depth + 2;
        out.Line(d, "SubMesh {");
        if (const CMaterial* m = s->GetMaterial()) {
            std::string name = resource ? resource->GetMaterialName(i) : std::string();
            if (name.empty()) name = m->GetNameText();
            if (!inlineMaterials && !name.empty())
                out.Line(d + 1, "material " + Quote(name));
            else
                WriteMaterial(out, d + 1, *m, "material ");
        } else if (resource && !resource->GetMaterialName(i).empty()) {
            out.Line(d + 1, "material " + Quote(resource->GetMaterialName(i)));
        }
        out.Line(d + 1, "primitive " + std::to_string(s->GetPrimitiveType()));
        const uint32_t n = std::min(s->GetNumActiveVertices(), s->GetNumVertices());
        std::vector<std::string> values;
        const float* p = s->GetPositions();
        for (uint32_t k = 0; k < 3 * n; ++k) values.push_back(Num(p[k]));
        List(out, d + 1, "positions", values, 3);
        if (s->HasNormals()) {
            values.clear();
            for (uint32_t v = 0; v < n; ++v)
                for (int c = 0; c < 3; ++c) values.push_back(Num(s->GetNormal(v)[c]));
            List(out, d + 1, "normals", values, 3);
        }
        if (s->HasVertexColors()) {
            values.clear();
            for (uint32_t v = 0; v < n; ++v)
                for (int c = 0; c < 4; ++c) values.push_back(std::to_string((s->GetVertexColor(v) >> (8 * c)) & 0xFF));
            List(out, d + 1, "colors", values, 4);
        }
        for (uint32_t set = 0; set < s->GetNumTexCoordSets() && set < 2; ++set) {
            values.clear();
            const float* uv = s->GetTexCoords(set);
            for (uint32_t k = 0; k < 2 * n; ++k) values.push_back(Num(uv[k]));
            List(out, d + 1, set == 0 ? "uv0" : "uv1", values, 2);
        }
        const uint8_t kind = s->GetPrimitiveType();
        if (kind == kPrimTriangles || kind == kPrimLines) {
            const uint32_t per = kind == kPrimTriangles ? 3 : 2;
            const uint32_t count = std::min(s->GetNumActivePrimitives() * per, s->GetIndexCapacity());
            values.clear();
            const uint16_t* idx = s->GetIndices();
            for (uint32_t k = 0; k < count; ++k) values.push_back(std::to_string(idx[k]));
            List(out, d + 1, "indices", values, per);
        }
        out.Line(d + 1, "translucent " + Bool(s->HasVertexAlpha()) + " displaylist " +
                            Bool(s->IsDisplayListEnabled()));
        out.Line(d, "}");
    }
    if (mesh.GetNumSubMeshes()) out.Line(depth + 1, "]");
    out.Line(depth, "}");
}

void WriteUserData(CTextOut& out, int depth, const CSGNode& node) {
    CPropertySet* data = node.GetUserData();
    if (!data) return;
    CPropertyNameSet names;
    data->GetAllPropertyNames(names);
    std::vector<std::string> values;
    for (const std::string& name : names) {
        values.push_back(Quote(name));
        values.push_back(Quote(data->GetProperty(name).ToString()));
    }
    List(out, depth, "userdata", values, 2);
}

void WriteNode(CTextOut& out, int depth, const CSGNode& node, const CModel& model, bool packed,
               const std::string& prefix);

void WriteWorld(CTextOut& out, int depth, const CSGNode& node, const CModel& model) {
    const float* p = node.GetLocalPosition();
    out.Line(depth, "position " + Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]));
    const CMatrix3& r = node.GetLocalRotation();
    std::string rotation = "rotation";
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) rotation.append(" ").append(Num(r.m[row][col]));
    out.Line(depth, rotation);
    const float* s = node.GetLocalScale();
    out.Line(depth, "scale " + Num(s[0]) + " " + Num(s[1]) + " " + Num(s[2]));
    if (const std::string* animation = model.GetAnimationName(static_cast<const CWorldNode*>(&node)))
        out.Line(depth, "animation " + Quote(*animation));
    if (const std::string* object = model.GetObjectClass(&node)) out.Line(depth, "object " + Quote(*object));
}

void WriteNode(CTextOut& out, int depth, const CSGNode& node, const CModel& model, bool packed,
               const std::string& prefix) {
    const char* keyword = node.IsKindOf(CModelNode::kClassID)    ? "LODModel"
                          : node.IsKindOf(CCameraNode::kClassID) ? "Camera"
                          : node.IsKindOf(CWorldNode::kClassID)  ? "World"
                                                                 : "Root";
    out.Line(depth, prefix + keyword + " {");
    out.Line(depth + 1, "name " + Quote(node.GetName()));
    WriteUserData(out, depth + 1, node);
    if (node.IsKindOf(CWorldNode::kClassID)) WriteWorld(out, depth + 1, node, model);
    std::vector<const CSGNode*> levels;
    if (node.IsKindOf(CModelNode::kClassID)) {
        const auto& m = static_cast<const CModelNode&>(node);
        out.Line(depth + 1, "collidable " + Bool(m.GetFlags() & kModelNodeCollidable));
        if (!m.GetLODs().empty()) out.Line(depth + 1, "lods [");
        for (const CModelNode::SLOD& lod : m.GetLODs()) {
            levels.push_back(lod.node);
            out.Line(depth + 2, "Level {");
            out.Line(depth + 3, "name " + Quote(lod.node->GetName()) + " near " + Num(lod.nearDistance) + " far " +
                                    Num(lod.farDistance) + " flags " + std::to_string(lod.node->GetFlags()));
            const CAnimatedMesh* animated = lod.node->GetAnimatedMesh();
            const std::string* name = model.GetMeshName(lod.node);
            std::string meshName = name ? *name : std::string();
            if (meshName.empty() && animated->GetSourceMesh()) meshName = animated->GetSourceMesh()->GetNameText();
            if (!packed && !meshName.empty())
                out.Line(depth + 3, "mesh " + Quote(meshName));
            else if (const CMesh* source = animated->GetSourceMesh())
                WriteMesh(out, depth + 3, *source, packed, "mesh ");
            else
                WriteMesh(out, depth + 3, *animated, packed, "mesh ");
            out.Line(depth + 2, "}");
        }
        if (!m.GetLODs().empty()) out.Line(depth + 1, "]");
    }
    if (node.IsKindOf(CCameraNode::kClassID)) {
        const auto& c = static_cast<const CCameraNode&>(node);
        char fov[32];
        std::snprintf(fov, sizeof fov, "%.6g", double(c.GetFOV()) * 180.0 / 3.14159265358979);
        out.Line(depth + 1, std::string("fov ") + fov + " near " + Num(c.GetNearZ()) +
                                " far " + Num(c.GetFarZ()));
    }
    std::vector<const CSGNode*> children;
    if (const std::vector<CSGNode*>* list = node.GetChildren())
        for (const CSGNode* child : *list)
            if (std::find(levels.begin(), levels.end(), child) == levels.end()) children.push_back(child);
    if (!children.empty()) {
        out.Line(depth + 1, "children [");
        for (const CSGNode* child : children) WriteNode(out, depth + 2, *child, model, packed, "");
        out.Line(depth + 1, "]");
    }
    out.Line(depth, "}");
}

} // namespace

namespace MaterialWriter {
std::string Write(const CMaterial& material) {
    CTextOut out;
    WriteMaterial(out, 0, material, "");
    return std::move(out.Text());
}
} // namespace MaterialWriter

namespace MeshWriter {
std::string Write(const CAbsMesh& mesh, bool inlineMaterials) {
    CTextOut out;
    WriteMesh(out, 0, mesh, inlineMaterials, "");
    return std::move(out.Text());
}
} // namespace MeshWriter

namespace ModelWriter {
std::string Write(const CModel& model, bool packed) {
    CTextOut out;
    out.Line(0, "Model {");
    if (model.GetRoot()) WriteNode(out, 1, *model.GetRoot(), model, packed, "root ");
    out.Line(0, "}");
    return std::move(out.Text());
}
} // namespace ModelWriter

namespace AnimationWriter {
std::string Write(const CAnimationRes& animation) {
    CTextOut out;
    out.Line(0, "Animation {");
    if (!animation.GetAnimations().empty()) out.Line(1, "clips [");
    for (const CAnimation& clip : animation.GetAnimations())
        out.Line(2, "Clip { name " + Quote(clip.name) + " start " + Num(clip.start) + " end " + Num(clip.end) +
                        " loop " + Bool(clip.looping) + " autostart " + Bool(clip.autoStart) + " }");
    if (!animation.GetAnimations().empty()) out.Line(1, "]");
    if (!animation.GetTracks().empty()) out.Line(1, "tracks [");
    for (const CAnimationTrack& track : animation.GetTracks()) {
        out.Line(2, "Track {");
        out.Line(3, "node " + Quote(track.node));
        std::vector<std::string> values;
        for (float t : track.times) values.push_back(Num(t));
        List(out, 3, "times", values, 8);
        values.clear();
        for (const CVector3& p : track.positions)
            for (float v : {p.x, p.y, p.z}) values.push_back(Num(v));
        List(out, 3, "positions", values, 3);
        values.clear();
        for (const CQuaternion& q : track.rotations)
            for (float v : {q.w, q.x, q.y, q.z}) values.push_back(Num(v));
        List(out, 3, "rotations", values, 4);
        out.Line(2, "}");
    }
    if (!animation.GetTracks().empty()) out.Line(1, "]");
    out.Line(0, "}");
    return std::move(out.Text());
}
} // namespace AnimationWriter
