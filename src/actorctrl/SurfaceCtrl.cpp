#include "actorctrl/SurfaceCtrl.h"

#include "weapons/Surface.h"

int32_t CSurfaceCtrl::Update(float, float gameMs)
{
    StepAll([gameMs](CSurface* surface) { return !surface->HasFlag(CSurface::kUpdate) || surface->Update(gameMs); });
    return 0;
}

bool CSurfaceCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) { return JoinOrLeave(event); }

bool CSurfaceCtrl::HandleEvent(CPanelDrawEvent& event, CPanelDrawSource* source)
{
    if (event.phase != kPanelDrawBefore) return true;
    for (CSurface* surface : mObjects)
        if (surface->HasFlag(CSurface::kPanelDraw)) surface->OnPanelDraw(event, source);
    return true;
}
