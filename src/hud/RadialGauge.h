#pragma once
// CRadialGauge shows its value as a clock wipe over a textured rectangle:
// from the top centre a sector whose angle grows with the value sweeps
// round the centre, clockwise or counterclockwise, cut by the rectangle's
// edges. "angle" is the sweep at the maximum (90 degrees: a quarter gauge,
// at most 360), and the texture mapping follows quarter, half and full
// gauges so that the texture covers exactly what the sweep can reach. The
// rotation turns the vertices, not the node. Sizes are kept in design
// units; the panel scale brings them back to pixels. A new gauge is laid
// out for its default 100 x 100 at once.
#include <cstdint>
#include <string>

#include "hud/AbsGauge.h"

class CRadialGauge : public CAbsGauge {
public:
    static constexpr uint32_t kClassID = 16064;
    static constexpr uint32_t kVertexCount = 10;

    CRadialGauge();

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsGauge::IsKindOf(classID); }

    // Centre texture coordinates for the sweep, those of the centre and the
    // start point, then the layout.
    virtual void UpdateTexCoords();

    // Pixels of viewport 0, height first. 1, changing nothing, once a size
    // that is not positive has been stored, or for sizes that are not
    // finite numbers.
    int32_t SetSize(float height, float width) override;
    // Height to the first, width to the second; 0.
    int32_t GetRange(float* first, float* second) override;
    // The orientation of the vertices (mirrored in x when counterclockwise).
    void SetRotation(float radians) override;
    float GetCornerAngle() const override { return mCornerAngle; }
    float GetSweepAngle() const override { return mSweepAngle; }
    int32_t BuildGeometry() override;
    void UpdateGeometry(float previousValue) override;

    // --- Properties: "angle" (degrees, kept within 0 and 360), "direction"
    // ("Clockwise" or "Counterclockwise") ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    float GetWidth() const { return mWidth; }
    float GetHeight() const { return mHeight; }
    bool IsCounterclockwise() const { return mCounterclockwise != 0; }
    float GetCentreU() const { return mCentreU; }
    float GetCentreV() const { return mCentreV; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    float mWidth = 100.0f;
    float mHeight = 100.0f;
    float mSweepAngle = 1.5707964f;
    float mOrientation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float mCentreU = 1.0f;
    float mCentreV = 1.0f;
    uint8_t mCounterclockwise = 0;
    float mCornerAngle;
};
