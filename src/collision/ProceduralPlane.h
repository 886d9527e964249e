#pragma once
// CProceduralPlane draws a flat rectangle built in code, width along its
// local x and height along its local y, centred on its origin: red on the
// front (+z) face and blue on the back, both half transparent. It also
// tells whether a segment passes through the rectangle. The plane takes no
// part in collisions.
#include <cstdint>
#include <string>

#include "god/AbsMeshObject.h"

class CProceduralPlane : public CAbsMeshObject {
public:
    static constexpr uint32_t kClassID = 16083;

    CProceduralPlane();
    ~CProceduralPlane() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsMeshObject::IsKindOf(classID);
    }

    // "height" and "width" (floats, rebuilding the plane); other names go to
    // the actor.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The plane's two names, then the actor's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // Front and back quads, unlit, with translucent vertex colours; the
    // bound refreshed. Nothing without a mesh.
    void RebuildMesh() override;

    // Whether the segment from a to b (world points) passes through the
    // rectangle. A segment that starts on the plane (local z = 0) and leaves
    // it counts, inside the rectangle or not; one that only reaches the
    // plane at b does not.
    virtual bool IsCrossedBySegment(const CVector3& a, const CVector3& b);

    float GetHeight() const { return mHeight; }
    float GetWidth() const { return mWidth; }

private:
    float mHeight = 100.0f;
    float mWidth = 100.0f;

    static CStaticNameSet msBuiltinNames;
};
