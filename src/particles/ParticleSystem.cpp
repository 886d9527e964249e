#include "particles/ParticleSystem.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/ModelNode.h"
#include "geometry/math/Matrix3.h"
#include "particles/script/ParticleModel.h"
#include "storage/ResourceManager.h"

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;
// A start point is drawn again at most this often; an ellipsoid accepts
// about half the draws, so only draws that never vary (no "Random") get
// this far, and they take the centre.
constexpr int kMaxVolumeDraws = 256;

// --- Class-wide services ---
struct SServices : CClassMgrEventSink {
    CAbs3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    bool listening = false;

    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        if (event.ucKind == CClassMgrEvent::kObjectUnregistered || event.ucKind == CClassMgrEvent::kObjectDestroying) {
            if (event.pObject && event.pObject == static_cast<CZOVObject*>(engine)) engine = nullptr;
            if (event.pObject && event.pObject == static_cast<CZOVObject*>(resources)) resources = nullptr;
        }
        return true;
    }
    void Listen()
    {
        if (listening) return;
        if (CClassManager* manager = GetClassManager()) {
            manager->AddSink(this);
            listening = true;
        }
    }
};
SServices g_services;

// --- Built-in properties, recognised by the h = 5h + c hash, then by text ---
enum EProperty : uint8_t {
    kPropModel,
    kPropNumParticles,
    kPropDuration,
    kPropSelfIlluminating,
    kPropGravity,
    kPropParticleLifetime,
    kPropGenerateTime,
    kPropConeAngle,
    kPropDoubleCone,
    kPropInitialSpeed,
    kPropSpinRate,
    kPropWidth,
    kPropHeight,
    kPropDepth,
    kPropScaleDelay,
    kPropScaleFactor,
    kPropInitialScale,
    kPropFadeDelay,
    kPropFadeTime,
    kPropMovesWithParent,
    kPropGenerateFade,
    kPropUseColors,
    kPropColor1,
    kPropColor2,
    kPropEllipsoid,
    kPropCount,
};

constexpr uint32_t NameHash(const char* text)
{
    uint32_t h = 0;
    for (; *text; ++text) h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
    return h;
}

struct SPropertyName {
    const char* name;
    uint32_t hash;
};
#define PARTICLE_PROPERTY(text) {text, NameHash(text)}
// In the order the property map lists them.
constexpr SPropertyName kProperties[kPropCount] = {
    PARTICLE_PROPERTY("model"),        PARTICLE_PROPERTY("numparticles"),     PARTICLE_PROPERTY("duration"),
    PARTICLE_PROPERTY("selfilluminating"), PARTICLE_PROPERTY("gravity"),      PARTICLE_PROPERTY("particlelifetime"),
    PARTICLE_PROPERTY("generatetime"), PARTICLE_PROPERTY("coneangle"),        PARTICLE_PROPERTY("doublecone"),
    PARTICLE_PROPERTY("initialspeed"), PARTICLE_PROPERTY("spinrate"),         PARTICLE_PROPERTY("width"),
    PARTICLE_PROPERTY("height"),       PARTICLE_PROPERTY("depth"),            PARTICLE_PROPERTY("scaledelay"),
    PARTICLE_PROPERTY("scalefactor"),  PARTICLE_PROPERTY("initialscale"),     PARTICLE_PROPERTY("fadedelay"),
    PARTICLE_PROPERTY("fadetime"),     PARTICLE_PROPERTY("moveswithparent"),  PARTICLE_PROPERTY("generatefade"),
    PARTICLE_PROPERTY("usecolors"),    PARTICLE_PROPERTY("color1"),           PARTICLE_PROPERTY("color2"),
    PARTICLE_PROPERTY("ellipsoid"),
};
#undef PARTICLE_PROPERTY

int FindProperty(const std::string& name)
{
    const uint32_t hash = SecondaryHashString(name);
    for (int i = 0; i < kPropCount; ++i)
        if (kProperties[i].hash == hash && name == kProperties[i].name) return i;
    return -1;
}

// The name set's order: the emitter's names, then the actor's.
const EProperty kNameSetOrder[] = {
    kPropNumParticles, kPropDuration,    kPropSelfIlluminating, kPropGravity,        kPropParticleLifetime,
    kPropGenerateTime, kPropConeAngle,   kPropDoubleCone,       kPropInitialSpeed,   kPropScaleDelay,
    kPropScaleFactor,  kPropInitialScale, kPropFadeDelay,       kPropFadeTime,       kPropMovesWithParent,
    kPropGenerateFade, kPropUseColors,   kPropColor1,           kPropColor2,         kPropSpinRate,
    kPropWidth,        kPropHeight,      kPropDepth,            kPropEllipsoid,      kPropModel,
};

// ln of a scale factor; a factor of 0 or less has none and scales to 0.
float LogScale(float factor) { return factor > 0.0f ? std::log(factor) : -INFINITY; }
}  // namespace

CAbs3DEngine* ParticleEngine()
{
    g_services.Listen();
    if (!g_services.engine) g_services.engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    return g_services.engine;
}

CResourceManager* ParticleResourceManager()
{
    g_services.Listen();
    if (!g_services.resources) g_services.resources = FindNamedObject<CResourceManager>("ResMgr");
    return g_services.resources;
}

CSGNode* ParticleWorldRoot()
{
    CAbs3DEngine* engine = ParticleEngine();
    return engine ? engine->GetWorldRootNode() : nullptr;
}

float ParticleDrawUnit() { return CParticleModel::DrawUnit(); }

// --- CParticleSystem ---

void CParticleSystem::PrepareView(const CPanelDrawEvent&) {}

int32_t CParticleSystem::LoadDefaultModel()
{
    if (CModelNode* node = CreateObjectAs<CModelNode>(CModelNode::kClassID)) {
        SetNode(node);
        if (CAbs3DEngine* engine = ParticleEngine())
            if (CSGNode* root = engine->GetWorldRootNode()) root->AddChild(node);
    }
    Rebuild();
    return 0;
}

// --- CAbsParticles ---

CAbsParticles::CAbsParticles()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    ParticleEngine();
    ParticleResourceManager();
}

void CAbsParticles::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (EProperty p : kNameSetOrder) names.insert(kProperties[p].name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CAbsParticles::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CAbsParticles::Resume()
{
    mbPaused = false;
    if (mbRebuildPending) {
        Rebuild();
        mbRebuildPending = false;
    }
}

void CAbsParticles::SetEmitterVolume(bool ellipsoid, float width, float height, float depth)
{
    mbEllipsoid = ellipsoid;
    mfWidth = width;
    mfHeight = height;
    mfDepth = depth;
}

void CAbsParticles::SetNumParticles(uint32_t count)
{
    mulNumParticles = count;
    Rebuild();
}

bool CAbsParticles::Update(float frameMs)
{
    if (IsHidden() || frameMs == 0.0f || !IsEnabled()) return true;
    const float t = frameMs / 1000.0f;
    mfElapsed += t;
    // The end comes at once: the controller destroys the live particles too.
    if (mfDuration > 0.0f && mfElapsed >= mfDuration) return false;
    mfGenerateAccum += t;
    while (mulLiveCount < mulNumParticles && mfGenerateAccum >= mfGenerateTime) {
        mfGenerateAccum -= mfGenerateTime;
        const uint32_t before = mulLiveCount;
        EmitParticle(t - mfGenerateAccum);
        // No pool, or no free record: nothing more comes to life this frame
        // (with a generation time of 0 the clock would never run down).
        if (mulLiveCount == before) break;
    }
    if (mulLiveCount == mulNumParticles) mfGenerateAccum = 0.0f;
    if (mulLiveCount == 0) return true;
    return UpdateParticles(t);
}

CVector3 CAbsParticles::DrawVelocity()
{
    const float u1 = ParticleDrawUnit();
    const float u2 = ParticleDrawUnit();
    ParticleDrawUnit();  // the turn about the direction, which does not change it
    // A cone beyond the whole sphere (or below a ray) is held to it.
    float z = mfConeAngle * u1 / kPi;
    z = z > 0.0f ? (z < 2.0f ? z : 2.0f) : 0.0f;
    const float phi = 2.0f * kPi * u2;
    const float ring = std::sqrt(z * (2.0f - z));
    CVector3 velocity(mfInitialSpeed * ring * fastmath::Sin(phi), mfInitialSpeed * ring * fastmath::Cos(phi),
                      mfInitialSpeed * (1.0f - z));
    if (mbDoubleCone && ParticleDrawUnit() > 0.5f) velocity = CVector3(-velocity.x, -velocity.y, -velocity.z);
    if (mbWorldSpace && GetNode()) velocity = GetNodeWorldOrientation(GetNode())->Transform(velocity);
    return velocity;
}

CVector3 CAbsParticles::DrawStartPoint()
{
    const float extents[3] = {mfWidth, mfHeight, mfDepth};
    for (int attempt = 0; attempt < kMaxVolumeDraws; ++attempt) {
        float c[3] = {0.0f, 0.0f, 0.0f};
        // Each coordinate relative to its half extent, -1 to 1: an extent
        // whose square is 0 still gives a sum that a draw can get below 1.
        float sum = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float e = extents[axis];
            if (e == 0.0f) continue;
            const float u = ParticleDrawUnit();
            c[axis] = e * u - e / 2.0f;
            const float r = 2.0f * u - 1.0f;
            sum += r * r;
        }
        if (!mbEllipsoid || sum < 1.0f) return CVector3(c[0], c[1], c[2]);
    }
    return CVector3(0.0f, 0.0f, 0.0f);
}

void CAbsParticles::DrawStart(float secondsBack, CVector3& position, CVector3& velocity)
{
    velocity = DrawVelocity();
    const CVector3 start = DrawStartPoint();
    position = CVector3(start.x - velocity.x * secondsBack, start.y - velocity.y * secondsBack,
                        start.z - velocity.z * secondsBack);
    if (mbWorldSpace && GetNode()) {
        if (mfWidth != 0.0f || mfHeight != 0.0f || mfDepth != 0.0f)
            position = GetNodeWorldOrientation(GetNode())->Transform(position);
        const float* p = GetNodeWorldPosition(GetNode());
        position = CVector3(position.x + p[0], position.y + p[1], position.z + p[2]);
    }
}

CVector3 CAbsParticles::GravityStep(float seconds)
{
    CVector3 g = mvGravity;
    if (!mbWorldSpace && GetNode()) g = GetNodeWorldOrientation(GetNode())->TransformTransposed(g);
    return CVector3(g.x * seconds, g.y * seconds, g.z * seconds);
}

void CAbsParticles::SpinAbout(CMatrix3& rotation, float angle)
{
    CMatrix3::Identity(rotation);
    if (angle == 0.0f) return;
    const float c = fastmath::Cos(angle);
    const float s = fastmath::Sin(angle);
    const CVector3 row0 = rotation.GetRow(0);
    const CVector3 row2 = rotation.GetRow(2);
    rotation.SetRow(2, CVector3(c * row2.x + s * row0.x, c * row2.y + s * row0.y, c * row2.z + s * row0.z));
    rotation.SetRow(0, CVector3(c * row0.x - s * row2.x, c * row0.y - s * row2.y, c * row0.z - s * row2.z));
}

uint8_t CAbsParticles::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindProperty(name)) {
    case kPropModel: value.SetString(mstrModel); break;
    case kPropNumParticles: value.SetULong(mulNumParticles); break;
    case kPropDuration: value.SetFloat(mfDuration); break;
    case kPropSelfIlluminating: value.SetBool(mbSelfIlluminating); break;
    case kPropGravity: value.SetFloat(mvGravity.z); break;
    case kPropParticleLifetime: value.SetFloat(mfParticleLifetime); break;
    case kPropGenerateTime: value.SetFloat(mfGenerateTime); break;
    case kPropConeAngle: value.SetFloat(mfConeAngle * kDegreesPerRadian); break;
    case kPropDoubleCone: value.SetBool(mbDoubleCone); break;
    case kPropInitialSpeed: value.SetFloat(mfInitialSpeed); break;
    case kPropSpinRate: value.SetFloat(mfSpinRate * kDegreesPerRadian); break;
    case kPropWidth: value.SetFloat(mfWidth); break;
    case kPropHeight: value.SetFloat(mfHeight); break;
    case kPropDepth: value.SetFloat(mfDepth); break;
    case kPropScaleDelay: value.SetFloat(mfScaleDelay); break;
    case kPropScaleFactor: value.SetFloat(mfScaleFactor); break;
    case kPropInitialScale: value.SetFloat(mfInitialScale); break;
    case kPropFadeDelay: value.SetFloat(mfFadeDelay); break;
    case kPropFadeTime: value.SetFloat(mfFadeTime); break;
    case kPropMovesWithParent: value.SetBool(!mbWorldSpace); break;
    case kPropGenerateFade: value.SetBool(mbGenerateFade); break;
    case kPropUseColors: value.SetBool(mbUseColors); break;
    case kPropColor1: value.SetULong(mColor1); break;
    case kPropColor2: value.SetULong(mColor2); break;
    case kPropEllipsoid: value.SetBool(mbEllipsoid); break;
    default: return CActor::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CAbsParticles::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const int property = FindProperty(name);
    if (property < 0) return CActor::SetBuiltinProperty(name, value);
    switch (property) {
    case kPropModel:
        mstrModel = value.AsString();
        Rebuild();
        return kPropertyHandled;
    case kPropNumParticles:
        SetNumParticles(value.AsULong());
        return kPropertyHandled;
    case kPropSelfIlluminating:
        mbSelfIlluminating = value.AsBool();
        ApplySelfIllumination();
        return kPropertyHandled;
    case kPropDoubleCone: mbDoubleCone = value.AsBool(); return kPropertyHandled;
    case kPropMovesWithParent:
        mbWorldSpace = !value.AsBool();
        Rebuild();
        return kPropertyHandled;
    case kPropGenerateFade: mbGenerateFade = value.AsBool(); return kPropertyHandled;
    case kPropUseColors: mbUseColors = value.AsBool(); return kPropertyHandled;
    case kPropColor1: mColor1 = value.AsULong(); return kPropertyHandled;
    case kPropColor2: mColor2 = value.AsULong(); return kPropertyHandled;
    case kPropEllipsoid: mbEllipsoid = value.AsBool(); return kPropertyHandled;
    default: break;
    }
    // The numbers: one that is not finite never reaches the emitter.
    const float f = value.AsFloat();
    if (!std::isfinite(f)) return kPropertyHandled;
    switch (property) {
    case kPropDuration: mfDuration = f; break;
    case kPropGravity: mvGravity.z = f; break;
    case kPropParticleLifetime:
        mfParticleLifetime = f;
        Rebuild();
        break;
    case kPropGenerateTime: mfGenerateTime = f; break;
    case kPropConeAngle: mfConeAngle = f * kRadiansPerDegree; break;
    case kPropInitialSpeed: mfInitialSpeed = f; break;
    case kPropSpinRate: mfSpinRate = f * kRadiansPerDegree; break;
    case kPropWidth: mfWidth = f; break;
    case kPropHeight: mfHeight = f; break;
    case kPropDepth: mfDepth = f; break;
    case kPropScaleDelay: mfScaleDelay = f; break;
    case kPropScaleFactor:
        mfScaleFactor = f;
        mfLogScaleFactor = LogScale(f);
        break;
    case kPropInitialScale: mfInitialScale = f; break;
    case kPropFadeDelay: mfFadeDelay = f; break;
    case kPropFadeTime: mfFadeTime = f; break;
    default: break;
    }
    return kPropertyHandled;
}

void CAbsParticles::GetBuiltinProperties(CPropertyMap& properties)
{
    for (int p = 0; p < kPropCount; ++p) {
        CValue value;
        GetBuiltinProperty(kProperties[p].name, value);
        properties[kProperties[p].name] = value;
    }
    CActor::GetBuiltinProperties(properties);
}
