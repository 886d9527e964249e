#pragma once
// CConstraintSphere is an invisible sphere placed in a mission to mark a
// region that objects are to stay inside: the procedural sphere's radius
// round the volume's world position, surface included. For a move from
// inside to outside it answers the direction back towards the centre. It
// draws nothing; its node is a bare world node.
#include <cstdint>

#include "collision/ProceduralSphere.h"

class CConstraintSphere : public CProceduralSphere {
public:
    static constexpr uint32_t kClassID = 16094;

    CConstraintSphere() = default;
    ~CConstraintSphere() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CProceduralSphere::IsKindOf(classID);
    }

    bool IsConstraintVolume() override { return true; }
    // |p - centre| <= radius, read from the radius as it is now.
    bool ContainsPoint(const CVector3& point) override;
    // The unit vector from `from` towards the centre; from `to` when `from`
    // is at the centre; (0, 0, -1) when both are.
    CVector3 GetCrossingNormal(const CVector3& from, const CVector3& to) override;
    // Gives the object its bare node, once.
    void RebuildMesh() override;
};
