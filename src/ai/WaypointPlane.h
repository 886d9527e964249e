#pragma once
// CWaypointPlane is an invisible rectangle (or, "infinite", an unbounded
// plane) that a craft must fly through. Its centre is the object's world
// position, its normal the world direction of local +z; the rectangle
// spans "width" along local x and "height" along local y. Missions ask
// whether a craft crossed it in a given direction; the waypoint-plane route
// asks whether a step crossed it at all. Crossings through the rectangle
// count only strictly inside it, so a plane of zero width or height is
// crossed only when infinite.
#include <cstdint>
#include <string>

#include "collision/ProceduralPlane.h"

class CWaypointPlane : public CProceduralPlane {
public:
    static constexpr uint32_t kClassID = 19601;

    CWaypointPlane();
    ~CWaypointPlane() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CProceduralPlane::IsKindOf(classID);
    }

    // "infinite" (boolean); the rest goes to the plane.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // A bare world node in place of a model. 0; 1 without the node class.
    int32_t LoadDefaultModel() override;
    // Nothing is drawn.
    void RebuildMesh() override {}

    // From the negative side (or the plane) to strictly positive, through
    // the rectangle.
    bool CrossedToPositiveSide(const CVector3& previous, const CVector3& current);
    // From the positive side (or the plane) to strictly negative, through
    // the rectangle.
    bool CrossedToNegativeSide(const CVector3& previous, const CVector3& current);
    // Either way through the rectangle; a segment starting in the plane
    // counts when it leaves it from inside the rectangle.
    bool IsCrossedBySegment(const CVector3& from, const CVector3& to) override;

    bool IsInfinite() const { return mbInfinite; }
    void SetInfinite(bool infinite) { mbInfinite = infinite; }

private:
    // The crossing of the segment a-b (local points on opposite sides, or
    // b off the plane) lies strictly inside the rectangle.
    bool CrossesInside(const CVector3& a, const CVector3& b) const;
    bool Inside(float x, float y) const;

    bool mbInfinite = false;

    static CStaticNameSet msBuiltinNames;
};
