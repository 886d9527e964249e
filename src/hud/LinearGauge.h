#pragma once
// CLinearGauge is a textured bar: a rectangle whose right edge moves with the
// value, showing the left part of its texture unstretched, optionally turned
// by the rotation, tinted by one vertex colour and drawn additively. Its
// sizes and position arrive in pixels, so the panel scale is not applied to
// it. A new gauge is laid out for its default 100 x 20 at once.
#include <cstdint>
#include <string>

#include "hud/AbsGauge.h"

class CLinearGauge : public CAbsGauge {
public:
    static constexpr uint32_t kClassID = 16063;

    CLinearGauge();

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsGauge::IsKindOf(classID); }

    // --- The linear gauge's operations ---
    // Vertex colour of all four corners; translucent vertices for any
    // alpha above 0.
    virtual void SetColor(uint32_t colour);
    // Corners for the current width and height, then the fill.
    virtual void UpdateVertices();
    void SetAdditive(bool additive);

    // The panel scale does not reach a linear gauge.
    using CSGGameObject::SetScale;
    void SetScale(const CVector3&, bool) override {}
    // Pixels of viewport 0, height first: the bar keeps the extent of the
    // rotated rectangle. 2 for sizes that are not finite.
    int32_t SetSize(float height, float width) override;
    // Height to the first, width to the second; 0.
    int32_t GetRange(float* first, float* second) override;
    int32_t BuildGeometry() override;
    void UpdateGeometry(float previousValue) override;

    // --- Properties: "additive" (bool), "color" (a colour word, or a text
    // of three or four components 0 to 255; "NONE" without colours) ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    float GetWidth() const { return mWidth; }
    float GetHeight() const { return mHeight; }
    bool IsAdditive() const { return mAdditive != 0; }

    // Defined with the folder's registrations.
    static CStaticNameSet msBuiltinNames;

private:
    float mWidth = 100.0f;
    float mHeight = 20.0f;
    uint8_t mAdditive = 0;
};
