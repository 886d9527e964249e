#include "actorctrl/LittleLerperCtrl.h"

#include "weapons/LittleLerper.h"

int32_t CLittleLerperCtrl::Update(float, float gameMs)
{
    StepAll([gameMs](CLittleLerper* lerper) { return lerper->Update(gameMs); });
    return 0;
}

bool CLittleLerperCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) { return JoinOrLeave(event); }
