#pragma once
// CProceduralSphere draws a sphere built in code round its origin: rings of
// latitude between two poles, as many rings as "segments" gives, each with
// twice as many vertices, in one colour with a transparency. The number of
// segments is held between 2 and 181 so that every index of the mesh
// names one of its vertices and the vertices fit 16-bit indices.
#include <cstdint>
#include <string>

#include "collision/ProceduralMesh.h"
#include "god/AbsMeshObject.h"

class CProceduralSphere : public CAbsMeshObject {
public:
    static constexpr uint32_t kClassID = 16027;
    static constexpr uint32_t kDefaultColour = 0xC80000FF;
    static constexpr uint32_t kMinSegments = 2;
    // (s - 1) * 2s + 2 vertices: 181 segments give 65,162, 182 would give
    // 65,886.
    static constexpr uint32_t kMaxSegments = 181;

    CProceduralSphere();
    ~CProceduralSphere() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsMeshObject::IsKindOf(classID);
    }

    // "radius" (float) and "segments" (rebuilding the sphere), "color" and
    // "transparency"; other names go to the actor. A number of segments
    // outside 2..181 is refused and the sphere kept as it is.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    // One set shared by the class and the classes derived from it.
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The sphere's four names, then the actor's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The poles, the rings and their triangles, two-sided and unlit with
    // translucent vertices, the bound refreshed and the colour on every
    // vertex. Nothing without a mesh.
    void RebuildMesh() override;

    float GetRadius() const { return mRadius; }
    uint32_t GetSegments() const { return mSegments; }
    uint32_t GetLongitudes() const { return mLongitudes; }
    uint32_t GetColour() const { return mColour.GetWord(); }
    // Stores the whole colour word (red in the low byte, the transparency
    // in the top one) and colours every vertex when the mesh exists.
    void SetColor(uint32_t colour);

protected:
    // For derived shapes that size themselves: no rebuild, and the number
    // of segments is held between 2 and 181 as the property holds it (a
    // value outside is ignored).
    void SetRadius(float radius) { mRadius = radius; }
    void SetSegments(uint32_t segments);

private:
    CProceduralColour mColour{kDefaultColour};
    uint32_t mSegments = 5;
    uint32_t mLongitudes = 10;
    float mRadius = 50.0f;

    static CStaticNameSet msBuiltinNames;
};
