#pragma once
// Header-only test objects of the explosion code (the benchmark and the
// fuzz target use them too):
// - CTestExplosion ("CTestExplosion"): an explosion with a bare world node.
// - CTestModelActor ("CTestModel") and CTestDebrisActor ("CTestDebris"):
//   actors with a bare world node, for explosion models, debris and remains.
// - CImpactRecordingManager: an explosion manager that keeps every impact
//   and item it is asked to play.
// - CRecordingShakeSink: keeps every shake event it hears.
// - AimTestCamera: a camera node at a position looking along +Y as the
//   engine's first view (or another panel's), so points in front of it are
//   in view.
// EnlistExplosionTestObjects registers the three classes (call it before
// RegisterStaticClasses).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Factory.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "weapons/Explosion.h"
#include "weapons/ExplosionManager.h"

class CTestExplosion : public CExplosion {
public:
    static constexpr uint32_t kClassID = 99120;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CExplosion::IsKindOf(classID); }
    void OnCreate() override
    {
        CExplosion::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
};

template <uint32_t ID>
class CNodeTestActor : public CActor {
public:
    static constexpr uint32_t kClassID = ID;
    static uint32_t GetStaticClassID() { return ID; }
    uint32_t GetClassID() const override { return ID; }
    bool IsKindOf(uint32_t classID) const override { return classID == ID || CActor::IsKindOf(classID); }
    void OnCreate() override
    {
        CActor::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
};
using CTestModelActor = CNodeTestActor<99121>;
using CTestDebrisActor = CNodeTestActor<99122>;

inline void EnlistExplosionTestObjects()
{
    static CStdGameObjectClass<CTestExplosion, CTestExplosion::kClassID, CExplosion> explosionClass("CTestExplosion",
                                                                                                   "CExplosion");
    static CGameObjectClassLink explosionLink(CExplosion::kClassID, CTestExplosion::kClassID, "CTestExplosion");
    static CFactoryCategoryTag explosionTag(explosionClass, "GOBClass");
    static CStdGameObjectClass<CTestModelActor, CTestModelActor::kClassID, CActor> modelClass("CTestModel", "CActor");
    static CGameObjectClassLink modelLink(CActor::kClassID, CTestModelActor::kClassID, "CTestModel");
    static CFactoryCategoryTag modelTag(modelClass, "GOBClass");
    static CStdGameObjectClass<CTestDebrisActor, CTestDebrisActor::kClassID, CActor> debrisClass("CTestDebris",
                                                                                                 "CActor");
    static CGameObjectClassLink debrisLink(CActor::kClassID, CTestDebrisActor::kClassID, "CTestDebris");
    static CFactoryCategoryTag debrisTag(debrisClass, "GOBClass");
}

// Keeps every impact and every item the manager is asked to play, then
// plays them.
class CImpactRecordingManager : public CExplosionManager {
public:
    struct SImpact {
        CGameObject* object;
        CVector3 point, direction;
        std::string className, item;
        uint8_t kind;
    };
    int32_t PlayImpact(CGameObject* object, const CVector3& point, const CVector3& direction,
                       const std::string& className, const std::string& item, uint8_t kind) override
    {
        impacts.push_back({object, point, direction, className, item, kind});
        return CExplosionManager::PlayImpact(object, point, direction, className, item, kind);
    }
    void PlayItem(const CVector3& point, const std::string& item) override
    {
        items.push_back(item);
        CExplosionManager::PlayItem(point, item);
    }
    std::vector<SImpact> impacts;
    std::vector<std::string> items;
};

struct CRecordingShakeSink : CShakeSink {
    bool HandleEvent(CShakeEvent& event, CShakeSink::SourceType*) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<CShakeEvent> events;
};

// The engine's view of the panel (the first unless told) looks from the
// position along +Y; the engine holds the camera until it is given another.
inline CCameraNode* AimTestCamera(C3DEngine& engine, const CVector3& position, uint32_t panel = 0)
{
    auto* camera = new CCameraNode;
    engine.GetDynamicRootNode()->AddChild(camera);
    camera->SetLocalPosition(position);
    engine.SetViewportCamera(camera, panel);
    CViewport* viewport = engine.GetViewport(panel);
    viewport->width = 640;
    viewport->height = 480;
    viewport->active = 1;
    viewport->UpdateView();
    return camera;
}
