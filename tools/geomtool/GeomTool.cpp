#include "geomtool/GeomTool.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "core/Log.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Texture.h"
#include "gl/TgaWriter.h"
#include "geometry/Animation.h"
#include "geometry/GeometryReader.h"
#include "geometry/GeometryWriter.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/Model.h"
#include "geomtool/GeomToolArgs.h"
#include "storage/MemoryStore.h"

namespace {

const char* const kUsage =
    "usage: geomtool obj2pmdl <in.obj> <out.pmdl> [--scale S] [--collide] [--flat]\n"
    "       geomtool obj2mdl  <in.obj> <out.mdl>  [--scale S] [--collide] [--flat]\n"
    "       geomtool prim box|sphere|quad|plane|fighter <out.pmdl> [size...] [--color r,g,b,a] [--texture NAME]\n"
    "                     [--animation NAME.ani] [--offset x,y,z] [--node NAME,CLASS,x,y,z]...\n"
    "                     [--accent r,g,b,a]\n"
    "       geomtool tex <in.tga> <out.tex>\n"
    "       geomtool check <file>\n"
    "prim fighter x y z: a fighter within that box, its nose along +y in the --accent colour (fighter only);\n"
    "its hit volume, bounds and bounding sphere are the box's.\n"
    "obj2mdl also writes <name>.msh and <name>.mtl (<name>_<n>.mtl for several) beside the model.\n"
    "Every file written is read back and checked before the command succeeds. check also checks the\n"
    "meshes, materials, textures and animations a file names that lie beside it; the others are\n"
    "looked up in the packs when the game runs.\n";

// --- Files: reading whole, and the all-or-nothing output writer ---

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": not a readable file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = path + ": read failed";
        return false;
    }
    bytes = text.str();
    return true;
}

// Written to a temporary file beside the target, renamed over it only after
// every write and the close succeeded.
std::string Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext.empty() ? ext : ext.substr(1);
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// --- Building models in code ---

CMaterial* MakeMaterial(const std::string& texture) {
    auto* material = new CMaterial;
    if (!texture.empty()) {
        CTextureLayer layer;
        layer.name = texture;
        layer.wrapS = layer.wrapT = 0;
        material->AddLayer(layer);
    }
    material->SetFogged(true);
    material->UpdateRenderSetup();
    return material;
}

// World root named after the model, holding one collidable LOD model whose
// single level (height probes and collision) draws the mesh.
CModel* WrapMesh(CMesh* mesh, const std::string& name, bool collide, bool flat) {
    auto* root = new CWorldNode;
    root->SetName(name);
    auto* model = new CModelNode;
    model->SetName("hull");
    model->SetFlags(collide ? kModelNodeCollidable : 0);
    auto* level = new CMeshNode;
    level->SetName("mesh");
    level->SetFlags(static_cast<uint8_t>((collide ? kMeshNodeHeightProbes | kMeshNodeCollidable : 0) |
                                         (flat ? kMeshNodeFlatPath : 0)));
    level->GetAnimatedMesh()->InitFromSource(*mesh);
    level->UpdateRadiusFromMesh();
    model->AddLODChild(level, 0, 0);
    root->AddChild(model);
    auto* result = new CModel(CModel::kResTypePackedModel);
    result->SetRoot(root);
    return result;
}

struct SVertex {
    CVector3 p, n;
    float u, v;
};

void AddQuad(CAbsSubMesh* s, const SVertex (&q)[4]) {
    const uint16_t base = static_cast<uint16_t>(s->GetNumActiveVertices());
    for (const SVertex& v : q) {
        const int32_t i = s->AddVertex(v.p);
        s->SetNormal(static_cast<uint32_t>(i), v.n);
        s->SetTexCoord(static_cast<uint32_t>(i), 0, v.u, v.v);
    }
    s->AddTriangle(base, uint16_t(base + 1), uint16_t(base + 2));
    s->AddTriangle(base, uint16_t(base + 2), uint16_t(base + 3));
}

void BuildBox(CAbsSubMesh* s, float x, float y, float z, const CVector3& offset) {
    const float hx = x / 2, hy = y / 2, hz = z / 2;
    // Each face: normal, then two axes spanning it (counter-clockwise seen from outside).
    const CVector3 faces[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const auto& f : faces) {
        auto at = [&](float a, float b) {
            const CVector3 p = f[0] + f[1] * a + f[2] * b;
            return CVector3(p.x * hx, p.y * hy, p.z * hz) + offset;
        };
        const SVertex q[4] = {{at(-1, -1), f[0], 0, 1}, {at(1, -1), f[0], 1, 1}, {at(1, 1), f[0], 1, 0},
                              {at(-1, 1), f[0], 0, 0}};
        AddQuad(s, q);
    }
}

void BuildSphere(CAbsSubMesh* s, float r, const CVector3& offset) {
    const int rings = 8, segments = 12;
    const float pi = 3.14159265f;
    for (int i = 0; i <= rings; ++i) {
        const float theta = pi * float(i) / rings;
        for (int j = 0; j <= segments; ++j) {
            const float phi = 2 * pi * float(j) / segments;
            const CVector3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            const int32_t v = s->AddVertex(n * r + offset);
            s->SetNormal(uint32_t(v), n);
            s->SetTexCoord(uint32_t(v), 0, float(j) / segments, float(i) / rings);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint16_t a = uint16_t(i * (segments + 1) + j), b = uint16_t(a + segments + 1);
            s->AddTriangle(a, b, uint16_t(a + 1));
            s->AddTriangle(uint16_t(a + 1), b, uint16_t(b + 1));
        }
}

// A flat face of a convex piece: the polygon's corners in order, either way
// round; it is turned to face away from the piece's centre, fanned into
// triangles and coloured.
void AddConvexFace(CAbsSubMesh* s, const std::vector<CVector3>& corners, const CVector3& pieceCentre,
                   uint32_t colour) {
    CVector3 normal, centre;
    for (size_t i = 0; i < corners.size(); ++i) {
        const CVector3& a = corners[i];
        const CVector3& b = corners[(i + 1) % corners.size()];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
        centre = centre + a;
    }
    centre = centre * (1.0f / float(corners.size()));
    const bool reversed = CVector3::Dot(normal, centre - pieceCentre) < 0;
    if (reversed) normal = normal * -1.0f;
    normal.Normalize();
    const uint16_t base = static_cast<uint16_t>(s->GetNumActiveVertices());
    for (size_t i = 0; i < corners.size(); ++i) {
        const CVector3& p = corners[reversed ? corners.size() - 1 - i : i];
        const uint32_t v = uint32_t(s->AddVertex(p));
        s->SetNormal(v, normal);
        s->SetTexCoord(v, 0, 0, 0);
        s->SetVertexColor(v, colour);
    }
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        s->AddTriangle(base, uint16_t(base + i), uint16_t(base + i + 1));
}

// A convex polygon of the plane of two axes through the origin, given as
// (a, b) pairs, made a slab between w0 and w1 along the third: its two
// faces and its sides.
void AddSlab(CAbsSubMesh* s, const CVector3& origin, const std::vector<std::pair<float, float>>& outline,
             const CVector3& axisA, const CVector3& axisB, const CVector3& axisW, float w0, float w1,
             uint32_t colour) {
    std::vector<CVector3> low, high;
    CVector3 centre;
    for (const auto& [a, b] : outline) {
        low.push_back(origin + axisA * a + axisB * b + axisW * w0);
        high.push_back(origin + axisA * a + axisB * b + axisW * w1);
        centre = centre + low.back() + high.back();
    }
    centre = centre * (0.5f / float(outline.size()));
    AddConvexFace(s, low, centre, colour);
    AddConvexFace(s, high, centre, colour);
    for (size_t i = 0; i < outline.size(); ++i) {
        const size_t j = (i + 1) % outline.size();
        AddConvexFace(s, {low[i], low[j], high[j], high[i]}, centre, colour);
    }
}

// A fighter within the box of x by y by z, its nose along +y: a fuselage
// with a pointed nose in the accent colour, swept wings with fins at their
// tips, a tailplane and a fin standing up at the tail, so that its outline
// shows which way it flies. A second sub-mesh is the box itself, its
// vertices fully transparent: it draws nothing, but keeps the model's hit
// volume, its bounds and its bounding sphere those of the box, which holds
// every part of the drawn fighter.
void BuildFighter(CAbsSubMesh* body, CAbsSubMesh* hitBox, float x, float y, float z, const CVector3& offset,
                  uint32_t colour, uint32_t accent) {
    // The shape is laid out for a box 4 wide, 5 long and 3 tall.
    const CVector3 ax(x / 4, 0, 0), ay(0, y / 5, 0), az(0, 0, z / 3);
    auto at = [&](float u, float v, float w) { return ax * u + ay * v + az * w + offset; };
    // The fuselage, and the nose, a pyramid on its front.
    const float fx = 0.8f, ft = -2.5f, ff = 1.1f, fz = 0.7f;
    AddSlab(body, offset, {{-fx, ft}, {fx, ft}, {fx, ff}, {-fx, ff}}, ax, ay, az, -fz, fz, colour);
    const float us[5] = {-fx, fx, fx, -fx, -fx};
    const float ws[5] = {-fz, -fz, fz, fz, -fz};
    for (int i = 0; i < 4; ++i)
        AddConvexFace(body, {at(us[i], ff, ws[i]), at(us[i + 1], ff, ws[i + 1]), at(0, 2.5f, 0)}, at(0, 1.8f, 0),
                      accent);
    // The swept wings, one slab through the fuselage, and the fins at
    // their tips.
    AddSlab(body, offset, {{-2, -1.2f}, {2, -1.2f}, {2, -0.55f}, {fx, 0.8f}, {-fx, 0.8f}, {-2, -0.55f}}, ax, ay, az,
            -0.25f, 0.25f, colour);
    for (float side : {-1.0f, 1.0f})
        AddSlab(body, offset, {{-1.2f, -0.75f}, {-0.45f, -0.75f}, {-0.45f, 0.75f}, {-1.2f, 0.75f}}, ay, az, ax,
                side * 1.85f - 0.15f, side * 1.85f + 0.15f, colour);
    // The tailplane and the fin.
    AddSlab(body, offset, {{-1.3f, -2.45f}, {1.3f, -2.45f}, {1.3f, -2.2f}, {0.4f, -1.85f}, {-0.4f, -1.85f}, {-1.3f, -2.2f}},
            ax, ay, az, -0.12f, 0.12f, colour);
    AddSlab(body, offset, {{-2.5f, fz}, {-1.5f, fz}, {-2.05f, 1.5f}, {-2.45f, 1.5f}}, ay, az, ax, -0.18f, 0.18f, colour);
    BuildBox(hitBox, x, y, z, offset);
    for (uint32_t v = 0; v < hitBox->GetNumActiveVertices(); ++v) hitBox->SetVertexColor(v, 0x00FFFFFFu);
    hitBox->SetVertexAlpha(true);
}

} // namespace

CModel* MakePrimitiveModel(const std::string& kind, const std::string& name, const std::vector<float>& sizes,
                           uint32_t colour, const std::string& texture, const CVector3& offset, uint32_t accent) {
    auto size = [&](size_t i, float fallback) { return i < sizes.size() ? sizes[i] : fallback; };
    auto* mesh = new CMesh;
    // Every part is lit, has one texture-coordinate set and is drawn from a
    // display list.
    const auto addPart = [&] {
        CAbsSubMesh* part = mesh->AddSubMesh(MakeMaterial(texture));
        part->SetHasNormals(true);
        part->AddTexCoordSet();
        part->SetDisplayListEnabled(true);
        return part;
    };
    if (kind == "fighter") {
        const float x = size(0, 1);
        CAbsSubMesh* parts[2] = {};
        for (CAbsSubMesh*& part : parts) {
            part = addPart();
            part->EnableVertexColors(true);
        }
        BuildFighter(parts[0], parts[1], x, size(1, x), size(2, x), offset, colour, accent);
        return WrapMesh(mesh, name, true, false);
    }
    CAbsSubMesh* s = addPart();
    if (kind == "box") {
        const float x = size(0, 1);
        BuildBox(s, x, size(1, x), size(2, x), offset);
    } else if (kind == "sphere") {
        BuildSphere(s, size(0, 1), offset);
    } else if (kind == "quad" || kind == "plane") {
        const float w = size(0, 1) / 2, h = size(1, size(0, 1)) / 2;
        // A quad stands facing -Y (towards a viewer looking along +Y); a
        // plane lies flat facing +Z.
        const bool quad = kind == "quad";
        const CVector3 n = quad ? CVector3(0, -1, 0) : CVector3(0, 0, 1);
        auto at = [&](float a, float b) {
            return (quad ? CVector3(a * w, 0, b * h) : CVector3(a * w, b * h, 0)) + offset;
        };
        const SVertex q[4] = {{at(-1, -1), n, 0, 1}, {at(1, -1), n, 1, 1}, {at(1, 1), n, 1, 0}, {at(-1, 1), n, 0, 0}};
        AddQuad(s, q);
        if (!quad) mesh->SetFlags(kMeshPlanar);
    } else {
        delete mesh; // gives the material back with its sub-mesh
        return nullptr;
    }
    if (colour != 0xFFFFFFFFu) mesh->SetVertexColor(colour);
    CModel* model = WrapMesh(mesh, name, true, false);
    return model;
}

namespace {

// --- Wavefront OBJ ---

struct SObjResult {
    CMesh* mesh = nullptr;
    std::vector<std::string> materialNames; // per sub-mesh, in the OBJ's own names
};

// Reads "newmtl", "Kd" and "map_Kd" of a material library.
void ReadMtlLib(const std::string& path, std::map<std::string, std::pair<uint32_t, std::string>>& out) {
    std::string text, error;
    if (!ReadFileBytes(path, text, error)) return;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "newmtl") {
            words >> current;
            out[current] = {0xFFFFFFFFu, ""};
        } else if (key == "Kd" && !current.empty()) {
            float r = 1, g = 1, b = 1;
            words >> r >> g >> b;
            auto byte = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
            out[current].first = byte(r) | (byte(g) << 8) | (byte(b) << 16) | 0xFF000000u;
        } else if (key == "map_Kd" && !current.empty()) {
            std::string file;
            words >> file;
            out[current].second = std::filesystem::path(file).filename().replace_extension(".tga").string();
        }
    }
}

bool ParseIndex(const std::string& text, size_t count, int& out) {
    if (text.empty()) {
        out = -1;
        return true;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v == 0) return false;
    const long index = v > 0 ? v - 1 : long(count) + v;
    if (index < 0 || size_t(index) >= count) return false;
    out = int(index);
    return true;
}

// On a failure, exitCode says what failed: kToolNoInput for a file that
// cannot be read, kToolDataError for its text.
bool ReadObj(const std::string& path, float scale, SObjResult& result, std::string& error, int& exitCode) {
    std::string text;
    exitCode = kToolNoInput;
    if (!ReadFileBytes(path, text, error)) return false;
    exitCode = kToolDataError;
    std::vector<CVector3> positions, normals;
    std::vector<std::pair<float, float>> uvs;
    std::map<std::string, std::pair<uint32_t, std::string>> library;
    auto mesh = std::make_unique<CMesh>();
    CAbsSubMesh* s = nullptr;
    std::map<std::tuple<int, int, int>, uint16_t> known;
    std::string pendingMaterial;
    std::istringstream in(text);
    std::string line;
    size_t lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    auto startSubMesh = [&](const std::string& material) {
        s = mesh->AddSubMesh();
        s->SetHasNormals(true);
        s->AddTexCoordSet();
        s->SetDisplayListEnabled(true);
        known.clear();
        result.materialNames.push_back(material);
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "v" || key == "vn") {
            float x, y, z;
            if (!(words >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return fail("expected three numbers");
            (key == "v" ? positions : normals).push_back(key == "v" ? CVector3(x, y, z) * scale : CVector3(x, y, z));
        } else if (key == "vt") {
            float u, v;
            if (!(words >> u >> v) || !std::isfinite(u) || !std::isfinite(v)) return fail("expected two numbers");
            uvs.emplace_back(u, 1.0f - v);
        } else if (key == "mtllib") {
            std::string file;
            words >> file;
            ReadMtlLib((std::filesystem::path(path).parent_path() / file).string(), library);
        } else if (key == "usemtl") {
            // The sub-mesh starts with its first face: a group without
            // faces would be a sub-mesh without positions.
            words >> pendingMaterial;
            s = nullptr;
        } else if (key == "f") {
            if (!s) startSubMesh(pendingMaterial);
            std::vector<uint16_t> corners;
            std::string corner;
            while (words >> corner) {
                const size_t a = corner.find('/');
                const size_t b = a == std::string::npos ? a : corner.find('/', a + 1);
                int vi = -1, ti = -1, ni = -1;
                if (!ParseIndex(corner.substr(0, a), positions.size(), vi) || vi < 0 ||
                    (a != std::string::npos && !ParseIndex(corner.substr(a + 1, b - a - 1), uvs.size(), ti)) ||
                    (b != std::string::npos && !ParseIndex(corner.substr(b + 1), normals.size(), ni)))
                    return fail("bad face corner " + corner);
                auto it = known.find({vi, ti, ni});
                if (it == known.end()) {
                    if (s->GetNumActiveVertices() >= CAbsSubMesh::kMaxVertices)
                        return fail("more than 65536 vertices in one material");
                    const int32_t v = s->AddVertex(positions[size_t(vi)]);
                    s->SetNormal(uint32_t(v), ni >= 0 ? normals[size_t(ni)] : CVector3(0, 0, 1));
                    s->SetTexCoord(uint32_t(v), 0, ti >= 0 ? uvs[size_t(ti)].first : 0,
                                   ti >= 0 ? uvs[size_t(ti)].second : 0);
                    it = known.emplace(std::make_tuple(vi, ti, ni), uint16_t(v)).first;
                }
                corners.push_back(it->second);
            }
            if (corners.size() < 3) return fail("a face needs three corners");
            for (size_t i = 1; i + 1 < corners.size(); ++i) s->AddTriangle(corners[0], corners[i], corners[i + 1]);
        }
    }
    if (mesh->GetNumSubMeshes() == 0) return fail("no faces");
    for (uint32_t i = 0; i < mesh->GetNumSubMeshes(); ++i) {
        const auto found = library.find(result.materialNames[i]);
        CMaterial* material = MakeMaterial(found == library.end() ? "" : found->second.second);
        CAbsSubMesh* sub = mesh->GetSubMesh(i);
        sub->SetMaterial(material);
        if (found != library.end() && found->second.first != 0xFFFFFFFFu) {
            sub->EnableVertexColors(true);
            for (uint32_t v = 0; v < sub->GetNumVertices(); ++v) sub->SetVertexColor(v, found->second.first);
        }
    }
    result.mesh = mesh.release();
    return true;
}

// Gives a model built here back (and with it its meshes and materials).
void DropModel(CModel* model) { delete model; }

// --- check ---

// The engine's readers look a file's named dependencies up through the
// resource manager, which the tool does not have: each lookup would warn
// that the file is not found, wherever it lies. While a file is read here
// those warnings are dropped (check looks for the dependencies itself, see
// CheckFile); refusals and other lines go to err as the log would show them.
class CCheckLog : public CLogConsoleOutput {
public:
    explicit CCheckLog(std::ostream& err) : m_err(err), m_previous(GetLogConsole()), m_echo(GetLogEcho())
    {
        SetLogConsole(this);
        SetLogEcho(0);
    }
    ~CCheckLog() override
    {
        SetLogEcho(m_echo);
        SetLogConsole(m_previous);
    }
    CCheckLog(const CCheckLog&) = delete;
    CCheckLog& operator=(const CCheckLog&) = delete;

    void OutputLine(const std::string& line, uint8_t level) override
    {
        if (level != kLogWarning && level >= kLogInfo) m_err << GetLogPrefix(level) << line << "\n";
    }
    void OutputLineDirect(const std::string&, uint8_t) override {}

private:
    std::ostream& m_err;
    CLogConsoleOutput* m_previous;
    uint8_t m_echo;
};

void PrintMesh(std::ostream& out, const CAbsMesh& mesh, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    out << pad << "mesh: " << mesh.GetNumSubMeshes() << " sub-meshes, radius " << mesh.GetRadius()
        << ((mesh.GetFlags() & kMeshPlanar) ? ", planar" : "") << "\n";
    for (uint32_t i = 0; i < mesh.GetNumSubMeshes(); ++i) {
        const CAbsSubMesh* s = mesh.GetSubMesh(i);
        out << pad << "  sub-mesh " << i << ": kind " << int(s->GetPrimitiveType()) << ", "
            << s->GetNumActiveVertices() << " vertices, " << s->GetNumActivePrimitives() << " primitives"
            << (s->GetMaterial() ? ", material" : "") << "\n";
    }
}

void PrintNode(std::ostream& out, const CSGNode& node, const CModel& model, int depth) {
    const char* kind = node.IsKindOf(CMeshNode::kClassID)     ? "mesh node"
                       : node.IsKindOf(CModelNode::kClassID)  ? "model node"
                       : node.IsKindOf(CCameraNode::kClassID) ? "camera"
                       : node.IsKindOf(CWorldNode::kClassID)  ? "world"
                                                              : "root";
    out << std::string(size_t(depth) * 2, ' ') << kind << " \"" << node.GetName() << "\"";
    if (node.IsKindOf(CMeshNode::kClassID)) out << " flags " << int(static_cast<const CMeshNode&>(node).GetFlags());
    if (node.IsKindOf(CModelNode::kClassID)) out << " flags " << int(static_cast<const CModelNode&>(node).GetFlags());
    if (const std::string* object = model.GetObjectClass(&node)) out << " object " << *object;
    out << "\n";
    if (node.IsKindOf(CMeshNode::kClassID)) {
        const auto& meshNode = static_cast<const CMeshNode&>(node);
        if (const std::string* name = model.GetMeshName(&meshNode))
            out << std::string(size_t(depth + 1) * 2, ' ') << "mesh " << *name << "\n";
        else
            PrintMesh(out, *const_cast<CMeshNode&>(meshNode).GetMesh(), depth + 1);
    }
    if (const std::vector<CSGNode*>* children = node.GetChildren())
        for (const CSGNode* child : *children) PrintNode(out, *child, model, depth + 1);
}

// The meshes and animations a model's nodes name.
void CollectModelNames(const CSGNode& node, const CModel& model, std::vector<std::string>& names) {
    if (node.IsKindOf(CMeshNode::kClassID))
        if (const std::string* name = model.GetMeshName(static_cast<const CMeshNode*>(&node))) names.push_back(*name);
    if (node.IsKindOf(CWorldNode::kClassID))
        if (const std::string* name = model.GetAnimationName(static_cast<const CWorldNode*>(&node)))
            names.push_back(*name);
    if (const std::vector<CSGNode*>* children = node.GetChildren())
        for (const CSGNode* child : *children) CollectModelNames(*child, model, names);
}

// Reads one geometry file with the engine's readers: 0 when it reads whole
// (its description on out), kToolNoInput when it cannot be read and
// kToolDataError when it is refused (the reason on err). The names of the
// files it depends on go to dependencies.
int ReadGeometryFile(const std::string& path, std::ostream& out, std::ostream& err,
                     std::vector<std::string>& dependencies) {
    std::string bytes, error;
    if (!ReadFileBytes(path, bytes, error)) {
        err << "geomtool: " << error << "\n";
        return kToolNoInput;
    }
    const std::string ext = Extension(path);
    if (ext == "tex" || ext == "tga") {
        CTexture texture;
        if (texture.ReadTga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error) != 0) {
            err << "geomtool: " << path << ": " << error << "\n";
            return kToolDataError;
        }
        out << path << ": texture " << texture.width << "x" << texture.height << ", depth " << int(texture.depth)
            << "\n";
        return 0;
    }
    CMemoryStore item;
    item.Open();
    item.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    item.SeekToStart();
    const std::string name = std::filesystem::path(path).filename().string();
    CCheckLog log(err);
    int32_t result = 1;
    if (ext == "mtl") {
        CMaterial material;
        material.SetName(name);
        result = GeometryReader::ReadMaterialFile(item, material, nullptr);
        if (result == 0) {
            out << path << ": material, flags 0x" << std::hex << material.GetFlags() << std::dec << ", "
                << material.GetNumLayers() << " layers\n";
            for (uint32_t i = 0; i < material.GetNumLayers(); ++i)
                if (!material.GetLayer(i)->name.empty()) dependencies.push_back(material.GetLayer(i)->name);
        }
    } else if (ext == "msh") {
        CMesh mesh;
        mesh.SetName(name);
        result = GeometryReader::ReadMeshFile(item, mesh, nullptr);
        if (result == 0) {
            out << path << ":\n";
            PrintMesh(out, mesh, 1);
            for (uint32_t i = 0; i < mesh.GetNumSubMeshes(); ++i)
                if (!mesh.GetMaterialName(i).empty()) dependencies.push_back(mesh.GetMaterialName(i));
        }
    } else if (ext == "mdl" || ext == "pmdl") {
        CModel model(ext == "mdl" ? CModel::kResTypeModel : CModel::kResTypePackedModel);
        model.SetName(name);
        result = GeometryReader::ReadModelFile(item, model, nullptr);
        if (result == 0) {
            out << path << ":\n";
            PrintNode(out, *model.GetRoot(), model, 1);
            CollectModelNames(*model.GetRoot(), model, dependencies);
        }
    } else if (ext == "ani") {
        CAnimationRes animation;
        animation.SetName(name);
        result = GeometryReader::ReadAnimationFile(item, animation);
        if (result == 0) {
            out << path << ": " << animation.GetAnimations().size() << " clips, " << animation.GetTracks().size()
                << " tracks\n";
            for (const CAnimation& clip : animation.GetAnimations())
                out << "  clip \"" << clip.name << "\" " << clip.start << " to " << clip.end
                    << (clip.looping ? ", looping" : "") << (clip.autoStart ? ", auto-start" : "") << "\n";
        }
    } else {
        err << "geomtool: " << path << ": not a geometry file (tex, tga, mtl, msh, mdl, pmdl, ani)\n";
        return kToolDataError;
    }
    if (result != 0) err << "geomtool: " << path << ": refused (see the message above)\n";
    return result == 0 ? kToolOK : kToolDataError;
}

// Checks a file and, as the game's own package would give them, the files
// it names that lie beside it (by their bare names), and theirs in turn:
// 0, or the code of the first that failed (ReadGeometryFile).
// A named file that is not beside it may come from another pack or the
// defaults when the game runs: nothing is said about it.
int CheckFile(const std::string& path, std::ostream& out, std::ostream& err) {
    const std::filesystem::path directory = std::filesystem::path(path).parent_path();
    std::set<std::string> seen = {std::filesystem::path(path).filename().string()};
    std::vector<std::pair<std::string, std::string>> pending = {{path, ""}};  // file, the file naming it
    int result = 0;
    while (!pending.empty()) {
        const auto [file, namedBy] = pending.back();
        pending.pop_back();
        std::vector<std::string> names;
        if (const int read = ReadGeometryFile(file, out, err, names); read != kToolOK) {
            if (!namedBy.empty()) err << "geomtool: " << file << " is named by " << namedBy << "\n";
            // The file asked for decides the code; the first failure, when it reads.
            if (result == kToolOK) result = read;
            continue;
        }
        for (const std::string& name : names) {
            const std::filesystem::path sibling = directory / name;
            std::error_code ec;
            if (name.find_first_of("/\\") != std::string::npos || !seen.insert(name).second ||
                !std::filesystem::is_regular_file(sibling, ec))
                continue;
            pending.emplace_back(sibling.string(), file);
        }
    }
    return result;
}

// Writes each file whole, then reads every one back with the checks of
// `check`: success only when the tool's own check takes what it wrote (a
// file it refuses is the tool's own failure).
int WriteAndReadBack(const std::vector<std::pair<std::string, std::string>>& files, std::ostream& err) {
    std::string error;
    for (const auto& [path, text] : files)
        if (!WriteFileAtomically(path, text, &error)) {
            err << "geomtool: " << error << "\n";
            return kToolCannotCreate;
        }
    std::ostringstream quiet;
    for (const auto& [path, text] : files)
        if (CheckFile(path, quiet, err) != 0) {
            err << "geomtool: " << path << ": written, but refused when read back\n";
            return kToolSoftware;
        }
    return kToolOK;
}

int WriteModelCommand(const SGeomToolArgs& a, std::ostream& err) {
    const std::string& input = a.words[0];
    const std::string& output = a.words[1];
    const bool packed = a.command == "obj2pmdl";
    if (Extension(output) != (packed ? "pmdl" : "mdl")) {
        err << "geomtool: " << output << ": the output must end in ." << (packed ? "pmdl" : "mdl") << "\n";
        return kToolUsage;
    }
    SObjResult obj;
    std::string error;
    int failure = kToolDataError;
    if (!ReadObj(input, a.scale, obj, error, failure)) {
        err << "geomtool: " << error << "\n";
        return failure;
    }
    const std::string stem = Stem(output);
    CModel* model = WrapMesh(obj.mesh, stem, a.collide, a.flat);
    std::vector<std::pair<std::string, std::string>> files;
    if (!packed) {
        const std::filesystem::path dir = std::filesystem::path(output).parent_path();
        for (uint32_t i = 0; i < obj.mesh->GetNumSubMeshes(); ++i) {
            // One material takes the model's name; several are numbered.
            const std::string name =
                obj.mesh->GetNumSubMeshes() == 1 ? stem + ".mtl" : stem + "_" + std::to_string(i) + ".mtl";
            CMaterial* material = obj.mesh->GetSubMesh(i)->GetMaterial();
            files.emplace_back((dir / name).string(), MaterialWriter::Write(*material));
            obj.mesh->SetMaterialName(i, name);
        }
        obj.mesh->SetName(stem + ".msh");
        files.emplace_back((dir / (stem + ".msh")).string(), MeshWriter::Write(*obj.mesh, false));
    }
    files.emplace_back(output, ModelWriter::Write(*model, packed));
    DropModel(model);
    return WriteAndReadBack(files, err);
}

int PrimCommand(const SGeomToolArgs& a, std::ostream& err) {
    const std::string& kind = a.words[0];
    const std::string& output = a.words[1];
    if (Extension(output) != "pmdl") {
        err << "geomtool: " << output << ": the output must end in .pmdl\n";
        return kToolUsage;
    }
    CModel* model = MakePrimitiveModel(kind, Stem(output), a.sizes, a.colour, a.texture,
                                       CVector3(a.offset[0], a.offset[1], a.offset[2]), a.accent);
    if (!model) {
        err << "geomtool: unknown primitive " << kind << "\n";
        return kToolUsage;
    }
    if (!a.animation.empty()) model->SetAnimationName(model->GetRoot(), a.animation);
    for (const SGeomToolArgs::SObjectNode& wanted : a.objectNodes) {
        auto* node = new CWorldNode;
        node->SetName(wanted.name);
        node->SetLocalPosition(wanted.position[0], wanted.position[1], wanted.position[2]);
        model->GetRoot()->AddChild(node);
        model->SetObjectClass(node, wanted.objectClass);
    }
    const std::string text = ModelWriter::Write(*model, true);
    DropModel(model);
    return WriteAndReadBack({{output, text}}, err);
}

int TexCommand(const SGeomToolArgs& a, std::ostream& err) {
    std::string bytes, error;
    if (!ReadFileBytes(a.words[0], bytes, error)) {
        err << "geomtool: " << error << "\n";
        return kToolNoInput;
    }
    CTexture texture;
    if (texture.ReadTga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error) != 0) {
        err << "geomtool: " << a.words[0] << ": " << error << "\n";
        return kToolDataError;
    }
    const std::vector<uint8_t> out =
        texture.depth == 8
            ? TgaWriter::Encode8(texture.width, texture.height, static_cast<const uint8_t*>(texture.pixels),
                                 texture.palette)
            : TgaWriter::Encode32(texture.width, texture.height, static_cast<const uint32_t*>(texture.pixels));
    return WriteAndReadBack({{a.words[1], std::string(out.begin(), out.end())}}, err);
}

} // namespace

const char* GeomToolUsage() { return kUsage; }

int RunGeomTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SGeomToolArgs a;
    std::string error;
    if (!ParseGeomToolArgs(args, a, error)) {
        if (!error.empty()) err << "geomtool: " << error << "\n";
        err << kUsage;
        return kToolUsage;
    }
    if (a.help) {
        out << kUsage;
        return 0;
    }
    if (a.command == "obj2pmdl" || a.command == "obj2mdl") return WriteModelCommand(a, err);
    if (a.command == "prim") return PrimCommand(a, err);
    if (a.command == "tex") return TexCommand(a, err);
    return CheckFile(a.words[0], out, err);
}
