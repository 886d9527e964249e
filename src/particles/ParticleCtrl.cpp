#include "particles/ParticleCtrl.h"

#include "god/AbsGameObjectDB.h"
#include "particles/ParticleSystem.h"

int32_t CParticleCtrl::Update(float, float gameMs)
{
    if (mlstSystems.empty()) return 0;
    for (CParticleSystem* system : mlstSystems)
        if (!system->Update(gameMs)) mlstFinished.push_back(system);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    while (!mlstFinished.empty()) {
        CParticleSystem* system = mlstFinished.front();
        if (database) database->DestroyObjectByNetID(system->GetNetID());
        // The destruction notice normally took it out; one that failed or
        // sent none must not hold the loop.
        std::erase(mlstFinished, system);
    }
    return 0;
}

bool CParticleCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    // Only particle systems come through the registration; anything else
    // has no Update to call and is left alone.
    auto* system = dynamic_cast<CParticleSystem*>(event.pObject);
    if (!system) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        mlstSystems.push_back(system);
        // Room for every system to finish in one frame: the update then
        // takes nothing from the heap.
        if (mlstFinished.capacity() < mlstSystems.size()) mlstFinished.reserve(2 * mlstSystems.size());
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        mlstSystems.remove(system);
        std::erase(mlstFinished, system);
    }
    return true;
}

bool CParticleCtrl::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource*)
{
    if (event.phase != kPanelDrawBefore) return true;
    for (CParticleSystem* system : mlstSystems) system->PrepareView(event);
    return true;
}
