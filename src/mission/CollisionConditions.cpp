#include "mission/CollisionConditions.h"

#include "actorctrl/OutOfWorldCtrl.h"
#include "craft/Craft.h"
#include "weapons/Destructible.h"

namespace {

// The live object of the Net ID in the installed database.
CGameObject* LiveObject(uint32_t netID)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database && netID ? database->FindObjectMadeHere(netID) : nullptr;
}

CGameObject* FindNamed(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database && !name.empty() ? database->FindObjectByName(name) : nullptr;
}

}  // namespace

// --- CCollisionWatchCondition ---

CCollisionWatchCondition::~CCollisionWatchCondition()
{
    UnbindCraft();
}

CGameObject* CCollisionWatchCondition::GetBoundCraft()
{
    return LiveObject(mCraftNetID);
}

void CCollisionWatchCondition::BindCraft(CGameObject* object)
{
    UnbindCraft();
    if (!object) return;
    mCraftNetID = object->GetNetID();
    if (!IsRunning()) return;
    if (auto* damageable = dynamic_cast<CDamageable*>(object)) {
        static_cast<CDamageEventSource*>(damageable)->AddSink(this);
        mWatching = true;
    }
}

void CCollisionWatchCondition::UnbindCraft()
{
    if (mWatching)
        if (auto* damageable = dynamic_cast<CDamageable*>(LiveObject(mCraftNetID)))
            static_cast<CDamageEventSource*>(damageable)->RemoveSink(this);
    mWatching = false;
    mCraftNetID = 0;
}

// --- COnCraftCollision ---

COnCraftCollision::~COnCraftCollision() = default;

int32_t COnCraftCollision::Start()
{
    ListenToLifecycle(CCraft::kClassID);
    // Running first, so that the craft bound now is watched.
    const int32_t result = CMissionCondition::Start();
    BindCraft(FindNamed(mCraftName));
    BindDamager(FindNamed(mDamagerName));
    if (namebinding::IsPlayerName(mCraftName) || namebinding::IsPlayerName(mDamagerName)) ListenToPlayers();
    return result;
}

int32_t COnCraftCollision::Stop()
{
    UnbindCraft();
    mDamagerNetID = 0;
    StopListening();
    return CMissionCondition::Stop();
}

void COnCraftCollision::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!GetBoundCraft() && object->GetName() == mCraftName) {
            BindCraft(object);
            return;
        }
        if (!LiveObject(mDamagerNetID) && !mDamagerName.empty() && object->GetName() == mDamagerName)
            BindDamager(object);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (IsCraft(object))
            UnbindCraft();
        else if (object->GetNetID() == mDamagerNetID)
            mDamagerNetID = 0;
    }
}

void COnCraftCollision::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    if (name == mCraftName) BindCraft(event.pObject);
    if (name == mDamagerName) BindDamager(event.pObject);
}

bool COnCraftCollision::DamagerMatches(const CGameObject* source) const
{
    return mDamagerName.empty() || (mDamagerNetID && source->GetNetID() == mDamagerNetID);
}

void COnCraftCollision::HandleDamageEvent(CDamageEvent& event)
{
    if (event.pProjectile || !event.pSource) return;
    if (!(event.fDamage >= mMinimumDamage) || !DamagerMatches(event.pSource)) return;
    Trigger();
}

// --- COnProjectileCollision ---

void COnProjectileCollision::HandleDamageEvent(CDamageEvent& event)
{
    // An ownerless projectile never counts, whatever the damager.
    if (!event.pProjectile || !event.pSource) return;
    if (!(event.fDamage >= mMinimumDamage) || !DamagerMatches(event.pSource)) return;
    Trigger();
}

// --- COnTerrainCollision ---

COnTerrainCollision::~COnTerrainCollision() = default;

void COnTerrainCollision::SetCraft(const std::string& name)
{
    if (mCraftName == "_player") StopListening();
    BindCraft(FindNamed(name));
    mCraftName = name;
    if (mCraftName == "_player") ListenToPlayers();
}

int32_t COnTerrainCollision::Start()
{
    ListenToLifecycle(CCraft::kClassID);
    // Player one's respawns are followed after every start, not only the
    // first: a pause stops the condition.
    if (mCraftName == "_player") ListenToPlayers();
    const int32_t result = CMissionCondition::Start();
    BindCraft(FindNamed(mCraftName));
    return result;
}

int32_t COnTerrainCollision::Stop()
{
    // The last craft is kept while it exists, unwatched.
    CGameObject* craft = GetBoundCraft();
    UnbindCraft();
    StopListening();
    const int32_t result = CMissionCondition::Stop();
    BindCraft(craft);
    return result;
}

void COnTerrainCollision::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object) return;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (IsCraft(object)) UnbindCraft();
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!GetBoundCraft() && object->GetName() == mCraftName) BindCraft(object);
    }
}

void COnTerrainCollision::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (mCraftName != "_player" || event.ulIndex != 0) return;
    BindCraft(event.pObject);
}

void COnTerrainCollision::HandleDamageEvent(CDamageEvent& event)
{
    if (event.pProjectile || event.pSource || !(event.fDamage >= mMinimumDamage)) return;
    Trigger();
}

// --- COnConstraintsExited ---

COnConstraintsExited::~COnConstraintsExited()
{
    Unsubscribe();
}

int32_t COnConstraintsExited::Start()
{
    Unsubscribe();
    if (auto* controller = dynamic_cast<COutOfWorldCtrl*>(FindNamed("_oow"))) {
        if (controller->CConstraintsExitedSource::AddSink(this) == 0) {
            mpDatabase = CAbsGameObjectDB::GetGOD();
            mControllerNetID = controller->GetNetID();
        }
    }
    return CMissionCondition::Start();
}

int32_t COnConstraintsExited::Stop()
{
    Unsubscribe();
    return CMissionCondition::Stop();
}

void COnConstraintsExited::Unsubscribe()
{
    // Only the controller subscribed to, and only while it still exists.
    if (mControllerNetID && mpDatabase == CAbsGameObjectDB::GetGOD())
        if (auto* controller = dynamic_cast<COutOfWorldCtrl*>(LiveObject(mControllerNetID)))
            controller->CConstraintsExitedSource::RemoveSink(this);
    mControllerNetID = 0;
    mpDatabase = nullptr;
}

bool COnConstraintsExited::HandleEvent(CConstraintsExitedEvent& event, CConstraintsExitedSource*)
{
    if (event.lPlayerIndex >= 0 && static_cast<uint32_t>(event.lPlayerIndex) == mPlayerIndex) Trigger();
    return true;
}
