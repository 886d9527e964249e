#include "particles/SpriteParticles.h"

#include <cmath>

#include "core/Log.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/Material.h"
#include "geometry/ResourceRefs.h"
#include "geometry/SubMesh.h"
#include "engine3d/Texture.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
const char kAdditive[] = "additive";
const char kParticleSize[] = "particlesize";
const char kTexture[] = "texture";
}  // namespace

CSpriteParticles::CSpriteParticles()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kAdditive);
        msBuiltinNames.insert(kParticleSize);
        CAbsParticles::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CPropertyNameSet& CSpriteParticles::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CSpriteParticles::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kAdditive) value.SetBool(mbAdditive);
    else if (name == kParticleSize) value.SetFloat(mfParticleSize);
    else return CAbsParticles::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CSpriteParticles::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kAdditive) {
        mbAdditive = value.AsBool();
        if (mpSubMesh)
            if (CMaterial* material = mpSubMesh->GetMaterial()) {
                material->SetAdditive(mbAdditive);
                material->UpdateRenderSetup();
            }
        return kPropertyHandled;
    }
    if (name == kParticleSize) {
        // A size that is not a number never reaches the sprites.
        const float size = value.AsFloat();
        if (!std::isfinite(size)) return kPropertyHandled;
        mfParticleSize = size;
        Rebuild();
        return kPropertyHandled;
    }
    return CAbsParticles::SetBuiltinProperty(name, value);
}

void CSpriteParticles::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kAdditive] = CValue(mbAdditive);
    properties[kParticleSize] = CValue(mfParticleSize);
    CAbsParticles::GetBuiltinProperties(properties);
}

void CSpriteParticles::OnPropertyChanged(const std::string& name, const CValue& value)
{
    if (name == kTexture) SetTexture(value.AsString());
}

int32_t CSpriteParticles::LoadDefaultModel()
{
    const int32_t result = CAbsFastParticles::LoadDefaultModel();
    if (result != 0) return result;
    CResourceManager* manager = ParticleResourceManager();
    CResource* made = nullptr;
    if (!mpSubMesh || !manager || manager->CreateResource(kParticleMaterialType, made, nullptr) != 0) return 0;
    auto* material = dynamic_cast<CMaterial*>(made);
    if (!material) {
        manager->ReleaseResource(made);
        return 0;
    }
    material->SetAdditive(mbAdditive);
    material->UpdateRenderSetup();
    mpSubMesh->SetMaterial(material);
    return 0;
}

void CSpriteParticles::Rebuild()
{
    if (mbPaused) {
        mbRebuildPending = true;
        return;
    }
    mfElapsed = 0.0f;
    mulLiveCount = 0;
    mfGenerateAccum = 0.0f;
    mbHasPool = false;
    for (auto* v : {&mPos.x, &mPos.y, &mPos.z, &mVel.x, &mVel.y, &mVel.z, &mAge}) v->clear();
    mAlive.clear();
    if (!mpSubMesh) return;
    if (mulNumParticles > kMaxPoolParticles) {
        Log(kLogWarning, "Particle system \"%s\": %u sprites do not fit 16-bit indices.",
            host::CShownText(GetFullName()).c_str(), mulNumParticles);
        mpSubMesh->Reset();
        return;
    }
    for (auto* v : {&mPos.x, &mPos.y, &mPos.z, &mVel.x, &mVel.y, &mVel.z, &mAge}) v->assign(mulNumParticles, 0.0f);
    mAlive.assign(mulNumParticles, 0);
    mbHasPool = true;
    PlaceMeshNode();
    UpdateBounds();
    BuildGeometry();
}

void CSpriteParticles::BuildGeometry()
{
    if (!mpSubMesh) return;
    CAbsSubMesh& out = *mpSubMesh;
    out.Reset();
    ApplySelfIllumination();
    out.SetPrimitiveType(kPrimSprites);
    const uint32_t count = GetPoolSize();
    out.SetVertexCapacity(count);
    out.EnableVertexColors(true);
    if (out.GetNumTexCoordSets() == 0) out.AddTexCoordSet();
    for (uint32_t i = 0; i < count; ++i) {
        out.AddVertex(0.0f, 0.0f, 0.0f);
        out.SetTexCoord(i, 0, mfParticleSize, mfParticleSize);
        KillParticle(i);
    }
    out.SetNumActivePrimitives(count);
    out.SetDisplayListEnabled(false);
    out.AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicTexCoords0 | kSubMeshDynamicColors);
}

void CSpriteParticles::EmitParticle(float secondsBack)
{
    if (!mbHasPool) return;
    const uint32_t count = GetPoolSize();
    uint32_t i = 0;
    while (i < count && mAlive[i]) ++i;
    if (i == count) return;
    ++mulLiveCount;
    mAge[i] = 0.0f;
    mAlive[i] = 1;
    CVector3 o, velocity;
    DrawStart(secondsBack, o, velocity);
    mPos.Set(i, o);
    mVel.Set(i, velocity);
    ResetParticle(i);
}

void CSpriteParticles::ResetParticle(uint32_t index) { SetParticleColor(index, kParticleOpaqueWhite); }

void CSpriteParticles::SetParticleColor(uint32_t index, uint32_t colour)
{
    if (mpSubMesh && index < mpSubMesh->GetNumVertices()) mpSubMesh->SetVertexColor(index, colour);
}

void CSpriteParticles::SetParticleAlpha(uint32_t index, uint32_t alpha)
{
    SetParticleColor(index, mbAdditive ? kParticleOpaqueBlack | (alpha << 16) | (alpha << 8) | alpha
                                       : (alpha << 24) | (kParticleOpaqueWhite & 0x00FFFFFFu));
}

void CSpriteParticles::KillParticle(uint32_t index) { SetParticleColor(index, 0u); }

bool CSpriteParticles::UpdateParticles(float t)
{
    if (!mbHasPool || !mpSubMesh) return true;
    const CVector3 g = GravityStep(t);
    CVector3 emitter(0.0f, 0.0f, 0.0f);
    if (mbWorldSpace && GetNode()) {
        emitter = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
        if (mpWorldHolder) mpWorldHolder->SetLocalPosition(emitter);
    }
    const uint32_t count = GetPoolSize();
    float* __restrict px = mPos.x.data();
    float* __restrict py = mPos.y.data();
    float* __restrict pz = mPos.z.data();
    float* __restrict vx = mVel.x.data();
    float* __restrict vy = mVel.y.data();
    float* __restrict vz = mVel.z.data();
    float* __restrict age = mAge.data();
    uint8_t* __restrict alive = mAlive.data();

    // The state: ages, deaths and motion.
    const float lifetime = mfParticleLifetime;
    for (uint32_t i = 0; i < count; ++i) {
        if (!alive[i]) continue;
        age[i] += t;
        if (lifetime != 0.0f && age[i] >= lifetime) {
            alive[i] = 0;
            --mulLiveCount;
            KillParticle(i);  // keeps its last position, unseen
            continue;
        }
        px[i] += vx[i] * t;
        py[i] += vy[i] * t;
        pz[i] += vz[i] * t;
        vx[i] += g.x;
        vy[i] += g.y;
        vz[i] += g.z;
    }

    // The writes: positions, sizes and colours of the live sprites.
    float* __restrict positions = mpSubMesh->GetPositions(0);
    float* __restrict sizes = mpSubMesh->GetTexCoords(0);
    uint32_t* __restrict colours = mpSubMesh->GetColors(0);
    const bool scales = mfScaleFactor != 1.0f && mfParticleLifetime != 0.0f;
    const bool fades = mfFadeTime != 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (!alive[i]) continue;
        if (scales && age[i] > mfScaleDelay) {
            const float size = ScaleAt(age[i], mfInitialScale) * mfParticleSize;
            sizes[2 * i] = size;
            sizes[2 * i + 1] = size;
        }
        if (fades) {
            uint32_t alpha = 0;
            FadeAt(age[i], alpha);
            colours[i] = mbUseColors ? ColourAt(age[i], alpha, 0)
                         : mbAdditive ? kParticleOpaqueBlack | (alpha << 16) | (alpha << 8) | alpha
                                      : (alpha << 24) | (kParticleOpaqueWhite & 0x00FFFFFFu);
        }
        positions[3 * i] = px[i] - emitter.x;
        positions[3 * i + 1] = py[i] - emitter.y;
        positions[3 * i + 2] = pz[i] - emitter.z;
    }
    if (fades) mpSubMesh->SetVertexAlpha(true);
    return true;
}

void CSpriteParticles::SetTexture(const std::string& name)
{
    CMaterial* material = mpSubMesh ? mpSubMesh->GetMaterial() : nullptr;
    if (!material) return;
    if (material->GetNumLayers() != 0) {
        material->SetLayerTexture(0, nullptr);
    } else {
        CTextureLayer layer;
        layer.kind = kLayerBase2;
        material->AddLayer(layer);
    }
    CResource* found = nullptr;
    if (AcquireNamedResource(name, CTexture::kResType, nullptr, found) != 0 || !found) {
        Log(kLogError, "Particle system couldn't load texture %s", name.c_str());
        return;
    }
    material->SetLayerTexture(0, static_cast<CTexture*>(found));
    GiveBackResource(found);  // the layer holds its own reference
    material->UpdateRenderSetup();
}
