#include "motion/ShakeCtrl.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/ControllerManager.h"
#include "motion/MotionUnits.h"
#include "motion/ScriptMethodTable.h"

namespace {

constexpr const char* kDuration = "duration";
constexpr const char* kAmplitude = "amplitude";
constexpr const char* kDecreaseOverTime = "decreaseovertime";

const SScriptMethod kShakeMethods[] = {
    {"SetPlayerNum", &ForwardToMember<CShakeCtrl, &CShakeCtrl::SetPlayerNum>},
    {"SetShakeAngle", &ForwardToMember<CShakeCtrl, &CShakeCtrl::SetShakeAngle>},
};

// Mixes rows a and b of the matrix by the angle; nothing for 0, or for an
// angle that is no number.
void TurnRows(CMatrix3& m, int a, int b, float angle)
{
    if (angle == 0.0f || !std::isfinite(angle)) return;
    const float s = FastSin(angle);
    const float c = FastCos(angle);
    for (int j = 0; j < 3; ++j) {
        const float ra = m.m[a][j];
        const float rb = m.m[b][j];
        m.m[a][j] = c * ra + s * rb;
        m.m[b][j] = c * rb - s * ra;
    }
}

}  // namespace

CStaticNameSet CShakeCtrl::msBuiltinNames;

CShakeCtrl::CShakeCtrl()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kDuration);
        msBuiltinNames.insert(kAmplitude);
        msBuiltinNames.insert(kDecreaseOverTime);
        CGameObject::AddBuiltinPropertyNames(msBuiltinNames);
    }
    mpJoined = FindNamedObject<CExplosionManager>("ExplosionMgr");
    if (mpJoined) mpJoined->GetShakeSource().AddSink(this);
}

CShakeCtrl::~CShakeCtrl()
{
    // A manager no longer registered may be gone already.
    if (mpJoined && FindNamedObject<CExplosionManager>("ExplosionMgr") == mpJoined)
        mpJoined->GetShakeSource().RemoveSink(this);
}

uint8_t CShakeCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kDuration) value.SetFloat(mfDuration);
    else if (name == kAmplitude) value.SetFloat(mfShakeAngle * kRadiansToDegrees);
    else if (name == kDecreaseOverTime) value.SetBool(mbDecreaseOverTime != 0);
    else return CBindableController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CShakeCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kDuration) {
        const float seconds = value.AsFloat();
        if (std::isfinite(seconds)) mfDuration = seconds;
    } else if (name == kAmplitude) {
        const float radians = value.AsFloat() * kDegreesToRadians;
        if (std::isfinite(radians)) mfShakeAngle = radians;
    } else if (name == kDecreaseOverTime) {
        mbDecreaseOverTime = value.AsBool() ? 1 : 0;
    } else {
        return CBindableController::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CShakeCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kDuration] = CValue(mfDuration);
    properties[kAmplitude] = CValue(mfShakeAngle * kRadiansToDegrees);
    properties[kDecreaseOverTime] = CValue(mbDecreaseOverTime != 0);
    CBindableController::GetBuiltinProperties(properties);
}

CPropertyNameSet& CShakeCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CShakeCtrl::RegisterDispatchMethods()
{
    RegisterMethods(*this, kShakeMethods);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CShakeCtrl::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kShakeMethods);
    return CBindableController::UnregisterDispatchMethods();
}

int32_t CShakeCtrl::SetPlayerNum(const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    mPlayerIndex = args.GetAt(0).AsULong() - 1;
    return 0;
}

int32_t CShakeCtrl::SetShakeAngle(const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    const float radians = args.GetAt(0).AsFloat() * kDegreesToRadians;
    if (std::isfinite(radians)) mfShakeAngle = radians;
    return 0;
}

int32_t CShakeCtrl::SetActor(CActor* actor)
{
    mfElapsed = 0.0f;
    mbShakeAdded = false;
    return CBindableController::SetActor(actor);
}

bool CShakeCtrl::HandleEvent(CShakeEvent& event, CShakeSink::SourceType*)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!event.pObject || !database || event.ucCameraFlag != 1) return true;
    if (database->GetPlayer(mPlayerIndex) != event.pObject) return true;
    // Values that are no numbers would carry into every rotation.
    if (std::isfinite(event.fCameraAmplitude)) mfStrength = event.fCameraAmplitude;
    if (event.fCameraDuration > 0.0f && std::isfinite(event.fCameraDuration)) mfDuration = event.fCameraDuration;
    if (auto* controllers = FindNamedObject<CControllerManager>("CtrlMgr"))
        controllers->ActivateControllerByName(GetName(), event.pObject);
    return true;
}

int32_t CShakeCtrl::Update(float, float gameMs)
{
    if (!(gameMs > 0.0f)) return 0;
    mfElapsed += 0.001f * gameMs;
    if (mfElapsed > mfDuration) {
        mbShakeAdded = false;
        LowerActivation();
        return 0;
    }
    CActor* actor = GetActor();
    CRandom* random = mRandom.Get();
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    if (!random || !node) return 0;

    float most = mfStrength * mfShakeAngle;
    if (mbDecreaseOverTime) most = mfShakeAngle * (1.0f - mfElapsed / mfDuration) * mfStrength;
    CMatrix3 shake;
    CMatrix3::Identity(shake);
    const float aboutX = most * (random->NextUnit() - 0.5f);
    const float aboutY = most * (random->NextUnit() - 0.5f);
    const float aboutZ = most * (random->NextUnit() - 0.5f);
    TurnRows(shake, 1, 2, aboutX);
    TurnRows(shake, 0, 2, aboutY);
    TurnRows(shake, 0, 1, aboutZ);
    CMatrix3 base = *GetNodeWorldOrientation(node);
    if (mbShakeAdded) {
        CMatrix3 undo;
        CMatrix3::Transpose(undo, mLastShake);
        CMatrix3::Multiply(base, undo, base);
    }
    CMatrix3 rotation;
    CMatrix3::Multiply(rotation, shake, base);
    actor->SetRotation(rotation);
    mLastShake = shake;
    mbShakeAdded = true;
    return 0;
}
