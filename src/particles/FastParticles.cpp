#include "particles/FastParticles.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/ViewFrustum.h"
#include "geometry/AbsMesh.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/math/Matrix3.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"
#include "storage/ResourceManager.h"

namespace {
const char kDefaultModel[] = "default.pmdl";


// A material of the particles' own with the template's flags and layers:
// the unlit flag the emitter sets must not reach every other user of the
// template's material.
CMaterial* OwnMaterial(const CMaterial* source)
{
    if (!source) return nullptr;
    auto* material = new CMaterial;
    material->SetFlags(source->GetFlags());
    for (uint32_t i = 0; i < source->GetNumLayers(); ++i) material->AddLayer(*source->GetLayer(i));
    material->UpdateRenderSetup();
    return material;
}

void ReleaseNode(CModelNode*& node)
{
    if (node) node->Release();
    node = nullptr;
}
}  // namespace

CAbsMesh* ParticleFirstMesh(CWorldNode* instance)
{
    if (CAbsMesh* mesh = instance->GetMesh()) return mesh;
    std::vector<CMeshNode*> nodes;
    instance->CollectMeshNodes(nodes, true);
    return nodes.empty() ? nullptr : nodes.front()->GetMesh();
}

// --- CAbsFastParticles ---

CAbsFastParticles::~CAbsFastParticles()
{
    ReleaseNode(mpWorldHolder);
    if (mpMeshNode) mpMeshNode->Release();
    mpMeshNode = nullptr;
}

void CAbsFastParticles::SetHidden(bool hide)
{
    CAbsParticles::SetHidden(hide);
    if (mpWorldHolder) mpWorldHolder->SetHiddenFlag(IsHidden());
}

int32_t CAbsFastParticles::LoadDefaultModel()
{
    SetNode(nullptr);
    auto* modelNode = CreateObjectAs<CModelNode>(CModelNode::kClassID);
    auto* meshNode = CreateObjectAs<CMeshNode>(CMeshNode::kClassID);
    if (!modelNode || !meshNode) {
        if (modelNode) modelNode->Release();
        if (meshNode) meshNode->Release();
        return 100;
    }
    if (mpMeshNode) mpMeshNode->Release();
    // The mesh node moves between the object's node and the holder: this
    // object keeps a reference of its own through the moves.
    mpMeshNode = meshNode;
    mpMeshNode->AddRef();
    SetNode(modelNode);
    if (CSGNode* root = ParticleWorldRoot()) root->AddChild(modelNode);
    CAnimatedMesh* mesh = meshNode->GetAnimatedMesh();
    mesh->AddSubMesh(nullptr);
    mpSubMesh = mesh->GetSubMesh(0);
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    modelNode->SetHiddenFlag(IsHidden());
    Rebuild();
    return 0;
}

void CAbsFastParticles::SetEmitterVolume(bool ellipsoid, float width, float height, float depth)
{
    CAbsParticles::SetEmitterVolume(ellipsoid, width, height, depth);
    UpdateBounds();
}

void CAbsFastParticles::ApplySelfIllumination()
{
    if (mpSubMesh) CMaterial::SetUnlit(mpSubMesh->GetMaterial(), mbSelfIlluminating);
}

void CAbsFastParticles::UpdateBounds()
{
    float radius = std::sqrt(mfWidth * mfWidth + mfHeight * mfHeight + mfDepth * mfDepth);
    if (radius == 0.0f) {
        if (mfParticleLifetime != 0.0f) radius = mfParticleLifetime * mfInitialSpeed;
        else if (mfDuration != 0.0f) radius = mfDuration * mfInitialSpeed;
        else radius = 100000.0f;
    }
    if (mpModelInstance) radius += mpModelInstance->GetBoundingSphere().radius;
    if (mpMeshNode) mpMeshNode->SetBoundingSphere(0.0f, 0.0f, 0.0f, radius);
    if (GetNode()) GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, radius);
    if (mpWorldHolder) mpWorldHolder->SetBoundingSphere(0.0f, 0.0f, 0.0f, radius);
}

void CAbsFastParticles::PlaceMeshNode()
{
    auto* own = dynamic_cast<CModelNode*>(GetNode());
    if (!mpMeshNode || !own) return;
    if (mbWorldSpace) {
        if (!mpWorldHolder) {
            mpWorldHolder = CreateObjectAs<CModelNode>(CModelNode::kClassID);
            if (!mpWorldHolder) return;
            mpWorldHolder->AddRef();
            if (CSGNode* root = ParticleWorldRoot()) root->AddChild(mpWorldHolder);
            mpWorldHolder->SetHiddenFlag(IsHidden());
        }
        if (mpMeshNode->GetParent() != mpWorldHolder) {
            own->RemoveLODChild(mpMeshNode);
            mpWorldHolder->AddLODChild(mpMeshNode, 0.0f, 0.0f);
        }
    } else if (mpMeshNode->GetParent() != own) {
        if (mpWorldHolder) mpWorldHolder->RemoveLODChild(mpMeshNode);
        own->AddLODChild(mpMeshNode, 0.0f, 0.0f);
    }
}

CSGNode* CAbsFastParticles::ReferenceNode() const
{
    return mbWorldSpace && mpWorldHolder ? mpWorldHolder : GetNode();
}

// --- CFastParticles ---

CFastParticles::~CFastParticles()
{
    if (mpModelInstance) mpModelInstance->Release();
    mpModelInstance = nullptr;
}

uint32_t CFastParticles::GetTemplateVertexCount() const
{
    return mpTemplateSubMesh ? mpTemplateSubMesh->GetNumActiveVertices() : 0;
}

void CFastParticles::Rebuild()
{
    if (mbPaused) {
        mbRebuildPending = true;
        return;
    }
    CResourceManager* manager = ParticleResourceManager();
    if (!GetNode() || mstrModel.empty() || !manager) return;
    CResource* resource = nullptr;
    if (manager->GetResource(mstrModel, resource, nullptr, nullptr) != 0 || !resource) return;
    if (!CModel::IsModel(resource)) {
        manager->ReleaseResource(resource);
        return;
    }
    CWorldNode* instance = CModel::CreateInstance(static_cast<CModel*>(resource), nullptr);
    manager->ReleaseResource(resource);
    if (!instance) return;
    if (mpModelInstance) mpModelInstance->Release();
    mpModelInstance = instance;
    mpModelInstance->AddRef();
    CAbsMesh* mesh = ParticleFirstMesh(instance);
    mpTemplateSubMesh = mesh && mesh->GetNumSubMeshes() > 0 ? mesh->GetSubMesh(0) : nullptr;
    mpTemplateVertices = mpTemplateSubMesh ? mpTemplateSubMesh->GetPositions(0) : nullptr;

    mfElapsed = 0.0f;
    mulLiveCount = 0;
    mfGenerateAccum = 0.0f;
    mPool.clear();
    mbHasPool = false;
    mbPoolRefused = false;
    // Every vertex of the pool must be reachable by a 16-bit index (a
    // template without vertices still costs a record per particle).
    const uint64_t perParticle = GetTemplateVertexCount() ? GetTemplateVertexCount() : 1;
    if (uint64_t(mulNumParticles) * perParticle > kMaxPoolVertices) {
        Log(kLogWarning, "Particle system \"%s\": %u particles of %u vertices do not fit 16-bit indices.",
            GetFullName().c_str(), mulNumParticles, GetTemplateVertexCount());
        if (mpSubMesh) mpSubMesh->Reset();
        mbPoolRefused = true;
        return;
    }
    mPool.assign(mulNumParticles, SParticle{{0, 0, 0}, 0.0f, {0, 0, 0}, 0.0f, false});
    mbHasPool = true;
    PlaceMeshNode();
    UpdateBounds();
    BuildGeometry();
    auto* modelNode = dynamic_cast<CModelNode*>(mpModelInstance);
    mbBillboard = modelNode && (modelNode->GetFlags() & kModelNodeSprite) != 0;
}

void CFastParticles::BuildGeometry()
{
    if (!mpSubMesh || !mpTemplateSubMesh) return;
    CAbsSubMesh& out = *mpSubMesh;
    const CAbsSubMesh& in = *mpTemplateSubMesh;
    out.Reset();
    out.SetMaterial(OwnMaterial(in.GetMaterial()));
    mbAdditiveMaterial = in.GetMaterial() && in.GetMaterial()->IsAdditive();
    ApplySelfIllumination();
    const uint32_t n = in.GetNumActiveVertices();
    const uint32_t triangles = in.GetNumActivePrimitives();
    const uint32_t count = static_cast<uint32_t>(mPool.size());
    out.SetVertexCapacity(count * n);
    out.SetIndexCapacity(3 * count * triangles);
    out.EnableVertexColors(in.HasVertexColors());
    out.SetHasNormals(in.HasNormals());
    while (out.GetNumTexCoordSets() < in.GetNumTexCoordSets()) out.AddTexCoordSet();
    auto& source = const_cast<CAbsSubMesh&>(in);
    const uint16_t* indices = source.GetIndices(0);
    for (uint16_t p = 0; p < count; ++p) {
        const uint32_t first = uint32_t(p) * n;
        for (uint32_t k = 0; k < n; ++k) out.AddVertex(0.0f, 0.0f, 0.0f);
        for (uint32_t t = 0; t < triangles; ++t)
            out.AddTriangle(static_cast<uint16_t>(indices[3 * t] + first),
                            static_cast<uint16_t>(indices[3 * t + 1] + first),
                            static_cast<uint16_t>(indices[3 * t + 2] + first));
        for (uint32_t set = 0; set < in.GetNumTexCoordSets(); ++set) {
            const float* uv = source.GetTexCoords(set);
            for (uint32_t k = 0; k < n; ++k) out.SetTexCoord(first + k, set, uv[2 * k], uv[2 * k + 1]);
        }
        if (in.HasNormals())
            for (uint32_t k = 0; k < n; ++k) {
                const float* normal = source.GetNormal(k);
                out.SetNormal(first + k, CVector3(normal[0], normal[1], normal[2]));
            }
    }
}

void CFastParticles::EmitParticle(float secondsBack)
{
    if (!mbHasPool && !mbPoolRefused) SetProperty("Model", CValue(kDefaultModel));
    // Without a pool (the default model cannot be had either) or a free
    // record, nothing comes to life.
    if (!mbHasPool) return;
    uint32_t index = 0;
    while (index < mPool.size() && mPool[index].alive) ++index;
    if (index == mPool.size()) return;
    ++mulLiveCount;
    SParticle& particle = mPool[index];
    particle.scale = mfInitialScale;
    particle.age = 0.0f;
    particle.alive = true;
    const CVector3 velocity = DrawVelocity();
    const CVector3 start = DrawStartPoint();
    CVector3 o(start.x - velocity.x * secondsBack, start.y - velocity.y * secondsBack,
               start.z - velocity.z * secondsBack);
    if (mbWorldSpace && GetNode()) {
        if (mfWidth != 0.0f || mfHeight != 0.0f || mfDepth != 0.0f)
            o = GetNodeWorldOrientation(GetNode())->Transform(o);
        const float* p = GetNodeWorldPosition(GetNode());
        o = CVector3(o.x + p[0], o.y + p[1], o.z + p[2]);
    }
    particle.position[0] = o.x;
    particle.position[1] = o.y;
    particle.position[2] = o.z;
    particle.velocity[0] = velocity.x;
    particle.velocity[1] = velocity.y;
    particle.velocity[2] = velocity.z;
    ResetParticle(index);
}

void CFastParticles::ResetParticle(uint32_t index)
{
    if (!mpSubMesh || !mpTemplateSubMesh) return;
    const uint32_t n = GetTemplateVertexCount();
    mpTemplateVertices = mpTemplateSubMesh->GetPositions(0);
    float* out = mpSubMesh->GetPositions(index * n);
    for (uint32_t k = 0; k < 3 * n; ++k) out[k] = mpTemplateVertices[k];
    mpSubMesh->AddFlags(kSubMeshDynamicPositions);
    mpSubMesh->SetDisplayListEnabled(true);
    if (mpTemplateSubMesh->HasVertexColors()) {
        mpSubMesh->AddFlags(kSubMeshDynamicColors);
        const uint32_t* colours = mpTemplateSubMesh->GetColors(0);
        uint32_t* to = mpSubMesh->GetColors(index * n);
        for (uint32_t k = 0; k < n; ++k) to[k] = colours[k];
    }
}

void CFastParticles::WriteCopy(uint32_t index, const CMatrix3& rotation, float scale, const CVector3& offset)
{
    const uint32_t n = GetTemplateVertexCount();
    const float* in = mpTemplateVertices;
    float* out = mpSubMesh->GetPositions(index * n);
    const float(*m)[4] = rotation.m;
    for (uint32_t k = 0; k < n; ++k, in += 3, out += 3) {
        const float x = scale * in[0], y = scale * in[1], z = scale * in[2];
        out[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + offset.x;
        out[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + offset.y;
        out[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + offset.z;
    }
}

bool CFastParticles::UpdateParticles(float t)
{
    if (!mbHasPool || !mpSubMesh || !mpTemplateSubMesh) return true;
    const CVector3 g = GravityStep(t);
    CVector3 emitter(0.0f, 0.0f, 0.0f);
    if (mbWorldSpace && GetNode()) {
        emitter = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
        if (mpWorldHolder) mpWorldHolder->SetLocalPosition(emitter);
    }
    const bool fades = mfFadeTime != 0.0f && mpSubMesh->HasVertexColors();
    // The arrays once for the whole pool: particle i owns the n vertices
    // from i x n.
    const uint32_t n = GetTemplateVertexCount();
    mpTemplateVertices = mpTemplateSubMesh->GetPositions(0);
    const float* in = mpTemplateVertices;
    float* positions = mpSubMesh->GetPositions(0);
    uint32_t* colours = fades ? mpSubMesh->GetColors(0) : nullptr;
    const uint32_t count = static_cast<uint32_t>(mPool.size());
    for (uint32_t i = 0; i < count; ++i) {
        SParticle& p = mPool[i];
        if (!p.alive) continue;
        float* out = positions + size_t(3) * n * i;
        p.age += t;
        if (mfParticleLifetime != 0.0f && p.age >= mfParticleLifetime) {
            for (uint32_t k = 0; k < 3 * n; ++k) out[k] = 0.0f;  // collapsed to the origin
            p.alive = false;
            --mulLiveCount;
            continue;
        }
        for (int a = 0; a < 3; ++a) p.position[a] += p.velocity[a] * t;
        p.velocity[0] += g.x;
        p.velocity[1] += g.y;
        p.velocity[2] += g.z;
        p.scale = ScaleAt(p.age, p.scale);
        if (fades) {
            uint32_t alpha = 0;
            FadeAt(p.age, alpha);
            const uint32_t colour = mbUseColors          ? ColourAt(p.age, alpha, 0)
                                    : mbAdditiveMaterial ? 0xFF000000u | (alpha << 16) | (alpha << 8) | alpha
                                                         : (alpha << 24) | (kParticleOpaqueWhite & 0x00FFFFFFu);
            uint32_t* to = colours + size_t(n) * i;
            for (uint32_t k = 0; k < n; ++k) to[k] = colour;
        }
        if (mbBillboard) continue;
        // The turn about local Y by spin rate x age: rows (c, 0, -s),
        // (0, 1, 0), (s, 0, c).
        const float angle = mfSpinRate * p.age;
        const float c = angle != 0.0f ? FastCos(angle) : 1.0f;
        const float sn = angle != 0.0f ? FastSin(angle) : 0.0f;
        const float ox = p.position[0] - emitter.x, oy = p.position[1] - emitter.y, oz = p.position[2] - emitter.z;
        const float sc = p.scale;
        const float* v = in;
        for (uint32_t k = 0; k < n; ++k, v += 3, out += 3) {
            const float x = sc * v[0], y = sc * v[1], z = sc * v[2];
            out[0] = c * x + sn * z + ox;
            out[1] = y + oy;
            out[2] = c * z - sn * x + oz;
        }
    }
    if (fades) mpSubMesh->SetVertexAlpha(true);
    return true;
}

void CFastParticles::PrepareView(const CPanelDrawEvent& event)
{
    if (event.phase != kPanelDrawBefore || IsHidden() || !mbBillboard || !event.view) return;
    if (!mbHasPool || !mpSubMesh || !mpTemplateSubMesh || !GetNode()) return;
    CSGNode* reference = ReferenceNode();
    if (!CViewFrustum::SphereVisible(event.view->frustum, reference->GetBoundingSphere())) return;
    const CMatrix3 b = *GetNodeWorldOrientation(reference);
    const CVector3 origin = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
    CVector3 emitter(0.0f, 0.0f, 0.0f);
    if (mbWorldSpace) {
        emitter = origin;
        if (mpWorldHolder) mpWorldHolder->SetLocalPosition(emitter);
    }
    CVector3 f = event.view->GetEye() - origin;
    f = CVector3::Normalize(f);
    const CVector3 up(kParticleUpAxis[0], kParticleUpAxis[1], kParticleUpAxis[2]);
    const CVector3 r = CVector3::Normalize(CVector3::Cross(f + CVector3(0.001f, 0.0f, 0.0f), up));
    const CVector3 u = CVector3::Cross(r, f);
    // The basis (rows r, f, u) in the reference node's axes.
    CMatrix3 world;
    world.SetRow(0, r);
    world.SetRow(1, f);
    world.SetRow(2, u);
    CMatrix3 basis;
    for (int row = 0; row < 3; ++row) basis.SetRow(row, b.TransformTransposed(world.GetRow(row)));
    mpTemplateVertices = mpTemplateSubMesh->GetPositions(0);
    CMatrix3 spin, rotation;
    const uint32_t count = static_cast<uint32_t>(mPool.size());
    for (uint32_t i = 0; i < count; ++i) {
        const SParticle& p = mPool[i];
        if (!p.alive) continue;
        rotation = basis;
        const float angle = mfSpinRate * p.age;
        if (mfSpinRate != 0.0f && angle != 0.0f) {
            SpinAbout(spin, angle);
            CMatrix3::Multiply(rotation, spin, basis);
        }
        WriteCopy(i, rotation, p.scale,
                  CVector3(p.position[0] - emitter.x, p.position[1] - emitter.y, p.position[2] - emitter.z));
    }
}
