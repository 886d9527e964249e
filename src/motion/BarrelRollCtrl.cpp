#include "motion/BarrelRollCtrl.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "god/AbsGameObjectDB.h"
#include "motion/FlightAxes.h"
#include "platform/host/ShownText.h"
#include "script/scene/Scene.h"

namespace {

const char* const kRollRate = "rollangularvelocity";
const char* const kAllowedAcceleration = "allowedangularacceleration";
const char* const kFaceVelocityRate = "facevelocityangularvelocity";

// Below this squared length a vector has no direction.
constexpr float kNoDirection = 1e-6f;

CScene* SharedScene()
{
    static CNamedObjectCache<CScene> scene("Scene");
    return scene.Get();
}

// Toward 0 by the step, stopping on it.
float Calm(float rate, float step)
{
    if (std::fabs(rate) < step) return 0.0f;
    return rate < 0.0f ? rate + step : rate - step;
}

CBarrelRollCtrl* AsRoller(CImplementsDispatchMethods* object) { return dynamic_cast<CBarrelRollCtrl*>(object); }

// The craft the one argument names, or null after the warning.
CCraft* NamedCraft(const CValueList& args, const char* usage)
{
    if (args.GetCount() != 1) {
        Log(kLogWarning, "%s", usage);
        return nullptr;
    }
    const std::string& name = args.GetAt(0).AsString();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* craft = db ? dynamic_cast<CCraft*>(db->FindObjectByName(name)) : nullptr;
    if (!craft) Log(kLogWarning, "%s is not a craft.", host::CShownText(name).c_str());
    return craft;
}

int32_t AddCraftMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBarrelRollCtrl* roller = AsRoller(object);
    if (!roller) return 0;
    if (CCraft* craft = NamedCraft(args, "You should specify one argument: the craft to add.")) {
        roller->InsertCraft(craft);
        Log(kLogInfo, "%s successfully added.", args.GetAt(0).AsString().c_str());
    }
    return 0;
}

int32_t RemoveCraftMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CBarrelRollCtrl* roller = AsRoller(object);
    if (!roller) return 0;
    if (CCraft* craft = NamedCraft(args, "You should specify one argument: the craft to remove.")) {
        roller->RemoveCraft(craft);
        Log(kLogInfo, "%s successfully removed.", args.GetAt(0).AsString().c_str());
    }
    return 0;
}

}  // namespace

CBarrelRollCtrl::CBarrelRollCtrl()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (db && db->AddLifecycleSink(CCraft::kClassID, this) == 0) mpSinkDatabase = db;
    RaiseActivation();
}

CBarrelRollCtrl::~CBarrelRollCtrl()
{
    // A database that is no longer the installed one has been deleted with
    // its registrations; it is not asked.
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) mpSinkDatabase->RemoveLifecycleSink(this);
}

void CBarrelRollCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kRollRate, kAllowedAcceleration, kFaceVelocityRate}) names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CBarrelRollCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CBarrelRollCtrl::RegisterDispatchMethods()
{
    RegisterMethod("AddCraft", AddCraftMethod);
    RegisterMethod("RemoveCraft", RemoveCraftMethod);
    return CController::RegisterDispatchMethods();
}

int32_t CBarrelRollCtrl::UnregisterDispatchMethods()
{
    UnregisterMethod("AddCraft");
    UnregisterMethod("RemoveCraft");
    return CController::UnregisterDispatchMethods();
}

uint8_t CBarrelRollCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kRollRate)
        value.SetFloat(mRollRate * kRadiansToDegrees);
    else if (name == kAllowedAcceleration)
        value.SetFloat(mAllowedAcceleration * kRadiansToDegrees);
    else if (name == kFaceVelocityRate)
        value.SetFloat(mFaceVelocityRate * kRadiansToDegrees);
    else
        return CController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CBarrelRollCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    float* field = nullptr;
    if (name == kRollRate)
        field = &mRollRate;
    else if (name == kAllowedAcceleration)
        field = &mAllowedAcceleration;
    else if (name == kFaceVelocityRate)
        field = &mFaceVelocityRate;
    else
        return CController::SetBuiltinProperty(name, value);
    const float radians = value.AsFloat() * kDegreesToRadians;
    if (std::isfinite(radians)) *field = radians;
    return kPropertyHandled;
}

void CBarrelRollCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kRollRate] = CValue(mRollRate * kRadiansToDegrees);
    properties[kAllowedAcceleration] = CValue(mAllowedAcceleration * kRadiansToDegrees);
    properties[kFaceVelocityRate] = CValue(mFaceVelocityRate * kRadiansToDegrees);
    CController::GetBuiltinProperties(properties);
}

void CBarrelRollCtrl::InsertCraft(CCraft* craft)
{
    if (!craft) return;
    for (const SEntry& entry : mEntries)
        if (entry.pCraft == craft) return;
    mEntries.push_back({craft, kRollSeconds});
}

void CBarrelRollCtrl::RemoveCraft(CCraft* craft)
{
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (it->pCraft != craft) continue;
        // While the list is walked the entry is only emptied; the walk
        // drops it when done.
        if (mbWalking)
            it->pCraft = nullptr;
        else
            mEntries.erase(it);
        return;
    }
}

float CBarrelRollCtrl::GetTimeLeft(const CCraft* craft) const
{
    for (const SEntry& entry : mEntries)
        if (craft && entry.pCraft == craft) return entry.timeLeft;
    return -1.0f;
}

uint32_t CBarrelRollCtrl::GetCraftCount() const
{
    return static_cast<uint32_t>(std::count_if(mEntries.begin(), mEntries.end(),
                                               [](const SEntry& entry) { return entry.pCraft != nullptr; }));
}

bool CBarrelRollCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed)
        if (auto* craft = dynamic_cast<CCraft*>(event.pObject)) RemoveCraft(craft);
    return true;
}

int32_t CBarrelRollCtrl::Update(float, float gameMs)
{
    if (!(gameMs > 0.0f) || mEntries.empty()) return 0;
    const float dt = 0.001f * gameMs;
    float gravity = 0.0f;
    if (CScene* scene = SharedScene()) {
        const CValue& value = scene->GetProperty("gravity");
        if (!value.IsEmpty() && std::isfinite(value.AsFloat())) gravity = value.AsFloat();
    }

    // Setting the hit points may destroy a craft, and a script may add one:
    // entries are walked by index and emptied rather than erased meanwhile.
    mbWalking = true;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (!mEntries[i].pCraft) continue;
        mEntries[i].timeLeft -= dt;
        CCraft* craft = mEntries[i].pCraft;
        if (mEntries[i].timeLeft > 0.0f) {
            Roll(*craft, dt, gravity);
        } else {
            craft->SetProperty("minhitpoints", CValue(0.0f));
            if (mEntries[i].pCraft) craft->SetProperty("hitpoints", CValue(0.0f));
        }
    }
    mbWalking = false;
    std::erase_if(mEntries, [](const SEntry& entry) { return entry.pCraft == nullptr; });
    return 0;
}

void CBarrelRollCtrl::Roll(CCraft& craft, float dt, float gravity)
{
    CSGNode* node = craft.GetNode();
    if (!node) return;
    const float step = mAllowedAcceleration * dt;

    // Pitch and yaw die away; the roll grows away from 0 up to its rate.
    CVector3 w = craft.GetAngularVelocity();
    w.x = Calm(w.x, step);
    w.z = Calm(w.z, step);
    if (std::fabs(w.y) < mRollRate) w.y = w.y < 0.0f ? w.y - step : w.y + step;
    craft.SetAngularVelocity(w);

    CVector3 v = craft.GetVelocity();
    v.z += gravity * dt;
    craft.SetVelocity(v);
    craft.Translate(v * dt);

    SFlightAxes axes = SFlightAxes::FromMatrix(*GetNodeWorldOrientation(node));
    axes.Pitch(w.x * dt);
    axes.Roll(w.y * dt);
    axes.Yaw(w.z * dt);
    CMatrix3 m = axes.ToMatrix();

    // The nose turns toward the velocity by at most its rate.
    CVector3 nose = axes.forward;
    if (nose.LengthSquared() > kNoDirection)
        nose.Normalize();
    else
        nose = CVector3(0.0f, 1.0f, 0.0f);
    if (v.LengthSquared() > kNoDirection) {
        v.Normalize();
        CVector3 axis = CVector3::Cross(v, nose);
        if (axis.LengthSquared() > kNoDirection) {
            axis.Normalize();
            float angle = AngleBetween(v, nose);
            const float limit = mFaceVelocityRate * dt;
            if (std::fabs(angle) > limit) angle = angle < 0.0f ? -limit : limit;
            CMatrix3 turn;
            CMatrix3::SetAxisAngle(turn, axis, -angle);
            CMatrix3::Multiply(m, turn, m);
        }
    }
    craft.SetRotation(m);
}
