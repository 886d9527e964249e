#include "weapons/Shield.h"

#include <cmath>

#include "collision/ProceduralMesh.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"

namespace {
constexpr float kShieldPi = 3.14159265f;
constexpr float kShieldHalfPi = kShieldPi / 2.0f;
// The ellipsoid through a box's corners has semi-axes of √3 half extents.
constexpr float kCornerStretch = 1.73205f;
constexpr uint32_t kShieldAlpha = 100;
const char kVisibleSegments[] = "visiblesegments";
const char kAnimateSpeed[] = "animatespeed";

// The vertices of a dome of v rings of l slices below its pole.
uint64_t DomeVertices(uint64_t v, uint64_t l) { return (v - 1) * l + 1; }

// The channel scaled by k, its integer part held to a byte (k is 0..1 in
// play; a speed of NaN must not make the cast undefined).
uint32_t ScaledChannel(uint32_t channel, float k)
{
    const float value = static_cast<float>(channel) * k;
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
}

CVector3 NodeWorldPosition(CSGNode* node)
{
    const float* p = node ? GetNodeWorldPosition(node) : nullptr;
    return p ? CVector3::FromArray(p) : CVector3(0.0f, 0.0f, 0.0f);
}
}  // namespace

CShield::CShield()
{
    SetSegments(kDefaultSegments);
    SetColor(kDefaultColour);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CShield::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kVisibleSegments);
    names.insert(kAnimateSpeed);
    CProceduralSphere::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CShield::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CShield::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kVisibleSegments) value.SetULong(mVisibleSegments);
    else if (name == kAnimateSpeed) value.SetFloat(mfAnimateSpeed);
    else return CProceduralSphere::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CShield::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kVisibleSegments) {
        const uint32_t visible = value.AsULong();
        if (visible < kMinVisibleSegments || DomeVertices(visible, GetLongitudes()) > CAbsSubMesh::kMaxVertices)
            return kPropertyRefused;
        mVisibleSegments = visible;
        RebuildMesh();
    } else if (name == kAnimateSpeed) {
        mfAnimateSpeed = value.AsFloat();
    } else {
        return CProceduralSphere::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CShield::GetBuiltinProperties(CPropertyMap& properties)
{
    CProceduralSphere::GetBuiltinProperties(properties);
    properties[kVisibleSegments] = CValue(mVisibleSegments);
    properties[kAnimateSpeed] = CValue(mfAnimateSpeed);
}

void CShield::RebuildMesh()
{
    CAnimatedMesh* mesh = GetMesh();
    if (!mesh) return;
    CAbsSubMesh* sub = BeginProceduralMesh(*mesh, kMaterialUnlit | kMaterialTwoSided | kMaterialAdditive);
    sub->EnableVertexColors(true);
    const uint32_t segments = GetSegments();
    const uint32_t slices = GetLongitudes();
    const uint32_t visible = mVisibleSegments;
    // A dome the segments have outgrown (more rings than 16-bit indices
    // reach) stays empty until they shrink again.
    if (visible >= kMinVisibleSegments && DomeVertices(visible, slices) <= CAbsSubMesh::kMaxVertices) {
        sub->SetVertexCapacity(static_cast<uint32_t>(DomeVertices(visible, slices)));
        sub->SetIndexCapacity(3 * slices * (2 * (visible - 2) + 1));
        sub->AddFlags(kSubMeshDynamicColors);
        sub->SetDisplayListEnabled(true);

        const float r = GetRadius();
        sub->AddVertex(0.0f, r, 0.0f);
        for (uint32_t j = 1; j < visible; ++j) {
            const float theta = static_cast<float>(j) * kShieldPi / static_cast<float>(segments);
            const float rho = r * FastSin(theta);
            const float y = r * FastCos(theta);
            for (uint32_t i = 0; i < slices; ++i) {
                const float phi = static_cast<float>(i) * 2.0f * kShieldPi / static_cast<float>(slices);
                sub->AddVertex(rho * FastCos(phi), y, rho * FastSin(phi));
            }
        }
        auto index = [](uint32_t i) { return static_cast<uint16_t>(i); };
        for (uint32_t k = 1; k <= slices; ++k) sub->AddTriangle(0, index(k), index(k % slices + 1));
        for (uint32_t b = 0; b + 3 <= visible; ++b) {
            const uint32_t s = b * slices + 1;
            for (uint32_t i = 0; i < slices; ++i) {
                const uint32_t n = (i + 1) % slices;
                sub->AddTriangle(index(s + n), index(s + i), index(s + i + slices));
                sub->AddTriangle(index(s + n), index(s + i + slices), index(s + n + slices));
            }
        }
    }
    RefreshMeshNode();
    SetColor(GetColour());
}

void CShield::AimAt(const CVector3& point, const CMatrix3& rotation, const CAbsBox& box)
{
    const CVector3 half = box.GetHalfExtents();
    const float radius = half.Length();
    SetRadius(radius);
    RebuildMesh();

    const CVector3 d = CVector3::Normalize(point - NodeWorldPosition(GetNode()));
    const float pitch = FastAcos(-d.z) - kShieldHalfPi;
    const float yaw = -FastAtan2(d.x, d.y);
    CMatrix3 q;
    if (yaw != 0.0f) {
        const float c = FastCos(yaw), s = FastSin(yaw);
        const CVector3 row0 = q.GetRow(0), row1 = q.GetRow(1);
        q.SetRow(0, row0 * c + row1 * s);
        q.SetRow(1, row1 * c - row0 * s);
    }
    if (pitch != 0.0f) {
        const float c = FastCos(pitch), s = FastSin(pitch);
        const CVector3 row1 = q.GetRow(1), row2 = q.GetRow(2);
        q.SetRow(1, row1 * c + row2 * s);
        q.SetRow(2, row2 * c - row1 * s);
    }
    // Turned by Q, then back out of the craft's rotation the node takes on.
    if (CAnimatedMesh* mesh = GetMesh()) {
        if (CAbsSubMesh* sub = mesh->GetWritableSubMesh(0)) {
            for (uint32_t i = 0; i < sub->GetNumActiveVertices(); ++i) {
                float* v = sub->GetVertexPosition(i);
                rotation.TransformTransposed(q.Transform(CVector3::FromArray(v))).ToArray(v);
            }
            sub->DropDisplayList();
        }
    }
    if (radius > 0.0f) {
        if (auto* node = dynamic_cast<CWorldNode*>(GetNode())) node->SetScale(half * (kCornerStretch / radius));
    }
}

void CShield::AimAlongRay(const CVector3& origin, const CVector3& direction, const CMatrix3& rotation,
                          const CAbsBox& box, CVector3& hit)
{
    const CVector3 e = box.GetHalfExtents() * kCornerStretch;
    const CVector3 q = origin - NodeWorldPosition(GetNode());
    const CVector3 axes[3] = {rotation.GetRow(0), rotation.GetRow(1), rotation.GetRow(2)};
    const float extents[3] = {e.x, e.y, e.z};
    float p[3], w[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = CVector3::Dot(axes[i], q) / extents[i];
        w[i] = CVector3::Dot(axes[i], direction) / extents[i];
    }
    const float a = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    const float b = p[0] * w[0] + p[1] * w[1] + p[2] * w[2];
    const float c = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - 1.0f;
    const float disc = b * b - a * c;
    // A miss, a ray without a direction or a box without size: the origin.
    const float t = disc >= 0.0f ? (-b - std::sqrt(disc)) / a : NAN;
    hit = std::isfinite(t) ? origin + direction * t : origin;
    AimAt(hit, rotation, box);
}

void CShield::ColourRing(uint32_t ring, uint32_t colour)
{
    CAnimatedMesh* mesh = GetMesh();
    CAbsSubMesh* sub = mesh ? mesh->GetWritableSubMesh(0) : nullptr;
    if (!sub || !sub->HasVertexColors()) return;
    const uint32_t slices = GetLongitudes();
    const uint32_t first = ring == 0 ? 0 : (ring - 1) * slices + 1;
    const uint32_t end = ring == 0 ? 1 : ring * slices + 1;
    for (uint32_t i = first; i < end && i < sub->GetNumActiveVertices(); ++i) sub->SetVertexColor(i, colour);
}

int32_t CShield::Update(float ms)
{
    if (!(ms > 0.0f)) return 1;
    const uint32_t segments = GetSegments();
    const uint32_t visible = mVisibleSegments;
    if (segments < 2 || visible < kMinVisibleSegments) return 0;
    mfAnimationTime += 0.001f * ms;
    const float length = kShieldHalfPi / mfAnimateSpeed;
    if (mfAnimationTime > length) return 0;
    const float fade = 1.0f - mfAnimationTime / length;
    const uint32_t colour = GetColour();
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    for (uint32_t j = 0; j < visible; ++j) {
        const float wave = std::fabs(FastSin(kShieldHalfPi + mfAnimationTime * mfAnimateSpeed -
                                             2.0f * kShieldPi * static_cast<float>(j) /
                                                 static_cast<float>(segments - 1)));
        const float k = wave * wave * wave *
                        (static_cast<float>(visible - 1 - j) / static_cast<float>(visible - 1)) * fade;
        ColourRing(j, ScaledChannel(red, k) | ScaledChannel(green, k) << 8 | ScaledChannel(blue, k) << 16 |
                          kShieldAlpha << 24);
    }
    return 1;
}
