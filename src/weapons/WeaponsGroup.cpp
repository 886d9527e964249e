#include "weapons/WeaponsGroup.h"

#include <algorithm>
#include <new>

#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "core/NamedObjectCache.h"

namespace {

uint32_t gUpdateListsSerial = 0;

namespace {
// Made with the program rather than at its first use in play.
CNamedObjectCache<CGameClock> gGroupGameClock("GameClock");
}  // namespace
float GroupGameTime()
{
    // Kept between shots: a group fires in busy frames.
    CNamedObjectCache<CGameClock>& cache = gGroupGameClock;
    CGameClock* clock = cache.Get();
    return clock ? clock->GetGameTime() : 0.0f;
}

}  // namespace

template <class Operation>
int32_t CWeaponsGroup::Act(uint8_t mode, bool moveOn, Operation operation)
{
    if (mbDisabled) return 1;
    const float time = GroupGameTime();
    switch (mode) {
    case kFireCurrent:
        if (CWeapon* weapon = GetCurrentWeapon()) operation(weapon, time);
        break;
    case kFireAll:
        for (mPosition = 0; mPosition < mWeapons.size(); ++mPosition) operation(mWeapons[mPosition], time);
        break;
    case kFireInTurn:
        if (CWeapon* weapon = GetCurrentWeapon()) operation(weapon, time);
        if (moveOn) mPosition = mPosition + 1 >= mWeapons.size() ? 0 : mPosition + 1;
        break;
    default:
        break;
    }
    return 0;
}

int32_t CWeaponsGroup::Fire(uint8_t mode)
{
    return Act(mode, true, [](CWeapon* weapon, float time) { weapon->FireOnce(time); });
}

int32_t CWeaponsGroup::BeginFire(uint8_t mode)
{
    return Act(mode, false, [](CWeapon* weapon, float time) { weapon->Fire(time); });
}

int32_t CWeaponsGroup::EndFire(uint8_t mode)
{
    return Act(mode, true, [](CWeapon* weapon, float time) { weapon->EndFire(time); });
}

void CWeaponsGroup::AddWeapon(CWeapon* weapon)
{
    mWeapons.push_back(weapon);
    if (weapon->NeedsUpdate()) {
        mUpdateList.push_back(weapon);
        ++gUpdateListsSerial;
    }
    mPosition = 0;
}

uint32_t GetUpdateListsSerial() { return gUpdateListsSerial; }

bool CWeaponsGroup::ContainsWeapon(const CWeapon* weapon) const
{
    return std::find(mWeapons.begin(), mWeapons.end(), weapon) != mWeapons.end();
}

void CWeaponsGroup::SetDisabled(bool flag, bool reset)
{
    if (reset) {
        mbDisabled = flag;
        mDisableCount = 0;
        return;
    }
    if (flag) {
        if (mDisableCount < INT8_MAX) ++mDisableCount;
    } else {
        --mDisableCount;
    }
    if (mDisableCount < 1) {
        mDisableCount = 0;
        mbDisabled = false;
    } else {
        mbDisabled = true;
    }
}

void CWeaponsGroup::ReleaseWeapons()
{
    mName.clear();
    mbDisabled = false;
    for (CWeapon* weapon : mWeapons) ReturnPooledWeapon(weapon);
    mWeapons.clear();
    if (!mUpdateList.empty()) ++gUpdateListsSerial;
    mUpdateList.clear();
    mPosition = 0;
}

// --- Group pool ---

CWeaponsGroup* AllocatePooledWeaponsGroup()
{
    CItemPool<CWeaponsGroup>& pool = GetWeaponsGroupPool();
    CWeaponsGroup* group = nullptr;
    if (!pool.items.empty() && !pool.disabled) {
        group = pool.items.back();
        pool.items.pop_back();
    } else {
        group = new (std::nothrow) CWeaponsGroup();
        if (!group) return nullptr;
        ++pool.madeCount;
    }
    group->ReleaseWeapons();
    return group;
}

void ReturnPooledWeaponsGroup(CWeaponsGroup* group)
{
    if (!group) return;
    CItemPool<CWeaponsGroup>& pool = GetWeaponsGroupPool();
    if (pool.disabled || pool.items.size() >= pool.limit) {
        ++pool.deletedCount;
        group->ReleaseWeapons();
        delete group;
        return;
    }
    pool.items.push_back(group);
    pool.highWaterCount = std::max(pool.highWaterCount, static_cast<uint32_t>(pool.items.size()));
}

void PreallocateWeaponsGroupPool()
{
    CItemPool<CWeaponsGroup>& pool = GetWeaponsGroupPool();
    while (pool.items.size() < pool.limit) {
        CWeaponsGroup* group = new (std::nothrow) CWeaponsGroup();
        if (!group) return;
        pool.items.push_back(group);
    }
    pool.highWaterCount = std::max(pool.highWaterCount, static_cast<uint32_t>(pool.items.size()));
}

void FreeWeaponsGroupPool()
{
    CItemPool<CWeaponsGroup>& pool = GetWeaponsGroupPool();
    for (CWeaponsGroup* group : pool.items) {
        group->ReleaseWeapons();
        delete group;
    }
    pool.items.clear();
}
