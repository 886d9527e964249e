#pragma once
// CProceduralBox draws an axis-aligned box built in code between its minimum
// and maximum corners (local frame), in one colour with a transparency. Any
// corner change rebuilds the box; a box whose minimum passes its maximum is
// still built, turned inside out. The box takes no part in collisions.
#include <cstdint>
#include <string>

#include "collision/ProceduralMesh.h"
#include "god/AbsMeshObject.h"

class CProceduralBox : public CAbsMeshObject {
public:
    static constexpr uint32_t kClassID = 16054;
    static constexpr uint32_t kDefaultColour = 0xC8646464;

    CProceduralBox();
    ~CProceduralBox() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsMeshObject::IsKindOf(classID);
    }

    // "minx", "miny", "minz", "maxx", "maxy", "maxz" (floats, rebuilding the
    // box), "color" and "transparency"; other names go to the actor.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    // One set shared by the class and the classes derived from it.
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The box's eight names, then the actor's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Eight corners, twelve two-sided triangles, the colour on every vertex
    // and the bound refreshed. Nothing without a mesh.
    void RebuildMesh() override;

    const CVector3& GetMin() const { return mMin; }
    const CVector3& GetMax() const { return mMax; }
    uint32_t GetColour() const { return mColour.GetWord(); }

protected:
    // The axis index (0..2) and corner (false min, true max) a bound name
    // stands for; false for other names.
    static bool FindBound(const std::string& name, int& axis, bool& isMax);

private:
    CVector3 mMin{-10.0f, -10.0f, -10.0f};
    CVector3 mMax{10.0f, 10.0f, 10.0f};
    CProceduralColour mColour{kDefaultColour};

    static CStaticNameSet msBuiltinNames;
};
