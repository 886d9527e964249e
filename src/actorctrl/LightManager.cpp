#include "actorctrl/LightManager.h"

#include "core/ClassManager.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/LightNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Light.h"

namespace {

CAbs3DEngine* LightEngine() { return GetClassManager()->FindNamedObject<CAbs3DEngine>("3DEngine"); }

}  // namespace

CLightManager::CLightManager()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CLight::kClassID, this) == 0) mpDatabase = database;
}

CLightManager::~CLightManager()
{
    if (!mpDatabase || mpDatabase != CAbsGameObjectDB::GetGOD()) return;
    mpDatabase->RemoveLifecycleSink(this);
    CAbs3DEngine* engine = LightEngine();
    for (CLight* light : mLights) {
        if (engine)
            if (CLightNode* node = light->GetLightNode()) engine->RemoveNode(node);
        light->DecRef();
    }
    mLights.clear();
}

int32_t CLightManager::AddLight(CLight* light, CSGNode* parent)
{
    if (!light || !mLights.insert(light).second) return 1;
    light->AddRef();
    CLightNode* node = light->GetLightNode();
    if (parent && node) parent->AddChild(node);
    if (CAbs3DEngine* engine = LightEngine())
        if (node) engine->AddNode(node);
    return 0;
}

int32_t CLightManager::RemoveLight(CLight* light)
{
    auto it = mLights.find(light);
    if (it == mLights.end()) return 1;
    if (CAbs3DEngine* engine = LightEngine())
        if (CLightNode* node = light->GetLightNode()) engine->RemoveNode(node);
    light->DecRef();
    mLights.erase(it);
    return 0;
}

bool CLightManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* light = dynamic_cast<CLight*>(event.pObject);
    if (!light) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        // A light arrives before its creation has made its node; it is
        // made now so that the engine learns of the light at once.
        if (!light->GetLightNode()) light->LoadDefaultModel();
        AddLight(light, nullptr);
    }
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) RemoveLight(light);
    return true;
}

bool CLightManager::HandleEvent(CRenderChangeEvent& event, CEventSource<CEventSink<CRenderChangeEvent>, CRenderChangeEvent>*)
{
    if (event.kind != kRenderChangeSelected && event.kind != kRenderChangeModeChanged) return true;
    CAbs3DEngine* engine = LightEngine();
    if (!engine) return true;
    for (CLight* light : mLights) {
        if (CLightNode* node = light->GetLightNode()) {
            engine->RemoveNode(node);
            engine->AddNode(node);
        }
    }
    return true;
}
