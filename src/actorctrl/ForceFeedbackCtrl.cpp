#include "actorctrl/ForceFeedbackCtrl.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "weapons/ExplosionManager.h"

namespace {

template <int32_t (CForceFeedbackCtrl::*Method)(const CValueList&)>
int32_t ForwardToPadVibration(CImplementsDispatchMethods* object, const CValueList& args)
{
    auto* controller = dynamic_cast<CForceFeedbackCtrl*>(object);
    return controller ? (controller->*Method)(args) : 0;
}

struct SPadMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SPadMethod kPadMethods[] = {
    {"SetDuration", &ForwardToPadVibration<&CForceFeedbackCtrl::SetDuration>},
    {"SetAmplitude", &ForwardToPadVibration<&CForceFeedbackCtrl::SetAmplitude>},
    {"SetAmplitudeMultiplier", &ForwardToPadVibration<&CForceFeedbackCtrl::SetAmplitudeMultiplier>},
};

// The single argument as a finite number; false for another count or value.
bool SingleNumber(const CValueList& args, float& value)
{
    if (args.GetCount() != 1) return false;
    value = args.GetAt(0).AsFloat();
    return std::isfinite(value);
}

}  // namespace

CForceFeedbackCtrl::CForceFeedbackCtrl()
{
    RaiseActivation();
    InputManager();
    JoinShakes();
}

CForceFeedbackCtrl::~CForceFeedbackCtrl()
{
    if (mbActive) SendLevel(0.0f);
    // A manager no longer registered may be gone already.
    if (mpShakeSource && mpShakeSource == GetClassManager()->FindNamedObject<CExplosionManager>("ExplosionMgr"))
        mpShakeSource->GetShakeSource().RemoveSink(this);
    // A manager that went (or was replaced) is not asked.
    if (mpInputMgr && mpInputMgr == GetClassManager()->FindNamedObject<CInputManager>("InputMgr"))
        mpInputMgr->RemoveInputSink(this);
}

CInputManager* CForceFeedbackCtrl::InputManager()
{
    CInputManager* current = GetClassManager()->FindNamedObject<CInputManager>("InputMgr");
    if (current != mpInputMgr) {
        mpInputMgr = current;
        if (current) current->AddInputSink(this);
    }
    return mpInputMgr;
}

void CForceFeedbackCtrl::JoinShakes()
{
    CExplosionManager* current = mExplosions.Get();
    if (current == mpShakeSource) return;
    mpShakeSource = current;
    if (current) current->GetShakeSource().AddSink(this);
}

bool CForceFeedbackCtrl::HandleEvent(CShakeEvent& event, CEventSink<CShakeEvent>::SourceType*)
{
    ApplyShake(event.pObject, event.fControllerAmplitude, event.fControllerDuration, event.ucControllerFlag);
    return true;
}

int32_t CForceFeedbackCtrl::RegisterDispatchMethods()
{
    for (const SPadMethod& method : kPadMethods) RegisterMethod(method.name, method.handler);
    return CInputController::RegisterDispatchMethods();
}

int32_t CForceFeedbackCtrl::UnregisterDispatchMethods()
{
    for (const SPadMethod& method : kPadMethods) UnregisterMethod(method.name);
    return CInputController::UnregisterDispatchMethods();
}

void CForceFeedbackCtrl::SendLevel(float level)
{
    CInputManager* manager = InputManager();
    if (!manager) return;
    if (CJoystick* pad = manager->GetJoystick(GetControllerNum())) pad->SetVibration(level);
}

int32_t CForceFeedbackCtrl::Update(float realMs, float)
{
    JoinShakes();
    if (!mbActive) return 0;
    if (realMs > 0.0f && std::isfinite(realMs)) mfElapsed += 0.001f * realMs;
    if (!(mfElapsed < mfDuration)) {
        mfElapsed = 0.0f;
        mbActive = 0;
        mfAmplitude = 0.0f;
    }
    const float level = mfMultiplier * mfAmplitude * (1.0f - mfElapsed / mfDuration);
    SendLevel(std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f);
    return 0;
}

void CForceFeedbackCtrl::ApplyShake(const CGameObject* object, float padAmplitude, float padDuration,
                                    uint8_t padFlag)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || !object || database->GetPlayer(GetControllerNum()) != object) return;
    if (padFlag != 1 || !std::isfinite(padAmplitude) || !std::isfinite(padDuration)) return;
    mfAmplitude = padAmplitude;
    mbActive = 1;
    if (padDuration > 0.0f) {
        mfElapsed = 0.0f;
        mfDuration = padDuration;
    }
}

int32_t CForceFeedbackCtrl::SetDuration(const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    float value = 0.0f;
    if (SingleNumber(args, value) && value > 0.0f) {
        mfElapsed = 0.0f;
        mfDuration = value;
    }
    return 0;
}

int32_t CForceFeedbackCtrl::SetAmplitude(const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    float value = 0.0f;
    if (SingleNumber(args, value)) {
        mfAmplitude = value;
        mbActive = 1;
    }
    return 0;
}

int32_t CForceFeedbackCtrl::SetAmplitudeMultiplier(const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    float value = 0.0f;
    if (SingleNumber(args, value)) mfMultiplier = value;
    return 0;
}
