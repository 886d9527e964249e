#include "weapons/Lightning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Random.h"
#include "core/Utilities.h"
#include "engine3d/CameraView.h"
#include "engine3d/Renderer.h"
#include "engine3d/SGNode.h"
#include "engine3d/Texture.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "storage/ResourceManager.h"
#include "weapons/Destructible.h"

namespace {

// Sub-mesh flag bits of a ribbon: positions and colours are rewritten.
constexpr uint32_t kRibbonDynamicBits = kSubMeshDynamicPositions | kSubMeshDynamicColors;
constexpr float kFlashReach = 2000.0f;
constexpr float kFullFlashDistance = 200.0f;

enum class EBoltProp {
    Color, ScaleFactor, Overdrive, Red, Green, Blue, Radius1, Radius2, Radius3, Res, Freq, Vari, SrcVari, TgtVari,
    Life, Source, Target, Sx, Sy, Sz, Tx, Ty, Tz, None
};
struct SBoltPropName {
    const char* name;
    EBoltProp prop;
};
// The order of the property map.
const SBoltPropName kBoltMapOrder[] = {
    {"color", EBoltProp::Color},     {"scalefactor", EBoltProp::ScaleFactor}, {"od", EBoltProp::Overdrive},
    {"red", EBoltProp::Red},         {"green", EBoltProp::Green},             {"blue", EBoltProp::Blue},
    {"radius1", EBoltProp::Radius1}, {"radius2", EBoltProp::Radius2},         {"radius3", EBoltProp::Radius3},
    {"res", EBoltProp::Res},         {"freq", EBoltProp::Freq},               {"vari", EBoltProp::Vari},
    {"srcvari", EBoltProp::SrcVari}, {"tgtvari", EBoltProp::TgtVari},         {"source", EBoltProp::Source},
    {"sx", EBoltProp::Sx},           {"sy", EBoltProp::Sy},                   {"sz", EBoltProp::Sz},
    {"target", EBoltProp::Target},   {"tx", EBoltProp::Tx},                   {"ty", EBoltProp::Ty},
    {"tz", EBoltProp::Tz},           {"life", EBoltProp::Life},
};
// The listed names ("length" is the actor's).
const char* const kBoltListedNames[] = {"color",   "od",      "red",  "green", "blue",   "radius1", "radius2", "radius3",
                                    "res",     "length",  "freq", "vari",  "srcvari", "tgtvari", "life",   "source",
                                    "target",  "sx",      "sy",   "sz",    "tx",     "ty",      "tz"};

EBoltProp FindBoltProp(const std::string& name)
{
    for (const SBoltPropName& entry : kBoltMapOrder)
        if (name == entry.name) return entry.prop;
    return EBoltProp::None;
}

CVector3 BoltWorldPosition(CSGGameObject* object)
{
    CSGNode* node = object ? object->GetNode() : nullptr;
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

// |b - a| worked in doubles, so that far points do not overflow the squares.
double BoltDistance(const CVector3& a, const CVector3& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The unit vector along v, or `fallback` when v has no direction.
CVector3 BoltUnitOr(const CVector3& v, const CVector3& fallback)
{
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (!(length > 1e-12) || !std::isfinite(length)) return fallback;
    return CVector3(float(v.x / length), float(v.y / length), float(v.z / length));
}

// Any unit vector square to a unit vector.
CVector3 BoltPerpendicular(const CVector3& a)
{
    const CVector3 axis = std::fabs(a.z) < 0.9f ? CVector3(0.0f, 0.0f, 1.0f) : CVector3(1.0f, 0.0f, 0.0f);
    return BoltUnitOr(CVector3::Cross(axis, a), CVector3(1.0f, 0.0f, 0.0f));
}

uint32_t BoltScaledColour(uint32_t colour, float k)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float channel = float((colour >> shift) & 0xFFu) * k;
        const uint32_t byte = !(channel > 0.0f) ? 0u : channel >= 255.0f ? 255u : uint32_t(channel);
        out |= byte << shift;
    }
    return out;
}

// A pixel count from a ratio of radii, held to 1..limit before it becomes
// an integer.
int GlowPixels(float ratio, int limit)
{
    const float pixels = 32.0f * ratio;
    if (!(pixels >= 1.0f)) return 1;
    return pixels >= float(limit) ? limit : int(pixels);
}

}  // namespace

CLightning::CLightning()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CLightning::~CLightning() { LeaveRegistration(); }

void CLightning::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : kBoltListedNames) names.insert(name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CLightning::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Watching the ends -----------------------------------------------------

bool CLightning::WatchDestructibles()
{
    if (mRedirector.GetDatabase()) return true;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || database->AddLifecycleSink(CDestructible::kClassID, &mRedirector) != 0) return false;
    mRedirector.SetTarget(this);
    mRedirector.SetDatabase(database);
    return true;
}

void CLightning::LeaveRegistration()
{
    CAbsGameObjectDB* database = mRedirector.GetDatabase();
    if (database && database == CAbsGameObjectDB::GetGOD()) database->RemoveLifecycleSink(&mRedirector);
    mRedirector.SetTarget(nullptr);
    mRedirector.SetDatabase(nullptr);
    mpSourceObject = nullptr;
    mpTargetObject = nullptr;
}

void CLightning::SetSourceObject(CDestructible* object)
{
    // Without word of its destruction the bolt would keep a freed object.
    mpSourceObject = object && WatchDestructibles() ? object : nullptr;
}

void CLightning::SetTargetObject(CDestructible* object)
{
    mpTargetObject = object && WatchDestructibles() ? object : nullptr;
}

bool CLightning::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    if (event.pObject == mpSourceObject || event.pObject == mpTargetObject) {
        if (event.pObject == mpSourceObject) mpSourceObject = nullptr;
        if (event.pObject == mpTargetObject) mpTargetObject = nullptr;
        mfLife = -1.0f;
    }
    return true;
}

void CLightning::SetResolution(int16_t resolution)
{
    if (resolution >= 1 && resolution <= kMaxResolution) mResolution = resolution;
}

// --- Material and glow texture -------------------------------------------

void CLightning::FillGlowImage(uint32_t (&pixels)[kGlowWidth * kGlowHeight])
{
    const int half = int(kGlowWidth / 2);
    const int core = GlowPixels(msRadii[0] / msRadii[2], half);
    // The glow band never reaches past the half row, however wide "radius2".
    const int glow = GlowPixels(msRadii[1] / msRadii[2], half);
    uint32_t row[kGlowWidth];
    for (int i = 0; i < half; ++i) {
        int value = 4 * i;
        if (i >= half - glow) value = std::min(255, (i - half + glow) * 128 / glow + value);
        if (i >= half - core) value = 255;
        const uint32_t v = uint32_t(value);
        row[i] = row[kGlowWidth - 1 - i] = v | v << 8 | v << 16 | v << 24;
    }
    for (uint32_t y = 0; y < kGlowHeight; ++y) std::copy(row, row + kGlowWidth, pixels + y * kGlowWidth);
}

void CLightning::MakeGlowTexture(CResourceManager& manager, CMaterial& material)
{
    CResource* found = nullptr;
    if (manager.IsResourceLoaded(kTextureName)) {
        if (manager.GetResource(kTextureName, found, nullptr, nullptr) != 0) found = nullptr;
    } else if (manager.CreateResource(CTexture::kResType, found, nullptr) == 0 && found) {
        found->SetName(kTextureName);
        manager.AddResource(found);
        if (auto* texture = dynamic_cast<CTexture*>(found)) {
            uint32_t pixels[kGlowWidth * kGlowHeight];
            FillGlowImage(pixels);
            texture->width = kGlowWidth;
            texture->height = kGlowHeight;
            texture->depth = 32;
            texture->SetStandardChannels();
            ZOVBitmap::SetBuffers(*texture, pixels, nullptr);
            uint32_t bytes = 0;
            if (CRenderer* renderer = msRenderer.Get(); renderer && renderer->CreateDeviceTexture(texture, bytes) == 0)
                texture->AddSize(bytes);
            // The device holds the image now; the buffer goes with this call.
            ZOVBitmap::SetBuffers(*texture, nullptr, nullptr);
        }
    }
    auto* texture = dynamic_cast<CTexture*>(found);
    if (!texture) {
        if (found) manager.ReleaseResource(found);
        return;
    }
    CTextureLayer layer;
    layer.texture = texture;
    layer.name = kTextureName;
    layer.kind = kLayerBase2;
    material.AddLayer(layer);
    material.UpdateRenderSetup();
    // The layer holds its own reference.
    CResource* ours = texture;
    manager.ReleaseResource(ours);
}

CMaterial* CLightning::AcquireMaterial()
{
    CResourceManager* manager = msResources.Get();
    if (!manager) return nullptr;
    CResource* found = nullptr;
    if (manager->IsResourceLoaded(kMaterialName)) {
        if (manager->GetResource(kMaterialName, found, nullptr, nullptr) != 0) return nullptr;
        if (auto* material = dynamic_cast<CMaterial*>(found)) return material;
        manager->ReleaseResource(found);
        return nullptr;
    }
    if (manager->CreateResource(CMaterial::kResType, found, nullptr) != 0 || !found) return nullptr;
    found->SetName(kMaterialName);
    manager->AddResource(found);
    auto* material = dynamic_cast<CMaterial*>(found);
    if (!material) {
        manager->ReleaseResource(found);
        return nullptr;
    }
    material->SetTwoSided(true);
    material->SetAdditive(true);
    material->SetUnlit(true);
    MakeGlowTexture(*manager, *material);
    return material;
}

// --- The ribbon ----------------------------------------------------------

void CLightning::RebuildMesh()
{
    WatchDestructibles();
    BuildMesh();
    GenerateBolt(0.0001f);
}

void CLightning::BuildMesh()
{
    CAnimatedMesh* mesh = GetMesh();
    if (!mesh) return;
    mesh->ResetSubMeshes();
    mesh->SetRadius(0.0f);
    CAbsSubMesh* sub = mesh->GetWritableSubMesh(0);
    if (!sub) sub = mesh->AddSubMesh();
    if (!sub->GetMaterial()) {
        if (CMaterial* material = AcquireMaterial()) {
            sub->SetMaterial(material);
            CResource* extra = material;
            if (CResourceManager* manager = msResources.Get()) manager->ReleaseResource(extra);
        }
    }
    sub->SetDisplayListEnabled(true);
    sub->EnableVertexColors(true);
    sub->SetVertexAlpha(true);
    sub->AddFlags(kRibbonDynamicBits);
    const uint32_t pairs = uint32_t(mResolution);
    sub->SetVertexCapacity(2 * pairs);
    sub->SetIndexCapacity(3 * 2 * pairs);
    if (sub->GetNumTexCoordSets() == 0) sub->AddTexCoordSet();
    const float r3 = msRadii[2];
    for (uint32_t k = 0; k < pairs; ++k) {
        const float y = float(k) * float(pairs);
        const float v = float(k) / float(pairs);
        const int32_t a = sub->AddVertex(0.0f, y, -r3);
        const int32_t b = sub->AddVertex(0.0f, y, r3);
        sub->SetTexCoord(uint32_t(a), 0, 0.0f, v);
        sub->SetTexCoord(uint32_t(b), 0, 1.0f, v);
        sub->SetVertexColor(uint32_t(a), mColour);
        sub->SetVertexColor(uint32_t(b), mColour);
    }
    for (uint32_t i = 2; i < 2 * pairs; ++i)
        sub->AddTriangle(uint16_t(i - 2), uint16_t(i - 1), uint16_t(i));
    RefreshMeshNode();
}

float CLightning::Draw()
{
    CRandom* random = msRandom.Get();
    return random ? random->NextUnit() : 0.5f;
}

CVector3 CLightning::EndOn(CDestructible* object, const CVector3& from, const CVector3& to)
{
    if (!object || !(object->GetShieldHitPoints() > 0.0f)) return from;
    const CVector3 h = object->GetLocalBounds().GetHalfExtents();
    CMatrix3 m;
    if (CSGNode* node = object->GetNode()) m = node->GetLocalRotation();
    const float A = std::fabs(m.m[0][0] * h.x + m.m[1][0] * h.y + m.m[2][0] * h.z);
    const float B = std::fabs(m.m[0][1] * h.x + m.m[1][1] * h.y + m.m[2][1] * h.z);
    const float C = std::fabs(m.m[0][2] * h.x + m.m[1][2] * h.y + m.m[2][2] * h.z);
    const CVector3 d = to - from;
    // A box flat in a direction, or both points in one place, has no shell
    // to meet: the bolt ends on the object's point.
    if (!(A > 0.0f && B > 0.0f && C > 0.0f)) return from;
    const double sum = double(d.x) * d.x / A + double(d.y) * d.y / B + double(d.z) * d.z / C;
    if (!(sum > 0.0) || !std::isfinite(sum)) return from;
    const float s = float(std::sqrt(1.0 / sum));
    const CVector3 end = from + d * s;
    return end.IsFinite() ? end : from;
}

void CLightning::Recolour()
{
    CAnimatedMesh* mesh = GetMesh();
    CAbsSubMesh* sub = mesh ? mesh->GetWritableSubMesh(0) : nullptr;
    if (!sub || !sub->HasVertexColors()) return;
    // A flash of no duration shows at its full overdriven colour.
    const float k = mfFlashDuration > 0.0f ? mfOverdrive * mfFlashCountdown / mfFlashDuration : mfOverdrive;
    const uint32_t colour = BoltScaledColour(mColour, k);
    const uint32_t count = std::min(sub->GetNumActiveVertices(), 2u * uint32_t(mResolution));
    std::fill_n(sub->GetColors(), count, colour);
}

bool CLightning::GenerateBolt(float dt)
{
    CAnimatedMesh* mesh = GetMesh();
    if (IsHidden() || dt == 0.0f || !IsEnabled() || !mesh) return true;
    mfLife -= dt;
    if (mfLife < 0.0f) return false;
    mbFresh = false;
    if (mfFlashCountdown > 0.0f) {
        mfFlashCountdown = std::max(0.0f, mfFlashCountdown - dt);
        Recolour();
        return true;
    }
    if (!(Draw() < mfFrequency)) return true;
    CAbsSubMesh* sub = mesh->GetWritableSubMesh(0);
    const uint32_t pairs = uint32_t(mResolution);
    if (!sub || sub->GetNumActiveVertices() < 2 * pairs) return true;

    // The ends.
    const CVector3 storedSource = mSourcePoint;
    const CVector3 lastStart = mStartPoint, lastEnd = mEndPoint;
    const bool oneObject = mpSourceObject && mpSourceObject == mpTargetObject;
    if (oneObject) {
        mTargetPoint = BoltWorldPosition(mpSourceObject);
        mSourcePoint += mTargetPoint;
    } else {
        if (mpSourceObject) mSourcePoint = BoltWorldPosition(mpSourceObject);
        if (mpTargetObject) mTargetPoint = BoltWorldPosition(mpTargetObject);
    }
    mStartPoint = EndOn(mpSourceObject, mSourcePoint, mTargetPoint);
    mEndPoint = EndOn(mpTargetObject, mTargetPoint, mSourcePoint);
    mStartPoint.z += mfSourceVariance * SignedDraw();
    mStartPoint.y += mfSourceVariance * SignedDraw();
    mStartPoint.x += mfSourceVariance * SignedDraw();
    mEndPoint.z += mfTargetVariance * SignedDraw();
    mEndPoint.y += mfTargetVariance * SignedDraw();
    mEndPoint.x += mfTargetVariance * SignedDraw();
    if (oneObject) mSourcePoint = storedSource;
    // Ends so far apart that their distance is no number keep the last bolt.
    const double span = BoltDistance(mStartPoint, mEndPoint);
    if (!mStartPoint.IsFinite() || !mEndPoint.IsFinite() || !std::isfinite(float(span))) {
        mStartPoint = lastStart;
        mEndPoint = lastEnd;
        return true;
    }
    SetLocalPosition(mStartPoint);

    // The zigzag across the ribbon's local z.
    float w = mfVariance * SignedDraw();
    for (uint32_t k = 1; k < pairs; ++k) {
        sub->GetVertexPosition(2 * k)[2] = w;
        sub->GetVertexPosition(2 * k + 1)[2] = w;
        w += mfVariance * SignedDraw();
        if (!std::isfinite(w)) w = 0.0f;
    }
    mLastVertex = CVector3::FromArray(sub->GetVertexPosition(2 * pairs - 1));
    const float a = FastAtan2(mLastVertex.z, mLastVertex.y);
    mfBendAngle = a;

    // The width, square to the bend. Each pair's place along the ribbon is
    // its built one, so that widths do not pile up from bolt to bolt.
    const float sinA = FastSin(a), cosA = FastCos(a);
    const float p = mfHalfWidth * -sinA;
    const float q = mfHalfWidth * cosA;
    for (uint32_t k = 1; k < pairs; ++k) {
        const float y = float(k) * float(pairs);
        float* v0 = sub->GetVertexPosition(2 * k);
        float* v1 = sub->GetVertexPosition(2 * k + 1);
        v0[1] = y + p;
        v0[2] += q;
        v1[1] = y - p;
        v1[2] -= q;
    }

    // Rotation and stretch that carry the last vertex to (0, L, 0).
    const float length = float(span);
    mesh->SetRadius(length);
    const double last = BoltDistance(CVector3(), mLastVertex);
    // A ribbon whose end sits at its start is not stretched.
    const float stretch = last > 0.0 && std::isfinite(float(span / last)) ? float(span / last) : 1.0f;
    CMatrix3 bend;
    bend.Set(1.0f, 0.0f, 0.0f, 0.0f, cosA, sinA, 0.0f, -sinA, cosA);
    CMatrix3 scale;
    scale.m[1][1] = stretch;
    CMatrix3::Multiply(mLocalMatrix, bend, scale);
    SetRotation(mLocalMatrix);
    RefreshMeshNode();

    mfFlashCountdown = mfFlashDuration;
    mbFresh = true;
    Recolour();
    return true;
}

bool CLightning::HandlePanelDraw(CPanelDrawEvent& event, CPanelDrawSource*)
{
    // A flash of no duration is still drawn in the frame it was made.
    const bool flashing = mfFlashCountdown > 0.0f || mbFresh;
    if (event.phase != kPanelDrawBefore || !event.view || !flashing || IsHidden() || !IsEnabled()) return true;
    CSGNode* node = GetNode();
    if (!node || !CViewFrustum::SphereVisible(event.view->frustum, node->GetBoundingSphere())) return true;
    const CVector3 camera = event.view->GetEye();
    const CVector3 middle((mStartPoint.x + mEndPoint.x) * 0.5f, (mStartPoint.y + mEndPoint.y) * 0.5f,
                          (mStartPoint.z + mEndPoint.z) * 0.5f);
    const float width = float(BoltDistance(camera, middle)) * mfScaleFactor;
    mfHalfWidth = width >= 1.0f && std::isfinite(width) ? width : 1.0f;

    const CVector3 along = BoltUnitOr(mEndPoint - mStartPoint, CVector3(0.0f, 1.0f, 0.0f));
    const CVector3 toEye = BoltUnitOr(camera - mStartPoint, BoltPerpendicular(along));
    const CVector3 side = BoltUnitOr(CVector3::Cross(toEye, along), BoltPerpendicular(along));
    const CVector3 normal = CVector3::Cross(along, side);
    CMatrix3 facing;
    facing.SetRow(0, normal);
    facing.SetRow(1, along);
    facing.SetRow(2, side);
    CMatrix3 rotation;
    CMatrix3::Multiply(rotation, mLocalMatrix, facing);
    SetRotation(rotation);

    if (mbRaisesFlashEvents && mbFresh) {
        const double d = BoltDistance(camera, mEndPoint);
        const double d2 = d * d;
        if (d2 <= double(kFlashReach) * kFlashReach) {
            CLightningEvent flash;
            flash.pLightning = this;
            flash.viewport = event.panel;
            flash.intensity =
                d2 <= 0.0 ? 1.0f : float(std::min(1.0, double(kFullFlashDistance) * kFullFlashDistance / d2));
            CLightningSource::SendEvent(flash);
        }
    }
    return true;
}

// --- Properties ----------------------------------------------------------

uint8_t CLightning::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindBoltProp(name)) {
    case EBoltProp::Color: value.SetULong(mColour); break;
    case EBoltProp::ScaleFactor: value.SetFloat(mfScaleFactor); break;
    case EBoltProp::Overdrive: value.SetFloat(mfOverdrive); break;
    case EBoltProp::Red: value.SetUChar(uint8_t(mColour)); break;
    case EBoltProp::Green: value.SetUChar(uint8_t(mColour >> 8)); break;
    case EBoltProp::Blue: value.SetUChar(uint8_t(mColour >> 16)); break;
    case EBoltProp::Radius1: value.SetFloat(msRadii[0]); break;
    case EBoltProp::Radius2: value.SetFloat(msRadii[1]); break;
    case EBoltProp::Radius3: value.SetFloat(msRadii[2]); break;
    case EBoltProp::Res: value.SetShort(mResolution); break;
    case EBoltProp::Freq: value.SetFloat(mfFrequency); break;
    case EBoltProp::Vari: value.SetFloat(mfVariance); break;
    case EBoltProp::SrcVari: value.SetFloat(mfSourceVariance); break;
    case EBoltProp::TgtVari: value.SetFloat(mfTargetVariance); break;
    case EBoltProp::Life: value.SetFloat(mfLife / 1000.0f); break;
    case EBoltProp::Source: value.SetString(mpSourceObject ? mpSourceObject->GetFullName() : std::string("NULL")); break;
    case EBoltProp::Target: value.SetString(mpTargetObject ? mpTargetObject->GetFullName() : std::string("NULL")); break;
    case EBoltProp::Sx: value.SetFloat(mSourcePoint.x); break;
    case EBoltProp::Sy: value.SetFloat(mSourcePoint.y); break;
    case EBoltProp::Sz: value.SetFloat(mSourcePoint.z); break;
    case EBoltProp::Tx: value.SetFloat(mTargetPoint.x); break;
    case EBoltProp::Ty: value.SetFloat(mTargetPoint.y); break;
    case EBoltProp::Tz: value.SetFloat(mTargetPoint.z); break;
    case EBoltProp::None: return CActor::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CLightning::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const EBoltProp prop = FindBoltProp(name);
    if (prop == EBoltProp::None) return CActor::SetBuiltinProperty(name, value);
    const float f = value.AsFloat();
    auto setChannel = [&](int shift) {
        mColour = (mColour & ~(0xFFu << shift)) | uint32_t(value.AsByte()) << shift;
    };
    auto setObject = [&](CDestructible*& end) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        CGameObject* found = database ? database->FindObjectByName(value.ToString()) : nullptr;
        auto* object = dynamic_cast<CDestructible*>(found);
        if (!object || !WatchDestructibles()) return kPropertyRefused;
        end = object;
        return kPropertyHandled;
    };
    switch (prop) {
    case EBoltProp::Color: mColour = value.AsULong(); return kPropertyHandled;
    case EBoltProp::Red: setChannel(0); return kPropertyHandled;
    case EBoltProp::Green: setChannel(8); return kPropertyHandled;
    case EBoltProp::Blue: setChannel(16); return kPropertyHandled;
    case EBoltProp::Res: {
        const int16_t resolution = value.AsShort();
        if (resolution < 1 || resolution > kMaxResolution) return kPropertyRefused;
        if (resolution == mResolution) return kPropertyHandled;
        mResolution = resolution;
        BuildMesh();
        GenerateBolt(0.0001f);
        return kPropertyHandled;
    }
    case EBoltProp::Source: return setObject(mpSourceObject);
    case EBoltProp::Target: return setObject(mpTargetObject);
    default: break;
    }
    // The rest are numbers: one that is not finite is refused.
    if (!std::isfinite(f)) return kPropertyRefused;
    switch (prop) {
    case EBoltProp::ScaleFactor: mfScaleFactor = f; break;
    case EBoltProp::Overdrive:
    case EBoltProp::Vari:
    case EBoltProp::SrcVari:
    case EBoltProp::TgtVari:
    case EBoltProp::Life: {
        if (f < 0.0f) return kPropertyRefused;
        if (prop == EBoltProp::Overdrive) mfOverdrive = f;
        else if (prop == EBoltProp::Vari) mfVariance = f;
        else if (prop == EBoltProp::SrcVari) mfSourceVariance = f;
        else if (prop == EBoltProp::TgtVari) mfTargetVariance = f;
        else mfLife = 1000.0f * f;
        break;
    }
    case EBoltProp::Radius1:
    case EBoltProp::Radius2:
    case EBoltProp::Radius3:
        if (!(f > 0.0f)) return kPropertyRefused;
        msRadii[int(prop) - int(EBoltProp::Radius1)] = f;
        break;
    case EBoltProp::Freq:
        if (f < 0.0f || f > 1.0f) return kPropertyRefused;
        mfFrequency = f;
        break;
    case EBoltProp::Sx: mSourcePoint.x = f; mpSourceObject = nullptr; break;
    case EBoltProp::Sy: mSourcePoint.y = f; mpSourceObject = nullptr; break;
    case EBoltProp::Sz: mSourcePoint.z = f; mpSourceObject = nullptr; break;
    case EBoltProp::Tx: mTargetPoint.x = f; mpTargetObject = nullptr; break;
    case EBoltProp::Ty: mTargetPoint.y = f; mpTargetObject = nullptr; break;
    case EBoltProp::Tz: mTargetPoint.z = f; mpTargetObject = nullptr; break;
    default: break;
    }
    return kPropertyHandled;
}

void CLightning::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const SBoltPropName& entry : kBoltMapOrder) GetBuiltinProperty(entry.name, properties[entry.name]);
    CActor::GetBuiltinProperties(properties);
}
