#pragma once
// CWaypoint is an invisible sphere that routes lead through and that
// missions test for arrival: the procedural sphere's "radius" round the
// object's world position. It never takes part in collision and is never
// drawn; its node is a bare world node.
#include <cstdint>
#include <string>

#include "collision/ProceduralSphere.h"

class CWaypoint : public CProceduralSphere {
public:
    static constexpr uint32_t kClassID = 19015;

    // Out of collision, terrain collision off.
    CWaypoint();
    ~CWaypoint() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CProceduralSphere::IsKindOf(classID);
    }

    // |point - centre|^2 <= radius^2, the node brought up to date first.
    bool ContainsPoint(const CVector3& point) override;
    // "collision" and "terraincollide" are taken and ignored (a waypoint
    // stays out of collision); the rest goes to the sphere.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    // A bare world node in place of a model. 0; 1 without the node class.
    int32_t LoadDefaultModel() override;
};
