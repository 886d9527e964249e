#pragma once
// The flash of a craft's energy shield where it is hit: a dome cut from the
// top of a sphere, turned so that its cap faces the hit and stretched into
// the ellipsoid round the craft's box. Its rings light up in a wave running
// outwards from the cap while the whole dome fades to black; Update answers
// 0 once the wave is over, and whoever carries the shield then destroys it.
#include <cstdint>
#include <string>

#include "collision/ProceduralSphere.h"
#include "geometry/math/AbsBox.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

// The kind of every shield effect; only ever a base, so no class record
// creates one.
class CAbsShield : public CProceduralSphere {
public:
    static constexpr uint32_t kClassID = 16120;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CProceduralSphere::IsKindOf(classID);
    }

    // Advances the effect by the game milliseconds: 1 while it runs, 0 once
    // it has finished.
    virtual int32_t Update(float ms) = 0;
};

class CShield : public CAbsShield {
public:
    static constexpr uint32_t kClassID = 16086;
    // Blue at alpha 100.
    static constexpr uint32_t kDefaultColour = 0x64640000u;
    static constexpr uint32_t kDefaultSegments = 10;
    static constexpr uint32_t kMinVisibleSegments = 2;

    CShield();
    ~CShield() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsShield::IsKindOf(classID); }

    // The dome: the pole and the rings below it down to the visible
    // segments, capped and banded, additive and unlit, in the colour.
    void RebuildMesh() override;
    // Sizes the sphere to the box, rebuilds it, turns the cap towards the
    // point (given the craft's rotation, which the shield takes afterwards)
    // and stretches it into the ellipsoid through the box's corners. A box
    // of no size keeps the scale at 1.
    void AimAt(const CVector3& point, const CMatrix3& rotation, const CAbsBox& box);
    // Aims at the first point where the ray meets that ellipsoid round the
    // shield's position, written to `hit`. A ray that misses it, or one
    // without a direction, aims at its origin.
    void AimAlongRay(const CVector3& origin, const CVector3& direction, const CMatrix3& rotation, const CAbsBox& box,
                     CVector3& hit);
    // The wave and the fade; nothing for a step of 0 or less. A dome too
    // small to carry a wave (fewer than 2 segments or visible segments)
    // has finished at once.
    int32_t Update(float ms) override;

    // "visiblesegments" (below 2, or too many rings for 16-bit indices,
    // answers 2) and "animatespeed", then the sphere's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    uint32_t GetVisibleSegments() const { return mVisibleSegments; }
    float GetAnimationTime() const { return mfAnimationTime; }
    float GetAnimateSpeed() const { return mfAnimateSpeed; }

private:
    // The ring's vertex range in the built dome (ring 0 is the pole).
    void ColourRing(uint32_t ring, uint32_t colour);

    uint32_t mVisibleSegments = kDefaultSegments / 2;
    float mfAnimationTime = 0.0f;
    float mfAnimateSpeed = 1.0f;

    static CStaticNameSet msBuiltinNames;
};
