#pragma once
// CLight is the actor that carries a light node in the engine's dynamic
// scene graph. Its type, colour, intensity, spot angle and attenuation are
// properties written straight into the node, and every write is passed on
// to the 3D engine at once; hiding and showing the light switches it off and
// on in the engine. Without a node the light's properties are refused.
#include <cstdint>
#include <string>

#include "god/Actor.h"

class CLightNode;

class CLight : public CActor {
public:
    static constexpr uint32_t kClassID = 16024;

    CLight();
    ~CLight() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // Hide counting and the node's hidden mark, then the engine switches
    // the light on while the hide count is 0 and off otherwise.
    void SetHidden(bool hide) override;
    // Makes a new light node, hangs it under the dynamic scene graph's root
    // and marks it hidden while the light is; a light that has its node
    // keeps it. 0; 1 when no light node can be made.
    int32_t LoadDefaultModel() override;

    // "type", "color", "intensity", "spotangle" (degrees), "dropoff1" to
    // "dropoff3", compared as whole names.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    // 0 set; 2 for an unknown type word or a spot angle outside 0..90.
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // Adds the light's seven names, then the actor's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    CLightNode* GetLightNode() const;

private:
    // Tells the engine (when there is one) that the node's parameters changed.
    void NotifyEngine(CLightNode* node);
    std::string GetTypeText(const CLightNode* node) const;

    static CStaticNameSet msBuiltinNames;
};
