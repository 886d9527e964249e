#pragma once
// CConstraintBox is an invisible box placed in a mission to mark a region
// that objects are to stay inside. It answers whether a world point lies in
// it and, for a move from inside to outside, the direction back in across
// the face left. Its bounds are those of the procedural box, in the
// volume's local frame; it draws nothing, its node is a bare world node.
#include <cstdint>
#include <string>

#include "collision/ProceduralBox.h"
#include "geometry/math/AbsBox.h"

class CConstraintBox : public CProceduralBox {
public:
    static constexpr uint32_t kClassID = 16055;

    CConstraintBox();
    ~CConstraintBox() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CProceduralBox::IsKindOf(classID);
    }

    // The box's setter; a bound it took is copied into the containment box.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;

    bool IsConstraintVolume() override { return true; }
    // Inside when min < p <= max on every local axis: a point on a minimum
    // face is outside, one on a maximum face inside.
    bool ContainsPoint(const CVector3& point) override;
    // For a move from `from` (inside) to `to` (outside): the world normal
    // pointing back in across the first face left, faces tested x before y
    // before z; the world z axis when the move leaves through none.
    CVector3 GetCrossingNormal(const CVector3& from, const CVector3& to) override;
    // Gives the object its bare node, once.
    void RebuildMesh() override;

    const CAbsBox& GetContainment() const { return mContainment; }

private:
    CAbsBox mContainment;
};
