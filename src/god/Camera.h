#pragma once
// CCamera is the actor that carries a camera node in the engine's dynamic
// scene graph. Its field of view (shown in degrees, kept in radians) and its
// near and far clipping distances are properties; without a node they read
// 0 and writes change nothing. Camera controllers move it like any actor.
#include <cstdint>
#include <string>

#include "god/Actor.h"

class CCameraNode;

class CCamera : public CActor {
public:
    static constexpr uint32_t kClassID = 16010;

    CCamera() = default;
    ~CCamera() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // Makes a new camera node, hangs it under the dynamic scene graph's
    // root and marks it hidden while the camera is. 0; 1 when no camera
    // node can be made.
    int32_t LoadDefaultModel() override;

    // "near z", "far z" and "fov" (degrees), compared as whole names.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // "fov" must lie strictly between 0 and 180 degrees (else 2).
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    // The three names cannot be added as stored properties.
    uint8_t AddBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetPropertyNames(CPropertyNameSet& names) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;

    // Field of view in radians; 0 without a node.
    float GetFOV() const;
    // 0 set; 1 without a node.
    int32_t SetFOV(float radians);
    // Clipping distances; 0 without a node, setters do nothing without one.
    float GetNearClip() const;
    float GetFarClip() const;
    void SetNearClip(float distance);
    void SetFarClip(float distance);

    CCameraNode* GetCameraNode() const;
};
