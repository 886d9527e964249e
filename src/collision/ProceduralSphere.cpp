#include "collision/ProceduralSphere.h"

#include "core/Log.h"
#include "core/Utilities.h"
#include "geometry/AnimatedMesh.h"

namespace {
constexpr float kPi = 3.14159265f;
const char kRadius[] = "radius";
const char kSegments[] = "segments";

uint16_t Index(uint32_t i) { return static_cast<uint16_t>(i); }
}  // namespace

CProceduralSphere::CProceduralSphere()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CProceduralSphere::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kRadius);
    names.insert(kSegments);
    CProceduralColour::AddPropertyNames(names);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CProceduralSphere::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CProceduralSphere::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kRadius) value.SetFloat(mRadius);
    else if (name == kSegments) value.SetULong(mSegments);
    else if (!mColour.GetProperty(name, value)) return CAbsMeshObject::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CProceduralSphere::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kRadius) {
        mRadius = value.AsFloat();
    } else if (name == kSegments) {
        const uint32_t segments = value.AsULong();
        if (segments < kMinSegments || segments > kMaxSegments) {
            LogInfo("Sphere segments must be between %u and %u.", kMinSegments, kMaxSegments);
            return kPropertyRefused;
        }
        SetSegments(segments);
    } else if (mColour.SetProperty(name, value, GetMesh())) {
        return kPropertyHandled;
    } else {
        return CAbsMeshObject::SetBuiltinProperty(name, value);
    }
    RebuildMesh();
    return kPropertyHandled;
}

void CProceduralSphere::GetBuiltinProperties(CPropertyMap& properties)
{
    // The actor writes its own "transparency": the sphere's goes on top.
    CAbsMeshObject::GetBuiltinProperties(properties);
    properties[kRadius] = CValue(mRadius);
    properties[kSegments] = CValue(mSegments);
    mColour.GetProperties(properties);
}

void CProceduralSphere::SetColor(uint32_t colour) { mColour.SetWord(colour, GetMesh()); }

void CProceduralSphere::SetSegments(uint32_t segments)
{
    if (segments < kMinSegments || segments > kMaxSegments) return;
    mSegments = segments;
    mLongitudes = 2 * segments;
}

void CProceduralSphere::RebuildMesh()
{
    CAnimatedMesh* mesh = GetMesh();
    if (!mesh) return;
    CAbsSubMesh* sub = BeginProceduralMesh(*mesh, true, true);
    sub->SetVertexAlpha(true);
    const uint32_t n = mSegments;
    const uint32_t m = mLongitudes;
    sub->SetVertexCapacity((n - 1) * m + 2);
    sub->SetIndexCapacity(3 * m * (2 * (n - 2) + 2));

    const float r = mRadius;
    sub->AddVertex(0.0f, 0.0f, r);
    sub->AddVertex(0.0f, 0.0f, -r);
    for (uint32_t i = 1; i < n; ++i) {
        const float theta = static_cast<float>(i) * kPi / static_cast<float>(n);
        const float z = r * FastCos(theta);
        const float rho = r * FastSin(theta);
        for (uint32_t j = 0; j < m; ++j) {
            const float phi = static_cast<float>(j) * 2.0f * kPi / static_cast<float>(m);
            sub->AddVertex(rho * FastCos(phi), rho * FastSin(phi), z);
        }
    }

    // The caps, then the bands between neighbouring rings; ring q starts at
    // vertex q * m + 2, the last one at b.
    const uint32_t b = (n - 2) * m + 2;
    for (uint32_t j = 0; j < m; ++j) sub->AddTriangle(0, Index(j + 2), Index((j + 1) % m + 2));
    for (uint32_t j = 0; j < m; ++j) sub->AddTriangle(Index(b + j), 1, Index(b + (j + 1) % m));
    for (uint32_t q = 0; q + 3 <= n; ++q) {
        const uint32_t s = q * m + 2;
        for (uint32_t j = 0; j < m; ++j) {
            const uint32_t k = (j + 1) % m;
            sub->AddTriangle(Index(s + k), Index(s + j), Index(s + j + m));
            sub->AddTriangle(Index(s + k), Index(s + j + m), Index(s + k + m));
        }
    }
    RefreshMeshNode();
    mColour.Apply(*mesh);
}
