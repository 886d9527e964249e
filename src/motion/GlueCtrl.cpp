#include "motion/GlueCtrl.h"

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"
#include "motion/ScriptMethodTable.h"

using cameramath::WorldPosition;
using cameramath::WorldRotation;

namespace {

const SScriptMethod kGlueMethods[] = {
    {"SetOffsetVector", &ForwardToMember<CGlueCtrl, &CGlueCtrl::SetOffsetVector>},
    {"ShareOrientation", &ForwardToMember<CGlueCtrl, &CGlueCtrl::ShareOrientation>},
    {"SetLocal", &ForwardToMember<CGlueCtrl, &CGlueCtrl::SetLocal>},
};

// The flag from exactly one argument; any other count is reported and
// keeps it. The state is reported either way.
void SetFlagMethod(uint8_t& flag, const CValueList& args, const char* stateFormat)
{
    if (args.GetCount() == 1) flag = args.GetAt(0).AsBool() ? 1 : 0;
    else LogString("You need to specify a boolean argument.", kLogInfo);
    Log(kLogInfo, stateFormat, flag ? "" : " not");
}

}  // namespace

void CGlueCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpFocus = nullptr;
}

int32_t CGlueCtrl::RegisterDispatchMethods()
{
    RegisterMethods(*this, kGlueMethods);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CGlueCtrl::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kGlueMethods);
    return CBindableController::UnregisterDispatchMethods();
}

int32_t CGlueCtrl::Bind(const std::string& roleName, CActor* actor)
{
    CActor* primary = GetActor();
    if (primary && actor && NormalizedKey(roleName) == "focus") {
        mpFocus = actor;
        mOffset = WorldPosition(primary) - WorldPosition(actor);
    }
    return CBindableController::Bind(roleName, actor);
}

int32_t CGlueCtrl::Unbind(const std::string& roleName)
{
    if (NormalizedKey(roleName) == "focus") mpFocus = nullptr;
    return CBindableController::Unbind(roleName);
}

int32_t CGlueCtrl::SetOffsetVector(const CValueList& args)
{
    if (args.GetCount() == 0) {
        mOffset = CVector3();
    } else if (args.GetCount() == 3) {
        mOffset = CVector3(args.GetAt(0).AsFloat(), args.GetAt(1).AsFloat(), args.GetAt(2).AsFloat());
    } else {
        LogString("You need to specify an offset vector (no arguments sets it to the zero vector).", kLogInfo);
        return 0;
    }
    Log(kLogInfo, "Offset vector set to (%f, %f, %f).", mOffset.x, mOffset.y, mOffset.z);
    return 0;
}

int32_t CGlueCtrl::ShareOrientation(const CValueList& args)
{
    SetFlagMethod(mbShareOrientation, args, "The primary actor will%s share orientation with the focus.");
    return 0;
}

int32_t CGlueCtrl::SetLocal(const CValueList& args)
{
    SetFlagMethod(mbLocal, args, "The primary actor will%s be in the local space of the focus.");
    return 0;
}

int32_t CGlueCtrl::Update(float, float)
{
    CActor* primary = GetActor();
    if (!primary || !mpFocus || !IsActive()) return 0;
    CVector3 target = WorldPosition(mpFocus);
    if (mbLocal) target = target + WorldRotation(mpFocus).Transform(mOffset);
    else target = target + mOffset;
    primary->SetLocalPosition(target);
    if (mbShareOrientation) primary->SetRotation(WorldRotation(mpFocus));
    return 0;
}
