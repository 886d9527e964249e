#include "ai/TurretMover.h"

#include <algorithm>
#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "god/BindableController.h"
#include "motion/TurretCtrl.h"

namespace {
CTurretCtrl* AsTurretCtrl(CGameObject* object)
{
    return object && object->IsKindOf(CTurretCtrl::kClassID) ? static_cast<CTurretCtrl*>(object) : nullptr;
}
}  // namespace

CTurretMover::~CTurretMover()
{
    EndAttributeSubscription();
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

void CTurretMover::EndAttributeSubscription()
{
    if (mpTurretCtrl) mpTurretCtrl->CAttributeChangeSource::RemoveSink(this);
    mpTurretCtrl = nullptr;
}

void CTurretMover::CopyParameters(const CTurretCtrl& controller)
{
    mMinAngle = controller.GetMinAngle();
    mMaxAngle = controller.GetMaxAngle();
    mRotationRate = controller.GetRotationRate();
    mAxis = controller.GetRotationAxis();
    mJoystickAxis = controller.GetJoystickAxis();
}

int32_t CTurretMover::Init(CBrainState* state)
{
    CTurretCtrl* controller = AsTurretCtrl(state->mpController);
    if (!controller) return 1;
    if (controller != mpTurretCtrl) EndAttributeSubscription();
    mpTurretCtrl = controller;
    CopyParameters(*controller);
    controller->CAttributeChangeSource::AddSink(this);
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!mpDatabase && db && db->AddLifecycleSink(CTurretCtrl::kClassID, this) == 0) mpDatabase = db;
    return 0;
}

int32_t CTurretMover::Shutdown(CBrainState*)
{
    EndAttributeSubscription();
    return 0;
}

int32_t CTurretMover::Apply(CBrainState* state)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    CCraft* craft = state->mpCraft;
    // The emitter's node, or the craft's from the brain's copies.
    CSGGameObject* frame = AsSceneObject(state->GetWeaponEmitter());
    CSGNode* node = frame ? frame->GetNode() : state->Reach().craftNode;
    const CVector3 local = ToFrame(GetNodeWorldAxes(node), GetNodePosition(node), state->mAimPoint);
    if (local.LengthSquared() <= 0.001f) {
        stick.mX = 0.0f;
        return 0;
    }
    const bool hasTarget = GetReachTarget(state) != nullptr;
    float a = 0.0f;
    switch (mAxis) {
    case CTurretCtrl::kAxisX:
    case CTurretCtrl::kAxisMinusX:
        if (hasTarget)
            a = FastAtan2(local.z, local.y);  // elevation
        else if (craft)
            a = -craft->GetPitch();
        break;
    case CTurretCtrl::kAxisY:
    case CTurretCtrl::kAxisMinusY:
        if (hasTarget)
            a = FastAtan2(local.x, local.z);
        else if (craft)
            a = -craft->GetRoll();
        break;
    case CTurretCtrl::kAxisZ:
    case CTurretCtrl::kAxisMinusZ:
        if (hasTarget)
            a = -FastAtan2(local.x, local.y);  // heading, positive to the left
        else if (craft)
            a = craft->GetYaw();
        break;
    default: return 1;
    }

    const float dt = state->mFrameTime;
    float c = 0.0f;
    if (std::fabs(a) > mDeadZone) {
        c = std::fabs(a) <= mRotationRate * dt ? 0.95f * std::fabs(a) : 1.0f;
        c = std::copysign(std::min(c, 1.0f), a);
    }
    const float step = mSlewRate * dt;
    if (std::fabs(mLastCommand - c) > step) c = mLastCommand + (c > mLastCommand ? step : -step);
    mLastCommand = c;

    switch (mJoystickAxis) {
    case CTurretCtrl::kJoyX: stick.mX = c * state->mMaxStick; break;
    case CTurretCtrl::kJoyY: stick.mY = c * state->mMaxStick; break;
    case CTurretCtrl::kJoyZ: stick.mAxis3 = c; break;
    case CTurretCtrl::kJoyZRot: stick.mAxis6 = c * state->mMaxStick; break;
    default: break;
    }
    return 0;
}

bool CTurretMover::HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*)
{
    if (CTurretCtrl* controller = AsTurretCtrl(event.pObject)) CopyParameters(*controller);
    return true;
}

bool CTurretMover::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    // The controller's own sink set goes with it.
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject == mpTurretCtrl) mpTurretCtrl = nullptr;
    return true;
}
