#include "particles/script/ParticleModel.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/ClassManager.h"
#include "core/FastMathInline.h"
#include "core/Random.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "engine3d/CameraView.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Texture.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "particles/script/ParticleLanes.h"
#include "particles/script/ParticlePlayer.h"
#include "particles/script/ParticleSystemScript.h"
#include "storage/ResourceManager.h"

namespace {
const char* const kReservedNames[kReservedCount] = {"color", "light", "scale", "u",    "v",    "pos",
                                                    "spin",  "end",   "endclr", "emit", "face", "up"};

CRandom* g_random = nullptr;
// The frame whose globals update has run, shared by every model.
uint32_t g_globalsFrame = 0;

// NaN and below 0 give 0, above 1 gives 1, in each lane: two steps that
// each are one branch-free instruction.
ParticleLanes ClampLanes(ParticleLanes c)
{
    const ParticleLanes zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
    const ParticleLanes low = c > zero ? c : zero;
    return low < one ? low : one;
}

// The colour word of clamped lanes: each lane times 255, truncated, red in
// the low byte.
uint32_t PackLanes(ParticleLanes clamped)
{
    const ParticleLaneMask bytes = __builtin_convertvector(clamped * 255.0f, ParticleLaneMask);
    if constexpr (std::endian::native == std::endian::little) {
        // Each lane's low byte in lane order: the word's bytes, red first.
        using ByteLanes = uint8_t __attribute__((vector_size(4)));
        const ByteLanes narrow = __builtin_convertvector(bytes, ByteLanes);
        uint32_t word;
        std::memcpy(&word, &narrow, sizeof word);
        return word;
    }
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The colour words of four clamped colours, one a lane: the components
// gathered across the colours, then PackLanes's bytes for all four at once.
fastmath::LaneWords PackFour(const ParticleLanes c[4])
{
    const ParticleLanes rg01 = __builtin_shufflevector(c[0], c[1], 0, 4, 1, 5);
    const ParticleLanes rg23 = __builtin_shufflevector(c[2], c[3], 0, 4, 1, 5);
    const ParticleLanes ba01 = __builtin_shufflevector(c[0], c[1], 2, 6, 3, 7);
    const ParticleLanes ba23 = __builtin_shufflevector(c[2], c[3], 2, 6, 3, 7);
    const auto bytes = [](ParticleLanes x) {
        return reinterpret_cast<fastmath::LaneWords>(__builtin_convertvector(x * 255.0f, ParticleLaneMask));
    };
    return bytes(__builtin_shufflevector(rg01, rg23, 0, 1, 4, 5)) |
           bytes(__builtin_shufflevector(rg01, rg23, 2, 3, 6, 7)) << 8 |
           bytes(__builtin_shufflevector(ba01, ba23, 0, 1, 4, 5)) << 16 |
           bytes(__builtin_shufflevector(ba01, ba23, 2, 3, 6, 7)) << 24;
}

ParticleLanes LoadLanes(const float c[4])
{
    ParticleLanes x;
    std::memcpy(&x, c, sizeof x);
    return x;
}

uint32_t PackColour(const float c[4]) { return PackLanes(ClampLanes(LoadLanes(c))); }

// The same word for a colour already within [0, 1].
uint32_t PackClamped(const float c[4]) { return PackLanes(LoadLanes(c)); }

void ClampInPlace(SParticleVector& c) { StoreLanes(c, ClampLanes(LoadLanes(c))); }

struct SVec3 {
    float x, y, z;
};
SVec3 Cross(const SVec3& a, const SVec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
SVec3 Normalize(const SVec3& a)
{
    const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (len == 0.0f) return a;
    return {a.x / len, a.y / len, a.z / len};
}
void SetRow(CMatrix3& m, int row, const SVec3& v)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
    m.m[row][3] = 0.0f;
}
// Rows S = normalize(F x U), F, S x F; without an up, the world's +Z with a
// small nudge of F so that a vertical F still gives a side.
void FacingFrom(CMatrix3& m, const float* f, const float* up)
{
    const SVec3 F{f[0], f[1], f[2]};
    SVec3 S;
    if (up) {
        S = Normalize(Cross(F, SVec3{up[0], up[1], up[2]}));
    } else {
        S = Normalize(Cross(SVec3{F.x + 0.001f, F.y, F.z}, SVec3{0.0f, 0.0f, 1.0f}));
    }
    SetRow(m, 0, S);
    SetRow(m, 1, F);
    SetRow(m, 2, Cross(S, F));
}

// n from a burst size given as a float: not finite or below 0 makes none,
// and no burst exceeds the largest count.
uint32_t BurstSize(float n)
{
    if (!(n >= 0.0f)) return 0;  // NaN and negatives
    if (n >= static_cast<float>(CParticleModel::kMaxBurst)) return CParticleModel::kMaxBurst;
    return static_cast<uint32_t>(n);
}
}  // namespace

CParticleModel* CreateParticleModel(uint32_t classID) { return CreateObjectAs<CParticleModel>(classID); }

void DestroyParticleModel(CParticleModel* model)
{
    if (!model) return;
    model->Cleanup();
    if (CClassManager* manager = GetClassManager()) {
        manager->DestroyObject(model);
    } else {
        delete model;
    }
}

CParticleModel::CParticleModel()
{
    std::fill(std::begin(mlReservedVar), std::end(mlReservedVar), -1);
    std::fill(std::begin(mlReservedSingle), std::end(mlReservedSingle), -1);
    GetRandom();
}

CParticleModel::~CParticleModel()
{
    DestroyParticleModel(mpChild);
    mpChild = nullptr;
    delete mpPlayer;
    mpPlayer = nullptr;
}

CRandom* CParticleModel::GetRandom()
{
    if (!g_random) g_random = FindNamedObject<CRandom>("Random");
    return g_random;
}

float CParticleModel::DrawUnit()
{
    CRandom* random = GetRandom();
    return random ? random->NextUnit() : 0.0f;
}

void CParticleModel::SetEmitter(const float pos[3], const float normal[3])
{
    for (int i = 0; i < 3; ++i) {
        mvEmitterPos[i] = pos[i];
        mvEmitterNormal[i] = normal[i];
    }
}

int32_t CParticleModel::LoadDefaultModel()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return 1;
    auto* modelNode = dynamic_cast<CModelNode*>(manager->CreateObject(CModelNode::kClassID, nullptr));
    auto* meshNode = dynamic_cast<CMeshNode*>(manager->CreateObject(CMeshNode::kClassID, nullptr));
    if (!modelNode || !meshNode) {
        if (modelNode) modelNode->Release();
        if (meshNode) meshNode->Release();
        return 1;
    }
    mpMeshNode = meshNode;
    mpMesh = meshNode->GetAnimatedMesh();
    mpMesh->AddSubMesh(nullptr);
    mpSubMesh = mpMesh->GetSubMesh(0);
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    SetNode(modelNode);
    BuildGeometry();
    modelNode->SetHiddenFlag(IsHidden());
    return 0;
}

SParticleVector* CParticleModel::ReservedSingle(uint32_t k)
{
    const int32_t s = mlReservedSingle[k];
    return s >= 0 && static_cast<size_t>(s) < mSingles.size() ? &mSingles[static_cast<size_t>(s)] : nullptr;
}

CParticleModel::SRef CParticleModel::RefOf(uint32_t k)
{
    const int32_t var = mlReservedVar[k];
    return SRef{ReservedSingle(k), var >= 0 && static_cast<uint32_t>(var) < mulStorageVars ? var : -1};
}

SParticleVector* CParticleModel::Reserved(uint32_t k, uint32_t base)
{
    const int32_t v = mlReservedVar[k];
    if (v >= 0) {
        const size_t at = size_t(base) + static_cast<size_t>(v);
        return at < mParticleData.size() ? &mParticleData[at] : nullptr;
    }
    return ReservedSingle(k);
}

void CParticleModel::BindReservedNames()
{
    const CParticleModelScript* script = GetScript();
    for (uint32_t k = 0; k < kReservedCount; ++k) {
        mlReservedSingle[k] = script ? script->FindSingle(kReservedNames[k]) : -1;
        mlReservedVar[k] = script ? script->FindParticleVariable(kReservedNames[k]) : -1;
    }
}

void CParticleModel::StartTree(bool play)
{
    for (CParticleModel* m = this; m; m = m->mpChild) {
        m->mulFlags = play ? (m->mulFlags | kPlaying) : (m->mulFlags & ~kPlaying);
        if (m->mpPlayer)
            m->mpPlayer->mulFlags =
                play ? (m->mpPlayer->mulFlags | CParticlePlayer::kPlaying) : (m->mpPlayer->mulFlags & ~CParticlePlayer::kPlaying);
    }
}

void CParticleModel::Play() { StartTree(true); }

void CParticleModel::Stop() { StartTree(false); }

void CParticleModel::Reset()
{
    Stop();
    if (mpPlayer) mpPlayer->Rewind();
    mulFlags = kQuadsVisible;
    mfElapsed = mfFrameTime = 0.0f;
    std::fill(mParticleData.begin(), mParticleData.end(), SParticleVector());
    mulNextSlot = 0;
    if (mpSystem) {
        if (const CParticleModelScript* script = GetScript()) {
            mSingles = script->mSingleValues;
        } else {
            mSingles.clear();
        }
        mfMin = mpSystem->mfMin;
        mfMax = mpSystem->mfMax;
        mfFrequency = mpSystem->mfFrequency;
        mfLife = mpSystem->mfLife;
        if (mpSubMesh) SetupGeometry();
    }
    if (mpChild) mpChild->Reset();
}

void CParticleModel::SetSystem(CParticleSystemScript* system)
{
    Reset();
    mpSystem = system;
    mulFlags |= kStorageStale;
    if (!system) return;
    BindReservedNames();
    CParticleModelScript* script = GetScript();
    if (system->mpGlobals && script) {
        BindGlobalOps(script->mInitOnceOps);
        BindGlobalOps(script->mInitOps);
        BindGlobalOps(script->mUpdateOnceOps);
        BindGlobalOps(script->mUpdateOps);
    }
    if (script) {
        mSingles = script->mSingleValues;
    } else {
        mSingles.clear();
    }
    if (mpMeshNode) mpMeshNode->SetBoundingSphere(0.0f, 0.0f, 0.0f, system->mfRadius);
    if (mpMesh) mpMesh->SetRadius(system->mfRadius);
    if (CSGNode* node = GetNode()) {
        node->SetBoundingSphere(0.0f, 0.0f, 0.0f, system->mfRadius);
        if (script) node->SetName(script->GetNameText());
    }
    mfMin = system->mfMin;
    mfMax = system->mfMax;
    mfFrequency = system->mfFrequency;
    mfLife = system->mfLife;
    if (system->mpChild) {
        if (!mpChild) mpChild = CreateParticleModel(16168);
        if (mpChild) {
            mpChild->SetSystem(system->mpChild);
            mpChild->mpParent = this;
            if (CParticleModelScript* childScript = mpChild->GetScript()) {
                mpChild->BindParentOps(childScript->mInitOnceOps);
                mpChild->BindParentOps(childScript->mInitOps);
                mpChild->BindParentOps(childScript->mUpdateOnceOps);
                mpChild->BindParentOps(childScript->mUpdateOps);
            }
        }
    }
    if (mpPlayer) {
        mpPlayer->Rewind();
        mpPlayer->mpScript = nullptr;
        mpPlayer->Bind();
        mpPlayer->mpAnimation = nullptr;
        mpPlayer->Bind();
    }
    if (system->mpAnimation) {
        if (!mpPlayer) mpPlayer = new CParticlePlayer;
        mpPlayer->Rewind();
        mpPlayer->mpAnimation = system->mpAnimation;
        mpPlayer->Bind();
        mpPlayer->Rewind();
        mpPlayer->mpScript = script;
        mpPlayer->Bind();
        mpPlayer->mpTarget = &mSingles;
        mpPlayer->mulFlags = (system->mulFlags & kSystemLoop) ? (mpPlayer->mulFlags | CParticlePlayer::kLoop)
                                                              : (mpPlayer->mulFlags & ~CParticlePlayer::kLoop);
    }
    BuildGeometry();
    // The particles' storage is made with the model (a system made ahead
    // has it before play), not at its first update; what the first update
    // would have made is the same.
    EnsureStorage();
    const bool visible = (system->mulFlags & kSystemVisible) != 0;
    if (visible == IsHidden()) SetHidden(!visible);
}

bool CParticleModel::StorageMatches() const
{
    const CParticleModelScript* script = GetScript();
    const uint32_t count = mpSystem ? mpSystem->mulCount : 0;
    const uint32_t vars = script ? script->GetParticleVarCount() : 0;
    const size_t singles = script ? script->GetSingleCount() : 0;
    return mulStorageCount == count && mulStorageVars == vars && mSingles.size() == singles &&
           mParticleData.size() == size_t(count) * vars && mParentIndex.size() == count;
}

void CParticleModel::EnsureStorage()
{
    if (!(mulFlags & kStorageStale) && StorageMatches()) return;
    const CParticleModelScript* script = GetScript();
    const uint32_t count = mpSystem ? mpSystem->mulCount : 0;
    const uint32_t vars = script ? script->GetParticleVarCount() : 0;
    mParticleData.assign(size_t(count) * vars, SParticleVector());
    mParentIndex.assign(count, 0);
    // Singles that no longer match the script start again from its values.
    if (script && mSingles.size() != script->GetSingleCount()) mSingles = script->mSingleValues;
    if (!script) mSingles.clear();
    mulStorageCount = count;
    mulStorageVars = vars;
    if (count == 0 || mulNextSlot >= count) mulNextSlot = 0;
    // Reserved indexes follow the script as it now is.
    BindReservedNames();
    ResizeStorage();
    mulFlags &= ~kStorageStale;
}

bool CParticleModel::Update(float seconds)
{
    if (!(mulFlags & kPlaying) || seconds == 0.0f || !IsEnabled() || (mulFlags & kInUpdate)) return true;
    mulFlags |= kInUpdate;
    const bool result = UpdateOnce(seconds);
    mulFlags &= ~kInUpdate;
    return result;
}

bool CParticleModel::UpdateOnce(float seconds)
{
    if (!mpSubMesh || !mpSystem) return false;
    mfFrameTime = seconds;
    EnsureStorage();
    if (!mpSystem->mpGlobals && mpSystem->mpGlobalsModel == this) {
        // This system serves as another's globals: once per frame.
        if (CTaskManager* tasks = FindNamedObject<CTaskManager>("TaskMgr")) {
            uint32_t window = 0, sinceRun = 0, length = 0;
            tasks->GetFrameStatistics(window, sinceRun, length);
            if (sinceRun == g_globalsFrame) return true;
            g_globalsFrame = sinceRun;
        }
    } else if (mpSystem->mpGlobals && mpSystem->mpGlobals->mpGlobalsModel) {
        mpSystem->mpGlobals->mpGlobalsModel->Update(seconds);
    }
    mfElapsed += seconds;
    if (mfElapsed > mpSystem->mfTimeout) return false;
    RunInitOnce();
    Step();
    Advance();
    bool result = false;
    switch (mpSystem->mbyPrimitive) {
    case kParticleLines: result = BuildLines(); break;
    case kParticleSprites: result = BuildSprites(); break;
    case kParticleQuads: result = (mulFlags & kQuadsVisible) != 0; break;
    default: break;
    }
    return result || mfLife > 0.0f;
}

void CParticleModel::RunInitOnce()
{
    if (mulFlags & kInitOnceDone) return;
    if (CParticleModelScript* script = GetScript(); script && !script->mInitOnceOps.empty()) {
        BeginOps(script->mInitOnceOps);
        RunOps(script->mInitOnceOps, 0, 0);
        EndOps(script->mInitOnceOps);
    }
    mulFlags |= kInitOnceDone;
}

void CParticleModel::Step()
{
    CParticleModelScript* script = GetScript();
    if (!script) return;
    if (mpPlayer) mpPlayer->Update(mfFrameTime);
    if (mpParent) {
        CreateParticles(static_cast<uint32_t>(std::max(mulPendingChildren, 0)));
    } else if (mpSystem->mulCount != 0 && mfLife > 0.0f) {
        if (DrawUnit() <= mfFrameTime * mfFrequency) {
            const float u2 = DrawUnit();
            const int32_t lo = static_cast<int32_t>(mpSystem->mfMin);
            const int32_t hi = static_cast<int32_t>(mpSystem->mfMax);
            CreateParticles(BurstSize(std::trunc(static_cast<float>(lo) + u2 * static_cast<float>(hi - lo))));
        }
    }
    mulPendingChildren = 0;
    if (!script->mUpdateOnceOps.empty()) {
        BeginOps(script->mUpdateOnceOps);
        RunOps(script->mUpdateOnceOps, 0, 0);
        EndOps(script->mUpdateOnceOps);
    }
    if (const SParticleVector* colour = ReservedSingle(kReservedColor); colour && colour->v[3] < 0.01f) return;
    const CParticleOpList& update = script->mUpdateOps;
    if (!update.empty()) BeginOps(update);
    const uint32_t count = mulStorageCount;
    const uint32_t vars = mulStorageVars;
    // A particle "color" within the particle's variables, found once.
    const int32_t colourVar = mlReservedVar[kReservedColor];
    const bool particleColour = colourVar >= 0 && static_cast<uint32_t>(colourVar) < vars;
    // A list that may run operation by operation runs over a block of
    // live particles at a time: each kernel's loop over the block pays for
    // its set-up once per block, and the block's records (256 of a few
    // variables, some tens of kilobytes) stay in the near caches from the
    // test of their colour to their emission.
    constexpr uint32_t kBlock = 256;
    uint32_t block[kBlock];
    uint32_t inBlock = 0;
    const bool listWise = RunsListWise(update);
    const auto runBlock = [&] {
        if (!update.empty()) RunOpsOver(update, block, inBlock);
        if (mpChild && mpChild->mpSystem)
            for (uint32_t k = 0; k < inBlock; ++k) EmitChildren(block[k], block[k] * vars);
        inBlock = 0;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t base = i * vars;
        if (particleColour && mParticleData[base + static_cast<uint32_t>(colourVar)].v[3] < 0.01f) continue;
        if (listWise) {
            block[inBlock++] = i;
            if (inBlock == kBlock) runBlock();
            continue;
        }
        if (!update.empty()) RunOps(update, i, base);
        EmitChildren(i, base);
    }
    if (inBlock != 0) runBlock();
    if (!update.empty()) EndOps(update);
    if (mpChild) mpChild->mulPendingChildren = mulPendingChildren;
}

void CParticleModel::EmitChildren(uint32_t i, uint32_t base)
{
    if (!mpChild || !mpChild->mpSystem) return;
    SParticleVector* emit = nullptr;
    if (mlReservedVar[kReservedEmit] >= 0) {
        emit = Reserved(kReservedEmit, base);
    } else {
        emit = ReservedSingle(kReservedEmit);
    }
    if (emit) {
        mpChild->mfMin = emit->v[0];
        mpChild->mfMax = emit->v[1];
        mpChild->mfFrequency = emit->v[2];
        mpChild->mfLife = emit->v[3];
        emit->v[3] = std::max(emit->v[3] - mfFrameTime, 0.0f);
    }
    if (mpChild->mpSystem->mulCount != 0 && mpChild->mfLife > 0.0f && DrawUnit() <= mfFrameTime * mpChild->mfFrequency)
        mpChild->EmitFromParent(i, mulPendingChildren);
}

bool CParticleModel::RunsListWise(const CParticleOpList& list) const
{
    for (const SParticleOp& op : list) {
        if (op.code == 0 || op.code > kOpLast) continue;
        if (op.flags & kOpDestSingle) return false;
        if (op.code == kOpGlobal || op.code == kOpVariation || op.code == kOpNormal || op.code == kOpCone)
            return false;
    }
    // A single "emit" changes as each particle emits, and the operations
    // of the next particle may read it.
    return !mpChild || !mpChild->mpSystem || mlReservedVar[kReservedEmit] >= 0 || mlReservedSingle[kReservedEmit] < 0;
}

void CParticleModel::RunOpsOver(const CParticleOpList& list, const uint32_t* particles, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k) RunOps(list, particles[k], particles[k] * mulStorageVars);
}

void CParticleModel::EmitFromParent(uint32_t parentParticle, int32_t& pending)
{
    EnsureStorage();
    const uint32_t count = mulStorageCount;
    if (count == 0) return;
    const float u = DrawUnit();
    uint32_t n = BurstSize(std::trunc(mfMin + u * (mfMax - mfMin)));
    const uint32_t already = static_cast<uint32_t>(std::max(pending, 0));
    n = std::min(n, kMaxBurst - std::min(already, kMaxBurst));
    for (uint32_t k = 0; k < n; ++k)
        mParentIndex[(uint64_t(mulNextSlot) + already + k) % count] = static_cast<uint16_t>(parentParticle);
    pending = static_cast<int32_t>(already + n);
}

void CParticleModel::CreateParticles(uint32_t n)
{
    if (n == 0) return;
    EnsureStorage();
    const uint32_t count = mulStorageCount;
    if (count == 0) return;
    CParticleModelScript* script = GetScript();
    const CParticleOpList* init = script && !script->mInitOps.empty() ? &script->mInitOps : nullptr;
    if (init) BeginOps(*init);
    const uint32_t vars = mulStorageVars;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t base = mulNextSlot * vars;
        std::fill_n(mParticleData.begin() + base, vars, SParticleVector());
        if (init) RunOps(*init, mulNextSlot, base);
        if (++mulNextSlot >= count) mulNextSlot = 0;
    }
    if (init) EndOps(*init);
}

void CParticleModel::Advance()
{
    mfLife = std::max(mfLife - mfFrameTime, 0.0f);
    if (mpChild) {
        for (int i = 0; i < 3; ++i) {
            mpChild->mvEmitterPos[i] = mvEmitterPos[i];
            mpChild->mvEmitterNormal[i] = mvEmitterNormal[i];
        }
        mpChild->Update(mfFrameTime);
    }
}

void CParticleModel::ResizeStorage() { SetupGeometry(); }

void CParticleModel::BuildGeometry()
{
    SetupGeometry();
    SetupMaterial();
}

void CParticleModel::SetupGeometry()
{
    if (!mpMesh || !mpSubMesh) return;
    mpMesh->ResetSubMeshes();
    CAbsSubMesh& sub = *mpSubMesh;
    const uint8_t prim = mpSystem ? mpSystem->mbyPrimitive : static_cast<uint8_t>(kParticleSprites);
    uint32_t count = mpSystem ? mpSystem->mulCount : 0;
    const uint32_t perParticle = prim == kParticleQuads ? 4 : prim == kParticleLines ? 2 : 1;
    sub.SetPrimitiveType(prim == kParticleQuads ? kPrimTriangles : prim == kParticleLines ? kPrimLines : kPrimSprites);
    if (uint64_t(count) * perParticle > CAbsSubMesh::kMaxVertices) count = 0;  // refused when the script loads
    const uint32_t vertices = count * perParticle;
    sub.SetVertexCapacity(vertices);
    sub.SetVertexAlpha(true);
    if (!sub.HasVertexColors()) sub.EnableVertexColors(true);
    if (sub.GetNumTexCoordSets() == 0) sub.AddTexCoordSet();
    if (vertices == 0) {
        sub.SetNumActiveVertices(0);
        sub.SetNumActivePrimitives(0);
        return;
    }
    float* positions = sub.GetPositions(0);
    std::fill_n(positions, size_t(vertices) * 3, 0.0f);
    uint32_t* colours = sub.GetColors(0);
    std::fill_n(colours, vertices, 0u);
    float* tex = sub.GetTexCoords(0);
    switch (prim) {
    case kParticleQuads: {
        sub.SetIndexCapacity(6 * count);
        uint16_t* idx = sub.GetIndices(0);
        static const float kCorners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        for (uint32_t i = 0; i < count; ++i) {
            std::copy_n(kCorners, 8, tex + 8 * size_t(i));
            const uint16_t b = static_cast<uint16_t>(4 * i);
            const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
            std::copy_n(q, 6, idx + 6 * size_t(i));
        }
        sub.SetNumActiveVertices(4 * count);
        sub.SetNumActivePrimitives(2 * count);
        sub.SetDisplayListEnabled(true);
        sub.AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicTexCoords0 | kSubMeshDynamicColors);
        break;
    }
    case kParticleLines: {
        sub.SetIndexCapacity(2 * count);
        uint16_t* idx = sub.GetIndices(0);
        static const float kEnds[4] = {0, 0, 1, 1};
        for (uint32_t i = 0; i < count; ++i) {
            std::copy_n(kEnds, 4, tex + 4 * size_t(i));
            idx[2 * i] = static_cast<uint16_t>(2 * i);
            idx[2 * i + 1] = static_cast<uint16_t>(2 * i + 1);
        }
        sub.SetNumActiveVertices(2 * count);
        sub.SetNumActivePrimitives(count);
        sub.SetDisplayListEnabled(false);
        break;
    }
    default:
        std::fill_n(tex, 2 * size_t(count), 1.0f);
        sub.SetNumActiveVertices(0);
        sub.SetNumActivePrimitives(0);
        sub.SetDisplayListEnabled(true);
        sub.AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicColors | kSubMeshDynamicSizes);
        break;
    }
}

void CParticleModel::SetupMaterial()
{
    if (!mpSubMesh) return;
    CMaterial* material = mpSubMesh->GetMaterial();
    if (!material) {
        CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
        CResource* made = nullptr;
        if (!manager || manager->CreateResource(CMaterial::kResType, made, nullptr) != 0) return;
        material = dynamic_cast<CMaterial*>(made);
        if (!material) {
            manager->ReleaseResource(made);
            return;
        }
        mpSubMesh->SetMaterial(material);
    }
    const bool additive = mpSystem && (mpSystem->mulFlags & kSystemAdditive);
    material->SetTwoSided(true);
    material->SetAdditive(additive);
    material->SetAlphaBlended(mpSystem && !additive);
    material->SetUnlit(true);
    material->SetFogged(false);
    CTexture* texture = mpSystem ? mpSystem->mpTexture : nullptr;
    if (material->GetNumLayers() != 0) {
        if (texture) {
            material->SetLayerTexture(0, texture);
        } else {
            material->ClearTextureLayers();
        }
    } else if (texture) {
        CTextureLayer layer;
        layer.kind = kLayerBase2;
        layer.wrapS = 0;
        layer.wrapT = 0;
        layer.texture = texture;
        material->AddLayer(layer);
    }
    material->UpdateRenderSetup();
}

uint32_t CParticleModel::DrawableCount(uint32_t perParticle) const
{
    return std::min(mulStorageCount, mpSubMesh->GetNumVertices() / perParticle);
}

bool CParticleModel::BuildSprites()
{
    if (!HasReserved(kReservedColor) || !HasReserved(kReservedPos) || mulStorageCount == 0) return false;
    CAbsSubMesh& sub = *mpSubMesh;
    const uint32_t drawable = DrawableCount(1);
    if (const SParticleVector* c = ReservedSingle(kReservedColor); c && c->v[3] <= 0.0f) {
        sub.SetNumActiveVertices(0);
        sub.SetNumActivePrimitives(0);
        return false;
    }
    bool result = false;
    uint32_t k = 0;
    float* const positions = sub.GetPositions(0);
    uint32_t* const colours = sub.GetColors(0);
    float* const sizes = sub.GetTexCoords(0);
    SParticleVector* const data = mParticleData.data();
    const uint32_t count = mulStorageCount;
    const SStride colour = StrideOf(RefOf(kReservedColor), data), pos = StrideOf(RefOf(kReservedPos), data),
                  scale = StrideOf(RefOf(kReservedScale), data);
    // A particle colour of alpha 0 is no live particle; the single colour's
    // alpha was tested above.
    const bool skipsClear = colour.stride != 0;
    if (colour.first && pos.first) {
        // Four slots at a time: their colours clamped and packed in lanes,
        // then each drawn particle's writes.
        for (uint32_t first = 0; first < count && k < drawable; first += 4) {
            const uint32_t inGroup = std::min(count - first, 4u);
            ParticleLanes clamped[4] = {};
            for (uint32_t lane = 0; lane < inGroup; ++lane) clamped[lane] = ClampLanes(LoadLanes(colour.At(first + lane)));
            const fastmath::LaneWords words = PackFour(clamped);
            for (uint32_t lane = 0; lane < inGroup; ++lane) {
                const uint32_t i = first + lane;
                SParticleVector& c = colour.At(i);
                if (skipsClear && c.v[3] == 0.0f) continue;
                if (k == drawable) break;
                const SParticleVector& at = pos.At(i);
                float* p = positions + 3 * size_t(k);
                p[0] = at.v[0];
                p[1] = at.v[1];
                p[2] = at.v[2];
                StoreLanes(c, clamped[lane]);
                colours[k] = words[lane];
                if (scale.first) {
                    const SParticleVector& size = scale.At(i);
                    sizes[2 * k] = size.v[0];
                    sizes[2 * k + 1] = size.v[1];
                }
                result = result || clamped[lane][3] > 0.0f;
                ++k;
            }
        }
    }
    sub.SetNumActiveVertices(k);
    sub.SetNumActivePrimitives(k);
    return result;
}

bool CParticleModel::BuildLines()
{
    if (!HasReserved(kReservedColor) || !HasReserved(kReservedPos) || mulStorageCount == 0) return false;
    CAbsSubMesh& sub = *mpSubMesh;
    const uint32_t drawable = DrawableCount(2);
    float* positions = sub.GetPositions(0);
    const size_t floats = size_t(drawable) * 6;
    if (const SParticleVector* c = ReservedSingle(kReservedColor); c && c->v[3] <= 0.0f) {
        std::fill_n(positions, floats, 0.0f);
        return false;
    }
    uint32_t* colours = sub.GetColors(0);
    const bool hasEndColour = HasReserved(kReservedEndClr);
    bool result = false;
    uint32_t k = 0;
    for (uint32_t i = 0; i < mulStorageCount; ++i) {
        const uint32_t base = i * mulStorageVars;
        SParticleVector* colour = Reserved(kReservedColor, base);
        SParticleVector* pos = Reserved(kReservedPos, base);
        if (!colour || !pos) continue;
        if (mlReservedVar[kReservedColor] >= 0 && colour->v[3] == 0.0f) continue;
        if (k == drawable) break;
        std::copy_n(pos->v, 3, positions + 6 * size_t(k));
        if (const SParticleVector* end = Reserved(kReservedEnd, base)) std::copy_n(end->v, 3, positions + 6 * size_t(k) + 3);
        ClampInPlace(*colour);
        colours[2 * k] = PackColour(colour->v);
        if (hasEndColour) {
            if (SParticleVector* endColour = Reserved(kReservedEndClr, base)) {
                ClampInPlace(*endColour);
                colours[2 * k + 1] = PackColour(endColour->v);
            }
        } else {
            colours[2 * k + 1] = colours[2 * k];
        }
        result = result || colour->v[3] > 0.0f;
        ++k;
    }
    std::fill(positions + 6 * size_t(k), positions + floats, 0.0f);
    return result;
}

void CParticleModel::BuildViewGeometry(const CCameraView* view, uint32_t panel)
{
    if (mulFlags & kInView) return;
    mulFlags |= kInView;
    if ((mulFlags & kPlaying) && IsEnabled() && mpMeshNode && mpSystem && mpSystem->mbyPrimitive == kParticleQuads &&
        !mParticleData.empty() && mpSubMesh) {
        if (!HasReserved(kReservedFace) && view) {
            const float d[3] = {-view->rotation.m[1][0], -view->rotation.m[1][1], -view->rotation.m[1][2]};
            FacingFrom(mFacing, d, nullptr);
            if (CSGNode* node = GetNode()) {
                if (node->GetDirtyBits() & 0x0F) node->Refresh(node->GetDirtyBits() & 0x0F);
                const CMatrix3& r = node->GetWorldRotation();
                CMatrix3 local;
                for (int row = 0; row < 3; ++row)
                    for (int axis = 0; axis < 3; ++axis)
                        local.m[row][axis] = r.m[axis][0] * mFacing.m[row][0] + r.m[axis][1] * mFacing.m[row][1] +
                                             r.m[axis][2] * mFacing.m[row][2];
                mFacing = local;
            }
        }
        if (!BuildQuads()) mulFlags &= ~kQuadsVisible;
    }
    if (mpSystem && mpSystem->mpGlobals && mpSystem->mpGlobals->mpGlobalsModel)
        mpSystem->mpGlobals->mpGlobalsModel->BuildViewGeometry(view, panel);
    if (mpChild) mpChild->BuildViewGeometry(view, panel);
    mulFlags &= ~kInView;
}

bool CParticleModel::BuildQuads()
{
    if (!HasReserved(kReservedColor) || !HasReserved(kReservedPos) || mulStorageCount == 0) return false;
    CAbsSubMesh& sub = *mpSubMesh;
    const uint32_t drawable = DrawableCount(4);
    float* positions = sub.GetPositions(0);
    const uint32_t active = std::min(sub.GetNumActiveVertices(), drawable * 4);
    if (const SParticleVector* c = ReservedSingle(kReservedColor); c && c->v[3] <= 0.0f) {
        std::fill_n(positions, size_t(active) * 3, 0.0f);
        return false;
    }
    if (mlReservedVar[kReservedFace] < 0) {
        if (const SParticleVector* face = ReservedSingle(kReservedFace)) {
            const SParticleVector* up = ReservedSingle(kReservedUp);
            FacingFrom(mFacing, face->v, up ? up->v : nullptr);
        }
    }
    uint32_t* colours = sub.GetColors(0);
    float* tex = sub.GetTexCoords(0);
    SParticleVector* const data = mParticleData.data();
    const SRef colourRef = RefOf(kReservedColor), posRef = RefOf(kReservedPos), faceRef = RefOf(kReservedFace),
               upRef = RefOf(kReservedUp), uRef = RefOf(kReservedU), vRef = RefOf(kReservedV),
               scaleRef = RefOf(kReservedScale), spinRef = RefOf(kReservedSpin), lightRef = RefOf(kReservedLight);
    bool result = false;
    uint32_t k = 0;
    const uint32_t count = mulStorageCount;
    const bool turns = spinRef.var >= 0 || spinRef.single;
    const bool scaled = scaleRef.var >= 0 || scaleRef.single;
    // Four slots at a time: their corners, scaled and turned, in lanes with
    // the inline polynomials; then each drawn particle's writes.
    for (uint32_t first = 0; first < count && k < drawable; first += 4) {
        const uint32_t inGroup = std::min(count - first, 4u);
        ParticleLanes sx = {1.0f, 1.0f, 1.0f, 1.0f}, sy = sx, turn = {};
        for (uint32_t lane = 0; lane < inGroup; ++lane) {
            const uint32_t base = (first + lane) * mulStorageVars;
            if (scaled) {
                const SParticleVector* scale = scaleRef.At(data, base);
                sx[lane] = scale->v[0];
                sy[lane] = scale->v[1];
            }
            if (turns) turn[lane] = spinRef.At(data, base)->v[0];
        }
        ParticleLanes ax = -sx / 2.0f, ay = -sy / 2.0f, bx = ax, by = sy / 2.0f;
        if (turns) {
            const ParticleLanes c = fastmath::CosLanes(turn), s = fastmath::SinLanes(turn);
            const ParticleLanes ax2 = ax * c - ay * s, ay2 = ax * s + ay * c;
            const ParticleLanes bx2 = bx * c - by * s, by2 = bx * s + by * c;
            ax = ax2;
            ay = ay2;
            bx = bx2;
            by = by2;
        }
        for (uint32_t lane = 0; lane < inGroup; ++lane) {
            const uint32_t base = (first + lane) * mulStorageVars;
            SParticleVector* colour = colourRef.At(data, base);
            const SParticleVector* pos = posRef.At(data, base);
            if (!colour || !pos) continue;
            if (colourRef.var >= 0 && colour->v[3] == 0.0f) continue;
            if (k == drawable) break;
            if (faceRef.var >= 0) {
                const SParticleVector* up = upRef.var >= 0 ? upRef.At(data, base) : nullptr;
                FacingFrom(mFacing, faceRef.At(data, base)->v, up ? up->v : nullptr);
            }
            float* t = tex + 8 * size_t(k);
            if (const SParticleVector* u = uRef.At(data, base))
                for (int j = 0; j < 4; ++j) t[2 * j] = u->v[j];
            if (const SParticleVector* v = vRef.At(data, base))
                for (int j = 0; j < 4; ++j) t[2 * j + 1] = v->v[j];
            float* p = positions + 12 * size_t(k);
            for (int j = 0; j < 3; ++j) {
                const float a3 = ax[lane] * mFacing.m[0][j] + ay[lane] * mFacing.m[2][j];
                const float b3 = bx[lane] * mFacing.m[0][j] + by[lane] * mFacing.m[2][j];
                p[j] = pos->v[j] + a3;
                p[3 + j] = pos->v[j] + b3;
                p[6 + j] = pos->v[j] - a3;
                p[9 + j] = pos->v[j] - b3;
            }
            ClampInPlace(*colour);
            result = result || colour->v[3] > 0.0f;
            uint32_t* corner = colours + 4 * size_t(k);
            if (SParticleVector* l = lightRef.At(data, base)) {
                ClampInPlace(*l);
                for (int j = 0; j < 4; ++j) {
                    const float c[4] = {colour->v[0] * l->v[j], colour->v[1] * l->v[j], colour->v[2] * l->v[j],
                                        colour->v[3] * l->v[j]};
                    corner[j] = PackColour(c);
                }
            } else {
                corner[0] = corner[1] = corner[2] = corner[3] = PackClamped(colour->v);
            }
            ++k;
        }
    }
    if (4 * k < active) std::fill(positions + 12 * size_t(k), positions + 3 * size_t(active), 0.0f);
    return result;
}
