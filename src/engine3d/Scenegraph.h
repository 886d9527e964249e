#pragma once
// A named scene graph: a scene-graph game object whose node is the graph's
// root. It carries a type (0 normal, 1 infinite: drawn about the eye without
// the camera's translation and without depth), the draw priority it was
// created with, and the built-in flags "overlay", "terrain" and "water".
// Hiding the object hides the root; a disabled graph is neither drawn nor
// listed. The engine that files a graph is told when the graph goes.
#include <cstdint>

#include "engine3d/SGGameObject.h"

class CAbs3DEngine;

enum : uint8_t { kScenegraphNormal = 0, kScenegraphInfinite = 1 };

class CScenegraph : public CSGGameObject {
public:
    static constexpr uint32_t kClassID = 15006;

    CScenegraph();
    ~CScenegraph() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGGameObject::IsKindOf(classID); }
    // Leaves the engine's lists, then the scene-graph object's clean-up.
    void Cleanup() override;

    CSGNode* GetRootNode() const { return GetNode(); }
    void SetRootNode(CSGNode* root) { SetNode(root); }

    uint8_t GetType() const { return mType; }
    void SetType(uint8_t type) { mType = type; }
    uint32_t GetPriority() const { return mPriority; }
    void SetPriority(uint32_t priority) { mPriority = priority; }

    bool IsOverlay() const { return mbOverlay; }
    bool IsTerrain() const { return mbTerrain; }
    bool IsWater() const { return mbWater; }

    // The engine that lists this graph (set by the engine).
    CAbs3DEngine* GetEngine() const { return mpEngine; }
    void SetEngine(CAbs3DEngine* engine) { mpEngine = engine; }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    uint8_t AddBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetPropertyNames(CPropertyNameSet& names) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;

private:
    bool* FindFlag(const std::string& name);
    void LeaveEngine();

    uint8_t mType = kScenegraphNormal;
    uint32_t mPriority = 0;
    bool mbOverlay = false;
    bool mbTerrain = false;
    bool mbWater = false;
    CAbs3DEngine* mpEngine = nullptr;
};
