#include "ai/WaypointPlane.h"

#include "collision/ShapeFrame.h"

namespace {
const char kInfinite[] = "infinite";
}  // namespace

CWaypointPlane::CWaypointPlane()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kInfinite);
        CProceduralPlane::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CPropertyNameSet& CWaypointPlane::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CWaypointPlane::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name != kInfinite) return CProceduralPlane::GetBuiltinProperty(name, value);
    value.SetBool(mbInfinite);
    return kPropertyHandled;
}

uint8_t CWaypointPlane::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name != kInfinite) return CProceduralPlane::SetBuiltinProperty(name, value);
    mbInfinite = value.AsBool();
    return kPropertyHandled;
}

void CWaypointPlane::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kInfinite] = CValue(mbInfinite);
    CProceduralPlane::GetBuiltinProperties(properties);
}

int32_t CWaypointPlane::LoadDefaultModel()
{
    GiveBareNode();
    return GetNode() ? 0 : 1;
}

bool CWaypointPlane::Inside(float x, float y) const
{
    const float w = GetWidth() / 2.0f;
    const float h = GetHeight() / 2.0f;
    return -w < x && x < w && -h < y && y < h;
}

bool CWaypointPlane::CrossesInside(const CVector3& a, const CVector3& b) const
{
    if (mbInfinite) return true;
    const float t = b.z == a.z ? 0.0f : -a.z / (b.z - a.z);
    return Inside(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

bool CWaypointPlane::CrossedToPositiveSide(const CVector3& previous, const CVector3& current)
{
    const CShapeFrame frame(GetNode());
    const CVector3 a = frame.ToLocal(previous);
    const CVector3 b = frame.ToLocal(current);
    if (!(a.z <= 0.0f && b.z > 0.0f)) return false;
    return CrossesInside(a, b);
}

bool CWaypointPlane::CrossedToNegativeSide(const CVector3& previous, const CVector3& current)
{
    const CShapeFrame frame(GetNode());
    const CVector3 a = frame.ToLocal(previous);
    const CVector3 b = frame.ToLocal(current);
    if (!(a.z >= 0.0f && b.z < 0.0f)) return false;
    return CrossesInside(a, b);
}

bool CWaypointPlane::IsCrossedBySegment(const CVector3& from, const CVector3& to)
{
    const CShapeFrame frame(GetNode());
    const CVector3 a = frame.ToLocal(from);
    const CVector3 b = frame.ToLocal(to);
    if (a.z == 0.0f && b.z != 0.0f && (mbInfinite || Inside(a.x, a.y))) return true;
    if (!((a.z < 0.0f && b.z > 0.0f) || (a.z > 0.0f && b.z < 0.0f))) return false;
    return CrossesInside(a, b);
}
