#include "actorctrl/ExplosionCtrl.h"

#include <algorithm>
#include <cmath>

#include "actorctrl/ScreenFlashHost.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/SGNode.h"
#include "geometry/AbsMesh.h"
#include "god/Actor.h"
#include "particles/ParticleSystem.h"
#include "platform/host/ShownText.h"
#include "script/scene/Scene.h"
#include "weapons/Destructible.h"
#include "weapons/Explosion.h"

namespace {
const char kDebrisSpeed[] = "debrisspeed";
const char kDebrisLifetime[] = "debrislifetime";
const char kDebrisRotation[] = "debrisrotation";
const char kDebrisFadeDelay[] = "debrisfadedelay";
const char kDebrisFadeTime[] = "debrisfadetime";
const char kMaxSmokeTrails[] = "maxsmoketrails";
const char* const kScaleKeys[3] = {"explosionscalex", "explosionscaley", "explosionscalez"};

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// Where t lies between start and end, clamped into 0..1; a span of no
// length (or no number) jumps to 1 once reached.
float Ramp(float t, float start, float end)
{
    const float f = (t - start) / (end - start);
    if (f < 0.0f) return 0.0f;
    if (!(f <= 1.0f)) return 1.0f;
    return f;
}

// Clamped into 0..1; anything not at or below 1 (no number too) is 1.
float ClampUnit(float u)
{
    if (u < 0.0f) return 0.0f;
    if (!(u <= 1.0f)) return 1.0f;
    return u;
}

// The list a model's fade and scales are split into, kept per thread and
// given its four values as a mission loads.
thread_local CValueList tFourList;

// The four numbers of a comma list; false for any other count. The text is
// read where it stands: an explosion's model placed in play reads its fade
// and scales without taking from the heap.
bool ReadFour(CValue& text, float out[4])
{
    CValueList& list = tFourList;
    list.SplitCommaList(text.AsString());
    if (list.GetCount() != 4) return false;
    for (uint32_t i = 0; i < 4; ++i) out[i] = list.GetAt(i).AsFloat();
    return true;
}
// Every detachable part of the tree, the object first, depth first.
void CollectDetachable(CGameObject* object, std::vector<CActor*>& parts)
{
    auto* actor = dynamic_cast<CActor*>(object);
    if (actor && object->GetProperty("detach").AsBool()) parts.push_back(actor);
    if (const CGameObject::ChildSet* children = object->GetChildren())
        for (CGameObject* child : *children) CollectDetachable(child, parts);
}

}  // namespace

CExplosionCtrl::CExplosionCtrl()
{
    mFinished.reserve(64);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

// --- Properties ---

void CExplosionCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kDebrisSpeed, kDebrisLifetime, kDebrisRotation, kDebrisFadeDelay, kDebrisFadeTime,
                             kMaxSmokeTrails})
        names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CExplosionCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CExplosionCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kDebrisSpeed) value.SetFloat(mfDebrisSpeed);
    else if (name == kDebrisLifetime) value.SetFloat(mfDebrisLifetime);
    else if (name == kDebrisRotation) value.SetFloat(mfDebrisRotation * kDegreesPerRadian);
    else if (name == kDebrisFadeDelay) value.SetFloat(mfDebrisFadeDelay);
    else if (name == kDebrisFadeTime) value.SetFloat(mfDebrisFadeTime);
    else if (name == kMaxSmokeTrails) value.SetULong(mMaxSmokeTrails);
    else return CController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CExplosionCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kDebrisSpeed) mfDebrisSpeed = value.AsFloat();
    else if (name == kDebrisLifetime) mfDebrisLifetime = value.AsFloat();
    else if (name == kDebrisRotation) mfDebrisRotation = value.AsFloat() * kRadiansPerDegree;
    else if (name == kDebrisFadeDelay) mfDebrisFadeDelay = value.AsFloat();
    else if (name == kDebrisFadeTime) mfDebrisFadeTime = value.AsFloat();
    else if (name == kMaxSmokeTrails) mMaxSmokeTrails = value.AsULong();
    else return CController::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CExplosionCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kDebrisSpeed] = CValue(mfDebrisSpeed);
    properties[kDebrisLifetime] = CValue(mfDebrisLifetime);
    properties[kDebrisRotation] = CValue(mfDebrisRotation * kDegreesPerRadian);
    properties[kDebrisFadeDelay] = CValue(mfDebrisFadeDelay);
    properties[kDebrisFadeTime] = CValue(mfDebrisFadeTime);
    properties[kMaxSmokeTrails] = CValue(mMaxSmokeTrails);
    CController::GetBuiltinProperties(properties);
}

float CExplosionCtrl::GetFloatProperty(CPropertySet& properties, const std::string& key, float fallback)
{
    const CValue& value = properties.GetProperty(key);
    return value.IsEmpty() ? fallback : value.AsFloat();
}

// --- Creation ---

CActor* CExplosionCtrl::TakeStocked(const std::string& className)
{
    for (SModelStock& stock : mModelStocks)
        if (stock.className == className) {
            auto* actor = static_cast<CActor*>(stock.objects.Take());
            // Hung in the scene where its making would have hung it.
            CSGNode* node = actor && stock.hung ? actor->GetNode() : nullptr;
            auto* engine = node ? FindNamedObject<CAbs3DEngine>("3DEngine") : nullptr;
            if (engine && engine->GetDynamicRootNode()) engine->GetDynamicRootNode()->AddChild(node);
            return actor;
        }
    return nullptr;
}

size_t CExplosionCtrl::GetStockedModels(const std::string& className) const
{
    for (const SModelStock& stock : mModelStocks)
        if (stock.className == className) return stock.objects.GetCount();
    return 0;
}

CActor* CExplosionCtrl::CreatePlaced(const std::string& className, const CVector3& position, const char* what)
{
    CClassManager* manager = GetClassManager();
    CZOVObject* object = TakeStocked(className);
    if (!object && manager) object = manager->CreateObjectByName(className, nullptr);
    auto* actor = dynamic_cast<CActor*>(object);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!actor || !database) {
        // Something made that is no actor would only be leaked.
        if (object) manager->DestroyObject(object);
        Log(kLogError, "Cannot find explosion %s %s !", what, host::CShownText(className).c_str());
        return nullptr;
    }
    std::string name;
    UnsignedToString(name, actor->GetNetID());
    actor->SetName(name);
    actor->SetPosition(position);
    if (database->AddObject(actor, nullptr) != 0) {
        manager->DestroyObject(actor);
        return nullptr;
    }
    return actor;
}

void CExplosionCtrl::SetExplosionModels(const std::string& className, const CVector3& position)
{
    CActor* model = CreatePlaced(className, position, "model");
    if (!model) return;
    SModelRecord record;
    record.netID = model->GetNetID();
    CValue& fade = model->GetProperty("explosionfade");
    if (!fade.IsEmpty()) {
        float values[4];
        if (!ReadFour(fade, values)) {
            // The model stays as it was made, and is not ours to remove.
            Log(kLogError, "explosionfade takes 4 parameters!");
            return;
        }
        record.fFadeStart = values[0];
        record.fFadeEnd = values[1];
        record.fAlphaFrom = values[2];
        record.fAlphaTo = values[3];
    }
    for (int axis = 0; axis < 3; ++axis) {
        CValue& scale = model->GetProperty(kScaleKeys[axis]);
        if (scale.IsEmpty()) continue;
        float values[4];
        if (!ReadFour(scale, values)) {
            Log(kLogError, "%s takes 4 parameters!", kScaleKeys[axis]);
            continue;
        }
        record.scaleStart[axis] = values[0];
        record.scaleEnd[axis] = values[1];
        record.scaleFrom[axis] = values[2];
        record.scaleTo[axis] = values[3];
    }
    mModels.push_back(record);
}

void CExplosionCtrl::ReadLaunch(CGameObject* from, SLaunch& launch)
{
    float gravity = 0.0f;
    if (CPropertySet* scene = FindNamedObject<CScene>("Scene")) gravity = GetFloatProperty(*scene, "gravity", 0.0f);
    launch.acceleration = CVector3(0.0f, 0.0f, gravity);
    if (auto* actor = dynamic_cast<CActor*>(from)) launch.baseVelocity = actor->GetVelocity();
    launch.fSpeed = GetFloatProperty(*from, kDebrisSpeed, mfDebrisSpeed);
    launch.fRotation = GetFloatProperty(*from, kDebrisRotation, mfDebrisRotation * kDegreesPerRadian) *
                       kRadiansPerDegree;
    launch.fLifetime = GetFloatProperty(*from, kDebrisLifetime, mfDebrisLifetime);
    launch.fFadeDelay = GetFloatProperty(*from, kDebrisFadeDelay, mfDebrisFadeDelay);
    launch.fFadeTime = GetFloatProperty(*from, kDebrisFadeTime, mfDebrisFadeTime);
    const CValue& smoke = from->GetProperty("smokeclass");
    launch.smokeClass = smoke.IsEmpty() ? std::string() : smoke.ToString();
    const CValue& trails = from->GetProperty(kMaxSmokeTrails);
    launch.maxSmokeTrails = trails.IsEmpty() ? mMaxSmokeTrails : trails.AsULong();
    // A throw or a spin that is no finite number would carry the piece
    // nowhere: it gets none.
    if (!std::isfinite(launch.fSpeed)) launch.fSpeed = 0.0f;
    if (!std::isfinite(launch.fRotation)) launch.fRotation = 0.0f;
}

void CExplosionCtrl::SetExplosionDebris(const std::string& className, const CVector3& position)
{
    CActor* debris = CreatePlaced(className, position, "debris");
    if (!debris) return;
    SLaunch launch;
    ReadLaunch(debris, launch);
    LaunchDebris(debris, launch, launch.maxSmokeTrails != 0);
}

void CExplosionCtrl::LaunchDebris(CActor* actor, const SLaunch& launch, bool smoke)
{
    if (actor->GetProperty("nomoveafterexplosion").AsBool()) return;
    CRandom* random = FindNamedObject<CRandom>("Random");
    if (!random) return;
    // Four draws: the third is taken but does not change the direction,
    // which is spread evenly over the sphere.
    float u[7];
    for (float& draw : u) draw = random->NextUnit();
    const float phi = 6.2831855f * u[1];
    const float ring = std::sqrt(2.0f * u[0]) * std::sqrt(2.0f - 2.0f * u[0]);
    const CVector3 direction(ring * FastSin(phi), ring * FastCos(phi), 1.0f - 2.0f * u[0]);
    actor->SetVelocity(direction * (launch.fSpeed * u[3]) + launch.baseVelocity);
    // Spin rates in degrees a second, each up to the rotation bound; the
    // simple mover moves, spins and fades the piece and removes it when its
    // lifetime is over.
    const CVector3 spin(launch.fRotation * u[6] * kDegreesPerRadian, launch.fRotation * u[5] * kDegreesPerRadian,
                        launch.fRotation * u[4] * kDegreesPerRadian);
    if (CSimpleMoveCtrl* mover = GetSimpleMover())
        mover->AddMovingActor(actor, spin, launch.acceleration, CVector3(0.0f, 0.0f, 0.0f), 0, launch.fLifetime,
                              launch.fFadeDelay, launch.fFadeTime);
    if (smoke && !launch.smokeClass.empty()) AddSmoke(actor, launch.smokeClass);
}

void CExplosionCtrl::AddSmoke(CActor* actor, const std::string& className)
{
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!manager || !database) return;
    CZOVObject* made = manager->CreateObjectByName(className, nullptr);
    auto* trail = dynamic_cast<CParticleSystem*>(made);
    // An object of any other class makes no smoke and does not stay.
    if (!trail) {
        manager->DestroyObject(made);
        return;
    }
    std::string counter;
    UnsignedToString(counter, mNameCounter);
    ++mNameCounter;
    trail->SetName("smoke" + counter);
    if (database->AddObject(trail, nullptr) != 0) {
        manager->DestroyObject(trail);
        return;
    }
    // It travels with the part, and goes with it.
    database->ReparentObject(trail, actor);
}

CSimpleMoveCtrl* CExplosionCtrl::GetSimpleMover()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? dynamic_cast<CSimpleMoveCtrl*>(database->FindObjectByName("_SimpleMover")) : nullptr;
}

int32_t CExplosionCtrl::HandleObjectKilledEvent(CObjectKilledEvent& event)
{
    auto* killed = dynamic_cast<CActor*>(static_cast<CGameObject*>(event.mpKilled));
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!killed || !database) return 1;
    killed->ResetState();
    std::vector<CActor*> parts;
    CollectDetachable(killed, parts);
    bool killedFlies = false;
    if (!parts.empty()) {
        SLaunch launch;
        ReadLaunch(killed, launch);
        for (CActor* part : parts) {
            if (part == killed) killedFlies = true;
            CVector3 world;
            part->GetPosition(world);
            ++mNameCounter;
            std::string counter;
            UnsignedToString(counter, mNameCounter);
            // The killed object may have been renamed as the first part.
            database->SetParent(part, killed->GetName() + "-debris" + counter, nullptr);
            part->SetLocalPosition(world);
            part->ResetState();
        }
        uint32_t smokes = 0;
        for (CActor* part : parts) {
            // What is still hung on a part (lights and the like) goes with
            // the next update; parts detached themselves are no longer here.
            if (const CGameObject::ChildSet* children = part->GetChildren())
                for (CGameObject* child : *children) mPendingDestroys.push_back(child->GetNetID());
            // The first parts that move trail smoke, up to the limit.
            bool smoke = false;
            if (!part->GetProperty("nomoveafterexplosion").AsBool() && smokes != launch.maxSmokeTrails) {
                smoke = true;
                ++smokes;
            }
            LaunchDebris(part, launch, smoke);
        }
    }
    if (!killedFlies) mPendingDestroys.push_back(killed->GetNetID());
    return 1;
}

void CExplosionCtrl::SetExplosionParticles(const std::string& className, const CVector3& position)
{
    CreatePlaced(className, position, "particle system");
}

// --- Limits ---

CExplosionCtrl::SKindLimit* CExplosionCtrl::FindLimit(uint8_t kind)
{
    for (SKindLimit& entry : mKindLimits)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

const CExplosionCtrl::SKindLimit* CExplosionCtrl::FindKindLimit(uint8_t kind) const
{
    return const_cast<CExplosionCtrl*>(this)->FindLimit(kind);
}

void CExplosionCtrl::SetKindLimit(uint8_t kind, uint32_t limit)
{
    if (SKindLimit* entry = FindLimit(kind)) entry->limit = limit;
    else mKindLimits.push_back(SKindLimit{kind, 0, limit});
}

int32_t CExplosionCtrl::ApplyKindLimit(uint8_t kind)
{
    const SKindLimit* entry = FindLimit(kind);
    if (!entry || entry->count < entry->limit) return 1;
    CExplosion* oldest = nullptr;
    for (CExplosion* explosion : mExplosions) {
        if (explosion->GetExplosionKind() != kind || !explosion->IsExpendable()) continue;
        if (!oldest || explosion->GetStartTime() < oldest->GetStartTime()) oldest = explosion;
    }
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (oldest && database) Finish(*database, oldest->GetNetID());
    return 1;
}

// --- Events ---

bool CExplosionCtrl::HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType*)
{
    HandleGOBLifecycleEvent(event);
    return true;
}

bool CExplosionCtrl::HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType*)
{
    HandleObjectKilledEvent(event);
    return true;
}

void CExplosionCtrl::Forget(CExplosion* explosion)
{
    auto it = std::find(mExplosions.begin(), mExplosions.end(), explosion);
    if (it == mExplosions.end()) return;
    *it = mExplosions.back();
    mExplosions.pop_back();
    // A limit set while explosions of its kind lived counts only the later
    // ones: the count stops at 0 rather than wrapping.
    if (SKindLimit* entry = FindLimit(explosion->GetExplosionKind()); entry && entry->count > 0) --entry->count;
}

int32_t CExplosionCtrl::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    auto* explosion = dynamic_cast<CExplosion*>(event.pObject);
    if (!explosion) return 1;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (std::find(mExplosions.begin(), mExplosions.end(), explosion) != mExplosions.end()) return 1;
        Count(explosion);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        Forget(explosion);
        for (SIdleExplosions& idle : mIdleExplosions)
            std::erase(idle.explosions, explosion);
    }
    return 1;
}

void CExplosionCtrl::Count(CExplosion* explosion)
{
    mExplosions.push_back(explosion);
    if (SKindLimit* entry = FindLimit(explosion->GetExplosionKind())) ++entry->count;
    // Only the order of the start times matters.
    if (CGameClock* clock = FindNamedObject<CGameClock>("GameClock")) explosion->SetStartTime(clock->GetGameTime());
}

void CExplosionCtrl::Finish(CAbsGameObjectDB& database, uint32_t netID)
{
    auto* explosion = dynamic_cast<CExplosion*>(database.FindObjectMadeHere(netID));
    const CGameObject::ChildSet* children = explosion ? explosion->GetChildren() : nullptr;
    if (explosion && !explosion->GetParent() && (!children || children->empty()))
        for (SIdleExplosions& idle : mIdleExplosions) {
            if (idle.pClass != explosion->GetClass()) continue;
            if (idle.explosions.size() >= kMaxIdleExplosions) break;
            // Out of play, hidden where it is, until it is taken again.
            Forget(explosion);
            if (!explosion->IsHidden()) explosion->SetHidden(true);
            idle.explosions.push_back(explosion);
            return;
        }
    database.DestroyObjectMadeHere(netID);
}

void CExplosionCtrl::KeepIdleExplosions(const std::string& className, size_t count)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    if (!database || !manager || !CObjectStock::CanMakeAhead(className)) return;
    auto idle = std::find_if(mIdleExplosions.begin(), mIdleExplosions.end(),
                             [&](const SIdleExplosions& entry) { return entry.className == className; });
    if (idle == mIdleExplosions.end())
        idle = mIdleExplosions.insert(mIdleExplosions.end(), SIdleExplosions{className, nullptr, {}});
    count = std::min(count, kMaxIdleExplosions);
    // The names they take in play are built and registered in kept room.
    database->ReserveNameEntries(count, kKeptNameRoom);
    idle->explosions.reserve(kMaxIdleExplosions);
    mExplosions.reserve(mExplosions.size() + kMaxIdleExplosions);
    while (idle->explosions.size() < count) {
        CZOVObject* made = manager->CreateObjectByName(className, nullptr);
        auto* explosion = dynamic_cast<CExplosion*>(made);
        if (!explosion) {
            if (made) manager->DestroyObject(made);
            return;
        }
        std::string name;
        UnsignedToString(name, explosion->GetNetID());
        explosion->SetName(name);
        // Room for the names it takes in play ("<object>-explosion<n>").
        explosion->ReserveName(kKeptNameRoom);
        if (database->AddObject(explosion, nullptr) != 0) {
            manager->DestroyObject(explosion);
            return;
        }
        idle->pClass = explosion->GetClass();
        // Its fade writes the vertex colours' alpha: the copies of the
        // model's shared sub-meshes that the first such write makes are
        // made now.
        if (CSGNode* node = explosion->GetNode())
            node->VisitAlphaMeshes([](CAbsMesh& mesh) { mesh.OwnFadingSubMeshes(); }, true);
        Forget(explosion);
        explosion->SetHidden(true);
        idle->explosions.push_back(explosion);
    }
}

CExplosion* CExplosionCtrl::TakeIdleExplosion(const std::string& className, uint8_t kind)
{
    for (SIdleExplosions& idle : mIdleExplosions) {
        if (idle.className != className) continue;
        if (idle.explosions.empty()) return nullptr;
        CExplosion* explosion = idle.explosions.back();
        idle.explosions.pop_back();
        explosion->Restart();
        explosion->SetHidden(false);
        explosion->SetExplosionKind(kind);
        Count(explosion);
        return explosion;
    }
    return nullptr;
}

size_t CExplosionCtrl::GetIdleExplosions(const std::string& className) const
{
    for (const SIdleExplosions& idle : mIdleExplosions)
        if (idle.className == className) return idle.explosions.size();
    return 0;
}

// --- The frame ---

int32_t CExplosionCtrl::Update(float, float gameMs)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return 0;
    // Destroying an object may report back here: walked by index.
    for (size_t i = 0; i < mPendingDestroys.size(); ++i) database->DestroyObjectMadeHere(mPendingDestroys[i]);
    mPendingDestroys.clear();
    if (gameMs == 0.0f) return 0;

    if (!mExplosions.empty()) {
        for (CExplosion* explosion : mExplosions)
            if (!explosion->Update(gameMs)) mFinished.push_back(explosion->GetNetID());
        for (uint32_t netID : mFinished) Finish(*database, netID);
        mFinished.clear();
    }

    if (!mModels.empty()) {
        const float step = 0.001f * gameMs;
        for (SModelRecord& record : mModels) {
            auto* model = dynamic_cast<CActor*>(database->FindObjectMadeHere(record.netID));
            if (!model) {
                // Gone behind our back (a rollback, a clean-up): let go.
                record.netID = 0;
                continue;
            }
            record.fTime += step;
            const float t = record.fTime;
            float scale[3];
            for (int axis = 0; axis < 3; ++axis) {
                const float f = Ramp(t, record.scaleStart[axis], record.scaleEnd[axis]);
                scale[axis] = record.scaleFrom[axis] + (record.scaleTo[axis] - record.scaleFrom[axis]) * f;
            }
            // Data that gives no finite scale shrinks the model to nothing, as
            // an explosion's growth does.
            if (!std::isfinite(scale[0]) || !std::isfinite(scale[1]) || !std::isfinite(scale[2]))
                scale[0] = scale[1] = scale[2] = 0.0f;
            model->SetScale(CVector3::FromArray(scale), true);
            const float g = Ramp(t, record.fFadeStart, record.fFadeEnd);
            model->SetTransparency(ClampOpacity(record.fAlphaFrom + (record.fAlphaTo - record.fAlphaFrom) * g), 1,
                                   true);
            if (t > record.fFadeEnd && t > record.scaleEnd[0] && t > record.scaleEnd[1] && t > record.scaleEnd[2]) {
                mFinished.push_back(record.netID);
                record.netID = 0;
            }
        }
        mModels.erase(std::remove_if(mModels.begin(), mModels.end(),
                                     [](const SModelRecord& record) { return record.netID == 0; }),
                      mModels.end());
        for (uint32_t netID : mFinished) database->DestroyObjectMadeHere(netID);
        mFinished.clear();
    }
    if (!mFlashes.empty()) UpdateFlashes(0.001f * gameMs);
    return 0;
}

// --- Screen flashes ---

void CExplosionCtrl::SetExplosionFlash(uint32_t colour, float riseStart, float peak, float end)
{
    auto* host = FindNamedObject<CScreenFlashHost>("PageMgr");
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!host || !database) return;
    for (uint32_t player = 0; player < 2; ++player) {
        auto* craft = dynamic_cast<CCraft*>(database->GetPlayer(player));
        if (!craft) continue;
        const auto pageID = static_cast<int32_t>(craft->GetHudPageID());
        CGameObject* quad = host->AddFlashQuad(pageID, colour & 0xFFFFFFu);
        if (!quad) continue;
        SFlashRecord record;
        record.quad = CGameObjectHandle(quad);
        record.pageID = pageID;
        record.fRiseStart = riseStart;
        record.fPeak = peak;
        record.fEnd = end;
        record.colour = colour;
        mFlashes.push_back(record);
    }
}

void CExplosionCtrl::UpdateFlashes(float seconds)
{
    auto* host = FindNamedObject<CScreenFlashHost>("PageMgr");
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (SFlashRecord& record : mFlashes) {
        CGameObject* quad = record.quad.Get();
        if (!quad) {
            // Gone with its page or craft: nothing left to flash.
            record.quad = CGameObjectHandle();
            continue;
        }
        record.fElapsed += seconds;
        const float e = record.fElapsed;
        const float u = e < record.fPeak ? ClampUnit((e - record.fRiseStart) / (record.fPeak - record.fRiseStart))
                                         : ClampUnit(1.0f - (e - record.fPeak) / (record.fEnd - record.fPeak));
        const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(255.0f * u)) & 0xFFu;
        record.colour = (record.colour & 0xFFFFFFu) | alpha << 24;
        if (host) host->SetFlashColour(quad, record.colour);
        if (e > record.fEnd) {
            if (database) database->DestroyObjectByNetID(quad->GetNetID());
            record.quad = CGameObjectHandle();
        }
    }
    mFlashes.erase(std::remove_if(mFlashes.begin(), mFlashes.end(),
                                  [](const SFlashRecord& record) { return !record.quad.IsSet(); }),
                   mFlashes.end());
}

void CExplosionCtrl::Cleanup()
{
    ClearMissionState();
    CController::Cleanup();
}

void CExplosionCtrl::ClearMissionState()
{
    mModels.clear();
    mFlashes.clear();
    mModelStocks.clear();
    // The kept explosions are the database's, and go with the mission's
    // objects.
    mIdleExplosions.clear();
    if (auto* host = FindNamedObject<CScreenFlashHost>("PageMgr")) host->ReleaseFlashQuads();
}

// --- Made ahead ---

void CExplosionCtrl::PrepareForPlay()
{
    tFourList.SplitCommaList("0,0,0,0");
    // Room for the records of a fight's big bangs.
    mModels.reserve(kMaxStockedModels);
    mFlashes.reserve(2 * kMaxStockedModels);
    mPendingDestroys.reserve(64);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    if (!database || !manager) return;
    // How many big bangs may ask for each class, and how many flash.
    std::vector<std::pair<std::string, size_t>> wanted;
    size_t flashes = 0;
    std::vector<CGameObject*> objects;
    database->GetObjectListOfClass(CDestructible::kClassID, objects, true);
    CValueList names;
    for (CGameObject* object : objects) {
        const CValue& bigBang = object->GetProperty("bigbang");
        if (bigBang.IsEmpty() || !bigBang.AsBool()) continue;
        if (!object->GetProperty("explosionflash").IsEmpty()) ++flashes;
        const CValue& models = object->GetProperty("explosionmodels");
        if (models.IsEmpty()) continue;
        names.Split(models.ToString(), ',', 0, 0);
        for (uint32_t i = 0; i < names.GetCount(); ++i) {
            const std::string& name = names.GetAt(i).AsString();
            if (name.empty()) continue;
            auto it = std::find_if(wanted.begin(), wanted.end(), [&](const auto& entry) { return entry.first == name; });
            if (it == wanted.end()) wanted.emplace_back(name, 1);
            else ++it->second;
        }
    }
    auto* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    CSGNode* root = engine ? engine->GetDynamicRootNode() : nullptr;
    // Plain names, not a structured binding: the lambdas below use them,
    // and clang before 16 refuses a binding captured by a lambda.
    for (const auto& entry : wanted) {
        const std::string& className = entry.first;
        const size_t count = entry.second;
        // Any other is made in play, as before.
        if (!CObjectStock::CanMakeAhead(className)) continue;
        auto stock = std::find_if(mModelStocks.begin(), mModelStocks.end(),
                                  [&](const SModelStock& entry) { return entry.className == className; });
        if (stock == mModelStocks.end()) stock = mModelStocks.insert(mModelStocks.end(), SModelStock{className, {}});
        bool& hung = stock->hung;
        stock->objects.Fill(std::min(count, kMaxStockedModels), [&]() -> CGameObject* {
            CZOVObject* made = manager->CreateObjectByName(className, nullptr);
            auto* actor = dynamic_cast<CActor*>(made);
            CSGNode* node = actor ? actor->GetNode() : nullptr;
            // Only a node hung at the scene's dynamic root (or none at all)
            // can be taken out and hung back as made.
            if (actor && (!node || !node->GetParent() || (root && node->GetParent() == root))) {
                // Out of the scene while it waits: nothing shows or moves it.
                hung = node && node->GetParent();
                if (hung) root->RemoveChild(node);
                // Its fade writes the vertex colours' alpha: the copies of
                // the model's shared sub-meshes that the first such write
                // makes are made now.
                if (node) node->VisitAlphaMeshes([](CAbsMesh& mesh) { mesh.OwnFadingSubMeshes(); }, true);
                return actor;
            }
            if (made) manager->DestroyObject(made);
            return nullptr;
        });
    }
    if (flashes == 0) return;
    auto* host = FindNamedObject<CScreenFlashHost>("PageMgr");
    uint32_t pages = 0;
    for (uint32_t player = 0; player < 2; ++player)
        if (auto* craft = dynamic_cast<CCraft*>(database->GetPlayer(player)); craft && craft->GetHudPageID() != 0)
            ++pages;
    if (host && pages != 0) host->PrepareFlashQuads(std::min(flashes, kMaxStockedModels) * pages);
}
