#include "particles/VaporTrail.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Texture.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/math/Matrix3.h"
#include "geometry/ResourceRefs.h"
#include "geometry/SubMesh.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
const char* const kTrailNames[] = {"fadetime", "fadedelay", "generatetime", "color",      "width",
                              "velocity", "additive",  "thrusttime",   "texture",    "longtrail"};
}  // namespace

CVaporTrail::CVaporTrail()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : kTrailNames) msBuiltinNames.insert(name);
        CActor::AddBuiltinPropertyNames(msBuiltinNames);
    }
    ParticleEngine();
    ParticleResourceManager();
}

CVaporTrail::~CVaporTrail()
{
    if (mpModelNode) mpModelNode->Release();
    mpModelNode = nullptr;
}

CPropertyNameSet& CVaporTrail::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CVaporTrail::OnAddedToDatabase()
{
    CParticleSystem::OnAddedToDatabase();
    if (GetProperty("initialupdate").AsBool() && GetNode()) Update(0.00001f);
}

void CVaporTrail::SetHidden(bool hide)
{
    CParticleSystem::SetHidden(hide);
    if (mpModelNode) mpModelNode->SetHiddenFlag(IsHidden());
}

uint8_t CVaporTrail::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == "fadetime") value.SetFloat(mfFadeTime);
    else if (name == "fadedelay") value.SetFloat(mfFadeDelay);
    else if (name == "generatetime") value.SetFloat(mfGenerateTime);
    else if (name == "color") value.SetULong(mColor);
    else if (name == "width") value.SetFloat(mfWidth);
    else if (name == "velocity") value.SetFloat(mfVelocity);
    else if (name == "additive") value.SetBool(mbAdditive);
    else if (name == "thrusttime") value.SetFloat(mfThrustTime);
    else if (name == "texture") value.SetString(mstrTexture);
    else if (name == "longtrail") value.SetBool(mbLongTrail);
    else return CActor::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CVaporTrail::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "color") {
        mColor = value.AsULong();
        return kPropertyHandled;
    }
    if (name == "additive") {
        mbAdditive = value.AsBool();
        if (mpSubMesh) CMaterial::SetAdditive(mpSubMesh->GetMaterial(), mbAdditive);
        return kPropertyHandled;
    }
    if (name == "texture") {
        SetTexture(value.AsString());
        return kPropertyHandled;
    }
    if (name == "longtrail") {
        mbLongTrail = value.AsBool();
        return kPropertyHandled;
    }
    float* field = name == "fadetime"       ? &mfFadeTime
                   : name == "fadedelay"    ? &mfFadeDelay
                   : name == "generatetime" ? &mfGenerateTime
                   : name == "width"        ? &mfWidth
                   : name == "velocity"     ? &mfVelocity
                   : name == "thrusttime"   ? &mfThrustTime
                                            : nullptr;
    if (!field) return CActor::SetBuiltinProperty(name, value);
    // A number that is not finite never reaches the trail.
    const float f = value.AsFloat();
    if (!std::isfinite(f)) return kPropertyHandled;
    if (field == &mfGenerateTime && f <= 0.0f) return kPropertyRefused;
    *field = f;
    if (field == &mfFadeTime || field == &mfFadeDelay || field == &mfGenerateTime) Rebuild();
    return kPropertyHandled;
}

void CVaporTrail::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : kTrailNames) {
        CValue value;
        GetBuiltinProperty(name, value);
        properties[name] = value;
    }
    CActor::GetBuiltinProperties(properties);
}

int32_t CVaporTrail::LoadDefaultModel()
{
    auto* node = CreateObjectAs<CWorldNode>(CWorldNode::kClassID);
    auto* modelNode = CreateObjectAs<CModelNode>(CModelNode::kClassID);
    auto* meshNode = CreateObjectAs<CMeshNode>(CMeshNode::kClassID);
    if (!node || !modelNode || !meshNode) {
        for (CSGNode* made : {static_cast<CSGNode*>(node), static_cast<CSGNode*>(modelNode),
                              static_cast<CSGNode*>(meshNode)})
            if (made) made->Release();
        return 100;
    }
    SetNode(node);
    if (mpModelNode) mpModelNode->Release();
    mpModelNode = modelNode;
    mpMeshNode = meshNode;
    // The vertices are world coordinates and the nodes stay at the
    // identity: the trail is never culled.
    meshNode->SetBoundingSphere(0.0f, 0.0f, 0.0f, 100000.0f);
    CAnimatedMesh* mesh = meshNode->GetAnimatedMesh();
    mesh->AddSubMesh(nullptr);
    mpSubMesh = mesh->GetSubMesh(0);
    mpSubMesh->AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicColors);
    mpSubMesh->SetDisplayListEnabled(true);
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    mpModelNode->AddRef();
    mpModelNode->SetHiddenFlag(IsHidden());
    if (CSGNode* root = ParticleWorldRoot()) {
        root->AddChild(modelNode);
        root->AddChild(node);
    }
    CResourceManager* manager = ParticleResourceManager();
    CResource* made = nullptr;
    if (manager && manager->CreateResource(kParticleMaterialType, made, nullptr) == 0) {
        if (auto* material = dynamic_cast<CMaterial*>(made)) {
            mpSubMesh->SetMaterial(material);
            material->SetUnlit(true);
            material->SetTwoSided(true);
            material->SetFogged(false);
            material->SetAdditive(mbAdditive);
            material->UpdateRenderSetup();
        } else {
            manager->ReleaseResource(made);
        }
    }
    if (!mstrTexture.empty()) SetTexture(mstrTexture);
    Rebuild();
    return 0;
}

void CVaporTrail::SetTexture(const std::string& name)
{
    if (name.empty()) return;
    mstrTexture = name;
    CMaterial* material = mpSubMesh ? mpSubMesh->GetMaterial() : nullptr;
    if (!material) return;
    if (material->GetNumLayers() == 0) {
        CTextureLayer layer;
        layer.kind = kLayerBase2;
        material->AddLayer(layer);
    } else {
        material->SetLayerTexture(0, nullptr);
    }
    CResource* found = nullptr;
    if (AcquireNamedResource(name, CTexture::kResType, nullptr, found) != 0 || !found) {
        Log(kLogError, "Vapor trail couldn't load texture %s", name.c_str());
        return;
    }
    material->SetLayerTexture(0, static_cast<CTexture*>(found));
    GiveBackResource(found);  // the layer holds its own reference
    material->UpdateRenderSetup();
    if (mpSubMesh->GetNumTexCoordSets() == 0) mpSubMesh->AddTexCoordSet();
    mbTextured = true;
    Rebuild();
}

void CVaporTrail::Rebuild()
{
    if (mbSuspended) {
        mbRebuildPending = true;
        return;
    }
    if (!GetNode() || !mpSubMesh) return;
    CAbsSubMesh& out = *mpSubMesh;
    out.Reset();
    out.EnableVertexColors(true);
    out.SetVertexAlpha(true);
    CMaterial::SetAdditive(out.GetMaterial(), mbAdditive);
    // As many segments as the fade can show, plus four, even; held within
    // what 16-bit indices reach whatever the times (the ratio is compared
    // as a float before any conversion).
    const float ratio = (mfFadeTime + mfFadeDelay) / mfGenerateTime;
    uint32_t n = kMinSegments;
    bool capped = !(ratio < float(kMaxSegments));
    if (!capped && ratio > 0.0f) {
        n = static_cast<uint32_t>(std::trunc(0.5f + ratio)) + kMinSegments;
        if (n % 2) ++n;
        capped = n > kMaxSegments;
    }
    if (capped) {
        Log(kLogWarning, "Vapor trail \"%s\": its fade asks for more than %u segments; the ring holds that many.",
            host::CShownText(GetFullName()).c_str(), kMaxSegments);
        n = kMaxSegments;
    }
    musNumSegments = static_cast<uint16_t>(n);
    out.SetVertexCapacity(4 * n);
    out.SetIndexCapacity(3 * 4 * n);
    for (auto* v : {&mAge, &mVelX, &mVelY, &mVelZ}) v->assign(n, 0.0f);
    const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
    for (uint32_t k = 0; k < 4 * n; ++k) out.AddVertex(p);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t c = static_cast<uint16_t>(4 * i);
        const uint16_t m = static_cast<uint16_t>(i + 1 == n ? 0 : 4 * (i + 1));
        out.AddTriangle(m, c, uint16_t(c + 1));
        out.AddTriangle(uint16_t(m + 1), m, uint16_t(c + 1));
        out.AddTriangle(uint16_t(m + 2), uint16_t(c + 2), uint16_t(c + 3));
        out.AddTriangle(uint16_t(m + 2), uint16_t(m + 3), uint16_t(c + 3));
    }
    if (mbTextured && out.GetNumTexCoordSets() > 0)
        for (uint32_t i = 0; i < n; ++i) {
            const float v = i % 2 ? 1.0f : 0.0f;
            for (uint32_t k = 0; k < 4; ++k) out.SetTexCoord(4 * i + k, 0, k % 2 ? 1.0f : 0.0f, v);
        }
    mfGenerateAccum = 0.0f;
    musHead = 0;
}

void CVaporTrail::ResumeUpdates()
{
    mbSuspended = false;
    if (mbRebuildPending) {
        Rebuild();
        mbRebuildPending = false;
    }
}

void CVaporTrail::OnAncestorTranslated(CActor*, const CVector3& translation)
{
    if (!mpSubMesh) return;
    float* v = mpSubMesh->GetPositions(0);
    const uint32_t count = mpSubMesh->GetNumActiveVertices();
    for (uint32_t k = 0; k < count; ++k, v += 3) {
        v[0] += translation.x;
        v[1] += translation.y;
        v[2] += translation.z;
    }
}

void CVaporTrail::SetSegment(uint32_t i, const CVector3& p, const CVector3& a, const CVector3& b)
{
    float* v = mpSubMesh->GetPositions(4 * i);
    const CVector3 corners[4] = {p + a, p - a, p + b, p - b};
    for (int k = 0; k < 4; ++k) {
        v[3 * k] = corners[k].x;
        v[3 * k + 1] = corners[k].y;
        v[3 * k + 2] = corners[k].z;
    }
}

void CVaporTrail::SetSegmentColour(uint32_t i, uint32_t colour)
{
    uint32_t* c = mpSubMesh->GetColors(4 * i);
    c[0] = c[1] = c[2] = c[3] = colour;
}

void CVaporTrail::EmitSegment(const CVector3& a, const CVector3& b, float secondsBack)
{
    if (!mpSubMesh || musNumSegments == 0) return;
    const uint32_t n = musNumSegments;
    SetSegmentColour(musHead, mbAdditive ? mColor : (mColor & 0x00FFFFFFu) | kParticleOpaqueBlack);
    musHead = static_cast<uint16_t>((musHead + 1u) % n);
    SetSegmentColour(musHead, 0u);
    SetSegmentColour((musHead + 1u) % n, 0u);
    mAge[musHead] = -secondsBack;
    const CVector3 drift = GetNodeWorldOrientation(GetNode())->GetRow(1) * mfVelocity;
    mVelX[musHead] = drift.x;
    mVelY[musHead] = drift.y;
    mVelZ[musHead] = drift.z;
    SetSegment(musHead, CVector3::FromArray(GetNodeWorldPosition(GetNode())), a, b);
}

bool CVaporTrail::Update(float frameMs)
{
    // A step of no finite length would leave the accumulator and every age
    // without a number: the trail keeps its state for the next finite one.
    if (IsHidden() || frameMs == 0.0f || !std::isfinite(frameMs) || !IsEnabled() || !mpSubMesh ||
        musNumSegments == 0 || !GetNode())
        return true;
    const float t = 0.001f * frameMs;
    const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
    const CMatrix3 r = *GetNodeWorldOrientation(GetNode());
    const float half = mfWidth / 2.0f;
    const CVector3 a = r.GetRow(2) * half;
    const CVector3 b = r.GetRow(0) * half;
    const uint32_t n = musNumSegments;
    if (mbFirstUpdate) {
        for (uint32_t i = 0; i < n; ++i) SetSegment(i, p, a, b);
        mbFirstUpdate = false;
    }
    mfGenerateAccum += t;
    if (!(mfGenerateAccum / mfGenerateTime <= float(n))) {
        // More segments are due than the ring holds: the earlier ones would
        // be overwritten in this same update, so only the last ring's worth
        // is laid, each aged as it would have been, counted back from the
        // remainder (in (0, interval], where the loop below leaves it; a sum
        // beyond the floats keeps no phase). The work stays one ring's
        // whatever the interval, where subtracting one far smaller than the
        // accumulator would no longer change it.
        float rest = std::isfinite(mfGenerateAccum) ? std::fmod(mfGenerateAccum, mfGenerateTime) : 0.0f;
        if (!(rest > 0.0f)) rest = mfGenerateTime;
        for (uint32_t k = n; k-- > 0;) EmitSegment(a, b, t - (rest + float(k) * mfGenerateTime));
        mfGenerateAccum = rest;
    }
    // Here the accumulator is within a ring's worth of intervals, where each
    // subtraction lowers it; the count bounds the loop all the same.
    for (uint32_t laid = 0; laid < n && mfGenerateAccum > mfGenerateTime; ++laid) {
        mfGenerateAccum -= mfGenerateTime;
        EmitSegment(a, b, t - mfGenerateAccum);
    }
    // The walk: every segment two or more places behind the head.
    const CVector3 drift = r.GetRow(1) * mfVelocity;
    float* __restrict age = mAge.data();
    float* positions = mpSubMesh->GetPositions(0);
    uint32_t* colours = mpSubMesh->GetColors(0);
    for (uint32_t step = 2; step + 2 <= n; ++step) {
        const uint32_t s = (musHead + step) % n;
        age[s] += t;
        const float sAge = age[s];
        if (sAge > mfFadeDelay && sAge < mfFadeDelay + mfFadeTime) {
            const float f = (sAge - mfFadeDelay) / mfFadeTime;
            const uint32_t level = static_cast<uint32_t>(255.0f * (1.0f - f));
            const uint32_t colour =
                mbAdditive ? ((((mColor >> 16) & 0xFFu) * level >> 8) << 16) |
                                 ((((mColor >> 8) & 0xFFu) * level >> 8) << 8) | ((mColor & 0xFFu) * level >> 8)
                           : (mColor & 0x00FFFFFFu) | (level << 24);
            uint32_t* c = colours + 4 * s;
            c[0] = c[1] = c[2] = c[3] = colour;
        }
        if (mfVelocity == 0.0f) continue;
        if (mbLongTrail) {
            if (sAge < mfThrustTime) {
                const float k = t * (1.0f - sAge / mfThrustTime);
                const float dx = mVelX[s] * k, dy = mVelY[s] * k, dz = mVelZ[s] * k;
                float* v = positions + 12 * s;
                for (int j = 0; j < 4; ++j, v += 3) {
                    v[0] += dx;
                    v[1] += dy;
                    v[2] += dz;
                }
            }
        } else {
            SetSegment(s, p + drift * sAge, a, b);
        }
    }
    SetSegment(musHead, p, a, b);
    SetSegment((musHead + n - 1) % n, p, a, b);
    return true;
}
