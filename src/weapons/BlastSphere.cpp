#include "weapons/BlastSphere.h"

#include <algorithm>
#include <cmath>

#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "geometry/VectorAxis.h"
#include "god/AbsGameObjectDB.h"

bool BlastSphereReaches(const CVector3& centre, float radius, CActor* object, std::vector<uint32_t>& reachedNetIDs,
                        CVector3& contact)
{
    if (!object) return false;
    CSGNode* node = object->GetNode();
    const CVector3 d = centre - (node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3());
    const float reach = radius + object->GetBoundingRadius();
    const float squared = d.LengthSquared();
    if (!(squared < reach * reach)) return false;
    const uint32_t id = NetIDSerial(object->GetNetID());
    if (std::find(reachedNetIDs.begin(), reachedNetIDs.end(), id) != reachedNetIDs.end()) return false;
    if (object->IsKindOf(CCraft::kClassID)) {
        const CAbsBox& box = static_cast<CCraft*>(object)->GetLocalBounds();
        const CVector3 low = box.GetMin();
        const CVector3 high = box.GetMax();
        for (int axis = 0; axis < 3; ++axis) {
            const float v = VectorAxis(d, axis);
            if (!(VectorAxis(low, axis) - radius < v && v <= VectorAxis(high, axis) + radius)) return false;
        }
    } else if (!(squared < radius * radius)) {
        return false;
    }
    const float length = std::sqrt(squared);
    contact = length > 0.0f ? centre - d * (radius / length) : centre;
    reachedNetIDs.push_back(id);
    return true;
}
