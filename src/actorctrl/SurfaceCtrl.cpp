#include "actorctrl/SurfaceCtrl.h"

#include "weapons/Surface.h"

int32_t CSurfaceCtrl::Update(float, float gameMs)
{
    if (mSurfaces.empty()) return 0;
    mFinished.clear();
    for (CSurface* surface : mSurfaces)
        if (surface->HasFlag(CSurface::kUpdate) && !surface->Update(gameMs)) mFinished.push_back(surface->GetNetID());
    // Each destruction's lifecycle event takes the surface out of the set.
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        for (uint32_t netID : mFinished) database->DestroyObjectByNetID(netID);
    mFinished.clear();
    return 0;
}

bool CSurfaceCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* surface = dynamic_cast<CSurface*>(event.pObject);
    if (!surface) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) mSurfaces.insert(surface);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) mSurfaces.erase(surface);
    return true;
}

bool CSurfaceCtrl::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source)
{
    if (event.phase != kPanelDrawBefore) return true;
    for (CSurface* surface : mSurfaces)
        if (surface->HasFlag(CSurface::kPanelDraw)) surface->OnPanelDraw(event, source);
    return true;
}
