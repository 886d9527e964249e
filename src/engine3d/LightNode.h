#pragma once
// A world node that lights the scene while it holds one of the renderer's
// eight light slots: directional along its +Y, or a spotlight (a point light
// is a spotlight with cut-off pi). Colour is 0xAABBGGRR.
#include "engine3d/WorldNode.h"

enum : uint8_t { kLightDirectional = 0, kLightSpot = 1 };

class CLightNode : public CWorldNode {
public:
    static constexpr uint32_t kClassID = 15018;

    CLightNode() = default;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CWorldNode::IsKindOf(classID); }

    uint8_t GetLightType() const { return mType; }
    void SetLightType(uint8_t type) { mType = type; }
    uint32_t GetColor() const { return mColor; }
    void SetColor(uint32_t colour) { mColor = colour; }
    float GetIntensity() const { return mIntensity; }
    void SetIntensity(float intensity) { mIntensity = intensity; }
    float GetSpotCutoff() const { return mSpotCutoff; }
    void SetSpotCutoff(float radians) { mSpotCutoff = radians; }
    // Constant, linear, quadratic.
    const float* GetAttenuation() const { return mAttenuation; }
    void SetAttenuation(float constant, float linear, float quadratic) {
        mAttenuation[0] = constant;
        mAttenuation[1] = linear;
        mAttenuation[2] = quadratic;
    }

    // The renderer's slot, -1 when the light is off.
    int8_t GetRendererSlot() const { return mSlot; }
    void SetRendererSlot(int8_t slot) { mSlot = slot; }

    void CopyNodeData(const CSGNode& prototype) override;

private:
    uint8_t mType = kLightDirectional;
    uint32_t mColor = 0xFFFFFFFF;
    float mIntensity = 1.0f;
    float mSpotCutoff = 3.1415927f;
    float mAttenuation[3] = {1.0f, 0.0f, 0.0f};
    int8_t mSlot = -1;
};
