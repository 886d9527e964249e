#include "collision/ProceduralBox.h"

#include "geometry/AnimatedMesh.h"

namespace {
const char* const kBoundNames[2][3] = {{"minx", "miny", "minz"}, {"maxx", "maxy", "maxz"}};

float& Axis(CVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

const uint16_t kTriangles[12][3] = {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}, {4, 3, 7}, {4, 7, 5}, {7, 6, 5},
                                    {5, 6, 1}, {6, 2, 1}, {7, 3, 6}, {6, 3, 2}, {0, 4, 5}, {5, 1, 0}};
}  // namespace

CProceduralBox::CProceduralBox()
{
    // Seen by nothing and blocking nothing: no collision role, no terrain.
    SetCollision(static_cast<uint8_t>(kRoleNonParticipant) | static_cast<uint8_t>(kActorTerrainCollisionOff));
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CProceduralBox::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const auto& corner : kBoundNames)
        for (const char* name : corner) names.insert(name);
    CProceduralColour::AddPropertyNames(names);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CProceduralBox::GetBuiltinPropertyNames() { return msBuiltinNames; }

bool CProceduralBox::FindBound(const std::string& name, int& axis, bool& isMax)
{
    for (int corner = 0; corner < 2; ++corner) {
        for (int i = 0; i < 3; ++i) {
            if (name == kBoundNames[corner][i]) {
                axis = i;
                isMax = corner == 1;
                return true;
            }
        }
    }
    return false;
}

uint8_t CProceduralBox::GetBuiltinProperty(const std::string& name, CValue& value)
{
    int axis = 0;
    bool isMax = false;
    if (FindBound(name, axis, isMax)) {
        value.SetFloat(Axis(isMax ? mMax : mMin, axis));
        return kPropertyHandled;
    }
    if (mColour.GetProperty(name, value)) return kPropertyHandled;
    return CAbsMeshObject::GetBuiltinProperty(name, value);
}

uint8_t CProceduralBox::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    int axis = 0;
    bool isMax = false;
    if (FindBound(name, axis, isMax)) {
        Axis(isMax ? mMax : mMin, axis) = value.AsFloat();
        RebuildMesh();
        return kPropertyHandled;
    }
    if (mColour.SetProperty(name, value, GetMesh())) return kPropertyHandled;
    return CAbsMeshObject::SetBuiltinProperty(name, value);
}

void CProceduralBox::GetBuiltinProperties(CPropertyMap& properties)
{
    // The actor writes its own "transparency": the box's goes on top.
    CAbsMeshObject::GetBuiltinProperties(properties);
    for (int corner = 0; corner < 2; ++corner)
        for (int i = 0; i < 3; ++i) properties[kBoundNames[corner][i]] = CValue(Axis(corner ? mMax : mMin, i));
    mColour.GetProperties(properties);
}

void CProceduralBox::RebuildMesh()
{
    CAnimatedMesh* mesh = GetMesh();
    if (!mesh) return;
    CAbsSubMesh* sub = BeginProceduralMesh(*mesh, true, false);
    sub->SetVertexCapacity(8);
    sub->SetIndexCapacity(3 * 12);
    const CVector3& lo = mMin;
    const CVector3& hi = mMax;
    sub->AddVertex(lo.x, lo.y, lo.z);
    sub->AddVertex(lo.x, lo.y, hi.z);
    sub->AddVertex(lo.x, hi.y, hi.z);
    sub->AddVertex(lo.x, hi.y, lo.z);
    sub->AddVertex(hi.x, lo.y, lo.z);
    sub->AddVertex(hi.x, lo.y, hi.z);
    sub->AddVertex(hi.x, hi.y, hi.z);
    sub->AddVertex(hi.x, hi.y, lo.z);
    for (const auto& t : kTriangles) sub->AddTriangle(t[0], t[1], t[2]);
    RefreshMeshNode();
    mColour.Apply(*mesh);
}
