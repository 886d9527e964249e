#pragma once
// A CWeaponsGroup is an ordered list of weapons that fire all together or
// one after the other. It refers to its weapons and gives them back to the
// weapon pool when it is released. Groups are pooled like weapons.
//
// Fire modes (every fire operation's mode): 1 the weapon at the current
// position; 2 every weapon in order; 3 the weapon at the current position,
// then the position moves on.
#include <cstdint>
#include <string>
#include <vector>

#include "weapons/Weapon.h"

class CWeaponsGroup {
public:
    enum : uint8_t { kFireCurrent = 1, kFireAll = 2, kFireInTurn = 3 };

    CWeaponsGroup() = default;
    ~CWeaponsGroup() = default;
    CWeaponsGroup(const CWeaponsGroup&) = delete;
    CWeaponsGroup& operator=(const CWeaponsGroup&) = delete;

    // Press and release, press, release. 0 done, 1 the group is disabled.
    int32_t Fire(uint8_t mode);
    int32_t BeginFire(uint8_t mode);
    int32_t EndFire(uint8_t mode);

    // Appends (also to the update list when the weapon needs per-frame
    // work); the position goes back to the first weapon.
    void AddWeapon(CWeapon* weapon);
    bool ContainsWeapon(const CWeapon* weapon) const;
    // With reset: disabled = flag and no pending disables; otherwise one
    // disable more (flag) or one less, disabled while any remain.
    void SetDisabled(bool flag, bool reset);
    bool IsDisabled() const { return mbDisabled; }
    int8_t GetDisableCount() const { return mDisableCount; }
    // Name and disabled flag cleared (the count stays); every weapon back to
    // the weapon pool; both lists emptied.
    void ReleaseWeapons();

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    const std::vector<CWeapon*>& GetWeapons() const { return mWeapons; }
    const std::vector<CWeapon*>& GetUpdateList() const { return mUpdateList; }
    // The weapon that fires next in turn; may stand past the last one.
    size_t GetPosition() const { return mPosition; }
    // The weapon at the position, or none past the last.
    CWeapon* GetCurrentWeapon() const { return mPosition < mWeapons.size() ? mWeapons[mPosition] : nullptr; }

private:
    template <class Operation>
    int32_t Act(uint8_t mode, bool moveOn, Operation operation);

    std::string mName;
    size_t mPosition = 0;
    std::vector<CWeapon*> mWeapons;
    std::vector<CWeapon*> mUpdateList;
    bool mbDisabled = false;
    int8_t mDisableCount = 0;
};

// Counts the changes of every group's update list (a weapon added or the
// weapons released), so that a walk built from the lists knows when to
// build itself again.
uint32_t GetUpdateListsSerial();

CItemPool<CWeaponsGroup>& GetWeaponsGroupPool();
// The last spare group, or a new one, emptied; none when memory runs out.
CWeaponsGroup* AllocatePooledWeaponsGroup();
// Into the pool while it is under its limit (keeping its weapons until it
// is allocated again); beyond, its weapons are released and it is deleted.
void ReturnPooledWeaponsGroup(CWeaponsGroup* group);
void PreallocateWeaponsGroupPool();
void FreeWeaponsGroupPool();
