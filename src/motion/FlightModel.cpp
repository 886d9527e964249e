#include "motion/FlightModel.h"

#include <new>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "geometry/ResourceRefs.h"
#include "god/Actor.h"
#include "motion/FlightModelInfo.h"
#include "motion/ScriptMethodTable.h"
#include "storage/ResourceManager.h"

namespace {

CResourceManager* FindResourceManager() { return FindNamedObject<CResourceManager>("ResMgr"); }

CFlightModel* AsFlightModel(CImplementsDispatchMethods* object) { return dynamic_cast<CFlightModel*>(object); }

using PFNSetter = void (CFlightModel::*)(float);

int32_t DestroyResources(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CFlightModel* model = AsFlightModel(object)) model->ReleaseFlightInfo();
    return 0;
}

// "SetAttrsFromRes" <resource name>: the lookup's result; 1 for another
// number of arguments, or a resource of another kind.
int32_t SetAttrsFromRes(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModel* model = AsFlightModel(object);
    if (!model) return 1;
    if (args.GetCount() != 1) {
        Log(kLogError, "No resource ID specified for FlightModel info.");
        return 1;
    }
    CResourceManager* manager = FindResourceManager();
    if (!manager) return 1;
    CResource* found = nullptr;
    const int32_t result = manager->GetResource(args.GetAt(0).AsString(), found, nullptr, nullptr);
    if (result != 0) return result;
    auto* info = dynamic_cast<CFlightModelInfo*>(found);
    if (info) model->SetFlightInfo(info);
    manager->ReleaseResource(found);
    return info ? 0 : 1;
}

int32_t LimitRangeTime(CImplementsDispatchMethods* object, const CValueList& args)
{
    CFlightModel* model = AsFlightModel(object);
    if (!model) return 0;
    if (args.GetCount() == 1) {
        const float seconds = args.GetAt(0).AsFloat();
        model->SetRangeLimitTime(seconds);
        Log(kLogInfo, "Range limit time set to %f.", seconds);
    } else {
        Log(kLogWarning, "Wrong number of arguments : use LimitRangeTime <time> instead.");
    }
    return 0;
}

int32_t LimitRange(CImplementsDispatchMethods* object, const CValueList& args, const char* method, PFNSetter setLow,
                   PFNSetter setHigh)
{
    CFlightModel* model = AsFlightModel(object);
    if (!model) return 0;
    if (args.GetCount() != 2) {
        Log(kLogWarning, "Wrong number of arguments : use %s <low> <high> instead.", method);
        return 0;
    }
    const float low = args.GetAt(0).AsFloat();
    const float high = args.GetAt(1).AsFloat();
    if (low >= -1.0f && high <= 1.0f && low <= high) {
        (model->*setLow)(low);
        (model->*setHigh)(high);
        Log(kLogInfo, "Range limited to %f, %f.", low, high);
    } else {
        Log(kLogWarning, "Both arguments should be between -1 and 1, and the second should be larger than the first.");
    }
    return 0;
}

int32_t Pull(CImplementsDispatchMethods* object, const CValueList& args, const char* method, PFNSetter setPull)
{
    CFlightModel* model = AsFlightModel(object);
    if (!model) return 0;
    if (args.GetCount() == 1) {
        const float amount = args.GetAt(0).AsFloat();
        (model->*setPull)(amount);
        Log(kLogInfo, "Pull set to be %f.", amount);
    } else {
        Log(kLogWarning, "Wrong number of arguments: use %s <amt> instead.", method);
    }
    return 0;
}

// The script methods, in the order they are registered and removed.
const SScriptMethod kFlightModelMethods[] = {
    {"DestroyResources", &DestroyResources},
    {"SetAttrsFromRes", &SetAttrsFromRes},
    {"LimitRangeTime", &LimitRangeTime},
    {"LimitRangeX",
     [](CImplementsDispatchMethods* o, const CValueList& a) {
         return LimitRange(o, a, "LimitRangeX", &CFlightModel::SetRangeLimitXLow, &CFlightModel::SetRangeLimitXHigh);
     }},
    {"LimitRangeY",
     [](CImplementsDispatchMethods* o, const CValueList& a) {
         return LimitRange(o, a, "LimitRangeY", &CFlightModel::SetRangeLimitYLow, &CFlightModel::SetRangeLimitYHigh);
     }},
    {"LimitRangeZ",
     [](CImplementsDispatchMethods* o, const CValueList& a) {
         return LimitRange(o, a, "LimitRangeZ", &CFlightModel::SetRangeLimitZLow, &CFlightModel::SetRangeLimitZHigh);
     }},
    {"LimitRangeZRot",
     [](CImplementsDispatchMethods* o, const CValueList& a) {
         return LimitRange(o, a, "LimitRangeZRot", &CFlightModel::SetRangeLimitZRotLow,
                           &CFlightModel::SetRangeLimitZRotHigh);
     }},
    {"PullX", [](CImplementsDispatchMethods* o, const CValueList& a) { return Pull(o, a, "PullX", &CFlightModel::SetPullX); }},
    {"PullY", [](CImplementsDispatchMethods* o, const CValueList& a) { return Pull(o, a, "PullY", &CFlightModel::SetPullY); }},
    {"PullZ", [](CImplementsDispatchMethods* o, const CValueList& a) { return Pull(o, a, "PullZ", &CFlightModel::SetPullZ); }},
    {"PullZRot",
     [](CImplementsDispatchMethods* o, const CValueList& a) { return Pull(o, a, "PullZRot", &CFlightModel::SetPullZRot); }},
};

}  // namespace

CFlightModel::~CFlightModel()
{
    UnlinkCraft();
    delete mpRangeLimits;
    mpRangeLimits = nullptr;
    delete mpSpareRangeLimits;
    mpSpareRangeLimits = nullptr;
    CFlightModel::ReleaseFlightInfo();
}

void CFlightModel::Cleanup()
{
    UnlinkCraft();
    CBindableController::Cleanup();
}

int32_t CFlightModel::SetActor(CActor* actor)
{
    CCraft* craft = dynamic_cast<CCraft*>(actor);
    const int32_t result = CBindableController::SetActor(actor);
    if (result != 0) return result;
    UnlinkCraft();
    if (craft) {
        if (CFlightModel* previous = craft->GetFlightModel()) previous->UnlinkCraft();
        mpCraft = craft;
        craft->SetFlightModelLink(this);
    }
    return 0;
}

void CFlightModel::UnlinkCraft()
{
    if (mpCraft && mpCraft->GetFlightModel() == this) mpCraft->SetFlightModelLink(nullptr);
    mpCraft = nullptr;
}

uint32_t CFlightModel::GetInputEventMask()
{
    return GetCaps() & (kCapsHookMouse | kCapsHookMouseExcl | kCapsHookJoystick | kCapsHookJoystickExcl |
                        kCapsHookKeyboard | kCapsHookKeyboardExcl);
}

int32_t CFlightModel::RegisterDispatchMethods()
{
    RegisterMethods(*this, kFlightModelMethods);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CFlightModel::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kFlightModelMethods);
    return CBindableController::UnregisterDispatchMethods();
}

int32_t CFlightModel::SetFlightInfo(CFlightModelInfo* info)
{
    if (mpFlightInfo && mpFlightInfo != info) GiveBack(mpFlightInfo);
    if (info == mpFlightInfo) return 0;
    mpFlightInfo = info;
    HoldResource(info);
    return 0;
}

void CFlightModel::ReleaseFlightInfo()
{
    if (mpFlightInfo && FindResourceManager()) GiveBack(mpFlightInfo);
}

CRangeLimits* CFlightModel::RangeLimits()
{
    if (!mpRangeLimits) {
        if (mpSpareRangeLimits) {
            *mpSpareRangeLimits = CRangeLimits();
            mpRangeLimits = mpSpareRangeLimits;
            mpSpareRangeLimits = nullptr;
        } else {
            mpRangeLimits = new (std::nothrow) CRangeLimits();
        }
    }
    return mpRangeLimits;
}

void CFlightModel::PrepareRangeLimits()
{
    if (!mpRangeLimits && !mpSpareRangeLimits) mpSpareRangeLimits = new (std::nothrow) CRangeLimits();
}

void CFlightModel::SetRangeLimitTime(float seconds)
{
    if (CRangeLimits* limits = RangeLimits()) limits->timeLeft = seconds;
}
void CFlightModel::SetRangeLimitXLow(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->xLow = value;
}
void CFlightModel::SetRangeLimitXHigh(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->xHigh = value;
}
void CFlightModel::SetRangeLimitYLow(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->yLow = value;
}
void CFlightModel::SetRangeLimitYHigh(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->yHigh = value;
}
void CFlightModel::SetRangeLimitZLow(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->zLow = value;
}
void CFlightModel::SetRangeLimitZHigh(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->zHigh = value;
}
void CFlightModel::SetRangeLimitZRotLow(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->zRotLow = value;
}
void CFlightModel::SetRangeLimitZRotHigh(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->zRotHigh = value;
}
void CFlightModel::SetPullX(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->pullX = value;
}
void CFlightModel::SetPullY(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->pullY = value;
}
void CFlightModel::SetPullZ(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->pullZ = value;
}
void CFlightModel::SetPullZRot(float value)
{
    if (CRangeLimits* limits = RangeLimits()) limits->pullZRot = value;
}

void CFlightModel::UpdateRangeLimitTime(float seconds)
{
    if (!mpRangeLimits) return;
    mpRangeLimits->timeLeft -= seconds;
    if (mpRangeLimits->timeLeft < 0.0f) {
        Log(kLogDebug, "Out of time for Range Limits!");
        if (mpSpareRangeLimits) delete mpRangeLimits;
        else mpSpareRangeLimits = mpRangeLimits;
        mpRangeLimits = nullptr;
    }
}

CActor* CFlightModel::BeginStep(float gameMs, float& dt)
{
    CActor* actor = GetActor();
    if (!actor || !(gameMs > 0.0f) || !actor->IsEnabled()) return nullptr;
    CSGNode* node = actor->GetNode();
    if (!node || !node->IsKindOf(CWorldNode::kClassID)) return nullptr;
    dt = 0.001f * gameMs;
    UpdateRangeLimitTime(dt);
    return actor;
}
