#include "weapons/WeaponsHost.h"

#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "weapons/Emitter.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

CWeaponsHost::~CWeaponsHost()
{
    for (CWeaponsGroup* group : mGroups) {
        // An emitter that outlives its host must not call back into it.
        for (CWeapon* weapon : group->GetWeapons()) {
            CGameObject* emitter = weapon->GetEmitter();
            if (emitter && emitter->IsKindOf(CEmitter::kClassID) &&
                static_cast<CEmitter*>(emitter)->GetWeaponsHost() == this)
                static_cast<CEmitter*>(emitter)->SetWeaponsHost(nullptr);
        }
        ReturnPooledWeaponsGroup(group);
    }
    mGroups.clear();
    mNameIndex.clear();
}

CWeaponsGroup* CWeaponsHost::FindNamed(const std::string& name) const
{
    auto found = mNameIndex.find(name);
    return found == mNameIndex.end() ? nullptr : found->second;
}

int32_t CWeaponsHost::FireWeaponGroup(uint32_t index, uint8_t mode)
{
    return index < mGroups.size() ? mGroups[index]->Fire(mode) : 0;
}

int32_t CWeaponsHost::FireWeaponGroupByName(const std::string& name, uint8_t mode)
{
    CWeaponsGroup* group = FindNamed(name);
    return group ? group->Fire(mode) : 1;
}

int32_t CWeaponsHost::BeginFireWeaponGroup(uint32_t index, uint8_t mode)
{
    return index < mGroups.size() ? mGroups[index]->BeginFire(mode) : 0;
}

int32_t CWeaponsHost::BeginFireWeaponGroupByName(const std::string& name, uint8_t mode)
{
    CWeaponsGroup* group = FindNamed(name);
    return group ? group->BeginFire(mode) : 1;
}

int32_t CWeaponsHost::EndFireWeaponGroup(uint32_t index, uint8_t mode)
{
    return index < mGroups.size() ? mGroups[index]->EndFire(mode) : 0;
}

int32_t CWeaponsHost::EndFireWeaponGroupByName(const std::string& name, uint8_t mode)
{
    CWeaponsGroup* group = FindNamed(name);
    return group ? group->EndFire(mode) : 1;
}

int32_t CWeaponsHost::FireGroupsInTurn(uint8_t hostMode, uint8_t groupMode)
{
    switch (hostMode) {
    case CWeaponsGroup::kFireInTurn:
        if (mCurrentGroup < mGroups.size()) mGroups[mCurrentGroup]->Fire(groupMode);
        mCurrentGroup = mCurrentGroup + 1 >= mGroups.size() ? 0 : mCurrentGroup + 1;
        break;
    case CWeaponsGroup::kFireAll:
        for (mCurrentGroup = 0; mCurrentGroup < mGroups.size(); ++mCurrentGroup) mGroups[mCurrentGroup]->Fire(groupMode);
        break;
    case CWeaponsGroup::kFireCurrent:
        if (mCurrentGroup < mGroups.size()) mGroups[mCurrentGroup]->Fire(groupMode);
        break;
    default:
        break;
    }
    return 0;
}

CWeaponsGroup* CWeaponsHost::SelectGroupByName(const std::string& name)
{
    for (mCurrentGroup = 0; mCurrentGroup < mGroups.size(); ++mCurrentGroup)
        if (mGroups[mCurrentGroup]->GetName() == name) return mGroups[mCurrentGroup];
    return nullptr;
}

CWeaponsGroup* CWeaponsHost::SelectNextGroup()
{
    if (mGroups.empty()) return nullptr;
    if (mCurrentGroup < mGroups.size()) ++mCurrentGroup;
    if (mCurrentGroup >= mGroups.size()) mCurrentGroup = 0;
    return mGroups[mCurrentGroup];
}

CWeaponsGroup* CWeaponsHost::SelectPrevGroup()
{
    if (mGroups.empty()) return nullptr;
    if (mCurrentGroup == 0 || mCurrentGroup >= mGroups.size())
        mCurrentGroup = mGroups.size() - 1;
    else
        --mCurrentGroup;
    return mGroups[mCurrentGroup];
}

void CWeaponsHost::AddWeaponGroup(CWeaponsGroup* group)
{
    if (mGroups.size() == mGroups.capacity()) mGroups.reserve(mGroups.empty() ? 1 : mGroups.capacity() * 2);
    mGroups.push_back(group);
    if (!group->GetName().empty()) mNameIndex[group->GetName()] = group;
    mCurrentGroup = 0;
    const bool selected = mGroups.size() < 3;
    for (CWeapon* weapon : group->GetWeapons()) weapon->SetSelected(selected);
}

uint32_t CWeaponsHost::FindGroupIndexOf(const CWeapon* weapon) const
{
    uint32_t index = 0;
    for (; index < mGroups.size(); ++index)
        if (mGroups[index]->ContainsWeapon(weapon)) break;
    return index;
}

void CWeaponsHost::DisableWeaponGroup(uint32_t index)
{
    if (index < mGroups.size()) mGroups[index]->SetDisabled(true, false);
    mCurrentGroup = 0;
}

void CWeaponsHost::EnableWeaponGroup(uint32_t index, bool reset)
{
    if (index < mGroups.size()) mGroups[index]->SetDisabled(false, reset);
    mCurrentGroup = 0;
}

void CWeaponsHost::DisableAllWeaponGroups()
{
    for (CWeaponsGroup* group : mGroups) group->SetDisabled(true, false);
    mCurrentGroup = 0;
}

void CWeaponsHost::EnableAllWeaponGroups(bool reset)
{
    for (CWeaponsGroup* group : mGroups) group->SetDisabled(false, reset);
    mCurrentGroup = 0;
}

bool CWeaponsHost::IsWeaponGroupReady(uint32_t index, uint8_t mode)
{
    if (index >= mGroups.size() || mGroups[index]->IsDisabled()) return false;
    CWeaponsGroup* group = mGroups[index];
    CGameClock* clock = mGameClock.Get();
    const float time = clock ? clock->GetGameTime() : 0.0f;
    switch (mode) {
    case CWeaponsGroup::kFireCurrent: {
        CWeapon* weapon = group->GetCurrentWeapon();
        return weapon && weapon->CanFire(time);
    }
    case CWeaponsGroup::kFireAll:
    case CWeaponsGroup::kFireInTurn: {
        if (group->GetWeapons().empty()) return false;
        CWeapon* weapon = group->GetCurrentWeapon();
        return (weapon ? weapon : group->GetWeapons().front())->CanFire(time);
    }
    default:
        return false;
    }
}

void CWeaponsHost::RechargeWeapons()
{
    for (CWeaponsGroup* group : mGroups)
        for (CWeapon* weapon : group->GetWeapons())
            if (weapon->GetMaxAmmo() != CWeapon::kUnlimited) weapon->RefillAmmo();
}

void CWeaponsHost::DetachEmitter(CGameObject* emitter)
{
    for (CWeaponsGroup* group : mGroups)
        for (CWeapon* weapon : group->GetWeapons())
            if (weapon->GetEmitter() == emitter) weapon->SetEmitter(nullptr);
}
