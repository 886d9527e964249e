#include "weapons/WeaponsManager.h"

#include <algorithm>

#include "core/GameClock.h"
#include "craft/Craft.h"
#include "craft/Targeter.h"
#include "weapons/Destructible.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

// Targeters (or crafts) a frame's auto-target, boresight and charging lists
// hold before they grow.
constexpr size_t kTargeterRoom = 16;

// The owner neither hidden nor disabled: it fires held weapons and looks
// for boresight targets.
bool IsOwnerActive(CTargeter* targeter) { return !targeter->HasTargetFlag() && targeter->GetTargetType() != 0; }

template <class List>
void EraseTargeter(List& list, const CTargeter* targeter)
{
    std::erase_if(list, [targeter](const auto& entry) { return entry.first == targeter; });
}

template <class List>
auto FindTargeter(List& list, const CTargeter* targeter)
{
    return std::find_if(list.begin(), list.end(), [targeter](const auto& entry) { return entry.first == targeter; });
}

// The first weapon of the craft's group, or none.
CWeapon* FirstWeapon(const CCraft* craft, uint32_t index)
{
    CWeaponsGroup* group = craft->GetWeaponGroup(index);
    return group && !group->GetWeapons().empty() ? group->GetWeapons().front() : nullptr;
}

bool FiresContinuously(CWeapon* weapon)
{
    return weapon && (weapon->GetFlags() & CWeapon::kFlagFiresContinuously) &&
           weapon->GetContinuousFireInterval() != 0.0f;
}

}  // namespace

CWeaponsManager::CWeaponsManager() : CAutoTargetSource(true), CWeaponPowerupSource(true)
{
    // The lists that targeters and crafts join and leave in play start with
    // room for a fight's worth, so that a press or a new target does not
    // grow them.
    mPending.reserve(kTargeterRoom);
    mBoresight.reserve(kTargeterRoom);
    mWork.reserve(kTargeterRoom);
    mCharging.reserve(kTargeterRoom);
    JoinDatabase();
}

CWeaponsManager::~CWeaponsManager()
{
    UnwatchWeapons();
    LeaveDatabase();
    CTargeter::ForgetWeaponsManager(this);
}

void CWeaponsManager::JoinDatabase()
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!db || mRedirector.GetDatabase() == db) return;
    // A database that was replaced took the registration with it.
    mRedirector.SetTarget(nullptr);
    mRedirector.SetDatabase(nullptr);
    if (db->AddLifecycleSink(kTurretClassID, &mRedirector) == 0) {
        mRedirector.SetTarget(this);
        mRedirector.SetDatabase(db);
    }
}

void CWeaponsManager::LeaveDatabase()
{
    CAbsGameObjectDB* db = mRedirector.GetDatabase();
    if (!db) return;
    if (db != CAbsGameObjectDB::GetGOD() || db->RemoveLifecycleSink(&mRedirector) == 0) {
        mRedirector.SetTarget(nullptr);
        mRedirector.SetDatabase(nullptr);
    }
}

float CWeaponsManager::Now()
{
    CGameClock* clock = mGameClock.Get();
    return clock ? clock->GetGameTime() : 0.0f;
}

// --- Registration ---

void CWeaponsManager::RegisterWeaponGroup(CWeaponsGroup* group, CTargeter* targeter)
{
    if (!group || !targeter) return;
    mGroups.emplace_back(targeter, group);
    mbWatchStale = true;
    for (CWeapon* weapon : group->GetWeapons()) {
        mWeapons.emplace_back(targeter, weapon);
        if (weapon->UsesLock()) mLocks.emplace_back(targeter, weapon);
        if (weapon->Recharges()) mRecharges.emplace_back(targeter, weapon);
    }
}

// --- The frame ---

int32_t CWeaponsManager::Execute(float, float gameMs)
{
    if (!IsRedirectorRegistered()) JoinDatabase();
    if (gameMs == 0.0f) return 0;
    const float now = Now();

    // The walks go by index: an event sink or a shot may change the lists.
    if (mbWatchStale || mWatchedListsSerial != GetUpdateListsSerial()) WatchWeapons();
    if (mbWalkEveryGroup)
        UpdateFiringWeaponsOfEveryGroup(now);
    else
        UpdateFiringWeapons(now);

    if (!mPending.empty()) {
        mWork.clear();
        for (size_t i = 0; i < mPending.size(); ++i) {
            auto [targeter, due] = mPending[i];
            if (!IsOwnerActive(targeter) || now < due) continue;
            BeginBoresightTarget(targeter);
            mWork.push_back(targeter);
        }
        for (CTargeter* targeter : mWork) EraseTargeter(mPending, targeter);
        mWork.clear();
    }

    for (size_t i = 0; i < mBoresight.size(); ++i) {
        CTargeter* targeter = mBoresight[i].first;
        if (!IsOwnerActive(targeter)) continue;
        targeter->PickBoresightTarget();
        // The pick's announcement may have changed the list.
        if (i < mBoresight.size() && mBoresight[i].first == targeter) mBoresight[i].second = true;
    }

    for (size_t i = 0; i < mLocks.size(); ++i) mLocks[i].second->UpdateLock(now);

    const float seconds = gameMs * 0.001f;
    for (size_t i = 0; i < mRecharges.size(); ++i) {
        auto [targeter, weapon] = mRecharges[i];
        bool charging = false;
        for (const auto& [craft, pressed] : mCharging)
            if (static_cast<const CTargeter*>(craft) == targeter) charging = true;
        weapon->Recharge(charging, seconds);
    }
    return 0;
}

// --- The walk of the weapons whose fire is under way ---

void CWeaponsManager::UnwatchWeapons()
{
    for (const SWatchedWeapon& watched : mWatched) {
        if (!watched.weapon) continue;
        watched.weapon->mpFireWatcher = nullptr;
        watched.weapon->mbFireListed = false;
    }
    mWatched.clear();
    mFiring.clear();
    ++mFiringEdits;
}

void CWeaponsManager::WatchWeapons()
{
    UnwatchWeapons();
    mbWalkEveryGroup = false;
    for (const auto& [targeter, group] : mGroups) {
        for (CWeapon* weapon : group->GetUpdateList()) {
            if (weapon->mpFireWatcher) {
                // Twice in these lists, or walked by another manager: one
                // slot could not stand for both.
                mbWalkEveryGroup = true;
                continue;
            }
            const auto slot = static_cast<uint32_t>(mWatched.size());
            mWatched.push_back({weapon, targeter});
            weapon->mpFireWatcher = this;
            weapon->mFireWatchSlot = slot;
            weapon->mbFireListed = weapon->IsFireUnderway();
            if (weapon->mbFireListed) mFiring.push_back({slot, weapon->GetHeldFireDue()});
        }
    }
    mWatchedListsSerial = GetUpdateListsSerial();
    mbWatchStale = false;
}

void CWeaponsManager::ListFiringWeapon(CWeapon* weapon)
{
    const uint32_t slot = weapon->mFireWatchSlot;
    if (mbWalkEveryGroup || weapon->mbFireListed || slot >= mWatched.size() || mWatched[slot].weapon != weapon ||
        !mWatched[slot].targeter)
        return;
    const SFiringWeapon listed{slot, weapon->GetHeldFireDue()};
    mFiring.insert(std::lower_bound(mFiring.begin(), mFiring.end(), listed), listed);
    weapon->mbFireListed = true;
    ++mFiringEdits;
}

void CWeaponsManager::NoteHeldFireDue(const CWeapon* weapon)
{
    if (!weapon->mbFireListed) return;
    const uint32_t slot = weapon->mFireWatchSlot;
    const auto listed = std::lower_bound(mFiring.begin(), mFiring.end(), SFiringWeapon{slot, 0.0f});
    if (listed != mFiring.end() && listed->slot == slot && mWatched[slot].weapon == weapon)
        listed->heldFireDue = weapon->GetHeldFireDue();
}

void CWeaponsManager::ForgetWatchedWeapon(CWeapon* weapon)
{
    const uint32_t slot = weapon->mFireWatchSlot;
    if (slot < mWatched.size() && mWatched[slot].weapon == weapon) {
        mWatched[slot].weapon = nullptr;
        const auto listed = std::lower_bound(mFiring.begin(), mFiring.end(), SFiringWeapon{slot, 0.0f});
        if (weapon->mbFireListed && listed != mFiring.end() && listed->slot == slot) {
            mFiring.erase(listed);
            ++mFiringEdits;
        }
    }
    weapon->mpFireWatcher = nullptr;
    weapon->mbFireListed = false;
    // Should its group still hold it, the slots are built again.
    mbWatchStale = true;
}

size_t CWeaponsManager::NextDueFiringWeapon(size_t from, float now) const
{
    const SFiringWeapon* listed = mFiring.data();
    const size_t count = mFiring.size();
    while (from < count && now < listed[from].heldFireDue) ++from;
    return from;
}

void CWeaponsManager::UpdateFiringWeapons(float now)
{
    bool ended = false;
    uint32_t edits = mFiringEdits;
    for (size_t i = 0; i < mFiring.size();) {
        // Held fire between shots (most weapons in most frames) is passed by
        // its kept due time, without reading the weapon.
        i = NextDueFiringWeapon(i, now);
        if (i == mFiring.size()) break;
        const uint32_t slot = mFiring[i].slot;
        const auto [weapon, targeter] = mWatched[slot];
        if (!weapon->IsFireUnderway()) {
            ended = true;
            ++i;
            continue;
        }
        // Held fire between shots is told from the weapon's first fields,
        // without the call.
        if (weapon->IsHeldFireWaiting(now) || !IsOwnerActive(targeter)) {
            ++i;
            continue;
        }
        weapon->Update(now);
        if (mFiringEdits != edits) {
            // A shot or an event sink listed, forgot or took out weapons:
            // go on after this slot, and look at every weapon at the end.
            edits = mFiringEdits;
            i = static_cast<size_t>(std::upper_bound(mFiring.begin(), mFiring.end(), SFiringWeapon{slot, 0.0f}) -
                                    mFiring.begin());
            ended = true;
            continue;
        }
        ended = ended || !weapon->IsFireUnderway();
        ++i;
    }
    if (!ended) return;
    // The weapons whose fire ended leave the list until a press lists them.
    std::erase_if(mFiring, [this](const SFiringWeapon& listed) {
        CWeapon* weapon = mWatched[listed.slot].weapon;
        if (weapon->IsFireUnderway()) return false;
        weapon->mbFireListed = false;
        return true;
    });
}

void CWeaponsManager::UpdateFiringWeaponsOfEveryGroup(float now)
{
    for (size_t i = 0; i < mGroups.size(); ++i) {
        auto [targeter, group] = mGroups[i];
        if (!IsOwnerActive(targeter)) continue;
        const std::vector<CWeapon*>& weapons = group->GetUpdateList();
        for (size_t w = 0; w < weapons.size(); ++w) {
            CWeapon* weapon = weapons[w];
            if (weapon->IsFireUnderway()) weapon->Update(now);
        }
    }
}

int32_t CWeaponsManager::Shutdown()
{
    UnwatchWeapons();
    mbWatchStale = true;
    mGroups.clear();
    mWeapons.clear();
    mLocks.clear();
    mRecharges.clear();
    mPending.clear();
    mBoresight.clear();
    LeaveDatabase();
    return 0;
}

// --- Targeting ---

void CWeaponsManager::SendAutoTarget(uint8_t kind, CTargeter* targeter)
{
    CAutoTargetEvent event;
    event.ucKind = kind;
    event.pTargeter = targeter;
    CAutoTargetSource::SendEvent(event);
}

void CWeaponsManager::SendPowerup(uint8_t kind, CCraft* craft)
{
    CWeaponPowerupEvent event;
    event.ucKind = kind;
    event.pCraft = craft;
    CWeaponPowerupSource::SendEvent(event);
}

void CWeaponsManager::BeginBoresightTarget(CTargeter* targeter)
{
    if (!targeter) return;
    if (FindTargeter(mBoresight, targeter) == mBoresight.end()) mBoresight.emplace_back(targeter, false);
    SendAutoTarget(CAutoTargetEvent::kBoresightBegun, targeter);
}

void CWeaponsManager::EndBoresightTarget(CTargeter* targeter)
{
    if (!targeter) return;
    EraseTargeter(mBoresight, targeter);
    SendAutoTarget(CAutoTargetEvent::kBoresightEnded, targeter);
}

void CWeaponsManager::BeginAutoTarget(CTargeter* targeter)
{
    if (!targeter) return;
    if (FindTargeter(mPending, targeter) == mPending.end()) mPending.emplace_back(targeter, Now() + mfAutoTargetDelay);
    SendAutoTarget(CAutoTargetEvent::kAutoTargetBegun, targeter);
}

void CWeaponsManager::EndAutoTarget(CTargeter* targeter)
{
    if (!targeter) return;
    EraseTargeter(mPending, targeter);
    EraseTargeter(mBoresight, targeter);
    SendAutoTarget(CAutoTargetEvent::kBoresightEnded, targeter);
    SendAutoTarget(CAutoTargetEvent::kAutoTargetEnded, targeter);
}

bool CWeaponsManager::IsAutoTargetPending(const CTargeter* targeter) const
{
    return std::any_of(mPending.begin(), mPending.end(), [targeter](const auto& e) { return e.first == targeter; });
}

bool CWeaponsManager::IsInBoresightTargeting(const CTargeter* targeter) const
{
    return std::any_of(mBoresight.begin(), mBoresight.end(), [targeter](const auto& e) { return e.first == targeter; });
}

void CWeaponsManager::AimWeapons(const CTargeter* targeter, CGameObject* target)
{
    for (size_t i = 0; i < mWeapons.size(); ++i) {
        if (mWeapons[i].first != targeter) continue;
        CWeapon* weapon = mWeapons[i].second;
        weapon->SetTarget(target);
        weapon->SetLockState(CWeapon::kLockIdle);
    }
}

// --- Secondary fire ---

bool CWeaponsManager::IsCharging(const CCraft* craft) const
{
    return std::any_of(mCharging.begin(), mCharging.end(), [craft](const auto& e) { return e.first == craft; });
}

void CWeaponsManager::BeginSecondaryFire(CCraft* craft)
{
    if (!craft) return;
    if (craft->GetSelectedSecondary() == kChargedSecondaryIndex) {
        if (!IsCharging(craft)) mCharging.emplace_back(craft, Now());
        if (craft->GetWeaponGroup(kPoweredUpGroupIndex)) SendPowerup(CWeaponPowerupEvent::kChargingBegun, craft);
    }
    CWeaponsGroup* group = craft->GetWeaponGroup(craft->GetSelectedSecondary());
    if (group && FiresContinuously(FirstWeapon(craft, craft->GetSelectedSecondary())))
        group->BeginFire(CWeaponsGroup::kFireAll);
}

void CWeaponsManager::EndSecondaryFire(CCraft* craft)
{
    if (!craft) return;
    const uint8_t selected = craft->GetSelectedSecondary();
    auto charging = std::find_if(mCharging.begin(), mCharging.end(), [craft](const auto& e) { return e.first == craft; });
    if (charging != mCharging.end()) {
        const float held = Now() - charging->second;
        mCharging.erase(charging);
        const bool powered = craft->GetWeaponGroup(kPoweredUpGroupIndex) != nullptr;
        if (selected == kChargedSecondaryIndex && powered) {
            CWeapon* weapon = FirstWeapon(craft, kChargedSecondaryIndex);
            if (weapon && held >= weapon->GetPowerupTime() && weapon->GetAmmo() >= weapon->GetPowerupAmmo()) {
                // A filter that refuses the news does not stop the shot.
                SendPowerup(CWeaponPowerupEvent::kPoweredShotFired, craft);
                FirePoweredUp(craft);
                return;
            }
        }
        if (powered) SendPowerup(CWeaponPowerupEvent::kChargeDropped, craft);
    }
    CWeaponsGroup* group = craft->GetWeaponGroup(selected);
    if (!group) return;
    if (FiresContinuously(FirstWeapon(craft, selected)))
        group->EndFire(CWeaponsGroup::kFireAll);
    else
        // A secondary weapon that does not fire continuously shoots on release.
        group->Fire(CWeaponsGroup::kFireAll);
}

void CWeaponsManager::FirePoweredUp(CCraft* craft)
{
    if (!craft) return;
    CWeaponsGroup* powered = craft->GetWeaponGroup(kPoweredUpGroupIndex);
    if (!powered) return;
    powered->Fire(CWeaponsGroup::kFireAll);
    CWeapon* poweredWeapon = FirstWeapon(craft, kPoweredUpGroupIndex);
    CWeaponsGroup* charged = craft->GetWeaponGroup(kChargedSecondaryIndex);
    if (!poweredWeapon || !charged) return;
    const uint32_t amount = poweredWeapon->GetAmmoPerShot();
    for (CWeapon* weapon : charged->GetWeapons()) weapon->ConsumeAmmo(amount);
}

// --- Destroyed and killed objects ---

void CWeaponsManager::ForgetTargeter(const CTargeter* targeter)
{
    // Its weapons leave the walk now; their slots go at the next frame.
    for (SWatchedWeapon& watched : mWatched)
        if (watched.targeter == targeter) watched.targeter = nullptr;
    const size_t firing = mFiring.size();
    std::erase_if(mFiring, [this](const SFiringWeapon& listed) {
        if (mWatched[listed.slot].targeter) return false;
        mWatched[listed.slot].weapon->mbFireListed = false;
        return true;
    });
    if (mFiring.size() != firing) ++mFiringEdits;
    mbWatchStale = true;
    EraseTargeter(mGroups, targeter);
    EraseTargeter(mWeapons, targeter);
    EraseTargeter(mLocks, targeter);
    EraseTargeter(mRecharges, targeter);
}

void CWeaponsManager::EndTargetingOf(CGameObject* object, CTargeter* targeter)
{
    // Whatever the object is: a destroyed AI craft left in boresight
    // targeting would be asked to pick a target on the next frame.
    if (targeter) {
        EraseTargeter(mPending, targeter);
        EraseTargeter(mBoresight, targeter);
    }
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (targeter && db && db->IsPlayer(object))
        SendAutoTarget(CAutoTargetEvent::kBoresightEnded, targeter);
}

void CWeaponsManager::ForgetTarget(const CGameObject* object)
{
    for (size_t i = 0; i < mLocks.size(); ++i) {
        CWeapon* weapon = mLocks[i].second;
        if (weapon->GetTarget() != object) continue;
        weapon->SetTarget(nullptr);
        weapon->SetLockState(CWeapon::kLockIdle);
    }
    // Every weapon, not only the lock-tracking ones: a later shot must not
    // hand a dead object to its projectile.
    for (const auto& [targeter, weapon] : mWeapons)
        if (weapon->GetTarget() == object) weapon->SetTarget(nullptr);
}

bool CWeaponsManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    CGameObject* object = event.pObject;
    CTargeter* targeter = dynamic_cast<CTargeter*>(object);
    if (targeter) ForgetTargeter(targeter);
    EndTargetingOf(object, targeter);
    if (source == &mRedirector) return true;
    ForgetTarget(object);
    std::erase_if(mCharging, [object](const auto& e) { return static_cast<CGameObject*>(e.first) == object; });
    return true;
}

bool CWeaponsManager::HandleObjectKilledEvent(CObjectKilledEvent& event)
{
    CGameObject* object = event.mpKilled;
    if (!object) return true;
    CTargeter* targeter = dynamic_cast<CTargeter*>(object);
    if (targeter) ForgetTargeter(targeter);
    EndTargetingOf(object, targeter);
    ForgetTarget(object);
    // A killed craft stays charging until it is destroyed.
    return true;
}

bool CWeaponsManager::Mentions(const CTargeter* targeter, const CGameObject* object) const
{
    auto names = [targeter](const auto& list) {
        return std::any_of(list.begin(), list.end(), [targeter](const auto& e) { return e.first == targeter; });
    };
    if (names(mGroups) || names(mWeapons) || names(mLocks) || names(mRecharges) || names(mPending) ||
        names(mBoresight))
        return true;
    for (const auto& [craft, pressed] : mCharging)
        if (static_cast<const CGameObject*>(craft) == object) return true;
    for (const auto& [owner, weapon] : mWeapons)
        if (weapon->GetTarget() == object) return true;
    return false;
}
