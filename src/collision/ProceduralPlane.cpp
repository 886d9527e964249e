#include "collision/ProceduralPlane.h"

#include "collision/ProceduralMesh.h"
#include "collision/ShapeFrame.h"
#include "geometry/AnimatedMesh.h"

namespace {
const char kHeight[] = "height";
const char kWidth[] = "width";
// Red in front, blue behind, each half transparent (0xAABBGGRR).
constexpr uint32_t kFrontColour = 0x7F0000FF;
constexpr uint32_t kBackColour = 0x7FFF0000;
}  // namespace

CProceduralPlane::CProceduralPlane()
{
    // Seen by nothing and blocking nothing: no collision role, no terrain.
    SetCollision(static_cast<uint8_t>(kRoleNonParticipant) | static_cast<uint8_t>(kActorTerrainCollisionOff));
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CProceduralPlane::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kHeight);
    names.insert(kWidth);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CProceduralPlane::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CProceduralPlane::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kHeight) value.SetFloat(mHeight);
    else if (name == kWidth) value.SetFloat(mWidth);
    else return CAbsMeshObject::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CProceduralPlane::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kHeight) mHeight = value.AsFloat();
    else if (name == kWidth) mWidth = value.AsFloat();
    else return CAbsMeshObject::SetBuiltinProperty(name, value);
    RebuildMesh();
    return kPropertyHandled;
}

void CProceduralPlane::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kHeight] = CValue(mHeight);
    properties[kWidth] = CValue(mWidth);
    CAbsMeshObject::GetBuiltinProperties(properties);
}

void CProceduralPlane::RebuildMesh()
{
    CAnimatedMesh* mesh = GetMesh();
    if (!mesh) return;
    CAbsSubMesh* sub = BeginProceduralMesh(*mesh, false, true);
    sub->SetVertexCapacity(8);
    sub->SetIndexCapacity(3 * 4);
    sub->EnableVertexColors(true);
    const float h = mHeight / 2.0f;
    const float w = mWidth / 2.0f;
    const float corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    for (const uint32_t colour : {kFrontColour, kBackColour}) {
        for (const auto& c : corners) {
            const int32_t index = sub->AddVertex(c[0], c[1], 0.0f);
            if (index >= 0) sub->SetVertexColor(static_cast<uint32_t>(index), colour);
        }
    }
    sub->SetVertexAlpha(true);
    sub->AddTriangle(0, 1, 2);
    sub->AddTriangle(0, 2, 3);
    sub->AddTriangle(4, 6, 5);
    sub->AddTriangle(4, 7, 6);
    RefreshMeshNode();
}

bool CProceduralPlane::IsCrossedBySegment(const CVector3& from, const CVector3& to)
{
    const CShapeFrame frame(GetNode());
    const CVector3 a = frame.ToLocal(from);
    const CVector3 b = frame.ToLocal(to);
    if (a.z == 0.0f && b.z != 0.0f) return true;
    if (!((a.z < 0.0f && b.z > 0.0f) || (a.z > 0.0f && b.z < 0.0f))) return false;
    const CVector3 c = a + (b - a) * (a.z / (a.z - b.z));
    const float w = mWidth / 2.0f;
    const float h = mHeight / 2.0f;
    return -w < c.x && c.x < w && -h < c.y && c.y < h;
}
