#include "particles/FastParticles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
#include "platform/host/ShownText.h"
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
    AllocatePool(0);
    mbHasPool = false;
    mbPoolRefused = false;
    // Every vertex of the pool must be reachable by a 16-bit index (a
    // template without vertices still costs a record per particle).
    const uint64_t perParticle = GetTemplateVertexCount() ? GetTemplateVertexCount() : 1;
    if (uint64_t(mulNumParticles) * perParticle > kMaxPoolVertices) {
        Log(kLogWarning, "Particle system \"%s\": %u particles of %u vertices do not fit 16-bit indices.",
            host::CShownText(GetFullName()).c_str(), mulNumParticles, GetTemplateVertexCount());
        if (mpSubMesh) mpSubMesh->Reset();
        mbPoolRefused = true;
        return;
    }
    AllocatePool(mulNumParticles);
    mbHasPool = true;
    PlaceMeshNode();
    UpdateBounds();
    BuildGeometry();
    auto* modelNode = dynamic_cast<CModelNode*>(mpModelInstance);
    mbBillboard = modelNode && (modelNode->GetFlags() & kModelNodeSprite) != 0;
}

void CFastParticles::AllocatePool(uint32_t count)
{
    mulPoolSize = count;
    const size_t padded = (size_t(count) + kLanes - 1) / kLanes * kLanes;
    for (auto* v : {&mPos.x, &mPos.y, &mPos.z, &mVel.x, &mVel.y, &mVel.z, &mScale, &mAge, &mCos, &mSin})
        v->assign(padded, 0.0f);
    mAlive.assign(padded, 0);
    mColour.assign(padded, 0u);
}

CFastParticles::SParticle CFastParticles::GetParticle(uint32_t index) const
{
    return SParticle{{mPos.x[index], mPos.y[index], mPos.z[index]},
                     mScale[index],
                     {mVel.x[index], mVel.y[index], mVel.z[index]},
                     mAge[index],
                     mAlive[index] != 0};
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
    const uint32_t count = mulPoolSize;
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
    while (index < mulPoolSize && mAlive[index]) ++index;
    if (index == mulPoolSize) return;
    ++mulLiveCount;
    mScale[index] = mfInitialScale;
    mAge[index] = 0.0f;
    mAlive[index] = -1;
    CVector3 o, velocity;
    DrawStart(secondsBack, o, velocity);
    mPos.Set(index, o);
    mVel.Set(index, velocity);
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

namespace {
using fastmath::AnyLane;
using fastmath::LaneMask;
using fastmath::Lanes;
using fastmath::Splat;
using ColourLanes = fastmath::LaneWords;

// One group of four particles' values from an array, and back.
template <class T, class E>
T LoadGroup(const std::vector<E>& v, size_t at)
{
    static_assert(sizeof(T) == 4 * sizeof(E));
    T x;
    std::memcpy(&x, v.data() + at, sizeof x);
    return x;
}

template <class T, class E>
void StoreGroup(std::vector<E>& v, size_t at, T x)
{
    static_assert(sizeof(T) == 4 * sizeof(E));
    std::memcpy(v.data() + at, &x, sizeof x);
}

// One vertex of each live particle of a group: lane i's at out + i x stride.
void StoreLiveVertex(float* out, size_t stride, LaneMask alive, Lanes x, Lanes y, Lanes z)
{
    for (int lane = 0; lane < 4; ++lane, out += stride) {
        if (!alive[lane]) continue;
        out[0] = x[lane];
        out[1] = y[lane];
        out[2] = z[lane];
    }
}
}  // namespace

void CFastParticles::Collapse(uint32_t index)
{
    const uint32_t n = GetTemplateVertexCount();
    std::fill_n(mpSubMesh->GetPositions(0) + size_t(3) * n * index, size_t(3) * n, 0.0f);
}

bool CFastParticles::UpdateParticles(float t)
{
    if (!mbHasPool || !mpSubMesh || !mpTemplateSubMesh) return true;
    CVector3 emitter(0.0f, 0.0f, 0.0f);
    if (mbWorldSpace && GetNode()) {
        emitter = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
        if (mpWorldHolder) mpWorldHolder->SetLocalPosition(emitter);
    }
    const bool fades = mfFadeTime != 0.0f && mpSubMesh->HasVertexColors();
    mpTemplateVertices = mpTemplateSubMesh->GetPositions(0);
    // Billboards are turned and written for each view instead.
    StepState(t, GravityStep(t), fades, !mbBillboard);
    if (fades) {
        WriteColours();
        mpSubMesh->SetVertexAlpha(true);
    }
    if (!mbBillboard) WriteTurnedCopies(emitter);
    return true;
}

void CFastParticles::StepState(float t, const CVector3& g, bool fades, bool turns)
{
    const float lifetime = mfParticleLifetime;
    const bool scales = mfScaleFactor != 1.0f && lifetime != 0.0f;
    const bool vanishes = !(mfScaleFactor > 0.0f);
    // FadeAt's start, the same for every particle this frame.
    const float fadeStart = mbGenerateFade && mfDuration != 0.0f ? 255.0f * (1.0f - mfElapsed / mfDuration) : 255.0f;
    const size_t padded = mAge.size();
    for (size_t at = 0; at < padded; at += kLanes) {
        LaneMask alive = LoadGroup<LaneMask>(mAlive, at);
        if (!AnyLane(alive)) continue;
        Lanes age = LoadGroup<Lanes>(mAge, at);
        age = alive ? age + t : age;
        StoreGroup(mAge, at, age);
        if (lifetime != 0.0f) {
            const LaneMask dies = alive & (age >= lifetime);
            if (AnyLane(dies)) {
                for (uint32_t lane = 0; lane < kLanes; ++lane) {
                    if (!dies[lane]) continue;
                    mAlive[at + lane] = 0;
                    --mulLiveCount;
                    Collapse(static_cast<uint32_t>(at + lane));
                }
                alive &= ~dies;
            }
        }
        Lanes vx = LoadGroup<Lanes>(mVel.x, at), vy = LoadGroup<Lanes>(mVel.y, at), vz = LoadGroup<Lanes>(mVel.z, at);
        StoreGroup(mPos.x, at, alive ? LoadGroup<Lanes>(mPos.x, at) + vx * t : LoadGroup<Lanes>(mPos.x, at));
        StoreGroup(mPos.y, at, alive ? LoadGroup<Lanes>(mPos.y, at) + vy * t : LoadGroup<Lanes>(mPos.y, at));
        StoreGroup(mPos.z, at, alive ? LoadGroup<Lanes>(mPos.z, at) + vz * t : LoadGroup<Lanes>(mPos.z, at));
        StoreGroup(mVel.x, at, alive ? vx + g.x : vx);
        StoreGroup(mVel.y, at, alive ? vy + g.y : vy);
        StoreGroup(mVel.z, at, alive ? vz + g.z : vz);
        if (scales) {
            // ScaleAt over the lanes.
            const LaneMask grows = alive & (age > mfScaleDelay);
            if (AnyLane(grows)) {
                const Lanes grown =
                    vanishes ? Splat(0.0f) : mfInitialScale * fastmath::ExpLanes(mfLogScaleFactor * (age - mfScaleDelay));
                StoreGroup(mScale, at, grows ? grown : LoadGroup<Lanes>(mScale, at));
            }
        }
        if (fades) {
            // FadeAt, then the word UpdateParticles has always written.
            Lanes a = Splat(fadeStart);
            a = age > mfFadeDelay ? a * (1.0f - (age - mfFadeDelay) / mfFadeTime) : a;
            const LaneMask truncated = __builtin_convertvector(a, LaneMask);
            const ColourLanes alpha =
                reinterpret_cast<ColourLanes>(a > 0.0f ? (a < 255.0f ? truncated : LaneMask{} + 255) : LaneMask{});
            ColourLanes colour;
            if (mbUseColors) {
                const ColourLanes own = reinterpret_cast<ColourLanes>(age >= mfFadeDelay) ? ColourLanes{} + mColor2
                                                                                           : ColourLanes{} + mColor1;
                colour = (own & 0x00FFFFFFu) | (alpha << 24);
            } else if (mbAdditiveMaterial) {
                colour = 0xFF000000u | (alpha << 16) | (alpha << 8) | alpha;
            } else {
                colour = (alpha << 24) | (kParticleOpaqueWhite & 0x00FFFFFFu);
            }
            StoreGroup(mColour, at, colour);
        }
        if (turns) {
            // The turn about local Y by spin rate x age.
            const Lanes angle = mfSpinRate * age;
            const LaneMask turned = angle != 0.0f;
            Lanes c = Splat(1.0f), s = Splat(0.0f);
            if (AnyLane(turned)) {
                c = turned ? fastmath::CosLanes(angle) : c;
                s = turned ? fastmath::SinLanes(angle) : s;
            }
            StoreGroup(mCos, at, c);
            StoreGroup(mSin, at, s);
        }
    }
}

void CFastParticles::WriteColours()
{
    const uint32_t n = GetTemplateVertexCount();
    uint32_t* const colours = mpSubMesh->GetColors(0);
    for (uint32_t i = 0; i < mulPoolSize; ++i) {
        if (!mAlive[i]) continue;
        std::fill_n(colours + size_t(n) * i, n, mColour[i]);
    }
}

void CFastParticles::WriteTurnedCopies(const CVector3& emitter)
{
    const uint32_t n = GetTemplateVertexCount();
    const float* const in = mpTemplateVertices;
    float* const positions = mpSubMesh->GetPositions(0);
    const size_t stride = size_t(3) * n;
    for (size_t at = 0; at < mAge.size(); at += kLanes) {
        const LaneMask alive = LoadGroup<LaneMask>(mAlive, at);
        if (!AnyLane(alive)) continue;
        const Lanes c = LoadGroup<Lanes>(mCos, at), s = LoadGroup<Lanes>(mSin, at), sc = LoadGroup<Lanes>(mScale, at);
        const Lanes ox = LoadGroup<Lanes>(mPos.x, at) - emitter.x, oy = LoadGroup<Lanes>(mPos.y, at) - emitter.y,
                    oz = LoadGroup<Lanes>(mPos.z, at) - emitter.z;
        float* const first = positions + stride * at;
        for (uint32_t k = 0; k < n; ++k) {
            const Lanes x = sc * in[3 * k], y = sc * in[3 * k + 1], z = sc * in[3 * k + 2];
            StoreLiveVertex(first + 3 * k, stride, alive, c * x + s * z + ox, y + oy, c * z - s * x + oz);
        }
    }
}

void CFastParticles::WriteBillboards(const CMatrix3& basis, const CVector3& emitter)
{
    const uint32_t n = GetTemplateVertexCount();
    const float* const in = mpTemplateVertices;
    float* const positions = mpSubMesh->GetPositions(0);
    const size_t stride = size_t(3) * n;
    const float(*b)[4] = basis.m;
    for (size_t at = 0; at < mAge.size(); at += kLanes) {
        const LaneMask alive = LoadGroup<LaneMask>(mAlive, at);
        if (!AnyLane(alive)) continue;
        Lanes m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) m[r][col] = Splat(b[r][col]);
        const Lanes angle = mfSpinRate * LoadGroup<Lanes>(mAge, at);
        const LaneMask spun = angle != 0.0f;
        if (mfSpinRate != 0.0f && AnyLane(spun)) {
            // SpinAbout's rows, as it makes them from the identity, times
            // the basis: the product Multiply makes.
            const Lanes c = fastmath::CosLanes(angle), s = fastmath::SinLanes(angle);
            const Lanes spin[3][3] = {{c * 1.0f - s * 0.0f, c * 0.0f - s * 0.0f, c * 0.0f - s * 1.0f},
                                      {Splat(0.0f), Splat(1.0f), Splat(0.0f)},
                                      {c * 0.0f + s * 1.0f, c * 0.0f + s * 0.0f, c * 1.0f + s * 0.0f}};
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col)
                    m[r][col] = spun ? spin[r][0] * b[0][col] + spin[r][1] * b[1][col] + spin[r][2] * b[2][col]
                                     : m[r][col];
        }
        const Lanes sc = LoadGroup<Lanes>(mScale, at);
        const Lanes ox = LoadGroup<Lanes>(mPos.x, at) - emitter.x, oy = LoadGroup<Lanes>(mPos.y, at) - emitter.y,
                    oz = LoadGroup<Lanes>(mPos.z, at) - emitter.z;
        float* const first = positions + stride * at;
        for (uint32_t k = 0; k < n; ++k) {
            const Lanes x = sc * in[3 * k], y = sc * in[3 * k + 1], z = sc * in[3 * k + 2];
            StoreLiveVertex(first + 3 * k, stride, alive, x * m[0][0] + y * m[1][0] + z * m[2][0] + ox,
                            x * m[0][1] + y * m[1][1] + z * m[2][1] + oy, x * m[0][2] + y * m[1][2] + z * m[2][2] + oz);
        }
    }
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
    WriteBillboards(basis, emitter);
}
