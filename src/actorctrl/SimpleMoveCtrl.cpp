#include "actorctrl/SimpleMoveCtrl.h"

#include <cmath>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "god/Actor.h"
#include "platform/host/ShownText.h"

namespace {

const char kHyperAccel[] = "hyperaccel";
const char kHyperMaxVel[] = "hypermaxvel";
const char kHyperMaxDist[] = "hypermaxdist";
const char kMoverNoObject[] = "Could not find game object \"%s\"";
constexpr float kMoverDegreesToRadians = 0.017453292f;

template <int32_t (CSimpleMoveCtrl::*Method)(const CValueList&)>
int32_t ForwardToMover(CImplementsDispatchMethods* object, const CValueList& args)
{
    auto* mover = dynamic_cast<CSimpleMoveCtrl*>(object);
    return mover ? (mover->*Method)(args) : 0;
}

struct SMoverMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SMoverMethod kMoverMethods[] = {
    {"AddActor", &ForwardToMover<&CSimpleMoveCtrl::AddActor>},
    {"AddActorWithDest", &ForwardToMover<&CSimpleMoveCtrl::AddActorWithDest>},
    {"RemoveActor", &ForwardToMover<&CSimpleMoveCtrl::RemoveActor>},
    {"HyperspaceOut", &ForwardToMover<&CSimpleMoveCtrl::HyperspaceOutMethod>},
    {"HyperspaceIn", &ForwardToMover<&CSimpleMoveCtrl::HyperspaceInMethod>},
};

// The actor of that name, or none with the missing-object line.
CActor* FindMovedActor(const CValue& name)
{
    const std::string text = name.AsString();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CActor* actor = database ? dynamic_cast<CActor*>(database->FindObjectByName(text)) : nullptr;
    if (!actor) Log(kLogError, kMoverNoObject, host::CShownText(text).c_str());
    return actor;
}

CVector3 MoverVectorAt(const CValueList& args, uint32_t first)
{
    return CVector3(args.GetAt(first).AsFloat(), args.GetAt(first + 1).AsFloat(), args.GetAt(first + 2).AsFloat());
}

CVector3 MoverWorldPosition(CActor* actor)
{
    CVector3 position;
    actor->GetPosition(position);
    return position;
}

// Each component moved towards zero by the amount, never past it.
CVector3 BrakeTowardsRest(const CVector3& v, const CVector3& amount)
{
    auto one = [](float c, float b) {
        const float braked = c > 0.0f ? c - b : (c < 0.0f ? c + b : c);
        return (c > 0.0f && braked < 0.0f) || (c < 0.0f && braked > 0.0f) ? 0.0f : braked;
    };
    return CVector3(one(v.x, amount.x), one(v.y, amount.y), one(v.z, amount.z));
}

}  // namespace

CStaticNameSet CSimpleMoveCtrl::msBuiltinNames;

CSimpleMoveCtrl::CSimpleMoveCtrl()
{
    mMoves.reserve(kMoveSlots);
    mDestroy.reserve(kMoveSlots);
    mHypers.reserve(kHyperSlots);
    mArrivals.reserve(kHyperSlots);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CSimpleMoveCtrl::~CSimpleMoveCtrl() = default;

// --- Properties ---

void CSimpleMoveCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kHyperAccel);
    names.insert(kHyperMaxVel);
    names.insert(kHyperMaxDist);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CSimpleMoveCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CSimpleMoveCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kHyperAccel) value.SetFloat(mfHyperAccel);
    else if (name == kHyperMaxVel) value.SetFloat(std::sqrt(mfHyperMaxVelSq));
    else if (name == kHyperMaxDist) value.SetFloat(std::sqrt(mfHyperMaxDistSq));
    else return CController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CSimpleMoveCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const float number = value.AsFloat();
    if (name == kHyperAccel) mfHyperAccel = number;
    else if (name == kHyperMaxVel) mfHyperMaxVelSq = number * number;
    else if (name == kHyperMaxDist) mfHyperMaxDistSq = number * number;
    else return CController::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CSimpleMoveCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kHyperAccel] = CValue(mfHyperAccel);
    properties[kHyperMaxVel] = CValue(std::sqrt(mfHyperMaxVelSq));
    properties[kHyperMaxDist] = CValue(std::sqrt(mfHyperMaxDistSq));
    CController::GetBuiltinProperties(properties);
}

// --- Direct operations ---

void CSimpleMoveCtrl::AddMovingActor(CActor* actor, const CVector3& rotationRates, const CVector3& acceleration,
                                     const CVector3& braking, uint8_t faceMotion, float lifetime, float fadeStart,
                                     float fadeTime)
{
    if (!actor) return;
    MoveRecord& record = mMoves[actor];
    record.rotationRates = rotationRates;
    record.acceleration = acceleration;
    record.braking = braking;
    record.faceMotion = faceMotion;
    record.lifetime = lifetime;
    record.elapsed = lifetime < 0.0f ? lifetime : 0.0f;
    record.fadeStart = fadeStart;
    record.fadeTime = fadeTime;
    record.netID = actor->GetNetID();
}

bool CSimpleMoveCtrl::Forget(CActor* actor)
{
    mMoves.erase(actor);
    return mHypers.erase(actor) != 0;
}

void CSimpleMoveCtrl::LeaveCollisionTask(CActor* actor)
{
    if (auto* task = GetClassManager()->FindNamedObject<CCollisionTask>("CollisionTask")) task->UnregisterObject(actor);
}

void CSimpleMoveCtrl::RemoveMovingActor(CActor* actor)
{
    if (Forget(actor)) LeaveCollisionTask(actor);
}

void CSimpleMoveCtrl::HyperspaceOut(CActor* actor)
{
    if (!actor) return;
    HyperRecord& record = mHypers[actor];
    record.outbound = 1;
    record.point = MoverWorldPosition(actor);
    record.netID = actor->GetNetID();
}

void CSimpleMoveCtrl::HyperspaceIn(CActor* actor, CActor* target)
{
    if (!actor || !target) return;
    actor->LookAtActor(target);
    CVector3 forward;
    actor->GetForwardVector(forward);
    actor->SetVelocity(forward * std::sqrt(mfHyperMaxVelSq));
    HyperRecord& record = mHypers[actor];
    record.outbound = 0;
    record.point = MoverWorldPosition(target);
    record.netID = actor->GetNetID();
}

// --- Frame ---

int32_t CSimpleMoveCtrl::Update(float, float gameMs)
{
    if ((mMoves.empty() && mHypers.empty()) || gameMs == 0.0f) return 0;
    const float dt = 0.001f * gameMs;
    mDestroy.clear();
    mArrivals.clear();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    DropVanished(database);

    for (auto& [actor, record] : mMoves) {
        if (!(record.lifetime < 0.0f)) {
            record.elapsed += dt;
            if (!(record.elapsed < record.lifetime)) {
                mDestroy.push_back(record.netID);
                continue;
            }
        }
        if (!actor->IsEnabled()) continue;
        const CVector3 v = record.acceleration * dt + actor->GetVelocity();
        const CVector3 brake = record.braking * dt;
        actor->SetVelocity(brake.x > 0.0f || brake.y > 0.0f || brake.z > 0.0f ? BrakeTowardsRest(v, brake) : v);
        const CVector3 d = v * dt;
        actor->Translate(d);
        actor->Pitch(kMoverDegreesToRadians * dt * record.rotationRates.x);
        actor->Yaw(kMoverDegreesToRadians * dt * record.rotationRates.y);
        actor->Roll(kMoverDegreesToRadians * dt * record.rotationRates.z);
        if (record.faceMotion == 1) actor->LookAt(MoverWorldPosition(actor) + d);
        if (!(record.elapsed < record.fadeStart) && record.fadeTime != 0.0f) {
            const float opacity = 255.0f * (1.0f - (record.elapsed - record.fadeStart) / record.fadeTime);
            actor->SetTransparency(ClampOpacity(opacity), 1, true);
        }
    }

    for (auto& [actor, record] : mHypers) {
        if (!actor->IsEnabled()) continue;
        CVector3 v = actor->GetVelocity();
        if (record.outbound == 1 && v.LengthSquared() < mfHyperMaxVelSq) {
            CVector3 forward;
            actor->GetForwardVector(forward);
            v += forward * mfHyperAccel;
            if (v.LengthSquared() > mfHyperMaxVelSq) v = CVector3::Normalize(v) * std::sqrt(mfHyperMaxVelSq);
            actor->SetVelocity(v);
        }
        actor->Translate(v * dt);
        const CVector3 position = MoverWorldPosition(actor);
        if (record.outbound == 1) {
            if ((record.point - position).LengthSquared() > mfHyperMaxDistSq) mDestroy.push_back(record.netID);
            continue;
        }
        CVector3 forward;
        actor->GetForwardVector(forward);
        if (!(CVector3::Dot(forward, record.point - position) > 0.0f)) {
            mArrivals.push_back(actor);
            actor->SetPosition(record.point);
        }
    }

    // Deferred so that neither table changes while it is walked; each
    // destruction comes back through the lifecycle event.
    if (database)
        for (uint32_t netID : mDestroy) database->DestroyObjectMadeHere(netID);
    for (CActor* actor : mArrivals) RemoveMovingActor(actor);
    mDestroy.clear();
    mArrivals.clear();
    return 0;
}

void CSimpleMoveCtrl::DropVanished(CAbsGameObjectDB* database)
{
    if (!database) return;
    for (auto it = mMoves.begin(); it != mMoves.end();) {
        if (database->FindObjectMadeHere(it->second.netID) != it->first) it = mMoves.erase(it);
        else ++it;
    }
    for (auto it = mHypers.begin(); it != mHypers.end();) {
        if (database->FindObjectMadeHere(it->second.netID) != it->first) it = mHypers.erase(it);
        else ++it;
    }
}

bool CSimpleMoveCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject) {
        if (auto* actor = dynamic_cast<CActor*>(event.pObject)) RemoveMovingActor(actor);
    }
    return true;
}

void CSimpleMoveCtrl::Cleanup()
{
    ClearMissionState();
    CController::Cleanup();
}

void CSimpleMoveCtrl::ClearMissionState()
{
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        mDestroy.clear();
        mArrivals.clear();
        DropVanished(database);
        for (const auto& [actor, record] : mMoves)
            if (!(record.lifetime < 0.0f)) mDestroy.push_back(record.netID);
        for (const auto& [actor, record] : mHypers) mDestroy.push_back(record.netID);
        for (uint32_t netID : mDestroy) database->DestroyObjectMadeHere(netID);
    }
    mMoves.clear();
    mHypers.clear();
    mDestroy.clear();
    mArrivals.clear();
}

// --- Script methods ---

int32_t CSimpleMoveCtrl::RegisterDispatchMethods()
{
    for (const SMoverMethod& method : kMoverMethods) RegisterMethod(method.name, method.handler);
    return CController::RegisterDispatchMethods();
}

int32_t CSimpleMoveCtrl::UnregisterDispatchMethods()
{
    for (const SMoverMethod& method : kMoverMethods) UnregisterMethod(method.name);
    return CController::UnregisterDispatchMethods();
}

int32_t CSimpleMoveCtrl::AddActor(const CValueList& args)
{
    const uint32_t count = args.GetCount();
    if (count != 1 && count != 4 && count != 5 && count != 7 && count != 8 && count != 11 && count != 12) return 1;
    CActor* actor = FindMovedActor(args.GetAt(0));
    if (!actor) return 0;
    const CVector3 rates = count >= 4 ? MoverVectorAt(args, 1) : CVector3();
    CVector3 acceleration;
    float lifetime = -1.0f;
    if (count == 5) lifetime = args.GetAt(4).AsFloat();
    if (count >= 7) acceleration = MoverVectorAt(args, 4);
    if (count >= 8) lifetime = args.GetAt(7).AsFloat();
    const CVector3 braking = count >= 11 ? MoverVectorAt(args, 8) : CVector3();
    const uint8_t face = count == 12 && args.GetAt(11).AsBool() ? 1 : 0;
    AddMovingActor(actor, rates, acceleration, braking, face, lifetime, 0.0f, 0.0f);
    return 0;
}

int32_t CSimpleMoveCtrl::AddActorWithDest(const CValueList& args)
{
    const uint32_t count = args.GetCount();
    if (count != 3 && count != 6 && count != 9 && count != 10 && count != 11) return 1;
    CActor* actor = FindMovedActor(args.GetAt(0));
    if (!actor) return 0;
    CActor* destination = FindMovedActor(args.GetAt(1));
    if (!destination) return 0;
    float time = args.GetAt(2).AsFloat();
    // A time that is not a number would put NaN into the actor's motion.
    if (!std::isfinite(time)) time = 0.0f;
    const CVector3 rates = count >= 6 ? MoverVectorAt(args, 3) : CVector3();
    const CVector3 acceleration = count >= 9 ? MoverVectorAt(args, 6) : CVector3();
    const float lifetime = count >= 10 ? args.GetAt(9).AsFloat() : -1.0f;
    const uint8_t face = count == 11 && args.GetAt(10).AsBool() ? 1 : 0;
    const CVector3 offset = MoverWorldPosition(destination) - MoverWorldPosition(actor);
    actor->SetVelocity(time != 0.0f ? offset * (1.0f / time) - acceleration * (time / 2.0f) : offset);
    AddMovingActor(actor, rates, acceleration, CVector3(), face, lifetime, 0.0f, 0.0f);
    return 0;
}

int32_t CSimpleMoveCtrl::RemoveActor(const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    CActor* actor = FindMovedActor(args.GetAt(0));
    if (!actor) return 0;
    RemoveMovingActor(actor);
    LogInfo("Actor \"%s\" removed from the simple-move controller.",
        host::CShownText(args.GetAt(0).AsString()).c_str());
    return 0;
}

int32_t CSimpleMoveCtrl::HyperspaceOutMethod(const CValueList& args)
{
    if (args.GetCount() != 1) {
        Log(kLogWarning, "You must provide an actor to hyper out.");
        return 0;
    }
    CActor* actor = FindMovedActor(args.GetAt(0));
    if (!actor) return 0;
    HyperspaceOut(actor);
    LogInfo("Hypering out %s.", args.GetAt(0).AsString().c_str());
    return 0;
}

int32_t CSimpleMoveCtrl::HyperspaceInMethod(const CValueList& args)
{
    if (args.GetCount() != 2) {
        Log(kLogWarning, "You must provide an actor to hyper in and an actor to hyper into.");
        return 0;
    }
    CActor* actor = FindMovedActor(args.GetAt(0));
    if (!actor) return 0;
    CActor* target = FindMovedActor(args.GetAt(1));
    if (!target) return 0;
    HyperspaceIn(actor, target);
    LogInfo("Hypering in %s.", args.GetAt(0).AsString().c_str());
    return 0;
}

// --- Queries ---

const CSimpleMoveCtrl::MoveRecord* CSimpleMoveCtrl::FindMoveRecord(const CActor* actor) const
{
    auto it = mMoves.find(const_cast<CActor*>(actor));
    return it == mMoves.end() ? nullptr : &it->second;
}

const CSimpleMoveCtrl::HyperRecord* CSimpleMoveCtrl::FindHyperRecord(const CActor* actor) const
{
    auto it = mHypers.find(const_cast<CActor*>(actor));
    return it == mHypers.end() ? nullptr : &it->second;
}
