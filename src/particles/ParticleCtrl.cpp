#include "particles/ParticleCtrl.h"

#include <iterator>

#include "core/SpareList.h"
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
        NewPlace(mlstSystems, mlstSpare) = system;
        // Room for every system to finish in one frame: the update then
        // takes nothing from the heap.
        if (mlstFinished.capacity() < mlstSystems.size()) mlstFinished.reserve(2 * mlstSystems.size());
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        for (auto it = mlstSystems.begin(); it != mlstSystems.end();) {
            const auto next = std::next(it);
            if (*it == system) DropToSpare(mlstSystems, mlstSpare, it);
            it = next;
        }
        std::erase(mlstFinished, system);
    }
    return true;
}

void CParticleCtrl::ReserveSystems(size_t count)
{
    ReserveSpare(mlstSpare, count);
    const size_t most = mlstSystems.size() + count;
    if (mlstFinished.capacity() < most) mlstFinished.reserve(2 * most);
}

bool CParticleCtrl::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource*)
{
    if (event.phase != kPanelDrawBefore) return true;
    for (CParticleSystem* system : mlstSystems) system->PrepareView(event);
    return true;
}
